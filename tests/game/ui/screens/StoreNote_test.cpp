// The note over every window when the saved progress is in danger.
#include <fstream>
#include <string>

#include "engine/ui/Text.h"
#include "game/data/PlayerPrefs.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;

namespace {
class StoreNote : public ScreenFixture {
protected:
    static eng::GameObject* Note() {
        eng::GameObject* root = Ui().Root();
        return root ? root->FindDeep("tra_note") : nullptr;
    }
};

TEST_F(StoreNote, ADamagedStoreFoundMidRunIsShownForAFewSecondsThenGoes) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    // The file goes bad under the game; the store's next use finds it and sets it aside.
    const std::filesystem::path file = PlayerPrefs::FilePath();
    PlayerPrefs::Close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), "");
    Frames(2);
    eng::GameObject* note = Note();
    ASSERT_NE(note, nullptr);
    const eng::Text* text = note->GetComponentInChildren<eng::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Your saved progress was damaged and has been set aside.");
    // Told once: more reads and writes add no second note.
    PlayerPrefs::SetInt("HighestScore", 5);
    Frames(2);
    int notes = 0;
    for (eng::GameObject* go : note->GetParent()->Children()) notes += go->GetName() == "tra_note";
    EXPECT_EQ(notes, 1);
    Frames(static_cast<int>(4.2f / screentest::kFrame));
    EXPECT_EQ(Note(), nullptr);
}
}  // namespace

// The name popup: opened over the welcome screen while no name is stored; it stores the name
// exactly as typed and ignores an empty one.
#include "game/ui/screens/Panel_EditName.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/InputField.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/PlayerPrefs.h"
#include "tests/game/ui/screens/EndGameFixture.h"

using screentest::EndGameFixture;

namespace {
// Exercises the name popup by booting without a stored name, setting text in its field and
// confirming with the button or Return. Results are read from the data manager and, where storage
// matters, from the preferences. Tests run frames after opening and after confirming, so that the
// popup has settled before it is checked.
class EditNameScreen : public EndGameFixture {};
}  // namespace

TEST_F(EditNameScreen, OpensOverTheWelcomeScreenOnlyWhileNoNameIsStored) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    EXPECT_EQ(Window<Panel_EditName>(), nullptr);

    // Booting again replaces the first start-up, so windows are looked up anew afterwards.
    ASSERT_TRUE(Boot());
    Panel_EditName* popup = Window<Panel_EditName>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->WindowProperty().windowType, UIWindowType::Popup);
    EXPECT_EQ(Ui().GetCurrentTopWindow(), popup);
    ASSERT_NE(Window<Panel_Welcome>(), nullptr);
    EXPECT_TRUE(Window<Panel_Welcome>()->IsShown());
}

TEST_F(EditNameScreen, DrawsForAScreenshot) {
    if (!std::getenv("POMELADE_SCREENSHOT_DIR")) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    ASSERT_TRUE(Boot());
    Frames(30);
    Picture("editname");
    Window<Panel_EditName>()->inputField->SetText("A name far too long to fit in the field at all");
    Picture("editname_long");
}

TEST_F(EditNameScreen, StoresTheNameExactlyAsTypedAndIgnoresAnEmptyOne) {
    ASSERT_TRUE(Boot());
    Panel_EditName* popup = Window<Panel_EditName>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->inputField);
    Frames(30);

    Tap(popup, "btn_Ensure");
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(GlobalDataManager::Instance().UserName(), "");
    // Checks the key itself, because a stored empty name would also read back as "".
    EXPECT_FALSE(PlayerPrefs::HasKey("UserName"));

    // Outer spaces and a four-byte character would reveal any trimming or re-encoding on the way
    // to storage.
    const std::string typed = "  Kiwi the 2nd \xF0\x9F\x8D\x89 ";
    popup->inputField->SetText(typed);
    Tap(popup, "btn_Ensure");
    Frames(30);
    EXPECT_EQ(GlobalDataManager::Instance().UserName(), typed);
    EXPECT_EQ(PlayerPrefs::GetString("UserName"), typed);
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(EditNameScreen, TheFieldTakesNoMoreThanTheServiceKeeps) {
    ASSERT_TRUE(Boot());
    Panel_EditName* popup = Window<Panel_EditName>();
    ASSERT_TRUE(popup && popup->inputField);
    Frames(30);
    // 30 watermelons (four bytes each): 24 of them stay, none cut in its bytes.
    std::string typed;
    // The limit counts characters, not bytes: 30 * 4 = 120 bytes go in and 24 * 4 = 96 remain. A
    // 24-byte limit would keep only six.
    for (int i = 0; i < 30; ++i) typed += "\xF0\x9F\x8D\x89";
    popup->inputField->SetText(typed);
    Tap(popup, "btn_Ensure");
    Frames(30);
    EXPECT_EQ(GlobalDataManager::Instance().UserName(), typed.substr(0, 24 * 4));
}

TEST_F(EditNameScreen, EnterConfirmsAndAnEmptyNameSaysWhyItIsNotTaken) {
    ASSERT_TRUE(Boot());
    Panel_EditName* popup = Window<Panel_EditName>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->inputField && popup->txt_nameTip);
    Frames(30);
    EXPECT_FALSE(popup->txt_nameTip->activeSelf());
    EXPECT_TRUE(popup->inputField->isFocused()) << "a name can be typed at once";

    Tap(popup, "btn_Ensure");
    EXPECT_TRUE(popup->IsShown());
    EXPECT_TRUE(popup->txt_nameTip->activeSelf()) << "an empty name is refused with a reason";
    EXPECT_TRUE(popup->inputField->isFocused()) << "and the field has the keyboard again";

    // Text set from code clears the reason just as typed text does, so the tip follows the field's
    // content rather than key presses.
    popup->inputField->SetText("Kiwi");
    EXPECT_FALSE(popup->txt_nameTip->activeSelf()) << "typing takes the reason away";
    popup->inputField->ActivateInputField();
    // Handing the key straight to the field needs no event system, but the field has to be active
    // first, hence the line before.
    popup->inputField->OnKey(eng::KeyEvent{eng::Key::Return, true});
    Frames(30);
    EXPECT_EQ(GlobalDataManager::Instance().UserName(), "Kiwi");
    EXPECT_FALSE(popup->IsShown());
}

// The welcome screen as start-up opens it: what it shows, what follows the store, where its
// buttons lead.
#include "game/ui/screens/Panel_Welcome.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/UpdataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Setting.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;
using screentest::Stored;

namespace {
// Looked for in the captured log, which is how the test sees that a name was asked for. Boot
// starts a new capture, so the count covers one start-up only.
constexpr const char* kNameAsked = "the player has no name yet";

// An unset label gives a placeholder, so a missing reference shows up as a readable text mismatch
// and not as a null dereference.
std::string TextOf(const eng::Handle<eng::Text>& text) { return text ? text->text : std::string("<no text>"); }

class WelcomeScreen : public ScreenFixture {};
}  // namespace

TEST_F(WelcomeScreen, ShowsTheStoredBestAndProgressInTheDeviceLanguage) {
    struct Case {
        const char* language;
        Stored stored;
        const char* best;
        const char* progress;
        bool japaneseLogo;
        bool asksForName;
    };
    // An empty Stored still sets the guide flag to 1 and leaves the rest absent, so score 0 and
    // level 1 are what the screen shows without data. The German row stores 42 and expects "Level
    // 42".
    const Case cases[] = {
        {"English", {}, "0", "Level 1", false, true},  // a first start
        {"French", {}, "0", "Niveau 1", false, true},
        {"Japanese", {}, "0", "ステージ 1", true, true},
        {"German", {.highestScore = 12345, .passCP = 42, .userName = "Kiwi"}, "12345", "Level 42", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Each Boot shuts the previous runtime down first, so window pointers from the last pass
        // are stale and must be fetched again.
        ASSERT_TRUE(Boot(c.stored, c.language));
        Panel_Welcome* w = Window<Panel_Welcome>();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->IsShown());
        EXPECT_EQ(TextOf(w->txt_highest), c.best);
        EXPECT_EQ(TextOf(w->txt_passLvl), c.progress);
        ASSERT_TRUE(w->img_logo_JP && w->img_logo_English);
        EXPECT_EQ(w->img_logo_JP->activeSelf(), c.japaneseLogo);
        EXPECT_EQ(w->img_logo_English->activeSelf(), !c.japaneseLogo);
        EXPECT_EQ(log->Count(kNameAsked), c.asksForName ? 1 : 0);
        // A normal-layer window over a black mask.
        EXPECT_EQ(w->WindowProperty().windowType, UIWindowType::Normal);
        ASSERT_TRUE(w->HasColliderBg());
        EXPECT_FLOAT_EQ(w->BgMaskObject()->GetComponent<eng::Image>()->color.a, 0.6f);
    }
}

TEST_F(WelcomeScreen, ProgressFollowsEveryPassedCheckPointWhileTheScreenExists) {
    ASSERT_TRUE(Boot());
    Panel_Welcome* w = Window<Panel_Welcome>();
    ASSERT_NE(w, nullptr);
    // Taken while the window exists, so its own subscription is included; that is why one less is
    // expected after it is destroyed.
    const size_t subscribers = UpdataManager::UpdatePassLvl.Count();

    // Under another window and hidden, it still follows.
    Tap(w, "btn_setting");
    ASSERT_NE(Window<Panel_Setting>(), nullptr);
    GlobalDataManager::Instance().passCP(2);
    EXPECT_EQ(TextOf(w->txt_passLvl), "Level 2");
    // Hiding keeps the object alive, so `w` may still be read here, unlike after DestroyWindow
    // below.
    Ui().HideWindow<Panel_Welcome>(false);
    ASSERT_FALSE(w->IsShown());
    GlobalDataManager::Instance().passCP(3);
    EXPECT_EQ(TextOf(w->txt_passLvl), "Level 3");

    // Gone, it no longer listens; the next write reaches nothing stale.
    Ui().DestroyWindow<Panel_Welcome>();
    Frames(1);
    EXPECT_EQ(UpdataManager::UpdatePassLvl.Count(), subscribers - 1);
    // `w` points to a destroyed window by now, so the last check asks the manager again.
    GlobalDataManager::Instance().passCP(4);
    EXPECT_EQ(Window<Panel_Welcome>(), nullptr);
}

TEST_F(WelcomeScreen, ButtonsLeadToTheirWindows) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));  // no name popup on top
    Panel_Welcome* w = Window<Panel_Welcome>();
    ASSERT_NE(w, nullptr);
    // The trophy opens the leaderboard over the welcome screen; its back button closes it.
    Tap(w, "btn_rank");
    Panel_Rank* rank = Window<Panel_Rank>();
    ASSERT_NE(rank, nullptr);
    EXPECT_TRUE(rank->IsShown());
    EXPECT_EQ(Ui().GetCurrentTopWindow(), rank);
    // Tap has already waited 8 frames; 30 more at 1/70 s make about 0.54 s before the back button
    // is pressed.
    Frames(30);
    Tap(rank, "btn_Back");
    Frames(40);
    // The leaderboard is hidden, not destroyed, so its pointer can still be read. The map and
    // settings windows are gone after closing and are only looked up by type.
    EXPECT_FALSE(rank->IsShown());
    EXPECT_EQ(Ui().GetCurrentTopWindow(), w);

    Tap(w, "btn_lvl");
    Panel_MapCheckPoint* map = Window<Panel_MapCheckPoint>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsShown());
    Tap(map, "btn_close");
    Frames(2);
    EXPECT_EQ(Window<Panel_MapCheckPoint>(), nullptr);

    Tap(w, "btn_setting");
    Panel_Setting* settings = Window<Panel_Setting>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->IsShown());
    Tap(settings, "btn_close");
    Frames(30);  // the close animation
    EXPECT_EQ(Window<Panel_Setting>(), nullptr);

    // Read before the tap, because starting a game moves the stage on by one.
    const int stage = GlobalDataManager::Instance().stage;
    // A handle turns false once its window is destroyed, where the raw pointer would dangle.
    eng::Handle<Panel_Welcome> welcome(w);
    Tap(w, "btn_start");
    EXPECT_EQ(GlobalDataManager::Instance().stage, stage + 1);
    ASSERT_NE(Window<Panel_MainGame>(), nullptr);
    EXPECT_TRUE(Window<Panel_MainGame>()->IsShown());
    EXPECT_FALSE(welcome);
    EXPECT_EQ(Window<Panel_Welcome>(), nullptr);
}

TEST_F(WelcomeScreen, StaysWhenTheGameWindowCannotOpen) {
    // The registered path is shared state that the fixture's teardown does not put back. A
    // destructor restores it even when an ASSERT leaves the test early; otherwise later tests
    // could not open the game window.
    struct RealPathAgain {
        ~RealPathAgain() { UIResPathAttribute::Register(typeid(Panel_MainGame), Panel_MainGame::kPrefabPath); }
    } restore;
    UIResPathAttribute::Register(typeid(Panel_MainGame), "UIPrefabs/Nowhere/Panel_MainGame");
    ASSERT_TRUE(Boot());
    Panel_Welcome* w = Window<Panel_Welcome>();
    Tap(w, "btn_start");
    Frames(1);
    // The same pointer proves that the window was kept, not closed and opened again.
    EXPECT_EQ(Window<Panel_Welcome>(), w);
    EXPECT_TRUE(w->IsShown());
    EXPECT_EQ(log->Count("the game window did not open; the welcome screen stays"), 1);
}

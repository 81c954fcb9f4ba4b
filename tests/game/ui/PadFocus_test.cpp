// A game controller in the windows: focus moves between the buttons that can be pressed now, A
// presses the focused one; X and B stand for the knife and back keys.
#include "game/ui/PadFocus.h"

#include <functional>

#include "engine/app/Runtime.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Each test here runs with one pad connected, on top of the game that the base fixture sets up.
// The pad count has to be put back afterwards, or the next test would start with a pad.
class PadFocusTest : public MainGame {
protected:
    // The base set-up comes first because the lookup needs its runtime and scene. Queued input
    // counts only once a frame has run, hence the Frame() before the focus is looked up.
    void SetUp() override {
        MainGame::SetUp();
        eng::Input::QueuePadDevices(1);
        Frame();
        focus = runtime->GetScene().FindObjectOfType<PadFocus>();
        ASSERT_NE(focus, nullptr);
    }
    void TearDown() override {
        eng::Input::QueuePadDevices(0);  // the input state outlives the runtime
        // This frame takes in the queued zero, so it must run while the runtime still exists,
        // before the base tear-down.
        Frame();
        MainGame::TearDown();
    }
    // Down and up get a frame each. Queued into a single frame they could cancel out, and without
    // the second frame two calls in a row would not be two presses.
    void Press(eng::PadButton b) {
        eng::Input::QueuePadButton(b, true);
        Frame();
        eng::Input::QueuePadButton(b, false);
        Frame();
    }
    // An empty string means nothing is focused, so a test expecting "" checks that the pad has no
    // button to press.
    std::string Focused() const { return focus->focused() ? focus->focused()->gameObject().GetName() : ""; }
    PadFocus* focus = nullptr;
};

TEST_F(PadFocusTest, InThePauseOverlayTheDpadMovesBetweenItsButtonsAndAPressesOne) {
    EXPECT_EQ(Focused(), "") << "while playing the pad plays";
    Press(eng::PadButton::Start);
    RunFor(0.5f);
    ASSERT_TRUE(game->tra_pause->activeSelf());
    EXPECT_EQ(Focused(), "btn_close") << "the topmost button of the middle first";
    Press(eng::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "btn_restart");
    Press(eng::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "btn_main");
    // Holding the stick down repeats, and stops at the last button down there.
    eng::Input::QueuePadAxis(eng::PadAxis::LeftY, 1);
    // One second with the stick held is long enough for several repeats, starting from btn_main.
    // The two switchers are the last buttons of the overlay, and either one counts as the bottom.
    RunFor(1.f);
    eng::Input::QueuePadAxis(eng::PadAxis::LeftY, 0);
    Frame();
    EXPECT_TRUE(Focused() == "switcher_Music" || Focused() == "switcher_Sound") << Focused();
    // At most four steps lead up from a switcher: the other switcher, btn_main, btn_restart,
    // btn_close. Any press left over must leave the focus at the top instead of wrapping round.
    for (int i = 0; i < 4; ++i) Press(eng::PadButton::DpadUp);
    EXPECT_EQ(Focused(), "btn_close");
    Press(eng::PadButton::A);
    RunFor(0.5f);
    EXPECT_FALSE(game->tra_pause->activeSelf()) << "A pressed Continue";
    EXPECT_EQ(Focused(), "");
    // The comparison is with exactly 1, so a button that loses the focus in mid-pulse must get its
    // full scale back.
    EXPECT_EQ(Node("btn_close")->transform().localScale(), eng::Vec3(1, 1, 1)) << "the pulse is undone";
}

TEST_F(PadFocusTest, XAndBStandForTheKnifeAndBackKeys) {
    struct Case {
        eng::PadButton pad;
        eng::Key key;
    };
    for (const Case c : {Case{eng::PadButton::X, eng::Key::K}, Case{eng::PadButton::B, eng::Key::Escape}}) {
        eng::Input::QueuePadButton(c.pad, true);
        Frame();
        // The first frame takes in the pad button and the second shows the key that it stands for.
        // GetKeyDown holds only for the frame in which a key goes down, so the number of frames
        // matters here.
        Frame();
        EXPECT_TRUE(eng::Input::GetKeyDown(c.key)) << static_cast<int>(c.key);
        eng::Input::QueuePadButton(c.pad, false);
        Frame();
        EXPECT_FALSE(eng::Input::GetKey(c.key)) << "a press of the pad is a tap of the key";
    }
    RunFor(0.5f);
    EXPECT_TRUE(game->tra_pause->activeSelf()) << "B (back) paused the game";
}

}  // namespace

// The keyboard in the windows: the same focus, moved by the arrows and Tab, pressed by Return or
// Space; Escape goes back. The welcome screen and the questions before losing something.
namespace {
using namespace maingame_test;

// Like the pad fixture but with no pad connected, so that only keys and the mouse can move or hide
// the focus. A user name is set in advance, and the test of the name popup clears it again.
class KeyFocus : public MainGame {
protected:
    void SetUp() override {
        MainGame::SetUp();
        Gdm().UserName("Ann");  // no name popup over the welcome screen
        eng::Input::QueuePadDevices(0);
        Frame();
        focus = runtime->GetScene().FindObjectOfType<PadFocus>();
        ASSERT_NE(focus, nullptr);
    }
    // Shift goes down before the key and up after it, so the frame that sees the key go down also
    // sees Shift held. That is what tells Shift+Tab from Tab.
    void Key(eng::Key k, bool shift = false) {
        if (shift) eng::Input::QueueKey(eng::Key::LeftShift, true);
        eng::Input::QueueKey(k, true);
        Frame();
        eng::Input::QueueKey(k, false);
        if (shift) eng::Input::QueueKey(eng::Key::LeftShift, false);
        Frame();
    }
    std::string Focused() const { return focus->focused() ? focus->focused()->gameObject().GetName() : ""; }
    /// The buttons Tab visits from the first focus on, once round.
    std::vector<std::string> TabOrder() {
        std::vector<std::string> seen;
        Key(eng::Key::Tab);  // shows the ring on the first button
        // The round ends when the first name comes up again, and that name is not added twice:
        // with buttons a, b, c the result is {a, b, c} and the focus rests on a. The limit of 12
        // stops a focus that never returns to its start. A window needs distinct button names,
        // since a second button named like the first would end the round early.
        for (int i = 0; i < 12 && (seen.empty() || Focused() != seen.front()); ++i) {
            seen.push_back(Focused());
            Key(eng::Key::Tab);
        }
        return seen;
    }
    template <class W>
    W* Open(UIWindowContextData* context = nullptr) {
        W* w = UIManager::Instance().ShowWindow<W>(context);
        // Past the open animation, and past the guard on presses that follows play (the fixture
        // opens its windows over a game in play).
        RunFor(PadFocus::kAfterPlayGuard + 0.1f);
        return w;
    }
    static bool Shown(const char* window) {
        for (BaseWindow* w : UIManager::Instance().GetAllShownWindows())
            if (w->gameObject().GetName() == window) return true;
        return false;
    }
    PadFocus* focus = nullptr;
};

TEST_F(KeyFocus, EachWindowStartsOnItsMainButtonAndTabVisitsEveryButtonInReadingOrder) {
    struct Case {
        const char* label;
        std::function<BaseWindow*()> open;  // the window, or nullptr for an overlay of the game
        std::vector<std::string> order;  // from the first focus on, round to the one before it
    };
    // This lives outside the table because the "result" entry captures it by reference and passes
    // on its address when the window is opened.
    UIWindowContextData won("win", ResultType::Win);
    won.Set(Panel_Result::kCheckPointName, 3);
    // Each list is reading order rotated to begin at the first focus. The rating window starts on
    // "1", so "0", which stands before it, comes last; the leaderboard starts on Mon and ends with
    // Day in the same way.
    const std::vector<Case> cases = {
        {"welcome", [&] { return Open<Panel_Welcome>(); }, {"btn_start", "btn_lvl", "btn_rank", "btn_setting", "btn_quit"}},
        {"settings", [&] { return Open<Panel_Setting>(); },
         // Rate us and Feedback are hidden where the installation sets up neither.
         {"btn_bgMusic", "btn_musicEffect", "btn_name", "btn_share", "btn_close"}},
        {"lose", [&] { return Open<Panel_Lose>(); }, {"btn_restart", "btn_share", "btn_Right", "btn_home"}},
        {"result", [&] { return Open<Panel_Result>(&won); }, {"btn_next", "btn_main", "btn_share"}},
        {"rating", [&] { return Open<Panel_Rating>(); },
         {"1", "2", "3", "4", "cancle_btn", "reward_btn", "btn_close", "0"}},
        {"leaderboard", [&] { return Open<Panel_Rank>(); },
         {"btn_GRadioButton_Mon", "btn_GRadioButton_All", "btn_GRadioButton_Personal", "btn_GRadioButton_Server", "btn_Back",
          "btn_GRadioButton_Day"}},
        {"pause", [&]() -> BaseWindow* { Click("btn_pause"); RunFor(0.5f); return nullptr; }, {"btn_close", "btn_restart", "btn_main", "switcher_Music", "switcher_Sound"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BaseWindow* window = c.open();
        const std::vector<std::string> order = TabOrder();
        EXPECT_EQ(order, c.order);
        // Shift+Tab goes back round the other way.
        if (order.size() > 1) {
            // TabOrder leaves the focus on the first button, so one step back must wrap round to
            // the last one in the list.
            Key(eng::Key::Tab, true);
            EXPECT_EQ(Focused(), order.back());
        }
        // The pause overlay belongs to the game window and has no window of its own to destroy, so
        // Escape closes it. Either way the next case opens over the same game.
        if (window) UIManager::Instance().DestroyWindow(window);
        else Key(eng::Key::Escape);
        RunFor(0.6f);
    }
}

TEST_F(KeyFocus, OnTheWelcomeScreenReturnPlaysAndAMouseMoveHidesTheRingUntilAKeyComes) {
    Open<Panel_Welcome>();
    ASSERT_FALSE(focus->ringShown());
    Key(eng::Key::DownArrow);
    EXPECT_EQ(Focused(), "btn_start") << "the first key shows where the focus is";
    EXPECT_TRUE(focus->ringShown());
    Key(eng::Key::DownArrow);
    EXPECT_EQ(Focused(), "btn_lvl");
    eng::Input::QueuePointerMove(-1, {10, 10});
    Frame();
    EXPECT_FALSE(focus->ringShown()) << "the mouse took over";
    Key(eng::Key::RightArrow);
    EXPECT_TRUE(focus->ringShown());
    EXPECT_EQ(Focused(), "btn_lvl") << "the key showed the ring where it was, without moving it";
    Key(eng::Key::UpArrow);
    EXPECT_EQ(Focused(), "btn_start");
    Key(eng::Key::Return);
    RunFor(0.3f);
    EXPECT_FALSE(Shown("Panel_Welcome"));
    EXPECT_TRUE(Shown("Panel_MainGame"));
}

TEST_F(KeyFocus, HomeFromThePauseOverlayAsksFirstWhileAGameIsUnderWay) {
    // A fruit on the field is what makes the game worth asking about; the next test takes the same
    // way home without one and expects no question.
    PlaceFruit(3, {0, -450});
    Key(eng::Key::Escape);
    RunFor(0.5f);
    ASSERT_TRUE(game->tra_pause->activeSelf());
    Key(eng::Key::DownArrow);  // the ring shows on Continue
    Key(eng::Key::DownArrow);
    Key(eng::Key::DownArrow);
    ASSERT_EQ(Focused(), "btn_main");
    Key(eng::Key::Return);
    RunFor(0.2f);
    ASSERT_TRUE(Panel_Confirm::Asking());
    EXPECT_EQ(Focused(), "btn_no") << "Return alone never throws the game away";
    // Escape answers no: the game and its pause overlay stay.
    Key(eng::Key::Escape);
    RunFor(0.2f);
    EXPECT_FALSE(Panel_Confirm::Asking());
    EXPECT_TRUE(game->tra_pause->activeSelf());
    EXPECT_TRUE(Shown("Panel_MainGame"));
    // So does "Keep playing"; "Leave" goes home.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave" : "keep playing");
        Key(eng::Key::Tab);
        // The first Tab may only bring the ring back, wherever the focus was. Six more are enough
        // for a full round of the overlay's five buttons.
        for (int i = 0; i < 6 && Focused() != "btn_main"; ++i) Key(eng::Key::Tab);
        ASSERT_EQ(Focused(), "btn_main");
        Key(eng::Key::Space);
        RunFor(0.2f);
        ASSERT_TRUE(Panel_Confirm::Asking());
        // One step is enough to get from btn_no to the other answer, because the ring is already
        // showing from the keys before. In the quit test below the first arrow is spent on showing
        // it, so two are needed there.
        if (leave) Key(eng::Key::DownArrow);
        Key(eng::Key::Return);
        RunFor(0.3f);
        EXPECT_FALSE(Panel_Confirm::Asking());
        EXPECT_EQ(Shown("Panel_Welcome"), leave);
        EXPECT_EQ(Shown("Panel_MainGame"), !leave);
    }
}

TEST_F(KeyFocus, HomeLeavesAtOnceWhenThereIsNothingToLose) {
    Click("btn_pause");
    RunFor(0.5f);
    Click("btn_main");
    RunFor(0.3f);
    EXPECT_FALSE(Panel_Confirm::Asking());
    EXPECT_TRUE(Shown("Panel_Welcome"));
}

TEST_F(KeyFocus, EscapeOnTheWelcomeScreenAsksWhetherToQuit) {
    Open<Panel_Welcome>();
    Key(eng::Key::Escape);
    ASSERT_TRUE(Panel_Confirm::Asking());
    // Escape closes the question as a no, so the quit request must still be unset. The third
    // Escape then asks again, to be answered with yes.
    Key(eng::Key::Escape);
    EXPECT_FALSE(Panel_Confirm::Asking());
    EXPECT_FALSE(runtime->QuitRequested());
    Key(eng::Key::Escape);
    Key(eng::Key::DownArrow);
    Key(eng::Key::DownArrow);
    ASSERT_EQ(Focused(), "btn_yes");
    Key(eng::Key::Return);
    EXPECT_TRUE(runtime->QuitRequested());
}

TEST_F(KeyFocus, TheNamePopupClosesWithoutANameByEscapeOrItsCloseButton) {
    Gdm().UserName("");
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        Panel_EditName* popup = Open<Panel_EditName>();
        ASSERT_NE(popup, nullptr);
        // Text is typed before closing, so the empty name checked below shows that it was dropped,
        // not that there was nothing to keep.
        eng::Input::QueueText("Zed");
        Frame();
        if (escape) Key(eng::Key::Escape);
        else ClickIn<Panel_EditName>("btn_close");
        RunFor(0.2f);
        EXPECT_FALSE(Shown("Panel_EditName"));
        EXPECT_EQ(Gdm().UserName(), "") << "nothing typed is kept: the next start asks again";
        EXPECT_FALSE(eng::Input::IsTextInputActive());
        UIManager::Instance().DestroyWindow(popup);
        RunFor(0.2f);
    }
}

TEST_F(KeyFocus, TheRevivalOfferIsTakenOrDeclinedWithTheKeys) {
    game->offerRevival = true;
    // Taking the offer comes first: it leaves the game in play, so it can be lost a second time.
    // Declining sets islose.
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "take" : "decline");
        // The count carries over between the passes, so each compares with its own start: from n,
        // taking gives n + 1, and declining then leaves it at n + 1.
        const int revived = game->aliveNum;
        game->LoseAction();
        RunFor(PadFocus::kAfterPlayGuard + 0.1f);
        ASSERT_TRUE(game->tra_lose->activeSelf());
        if (take) {
            Key(eng::Key::Tab);
            EXPECT_EQ(Focused(), "btn_alive");
            Key(eng::Key::Return);
        } else {
            Key(eng::Key::Escape);
        }
        RunFor(0.6f);
        EXPECT_FALSE(game->tra_lose->activeSelf());
        EXPECT_EQ(game->aliveNum, revived + (take ? 1 : 0));
        EXPECT_EQ(Gdm().islose, !take);
        if (take) RunFor(0.5f);
    }
}

TEST_F(KeyFocus, AKeyMeantAsADropPressesNothingOnACardThatJustPoppedUp) {
    eng::GameObject* card = game->tra_challengeLose.Get();
    ASSERT_TRUE(game->PlayOpen());
    // A frame in open play before the card appears, so that the card counts as following play and
    // the guard on presses applies.
    Frame();
    game->ShowTransAnimation(card);
    // This wait must stay shorter than PadFocus::kAfterPlayGuard, or the Space below would rightly
    // press a button and the first check would fail.
    RunFor(0.6f);  // popped in: its buttons answer
    Key(eng::Key::Space);
    RunFor(0.1f);
    // Its buttons start a reward break or close it.
    EXPECT_TRUE(card->activeSelf() && !UIManager::Instance().IsWindowShown<Panel_RewardBreak>())
        << "the drop key took the card's button";
    RunFor(PadFocus::kAfterPlayGuard);
    Key(eng::Key::Space);
    RunFor(0.6f);
    // Either result proves that the press arrived, so the test does not depend on which of the
    // card's buttons has the focus.
    EXPECT_TRUE(!card->activeSelf() || UIManager::Instance().IsWindowShown<Panel_RewardBreak>())
        << "a press made later answers it";
}

}  // namespace

// Check-point mode: the goal strip and the container shape of a level, goal fruits flying into
// their icons, the win (once, and not undone), the progress it stores, bad level rows, and the
// card of the goals and drops at the start.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/ui/Image.h"
#include "game/core/Settings.h"
#include "game/play/Replay.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_Result.h"
#include "tests/game/play/MainGameFixture.h"
#include "tests/game/services/EventsFile.h"

namespace {
using namespace maingame_test;

constexpr float kFlight = 0.6f + 0.05f;  // a goal fruit's flight and shrink, and a frame or two

class CheckPointGame : public MainGame {
protected:
    /// Replaces (or adds) the level row of check point `cp`; the table is the game's own, loaded
    /// from the built file, and each test starts from a fresh load.
    static void SetRow(int cp, const std::string& goals, int shape, int steps) {
        // The table is shared and handed out as const, so the cast writes to the very rows the
        // game reads. A row set here stays for later Open() calls in the same test.
        auto& rows = const_cast<Table&>(ExcelDataMgr::Instance().Config()).LevelData;
        for (LevelDataDefine& row : rows)
            if (row.List == cp) {
                row.Success_condition = goals, row.Level_map = shape, row.Level_step = steps;
                return;
            }
        LevelDataDefine row;
        row.List = cp, row.ID = cp, row.Success_condition = goals, row.Level_map = shape, row.Level_step = steps;
        rows.push_back(row);
    }
    static void DropRow(int cp) {
        auto& rows = const_cast<Table&>(ExcelDataMgr::Instance().Config()).LevelData;
        std::erase_if(rows, [cp](const LevelDataDefine& r) { return r.List == cp; });
    }
    /// The game window opened again, as the map opens it: check point `cp`.
    void Open(int cp) {
        UIManager& ui = UIManager::Instance();
        // The old window is closed and a frame run before the new one opens, so pointers into the
        // old one are stale afterwards. The check point is set before ShowWindow(), since the
        // window builds the level it names.
        ui.DestroyWindow<Panel_MainGame>();
        Frame();
        Gdm().curCheckPoint = cp;
        UIWindowContextData context("cp", false);
        game = ui.ShowWindow<Panel_MainGame>(&context);
        ASSERT_NE(game, nullptr);
        game->offerRevival = false;
        RunFor(0.3f);
        ASSERT_EQ(game, Gdm().mainGame.Get());
    }
    /// A goal fruit made by a merge, as the fruit reports it.
    Watermelon* Made(int level, eng::Vec2 pos = {0, -300}) {
        // The report is made by hand and no merge takes place, so the goal logic runs inside this
        // call, before any frame.
        Watermelon* wm = PlaceFruit(level, pos);
        game->TryToAchieveGoals(level, &wm->gameObject());
        return wm;
    }
    eng::GameObject* Entry(int level) const { return game->tra_target->Find(std::to_string(level)); }
    std::string Count(int level) const {
        // An entry is named after its fruit level. A level without one gives null here, so Count()
        // must be asked about a level the goals name. The number's object is switched off once the
        // goal is complete, which reads as "done".
        eng::GameObject* num = Entry(level)->Find("img_bg/txt_num");
        return num->activeSelf() ? num->GetComponent<eng::Text>()->text : "done";
    }
    bool ResultShown(ResultType want) {
        auto* r = UIManager::Instance().GetWindow<Panel_Result>(false, false);
        return r && r->IsShown() && r->_isWin == (want == ResultType::Win);
    }
    // A fruit taken for a goal loses its collider or has it disabled at once, while one left in
    // the pile keeps it.
    static bool InPlay(Watermelon* wm) { return wm->_collider && wm->_collider->enabled(); }
};

TEST_F(CheckPointGame, TheLevelBuildsItsGoalsAndItsShapeAndReusesTheShapeLater) {
    // The goal text is pairs of level and count: two fruits of level 5 and one of level 7, here
    // with shape 3 and 30 steps.
    SetRow(40, "5,2,7,1", 3, 30);
    SetRow(41, "4,3", 7, 30);
    Open(40);
    eng::GameObject* strip = game->tra_target.Get();
    ASSERT_TRUE(strip->activeInHierarchy());
    ASSERT_EQ(game->Goals().size(), 2u);
    EXPECT_EQ(Count(5), "2");
    EXPECT_EQ(Count(7), "1");
    EXPECT_FALSE(strip->Find("id")->activeSelf()) << "the template shows";
    EXPECT_FALSE(Entry(5)->Find("img_bg/img_zero")->activeSelf());
    ASSERT_NE(Entry(5)->Find("img_bg")->GetComponent<eng::Image>()->sprite, nullptr) << "no frame from Atlas/Target";
    EXPECT_EQ(game->step(), 30);

    eng::GameObject* bowl = game->tra_curSelect.Get();
    ASSERT_NE(bowl, nullptr);
    EXPECT_EQ(bowl->GetName(), "tra_cpShape3");
    EXPECT_TRUE(bowl->activeInHierarchy());
    EXPECT_FALSE(game->tra_Colliders->activeInHierarchy()) << "the endless container stands in the level's shape";
    ASSERT_NE(bowl->Find("tra_coll_down"), nullptr);
    // The level's own losing line, where the shape puts it.
    const float line = game->gameObject().transform().InverseTransformPoint(bowl->Find("pos_lose")->transform().position().XY()).y;
    EXPECT_NEAR(game->Collider_lose->transform().localPosition().y, line, 0.5f);

    // On to the next level: another shape; back again: the first one, not a second copy.
    Gdm().curCheckPoint = 41;
    // NextCP() rebuilds the open window for the check point in Gdm(), so that must be set first.
    game->NextCP();
    EXPECT_EQ(game->tra_curSelect->GetName(), "tra_cpShape7");
    EXPECT_FALSE(bowl->activeSelf());
    EXPECT_EQ(Count(4), "3");
    // No frame has run since NextCP(), so the old entries must leave the strip within the call.
    EXPECT_EQ(Entry(5), nullptr) << "the last level's goals stay";
    Gdm().curCheckPoint = 40;
    game->NextCP();
    EXPECT_EQ(game->tra_curSelect.Get(), bowl);
    int bowls = 0;
    for (eng::GameObject* child : game->tra_cpShape->Children()) bowls += child->GetName() == "tra_cpShape3";
    EXPECT_EQ(bowls, 1);
}

TEST_F(CheckPointGame, GoalFruitsFlyIntoTheirIconAndTheLastOneWinsTheLevel) {
    PlayerPrefs::SetInt("PassCP", 40);
    SetRow(40, "5,2", 1, 30);
    Open(40);
    Watermelon* first = Made(5);
    const eng::Handle<Watermelon> firstH(first);
    EXPECT_FALSE(InPlay(first)) << "a goal fruit stays in the pile";
    EXPECT_EQ(Count(5), "2") << "the count changes when the fruit arrives";
    // After 0.32 s the fruit has reached its icon but still exists; the remaining 0.33 s of
    // kFlight cover the shrink and the destruction.
    RunFor(0.32f);
    ASSERT_TRUE(firstH);
    const eng::Vec3 icon = Entry(5)->Find("img_bg/img")->transform().position();
    EXPECT_NEAR(first->transform().position().x, icon.x, 1.f) << "the fruit did not fly into its icon";
    EXPECT_NEAR(first->transform().position().y, icon.y, 1.f) << "the fruit did not fly into its icon";
    RunFor(kFlight - 0.32f);
    EXPECT_FALSE(firstH) << "the fruit is not gone after its flight";
    EXPECT_EQ(Count(5), "1");

    // A level the goals do not ask for stays in play.
    Watermelon* other = Made(6);
    EXPECT_TRUE(InPlay(other));

    // The second fruit uses up the goal inside this call, so the progress goes from 40 to 41 at
    // once, while the icon's count and the result window wait for the landing.
    Made(5);
    // The win is stored at once, before the result window opens.
    EXPECT_TRUE(game->IsCheckPointWon());
    EXPECT_EQ(Gdm().passCP(), 41);
    EXPECT_EQ(Gdm().curCheckPoint, 41);
    EXPECT_FALSE(ResultShown(ResultType::Win));
    RunFor(kFlight);
    EXPECT_EQ(Count(5), "done");
    EXPECT_TRUE(Entry(5)->Find("img_bg/img_zero")->activeSelf());
    EXPECT_TRUE(ResultShown(ResultType::Win));
    EXPECT_EQ(Gdm().passCP(), 41) << "the result window raised the progress a second time";

    // A goal fruit made after the win stays in the pile, and no more drops are taken.
    Watermelon* late = Made(5, {200, -300});
    EXPECT_TRUE(InPlay(late));
    EXPECT_GT(game->_canTouch, 0);
}

TEST_F(CheckPointGame, TwoFruitsFinishingTheLastGoalTogetherWinOnce) {
    PlayerPrefs::SetInt("PassCP", 40);
    SetRow(40, "5,1", 1, 30);
    Open(40);
    datatest::LogLines log;
    Watermelon* a = Made(5, {-150, -300});
    // `a` used up the single fruit wanted when it was reported, not when it lands, so `b` finds
    // nothing left to count even though no frame has run.
    Watermelon* b = Made(5, {150, -300});
    EXPECT_FALSE(InPlay(a));
    EXPECT_TRUE(InPlay(b)) << "the second fruit was counted against a goal already reached";
    RunFor(kFlight * 2);
    EXPECT_EQ(log.Count("check point 40 won"), 1);
    EXPECT_TRUE(ResultShown(ResultType::Win));
    EXPECT_EQ(Gdm().passCP(), 41);
}

TEST_F(CheckPointGame, CountingLowersTheDrawCapWhileMoreOfThatFruitAreWanted) {
    SetRow(40, "3,2", 1, 30);
    Open(40);
    Gdm().curMaxLevel = 3;
    Made(3);
    // The goal wants two: after the first fruit one is still wanted and the cap falls from 3 to 2.
    // After the second none is, so the cap stays at 3.
    EXPECT_EQ(Gdm().curMaxLevel, 2);
    Gdm().curMaxLevel = 3;
    Made(3);
    EXPECT_EQ(Gdm().curMaxLevel, 3) << "the last fruit wanted still lowered the cap";
}

TEST_F(CheckPointGame, NothingUndoesAWin) {
    // With one step in the row a single Fire() uses them up, which the first case needs.
    SetRow(40, "5,1", 1, 1);
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"the last drop's fruit wins while the out-of-steps wait runs",
         [this] {
             game->Fire();
             RunFor(0.5f);
             ASSERT_EQ(game->step(), 0);
             ASSERT_TRUE(game->_stepCheckLose) << "the out-of-steps wait did not start";
         }},
        {"a losing check is under way",
         [this] {
             Watermelon* high = PlaceFruit(4, {0, 400});
             game->CheckCanDeath(&high->gameObject());
             RunFor(0.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The win of the case before stored 41, so the progress is put back to 40.
        PlayerPrefs::SetInt("PassCP", 40);
        Open(40);
        c.before();
        Made(5);
        RunFor(5.f);
        EXPECT_FALSE(Gdm().islose);
        EXPECT_FALSE(game->tra_stepLose->activeSelf()) << "the out-of-steps offer came after the win";
        EXPECT_TRUE(ResultShown(ResultType::Win));
        // Without this the next case could find this result window and pass without a win of its
        // own.
        UIManager::Instance().DestroyWindow<Panel_Result>();
    }
}

TEST_F(CheckPointGame, ARestartWhileTheLastGoalFliesStillShowsTheWin) {
    PlayerPrefs::SetInt("PassCP", 40);
    SetRow(40, "5,1", 1, 30);
    Open(40);
    Made(5);
    ASSERT_TRUE(game->IsCheckPointWon());
    game->OnClickCollider(Node("btn_restart"), {});  // from the pause overlay, mid-flight
    RunFor(kFlight);
    EXPECT_TRUE(ResultShown(ResultType::Win));
    EXPECT_EQ(Gdm().passCP(), 41);
}

TEST_F(CheckPointGame, ALostLevelSaysWhichGoalsWereReachedAndTheLastWinEndsThePlay) {
    SetRow(40, "5,2,4,1", 1, 30);
    Open(40);
    Made(4);
    Made(5);
    RunFor(kFlight);
    game->ShowWinOrLose(ResultType::Lose);
    auto* result = UIManager::Instance().GetWindow<Panel_Result>(false, false);
    ASSERT_NE(result, nullptr);
    eng::GameObject* lose = result->tra_lose.Get();
    ASSERT_TRUE(lose->activeInHierarchy());
    EXPECT_FALSE(lose->Find("img_fruit")->activeSelf()) << "no picture unrelated to the goals";
    EXPECT_EQ(lose->Find("txt_reached")->GetComponent<eng::Text>()->text, "Goals reached: 1 of 2");
    {
        // The caption keeps clear of the share button in the panel's corner.
        auto screenBox = [](const eng::GameObject& go) {
            const eng::Rect r = go.transform().rect();
            const eng::Vec2 a = ScreenOf(go, {r.x, r.y}), b = ScreenOf(go, {r.x + r.width, r.y + r.height});
            return eng::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        };
        const eng::Rect caption = screenBox(*lose->Find("txt_reached"));
        const eng::Rect share = screenBox(*result->gameObject().FindDeep("btn_share"));
        const bool apart = caption.x + caption.width <= share.x || share.x + share.width <= caption.x ||
                           caption.y + caption.height <= share.y || share.y + share.height <= caption.y;
        EXPECT_TRUE(apart) << "the caption runs under the share button";
    }
    eng::GameObject* strip = lose->Find("tra_goals");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Find("5")->Find("txt_num")->GetComponent<eng::Text>()->text, "1/2");
    EXPECT_FALSE(strip->Find("5")->Find("img_zero")->activeSelf());
    EXPECT_EQ(strip->Find("4")->Find("txt_num")->GetComponent<eng::Text>()->text, "1/1");
    EXPECT_TRUE(strip->Find("4")->Find("img_zero")->activeSelf());
    UIManager::Instance().DestroyWindow<Panel_Result>();

    // The last check point won: every level is passed, and nothing offers to play it again.
    const int last = Gdm().maxCP;
    PlayerPrefs::SetInt("PassCP", last);
    SetRow(last, "5,1", 1, 30);
    Open(last);
    Made(5);
    RunFor(kFlight);
    ASSERT_TRUE(ResultShown(ResultType::Win));
    result = UIManager::Instance().GetWindow<Panel_Result>(false, false);
    EXPECT_EQ(result->tra_win->FindDeep("txt_title")->GetComponent<eng::Text>()->text, "Every level passed!");
    EXPECT_FALSE(result->tra_win->FindDeep("btn_next")->activeSelf());
}

TEST_F(CheckPointGame, AGameBeingLostCountsNoGoalAndARestartStartsTheGoalsOver) {
    SetRow(40, "5,2", 1, 30);
    Open(40);
    Made(5);
    RunFor(kFlight);
    ASSERT_EQ(Count(5), "1");
    game->RestartGame();
    // Both the strip and the goal list go back from 1 to 2, so the fruit counted before the
    // restart is forgotten.
    EXPECT_EQ(Count(5), "2");
    EXPECT_EQ(game->Goals().front().left, 2);

    // With the loss flag set, the report neither takes the fruit nor lowers the count.
    Gdm().islose = true;
    Watermelon* wm = Made(5);
    EXPECT_TRUE(InPlay(wm));
    EXPECT_EQ(game->Goals().front().left, 2);
}

TEST_F(CheckPointGame, GoalTextsThatAreNotWholePairsOfLevelsAreRefused) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The refused texts have a level without a count, a level named twice, a letter for a number,
    // levels out of range (1 and 12), a count of zero, no text, and an empty field.
    const Case cases[] = {{"5,2", true},  {"5,2,7,1", true}, {"5,2,7", false}, {"5,2,5,1", false}, {"a,1", false},
                          {"1,2", false}, {"12,1", false},   {"5,0", false},   {"", false},        {"5,,2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<int, int>> goals;
        std::string why;
        EXPECT_EQ(Panel_MainGame::ParseGoals(c.text, goals, &why), c.ok);
        // A refusal leaves no part of the list behind: "5,2,7" does not keep its good first pair.
        // The reason is filled in exactly when the text is refused.
        EXPECT_EQ(goals.empty(), !c.ok);
        EXPECT_EQ(why.empty(), c.ok);
    }
}

TEST_F(CheckPointGame, AMissingRowOrShapeIsLoggedAndTheLevelStillPlays) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* says;
    };
    const Case cases[] = {
        {"no row", [] { DropRow(40); }, "no row for check point 40: it plays without goals"},
        {"shape without resource", [] { SetRow(40, "5,2", 9, 30); }, "container shape 9 of check point 40"},
        {"bad goals", [] { SetRow(40, "5,2,7", 1, 30); }, "check point 40: \"5,2,7\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        datatest::LogLines log;
        Open(40);
        EXPECT_EQ(log.Count(c.says), 1);
        if (std::string(c.what) == "shape without resource") {
            EXPECT_TRUE(game->tra_Colliders->activeInHierarchy());
            EXPECT_EQ(game->tra_curSelect.Get(), nullptr);
        }
        // Whatever is merged, a level without goals is never won.
        Made(5);
        RunFor(kFlight);
        // An empty goal list must not count as all goals reached. In the missing-shape case the
        // goals "5,2" still stand, and one fruit leaves one to go.
        EXPECT_FALSE(game->IsCheckPointWon());
    }
}

}  // namespace

namespace {
// At the rating check point the rating window comes between the win and its result, once; the
// finish event carries the level won.
TEST_F(CheckPointGame, TheRatingCheckPointAsksForARatingBeforeTheResult) {
    // An installation with a store page to rate on (none ships: then no question is asked).
    Settings::Set("store_host", "play.google.com");
    Settings::Set("app_package", "com.pomelade.game");
    const int cp = Gdm().showRatingCP;
    PlayerPrefs::SetInt("PassCP", cp);
    SetRow(cp, "5,1", 1, 30);
    Open(cp);
    Made(5);
    RunFor(kFlight);
    auto* rating = UIManager::Instance().GetWindow<Panel_Rating>(false, false);
    ASSERT_NE(rating, nullptr);
    EXPECT_TRUE(rating->IsShown());
    EXPECT_FALSE(ResultShown(ResultType::Win)) << "the result waits for the rating window";
    EXPECT_EQ(Gdm().passCP(), cp + 1) << "the win is stored while the rating window is up";
    RunFor(0.6f);  // its scale-in
    ClickIn<Panel_Rating>("cancle_btn");
    RunFor(0.6f);
    EXPECT_TRUE(ResultShown(ResultType::Win));
    EXPECT_EQ(Gdm().isNeedRating(), 1);
    Settings::Clear();
}

// Every level played starts (from the map, after "Next", on a retry), every failed one fails
// however it was lost, and the result window's home button reports the return.
TEST_F(CheckPointGame, EveryLevelPlayedAndFailedAndTheWayHomeAreReported) {
    SetRow(40, "5,1", 1, 30);
    SetRow(41, "6,1", 1, 30);
    PlayerPrefs::SetInt("PassCP", 40);
    const auto levelEvents = [this] {
        std::vector<std::string> out;
        for (std::string e : eventstest::Events(data.path / "events.jsonl")) {
            if (e.rfind("s_level_fail", 0) == 0) e = e.substr(0, e.find(" time="));
            if (e.rfind("s_level", 0) == 0 || e.rfind("s_return", 0) == 0) out.push_back(e);
        }
        return out;
    };
    // The last drops made (a level's first drop is free), the offer of more declined.
    const auto runOutOfDrops = [this] {
        game->step(1);
        for (int drop = 0; drop < 2; ++drop) {
            RunFor(0.6f);
            game->Fire();
        }
        RunFor(4.5f);
        ASSERT_EQ(game->step(), 0);
        ASSERT_TRUE(game->tra_stepLose->activeInHierarchy());
        Click("btn_closeStep");
        RunFor(0.6f);
    };
    Open(40);
    Made(5);
    RunFor(kFlight + 0.6f);
    ASSERT_TRUE(ResultShown(ResultType::Win));
    ClickIn<Panel_Result>("btn_next");
    RunFor(0.6f);
    ASSERT_EQ(Gdm().curCheckPoint, 41);
    runOutOfDrops();
    ASSERT_TRUE(ResultShown(ResultType::Lose));
    ClickIn<Panel_Result>("btn_restart");
    RunFor(0.6f);
    runOutOfDrops();
    ClickIn<Panel_Result>("btn_main");
    RunFor(0.6f);
    const std::vector<std::string> want = {"s_level_start level=40", "s_level_finish level=40", "s_level_start level=41",
                                           "s_level_fail level=41",  "s_level_start level=41",  "s_level_fail level=41",
                                           "s_return_click"};
    std::vector<std::string> got = levelEvents();
    for (std::string& e : got)
        if (e.rfind("s_level_finish", 0) == 0) e = e.substr(0, e.find(" time="));
    EXPECT_EQ(got, want);
}
}  // namespace

// The card of a level's goals and drops at its start: what it says, that it holds the dropper,
// and that it goes by itself or at the first tap or key, which it keeps for itself.
class StartCard : public CheckPointGame {
protected:
    void SetUp() override {
        CheckPointGame::SetUp();
        Panel_MainGame::showStartCard = true;
    }
    eng::GameObject* Card() const { return Node("tra_startCard"); }
    static std::string TextIn(eng::GameObject* under, std::string_view name) {
        eng::GameObject* go = under ? under->FindDeep(name) : nullptr;
        return go && go->GetComponent<eng::Text>() ? go->GetComponent<eng::Text>()->text : "(none)";
    }
};

TEST_F(StartCard, ShowsTheGoalsAndDropsHoldsTheDropperAndGoesByItself) {
    SetRow(40, "5,2,7,1", 1, 20);
    SetRow(41, "4,3", 1, 25);
    Open(40);
    ASSERT_TRUE(game->StartCardShowing());
    EXPECT_EQ(TextIn(Card(), "txt_make"), "Make these fruits");
    EXPECT_EQ(TextIn(Card(), "txt_drops"), "in 20 drops");
    EXPECT_EQ(TextIn(Card()->FindDeep("5"), "txt_num"), "\u00d72");
    EXPECT_EQ(TextIn(Card()->FindDeep("7"), "txt_num"), "\u00d71");
    EXPECT_EQ(game->WhyNoDrop(), play::NoDrop::StartCard);
    const int dropped = game->FruitsDropped();
    game->Fire();
    RunFor(0.2f);
    EXPECT_EQ(game->FruitsDropped(), dropped) << "a fruit dropped under the card";

    RunFor(Panel_MainGame::kStartCardTime - 0.5f + 0.05f);
    EXPECT_FALSE(game->StartCardShowing()) << "the card stays past its time";
    EXPECT_EQ(Card(), nullptr);
    EXPECT_TRUE(game->CanDrop()) << game->WhyNoDrop();

    // "Next" (and a retry) start the next level with its own card.
    Gdm().curCheckPoint = 41;
    game->NextCP();
    Frame();
    ASSERT_TRUE(game->StartCardShowing());
    EXPECT_EQ(TextIn(Card(), "txt_drops"), "in 25 drops");
    EXPECT_EQ(TextIn(Card()->FindDeep("4"), "txt_num"), "\u00d73");
    EXPECT_EQ(Card()->FindDeep("5"), nullptr) << "the last level's goals stay on the card";
}

TEST_F(StartCard, ATapOrAKeyClosesItAndNeitherDropsNorPauses) {
    SetRow(40, "5,2", 1, 20);
    Open(40);
    const struct {
        const char* input;
        std::function<void()> give;
    } cases[] = {
        {"a tap on the field", [this] { Tap(FieldPoint(0)); }},
        {"Return", [this] { eng::Input::QueueKey(eng::Key::Return, true); Frame(); eng::Input::QueueKey(eng::Key::Return, false); Frame(); }},
        {"Space", [this] { eng::Input::QueueKey(eng::Key::Space, true); Frame(); eng::Input::QueueKey(eng::Key::Space, false); Frame(); }},
        {"Escape", [this] { eng::Input::QueueKey(eng::Key::Escape, true); Frame(); eng::Input::QueueKey(eng::Key::Escape, false); Frame(); }},
    };
    for (const auto& c : cases) {
        game->RestartGame();
        RunFor(0.5f);  // the first fruit has grown: only the card holds it
        ASSERT_TRUE(game->StartCardShowing()) << c.input;
        const int dropped = game->FruitsDropped();
        c.give();
        EXPECT_FALSE(game->StartCardShowing()) << c.input << " left the card up";
        RunFor(0.2f);
        EXPECT_EQ(game->FruitsDropped(), dropped) << c.input << " that closed the card also dropped";
        EXPECT_FALSE(game->tra_pause->activeSelf()) << c.input << " that closed the card also paused";
        EXPECT_TRUE(game->CanDrop()) << c.input << ": " << game->WhyNoDrop();
        // The close changes when drops may come: the replay has it.
        const replay::Replay r = replay::Recorder::Instance().EndGame(0, 0, {});
        EXPECT_TRUE(std::any_of(r.events.begin(), r.events.end(),
                                [](const replay::Event& e) { return e.kind == replay::Kind::CardClosed; }))
            << c.input;
    }
}

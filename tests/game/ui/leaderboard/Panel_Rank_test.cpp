// The leaderboard window opened from the welcome screen: what each tab shows with and without a
// service, a slow service, reopening, the countdowns, the back button and key.
#include "game/ui/leaderboard/Panel_Rank.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/ui/leaderboard/GRadioButton.h"
#include "game/ui/leaderboard/Rank_MainRank.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;
using screentest::Stored;
using namespace std::chrono;

namespace {

// Drives the leaderboard window through start-up, taps and frames, with a loopback server playing
// the ranking service where a test needs one. A test boots, may point the client at its server,
// saves scores, opens the window from the welcome screen and compares its rows as "name/score"
// strings. Tabs then switch the period or the list. Answers arrive only while frames run, so tests
// wait on the window's data or on the server's request count before they compare. Scores, clock
// and service address are shared state outside the window, so a test sets them after booting and
// before the opening that has to show them.
const std::string kEmptyRow = "---------/0";

/// A world board answer of `kind` (3, 4 or 5) with `rows` entries: "W1" scoring 1000, "W2" 990...
std::string BoardAnswer(int kind, int rows, const std::string& prefix = "W") {
    // Any kind other than 3 or 4 falls through to the all-time field. Scores go out as quoted
    // strings and fall by 10 a row, so BoardAnswer(3, 2, "Old") holds Old1 with "1000" and Old2
    // with "990".
    const char* field = kind == 3 ? "Day_Score" : kind == 4 ? "Month_Score" : "History_Score";
    std::string text = R"({"Rank":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) text += ",";
        text += R"({"UserID":"u)" + std::to_string(i) + R"(","Username":")" + prefix + std::to_string(i + 1) +
                R"(","Country":"English",")" + field + R"(":")" + std::to_string(1000 - 10 * i) + R"("})";
    }
    return text + "]}";
}

/// Today's board has 3 rows, this month's 12, the all-time board 1; each answer waits `delayMs`.
looptest::CannedAnswer Boards(const looptest::RecordedRequest& r, int delayMs = 0) {
    // The body is matched as exact text, so a request with other spacing or another RankID gets
    // status 200 with an empty object and no rows.
    looptest::CannedAnswer a{200, "{}", delayMs};
    if (r.body == R"({"RankID":3})") a.body = BoardAnswer(3, 3);
    if (r.body == R"({"RankID":4})") a.body = BoardAnswer(4, 12);
    if (r.body == R"({"RankID":5})") a.body = BoardAnswer(5, 1);
    return a;
}

class RankWindow : public ScreenFixture {
protected:
    void TearDown() override {
        // The address is set through a static call and does not belong to the fixture. Clearing it
        // before the base teardown keeps later tests from starting with the address of a server
        // that is gone.
        VantryRankHelper::SetRankUrl("");
        ScreenFixture::TearDown();
    }
    /// Boots, lets the start-up fetch end (no address then) and points the client at `server`.
    bool BootWith(const looptest::LoopbackHttpServer& server) {
        // The order keeps request counts exact: with the address set only after the start-up fetch
        // has ended, the first request the server sees comes from opening the window.
        if (!Boot({.userName = "Kiwi"})) return false;
        Frames(5);
        return VantryRankHelper::SetRankUrl(server.Url());
    }
    /// Taps the trophy of the welcome screen and lets the window open.
    Panel_Rank* Open() {
        Tap(Window<Panel_Welcome>(), "btn_rank");
        Frames(30);
        return Window<Panel_Rank>();
    }
    // A key without a text yields "<missing>", so a comparison fails with a readable value instead
    // of stopping on an empty optional.
    static std::string Text(const char* key) { return LocalizationMgr::GetString(key).value_or("<missing>"); }
    static std::vector<std::string> Rows(const std::vector<eng::Handle<RankText>>& rows) {
        std::vector<std::string> out;
        // The slash keeps both fields visible in one string: a row with a message and no score
        // reads "message/", which differs from a row scoring 0. Every row and both of its texts
        // must be set, as they are dereferenced unchecked.
        for (const auto& row : rows) out.push_back(row->text_PlayerName->text + "/" + row->text_PlayerScore->text);
        return out;
    }
    static std::vector<std::string> Personal(Panel_Rank* w) { return Rows(w->rank_MainRank->texts_Personal); }
    static std::vector<std::string> World(Panel_Rank* w) { return Rows(w->rank_MainRank->texts_Server); }
    /// `first` followed by empty rows, ten in all.
    static std::vector<std::string> Padded(std::vector<std::string> first) {
        // resize also cuts, so a list of more than ten entries would lose its tail here rather
        // than fail the comparison.
        first.resize(10, kEmptyRow);
        return first;
    }
    static void Choose(GRadioButton* tab) {
        // ASSERT leaves only this helper, not the calling test, which goes on with the tab
        // unchanged. The click goes straight to the handler, so these tests do not cover whether a
        // pointer can hit the tab.
        ASSERT_NE(tab, nullptr);
        eng::PointerEventData e;
        tab->OnPointerClick(e);
    }
    static bool ListShows(Panel_Rank* w, bool personal) {
        Rank_MainRank* body = w->rank_MainRank.Get();
        // Both halves must hold, so two visible lists or two hidden ones give false whichever list
        // is asked for.
        return body->parent_Texts_Personal->activeInHierarchy() == personal &&
               body->parent_Texts_Server->activeInHierarchy() == !personal;
    }
};

}  // namespace

TEST_F(RankWindow, WithoutAServiceThePersonalRowsShowAtOnceAndTheWorldRowsArePlaceholders) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    // Saved out of order to show that the board sorts them, highest first. Saving feeds the
    // personal boards only; the last score is a separate value, which is why it still reads "0"
    // below.
    for (int score : {120, 500, 80}) PlayerDataManager::Instance().SaveScore(score);
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    Rank_MainRank* body = w->rank_MainRank.Get();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->texts_Personal.size(), 10u);
    ASSERT_EQ(body->texts_Server.size(), 10u);

    // Day is chosen by the fill; the personal list shows, its tab marked.
    EXPECT_TRUE(w->btn_GRadioButton_Day->isSelected);
    EXPECT_FALSE(w->btn_GRadioButton_Mon->isSelected);
    EXPECT_TRUE(body->btn_GRadioButton_Personal->isSelected);
    EXPECT_TRUE(ListShows(w, true));
    EXPECT_EQ(Personal(w), Padded({"Kiwi/500", "Kiwi/120", "Kiwi/80"}));
    EXPECT_EQ(body->txt_Title_Personal->text, Text("Today's Personal Ranking"));
    // The reason stands in the name field of the first row with its score left blank, hence the
    // bare slash at the end; the other nine rows are ordinary empty ones.
    EXPECT_EQ(World(w), Padded({Text(kUnreachableBoardKey) + "/"}));  // says why it has no rows
    EXPECT_EQ(body->txt_Title_Server->text, Text("Today's Global Ranking"));
    // The own row: the name, no world place or score; the last score before any game is 0.
    EXPECT_EQ(body->rankText_Me->text_PlayerName->text, "Kiwi");
    EXPECT_EQ(body->rankText_Me->text_Medal->text, "");
    EXPECT_EQ(body->rankText_Me->text_PlayerScore->text, "");
    EXPECT_EQ(body->txt_LastScore->text, "0");
    EXPECT_EQ(w->bg->sprite, w->sprite_Day);
    // Without these two checks the background comparisons would prove little: unset sprites would
    // equal an unset background, and one shared sprite would hide a tab that failed to switch.
    ASSERT_TRUE(w->sprite_Day && w->sprite_Month && w->sprite_All);
    EXPECT_NE(w->sprite_Day, w->sprite_Month);

    Choose(body->btn_GRadioButton_Server.Get());
    EXPECT_TRUE(ListShows(w, false));
    EXPECT_FALSE(body->btn_GRadioButton_Personal->isSelected);
    Choose(w->btn_GRadioButton_All.Get());
    EXPECT_EQ(w->bg->sprite, w->sprite_All);
    EXPECT_EQ(body->txt_Title_Server->text, Text("All Time Global Ranking"));
    // All three scores were saved today, so the all-time personal list equals today's.
    EXPECT_EQ(Personal(w), Padded({"Kiwi/500", "Kiwi/120", "Kiwi/80"}));
    // The placeholder counts as a board: being unable to reach the service must not take the path
    // for a board that is null.
    EXPECT_EQ(log->Count(Rank_MainRank::kMissingBoardWarning), 0);
}

TEST_F(RankWindow, EachTabShowsItsPeriodsBoardsFromTheService) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return Boards(r); });
    ASSERT_TRUE(BootWith(server));
    PlayerDataManager::Instance().SaveScore(40);
    GlobalDataManager::Instance().last_Score(40);
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    // The three answers come in any order.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] {
        return !w->data_Daily_Server.scores.empty() && !w->data_Month_Server.scores.empty() && !w->data_All_Server.scores.empty();
    }));
    // One request per period, all sent by the opening itself; the tab changes below work from data
    // that has already come.
    EXPECT_EQ(server.RequestCount(), 3u);

    // The personal list is the one on view here. World reads the row texts whether or not they are
    // active, so this shows that both lists are filled together.
    EXPECT_EQ(World(w), Padded({"W1/1000", "W2/990", "W3/980"}));
    Choose(w->btn_GRadioButton_Mon.Get());
    EXPECT_EQ(w->ShownPeriod(), RankPeriod::Month);
    std::vector<std::string> month;
    for (int i = 0; i < 10; ++i) month.push_back("W" + std::to_string(i + 1) + "/" + std::to_string(1000 - 10 * i));
    EXPECT_EQ(World(w), month);  // twelve entries, ten rows
    EXPECT_EQ(Personal(w), Padded({"Kiwi/40"}));
    EXPECT_EQ(w->bg->sprite, w->sprite_Month);
    Choose(w->btn_GRadioButton_All.Get());
    EXPECT_EQ(World(w), Padded({"W1/1000"}));
    EXPECT_EQ(w->rank_MainRank->txt_LastScore->text, "40");

    // Choosing the shown tab again changes nothing and raises nothing.
    int raised = 0;
    w->btn_GRadioButton_All->onSelected.Subscribe([&raised] { ++raised; });
    Choose(w->btn_GRadioButton_All.Get());
    EXPECT_EQ(raised, 0);
}

TEST_F(RankWindow, ATabChosenWhileTheBoardsAreOnTheirWayShowsOnlyItsOwnPeriod) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // Today's board comes first, this month's much later.
    server.Respond([](const looptest::RecordedRequest& r, size_t) {
        return Boards(r, r.body == R"({"RankID":4})" ? 1200 : 100);
    });
    ASSERT_TRUE(BootWith(server));
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    Choose(w->btn_GRadioButton_Mon.Get());
    // The message takes the place of the first row, in the same form as the unreachable one, so a
    // waiting board can be told from an empty one.
    const std::vector<std::string> loading = Padded({Text(kLoadingBoardKey) + "/"});
    EXPECT_EQ(World(w), loading);
    EXPECT_EQ(w->rank_MainRank->txt_Title_Server->text, Text("Month's Global Ranking"));

    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return !w->data_Daily_Server.scores.empty(); }));
    EXPECT_EQ(World(w), loading);  // today's rows never show under the month tab
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return !w->data_Month_Server.scores.empty(); }));
    // Second entry of the month board: 1000 - 10 * 1 = 990. No tab was chosen again, so the
    // arriving answer itself must have refreshed the rows.
    EXPECT_EQ(World(w)[1], "W2/990");  // filled in place once it came
}

TEST_F(RankWindow, ReopeningShowsFreshRowsAndDropsTheEarlierOpeningsBoards) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The first opening's answers are late and stale; the second's are at once.
    server.Respond([](const looptest::RecordedRequest& r, size_t index) {
        looptest::CannedAnswer a = Boards(r);
        // Requests count from 0: 0 to 2 belong to the first opening, 3 to 5 to the second. Only
        // today's stale board carries the "Old" names, as Day is the tab compared at the end.
        if (index < 3) {
            a.delayMs = 600;
            a.body = r.body == R"({"RankID":3})" ? BoardAnswer(3, 2, "Old") : a.body;
        }
        return a;
    });
    ASSERT_TRUE(BootWith(server));
    PlayerDataManager::Instance().SaveScore(10);
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Personal(w), Padded({"Kiwi/10"}));
    // The server numbers requests as they arrive: let the first opening's three arrive first.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return server.RequestCount() == 3; }));
    Tap(w, "btn_Back");
    Frames(40);
    ASSERT_FALSE(w->IsShown());

    PlayerDataManager::Instance().SaveScore(25);
    GlobalDataManager::Instance().last_Score(25);
    // The same object comes back, since the back button hides the window rather than destroying
    // it. State from the first opening therefore survives unless opening resets it.
    ASSERT_EQ(Open(), w);
    EXPECT_TRUE(w->btn_GRadioButton_Day->isSelected);
    EXPECT_EQ(Personal(w), Padded({"Kiwi/25", "Kiwi/10"}));  // Day was chosen already, the rows are new
    EXPECT_EQ(w->rank_MainRank->txt_LastScore->text, "25");
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return server.RequestCount() == 6; }));
    // Twice the 600 ms delay of the first answers, so the stale boards have had time to arrive.
    // Comparing sooner could pass before they had any chance to overwrite the fresh rows.
    looptest::RunFramesFor(*runtime, 1200);
    EXPECT_EQ(World(w), Padded({"W1/1000", "W2/990", "W3/980"}));
}

TEST_F(RankWindow, EachCountdownShowsOnceSayingWhichBoardResetsInWordsOfTheLanguage) {
    // One second after the 15:00 UTC reset of 10 March: the day restarts, the month has 21 days left.
    const system_clock::time_point now = sys_days{year{2026} / March / 10} + hours{15} + seconds{1};
    struct Case {
        const char* language;
        const char* day;
        const char* month;
    };
    // The French no-break spaces are escaped because they look like plain ones but compare as
    // different. Japanese has to stay last: the check after the loop expects the language of the
    // final boot.
    const Case cases[] = {
        {"English", "Today's board resets in 23 hr, 59 min", "This month's board resets in 21 days, 23 hr"},
        {"French", "Le classement du jour repart à zéro dans 23\u202Fh et 59\u00A0min",
         "Le classement du mois repart à zéro dans 21\u202Fj et 23\u202Fh"},
        {"Japanese", "今日のランキングはあと23 時間 59 分でリセット", "今月のランキングはあと21 日 23 時間でリセット"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(Boot({.userName = "Kiwi"}, c.language));
        PlayerDataManager::SetClock([now] { return now; });  // a new runtime starts on the real clock
        Panel_Rank* w = Open();
        ASSERT_NE(w, nullptr);
        // Remainders are cut, not rounded, and two units are shown. The day has 23:59:59 left,
        // giving 23 hr, 59 min; the month, resetting on 1 April at 15:00 UTC, has 21 days and
        // 23:59:59, giving 21 days, 23 hr.
        EXPECT_EQ(w->txt_RemainingTime_Day_1->text, c.day);
        EXPECT_EQ(w->txt_RemainingTime_Month_1->text, c.month);
        EXPECT_EQ(w->txt_RemainingTime_Day_2->text, "");
        EXPECT_EQ(w->txt_RemainingTime_Month_2->text, "");
    }
    // A clock put back past the reset never reads negative.
    EXPECT_EQ(Panel_Rank::CountdownText(-seconds{5}, false), "今日のランキングはあと0 分でリセット");
}

TEST_F(RankWindow, TheBackKeyClosesItAndAGoneWindowStopsListeningToTheClock) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    // Counted relative to what start-up already subscribed, so other listeners do not disturb the
    // test.
    const size_t listeners = PlayerDataManager::Instance().onRefreshTime.Count();
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlayerDataManager::Instance().onRefreshTime.Count(), listeners + 1);
    // Keys reach the game through the event system, as in the shells.
    eng::EventSystem events;
    runtime->AddSystem(&events);
    eng::Input::QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::QueueKey(eng::Key::Escape, false);
    Frames(40);
    // The runtime holds a plain pointer to this local, so it has to be removed before the test
    // returns. No ASSERT may stand between adding and removing it, as a failure would leave early
    // with the pointer still registered.
    runtime->RemoveSystem(&events);
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(Ui().GetCurrentTopWindow(), Window<Panel_Welcome>());
    // Escape only hid the window, so destroying it is a separate step. After this `w` must not be
    // used; the window is looked up afresh instead.
    Ui().DestroyWindow<Panel_Rank>();
    Frames(40);  // it plays its close animation first
    ASSERT_EQ(Window<Panel_Rank>(), nullptr);
    EXPECT_EQ(PlayerDataManager::Instance().onRefreshTime.Count(), listeners);
}

TEST_F(RankWindow, AMissingBoardIsLoggedAndLeavesItsRowsAlone) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    PlayerDataManager::Instance().SaveScore(9);
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    Rank_MainRank* body = w->rank_MainRank.Get();
    // Scores and users are parallel lists matched by index, so "5" belongs to "Zed".
    const GameRank::RankData world("t", std::vector<std::string>{"5"}, std::vector<UserCommonRankData>{{"", "Zed", ""}});
    body->SetData(nullptr, &world, "0", "Kiwi", "77");
    EXPECT_EQ(log->Count(Rank_MainRank::kMissingBoardWarning), 1);
    EXPECT_EQ(Personal(w), Padded({"Kiwi/9"}));
    EXPECT_EQ(World(w), Padded({"Zed/5"}));
    EXPECT_EQ(body->rankText_Me->text_Medal->text, "");  // "0": outside the service's list
    // With both boards null the two lists keep their rows, yet the own row is still written: its
    // place and score do not depend on the boards.
    body->SetData(nullptr, nullptr, "7", "Kiwi", "77");
    EXPECT_EQ(World(w), Padded({"Zed/5"}));
    EXPECT_EQ(body->rankText_Me->text_Medal->text, "7");
    EXPECT_EQ(body->rankText_Me->text_PlayerScore->text, "77");
}

TEST_F(RankWindow, DrawsItsTabsForScreenshots) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return Boards(r); });
    ASSERT_TRUE(BootWith(server));
    for (int score : {1200, 640, 300}) PlayerDataManager::Instance().SaveScore(score);
    GlobalDataManager::Instance().last_Score(300);
    Panel_Rank* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return !w->data_All_Server.scores.empty(); }));
    std::filesystem::create_directories(dir);
    // The screen size is global and is put back at the end. Failed pictures are reported with
    // EXPECT so that the test still gets that far.
    eng::Screen::SetSize(750, 1334);
    auto shot = [&](const char* name) {
        Frames(12);
        EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / name));
    };
    shot("rank_day_personal.png");
    // The chosen list outlasts a change of period, so this one choice serves both world pictures.
    Choose(w->rank_MainRank->btn_GRadioButton_Server.Get());
    Choose(w->btn_GRadioButton_Mon.Get());
    shot("rank_month_world.png");
    Choose(w->btn_GRadioButton_All.Get());
    shot("rank_all_world.png");
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

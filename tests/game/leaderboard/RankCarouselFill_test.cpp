// Filling a carousel after the real start-up: the six pages in order, without a server and with
// a slow one, and a carousel that goes while it is being filled.
#include "game/leaderboard/RankCarouselFill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/leaderboard/RankTestFixture.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;

namespace {

// Starts a fill on a carousel built from its template and runs game frames until the pages hold
// what the local record and a loopback server gave. The order is boot, then the board address,
// then the carousel, then the fill, since the fill sends its requests to the address set at that
// moment. Results are read in two places: rankDatas holds the pages whether shown or not, while
// the row texts hold just the page on show. The titles below are in page order: indices 0 to 2 are
// the world boards, 3 to 5 the personal lists.
const char* const kTitleKeys[] = {"Today's Global Ranking",   "Month's Global Ranking",   "All Time Global Ranking",
                                  "Today's Personal Ranking", "Month's Personal Ranking", "All Time Personal Ranking"};

class CarouselFill : public ScreenFixture {
protected:
    // Needs a booted game, because the carousel is hung under the UI root. Gives null when the
    // template cannot be built, so callers assert on the result before using it.
    Rank_DragModel* NewCarousel() {
        Rank_DragModel* c = Rank_DragModel::InstantiateFromTemplate(Rank_DragModel::kCarouselTemplate, Ui().Root());
        if (c) c->Init();
        return c;
    }
    static std::vector<std::string> Titles(const Rank_DragModel& c) {
        std::vector<std::string> titles;
        for (const auto& page : c.rankDatas) titles.push_back(page.rankData.name);
        return titles;
    }
    // A key without a translation becomes "<missing>", so it turns up as a title mismatch instead
    // of ending the test.
    static std::vector<std::string> LocalizedTitles() {
        std::vector<std::string> titles;
        for (const char* key : kTitleKeys) titles.push_back(LocalizationMgr::GetString(key).value_or("<missing>"));
        return titles;
    }
    // Reads the row widgets as "name/score", so it sees the page on show and proves that the data
    // really reached the screen.
    static std::vector<std::string> Rows(const Rank_DragModel& c) {
        std::vector<std::string> rows;
        for (const auto& row : c.rankTextList) rows.push_back(row->text_PlayerName->text + "/" + row->text_PlayerScore->text);
        return rows;
    }
    // The address is static and would outlive the test; the test without a server asserts that it
    // starts out empty.
    void TearDown() override {
        VantryRankHelper::SetRankUrl("");
        ScreenFixture::TearDown();
    }
};

}  // namespace

// The record holds 300 and 1200 while the last score is 300. The personal lists must therefore
// read 1200, 300 with the best first, and the player's own row must show 300, the last score and
// not the best.
TEST_F(CarouselFill, WithoutAServerSixPagesInOrderWorldBoardsEmptyPersonalListsFromTheRecord) {
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    ASSERT_TRUE(VantryRankHelper::rankUrl().empty());
    PlayerDataManager::Instance().SaveScore(300);
    PlayerDataManager::Instance().SaveScore(1200);
    GlobalDataManager::Instance().last_Score(300);
    Rank_DragModel* c = NewCarousel();
    ASSERT_NE(c, nullptr);
    c->AddData(GameRank::RankData("stale", std::vector<std::string>{"1"}, std::string("x")), "", "", "");  // a previous fill's page goes

    StartRankFill(*c);
    // Every request fails at once; each wait still ends only in a later frame.
    Frames(10);
    ASSERT_EQ(c->rankDatas.size(), 6u);
    EXPECT_EQ(Titles(*c), LocalizedTitles());
    // Compared with the literal text as well, so that a lookup that goes wrong in the same way on
    // both sides cannot pass.
    EXPECT_EQ(Titles(*c)[0], "Today's Global Ranking");
    EXPECT_EQ(c->nowIndex, 0);

    const std::string empty = std::string(Rank_DragModel::kEmptyName) + "/0";
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        const Rank_DragModelData& d = c->rankDatas[page];
        EXPECT_EQ(d.userName, "Kiwi");
        EXPECT_EQ(d.userRank, "");
        if (page < 3) {
            EXPECT_TRUE(d.rankData.scores.empty());
            EXPECT_EQ(d.userScore, "");
        } else {
            EXPECT_EQ(d.rankData.scores, (std::vector<std::string>{"1200", "300"}));
            EXPECT_EQ(d.userScore, "300");
        }
    }
    // The first page is on show: an empty board saying why, with the player's own row.
    std::vector<std::string> unreachable(5, empty);
    // A status line takes the first row's name with an empty score, hence the bare "/" at the end;
    // the other four rows keep the placeholder name and its "0".
    unreachable[0] = LocalizationMgr::GetString(kUnreachableBoardKey).value_or("?") + "/";
    EXPECT_EQ(Rows(*c), unreachable);
    EXPECT_EQ(c->txt_User->text, "Kiwi");
    // Puts page 3 on show directly, without a page turn. The personal list stores bare scores, and
    // its rows carry the player's own name.
    c->SetSingleData(c->rankDatas[3], 3);
    EXPECT_EQ(Rows(*c), (std::vector<std::string>{"Kiwi/1200", "Kiwi/300", empty, empty, empty}));
    EXPECT_EQ(c->txt_myScore->text, "300");
}

TEST_F(CarouselFill, WorldPagesFillInPlaceAsTheyArriveWithoutWaitingForOneAnother) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    PlayerDataManager::Instance().SaveScore(70);
    Frames(1);  // the start-up fetch (no address then) has failed and left the cache empty
    // Today's board is slow; the other two answer at once.
    server.Respond([](const looptest::RecordedRequest& r, size_t) {
        looptest::CannedAnswer a = ranktest::BoardsByKind(r);
        // RankID 3 is the daily board, page 0, which is also the page on show. The 1500 ms leave
        // time to see the other two land first.
        if (r.body == R"({"RankID":3})") a.delayMs = 1500;
        return a;
    });
    // Set only after the start-up fetch is over, so that fetch never reaches this server and the
    // request count below covers the fill alone.
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(server.Url()));

    Rank_DragModel* c = NewCarousel();
    ASSERT_NE(c, nullptr);
    // No frame runs between this call and the checks below, so the six pages have to exist by the
    // time it returns.
    StartRankFill(*c);
    // Every page is there before any answer: titled world pages without rows, the personal lists.
    ASSERT_EQ(c->rankDatas.size(), 6u);
    EXPECT_EQ(Titles(*c), LocalizedTitles());
    const std::string empty = std::string(Rank_DragModel::kEmptyName) + "/0";
    std::vector<std::string> loading(5, empty);
    loading[0] = LocalizationMgr::GetString(kLoadingBoardKey).value_or("?") + "/";
    EXPECT_EQ(Rows(*c), loading);
    EXPECT_EQ(c->rankDatas[3].rankData.scores, (std::vector<std::string>{"70"}));

    // The month and all-time boards land while today's is still on its way.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] {
        return !c->rankDatas[1].rankData.scores.empty() && !c->rankDatas[2].rankData.scores.empty();
    }));
    EXPECT_TRUE(c->rankDatas[0].rankData.scores.empty());
    EXPECT_EQ(c->rankDatas[1].rankData.scores, (std::vector<std::string>{"900"}));
    EXPECT_EQ(c->rankDatas[2].rankData.scores, (std::vector<std::string>{"5000"}));
    // One request for each world board; the personal lists need none.
    EXPECT_EQ(server.RequestCount(), 3u);

    // Today's page is on show and fills in place when its board comes.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return !c->rankDatas[0].rankData.scores.empty(); }));
    EXPECT_EQ(c->rankDatas[0].rankData.scores, (std::vector<std::string>{"300", "120"}));
    // Nothing here calls SetSingleData, so the visible row can only have changed because the
    // arriving board redrew the page on show.
    EXPECT_EQ(Rows(*c)[1], "Bo/120");
    EXPECT_EQ(c->nowIndex, 0);
}

TEST_F(CarouselFill, AGoneCarouselOrAnEarlierFillReceivesNothing) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    Frames(1);
    // The first three requests get other boards, late: those of the first fills.
    server.Respond([](const looptest::RecordedRequest& r, size_t index) {
        looptest::CannedAnswer a = ranktest::BoardsByKind(r);
        if (index < 3) {
            a.delayMs = 400;
            // The entry carries all three score fields, so it is a valid answer for whichever
            // board was asked. If a late one were accepted, a score of "1" would show it.
            a.body = R"({"Rank":[{"Username":"Old","Day_Score":"1","Month_Score":"1","History_Score":"1"}]})";
        }
        return a;
    });
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(server.Url()));

    Rank_DragModel* c = NewCarousel();
    Rank_DragModel* gone = NewCarousel();
    ASSERT_TRUE(c && gone);
    StartRankFill(*c);
    StartRankFill(*gone);
    // Destroyed while its requests are still open; the pointer must not be used after this.
    eng::DestroyImmediate(&gone->gameObject());
    // Two fills of three requests make six. Waiting for them here means the reopened fill gets
    // indices 6 to 8 and so the proper boards, never one of the late "Old" answers.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return server.RequestCount() == 6; }));
    StartRankFill(*c);  // reopened before the first fill's answers came
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return server.RequestCount() == 9; }));
    // Runs well past the 400 ms delay, so the outdated answers have come in before the pages are
    // checked. Checking earlier would pass even if they were going to overwrite the new ones.
    looptest::RunFramesFor(*runtime, 900);
    ASSERT_EQ(c->rankDatas.size(), 6u);
    EXPECT_EQ(c->rankDatas[0].rankData.scores, (std::vector<std::string>{"300", "120"}));
    EXPECT_EQ(c->rankDatas[1].rankData.scores, (std::vector<std::string>{"900"}));
    EXPECT_EQ(Rows(*c)[0], "Ann/300");
}

// Runs only when the environment variable names a folder; otherwise the skip leaves the test
// before anything is booted.
TEST_F(CarouselFill, BothCarouselsDrawFilledForAScreenshot) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return ranktest::BoardsByKind(r); });
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(server.Url()));
    Ui().HideAllWindow(true);
    Frames(30);
    Rank_DragModel* big = NewCarousel();
    Rank_DragModel* strip = Rank_DragModel::InstantiateFromTemplate(Rank_DragModel::kStripTemplate, Ui().Root());
    ASSERT_TRUE(big && strip);
    strip->Init();
    big->transform().SetAnchoredPosition({0, -200});
    strip->transform().SetAnchoredPosition({0, 400});
    StartRankFill(*big);
    StartRankFill(*strip);
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return big->rankDatas.size() == 6 && strip->rankDatas.size() == 6; }));
    // Turns the strip to its second page, so the picture shows two different boards; the frames
    // after it let the turn finish.
    strip->Move(+1);
    Frames(60);
    eng::Screen::SetSize(750, 1334);
    Frames(2);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "carousels.png"));
    // The screen size is static too, so it is put back for later tests. The picture check above is
    // an EXPECT, which lets this line run even when drawing fails.
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

TEST_F(CarouselFill, NamesFromTheServiceShowCleanedAndAnEmptyBoardSaysSo) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    Frames(1);
    const std::string sixty(60, 'W');
    server.Respond([sixty](const looptest::RecordedRequest& r, size_t) {
        if (r.body != R"({"RankID":3})") return looptest::CannedAnswer{200, R"({"Rank":[]})"};
        // In these raw strings the backslashes reach the client as JSON escapes. The second name
        // starts with a right-to-left override, and the third is made of zero-width characters
        // only, so nothing is left of it after cleaning and the placeholder name stands in.
        return looptest::CannedAnswer{
            200, R"({"Rank":[{"Username":"Tab\tand\nline","Day_Score":"50"},)"
                 R"({"Username":"\u202Ecod.exe","Day_Score":"40"},)"
                 R"({"Username":"\u200B\u200D\u2060","Day_Score":"30"},)"
                 R"({"Username":")" + sixty + R"(","Day_Score":"20"},)"
                 R"({"Username":"محمد 🍉","Day_Score":"10"}]})"};
    });
    ASSERT_TRUE(VantryRankHelper::SetRankUrl(server.Url()));
    Rank_DragModel* c = NewCarousel();
    ASSERT_NE(c, nullptr);
    StartRankFill(*c);
    // The second page has a status from the start, the loading text, so a non-empty status is not
    // enough: the wait ends once it has changed to something else.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] {
        return !c->rankDatas[0].rankData.scores.empty() && !c->rankDatas[1].rankData.status.empty() &&
               c->rankDatas[1].rankData.status != LocalizationMgr::GetString(kLoadingBoardKey);
    }));
    Frames(2);
    const std::vector<std::string> rows = Rows(*c);
    EXPECT_EQ(rows[0], "Tabandline/50");
    EXPECT_EQ(rows[1], "cod.exe/40") << "no override turns it around";
    EXPECT_EQ(rows[2], LocalizationMgr::GetString(RankText::kPlaceholderNameKey).value_or("?") + "/30");
    EXPECT_EQ(rows[3], std::string(24, 'W') + "/20") << "cut to what the service keeps";
    EXPECT_EQ(rows[4], "محمد 🍉/10");
    // The 24 letters do not fit the row: they end in "…" on one line inside it.
    eng::Text& longName = *c->rankTextList[3]->text_PlayerName;
    const eng::Text::Fitted& fit = longName.Fit();
    EXPECT_TRUE(fit.fits);
    EXPECT_FALSE(fit.wrap);
    // The text itself keeps its 24 letters and only the drawn string is shortened. The ellipsis
    // takes three bytes in UTF-8, so a result under 24 bytes holds at most 20 letters before it.
    EXPECT_LT(fit.shown.size(), longName.text.size());
    EXPECT_EQ(fit.shown.substr(fit.shown.size() - 3), "\u2026");

    // This month's board came without rows: the page says there are none yet.
    c->SetSingleData(c->rankDatas[1], 1);
    EXPECT_EQ(Rows(*c)[0], LocalizationMgr::GetString(kNoScoresYetKey).value_or("?") + "/");
}

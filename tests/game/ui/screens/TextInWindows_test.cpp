// The texts the code writes into the windows (the share beaten, board titles and rows, countdowns,
// names from other players), in every language, by the rules every label keeps; and pictures of
// the tutorial, the lose window and the leaderboard in Thai, Japanese and French with
// right-to-left names on the boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/play/Panel_Guide.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/leaderboard/Rank_MainRank.h"
#include "game/ui/leaderboard/GRadioButton.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Setting.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/ui/screens/EndGameFixture.h"
#include "tests/game/ui/screens/TextChecks.h"

namespace {

/// World boards of names as other players type them: Arabic and Hebrew, mixed with digits and
/// Latin, an emoji, an override, a long one.
looptest::CannedAnswer Boards(const looptest::RecordedRequest& r) {
    const char* field = r.body == R"({"RankID":3})" ? "Day_Score" : r.body == R"({"RankID":4})" ? "Month_Score" : "History_Score";
    const char* names[] = {"محمد العلي", "فاطمة 🍉", "יעל כהן", "Ahmed أحمد 2", "\u202Eolleh", "ليلى من القاهرة الجديدة جدا جدا"};
    std::string body = R"({"Rank":[)";
    for (int i = 0; i < 6; ++i) {
        if (i) body += ",";
        body += std::string(R"({"UserID":"u)") + std::to_string(i) + R"(","Username":")" + names[i] + R"(",")" + field +
                R"(":")" + std::to_string(9000 - 1000 * i) + R"("})";
    }
    return {200, body + "]}"};
}

class TextInWindows : public screentest::EndGameFixture {
protected:
    void TearDown() override {
        VantryRankHelper::SetRankUrl("");
        EndGameFixture::TearDown();
    }
    /// Boots in `language` as a first start (the demonstration not yet seen) with the boards of
    /// `server`, and stores a few scores.
    bool BootIn(const char* language, const looptest::LoopbackHttpServer& server) {
        if (!Boot({.highestScore = 5000, .userName = "Kiwi", .guide = std::nullopt}, language)) return false;
        Frames(5);  // the start-up fetch (no address then) has ended
        for (int score : {1200, 640, 51}) PlayerDataManager::Instance().SaveScore(score);
        GlobalDataManager::Instance().last_Score(51);
        return VantryRankHelper::SetRankUrl(server.Url());
    }
    static void ExpectNoProblems(eng::GameObject& root) {
        for (const std::string& p : textcheck::ProblemsUnder(root)) ADD_FAILURE() << p;
    }
    Panel_Lose* OpenLose(int frames = 70) {  // by default the window, then its new-best tag, have popped in
        GlobalDataManager::Instance().score(51);
        Panel_Lose* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
        Frames(frames);
        return lose;
    }
    Panel_Rank* OpenRankOnTheWorldList() {
        Panel_Rank* rank = Ui().ShowWindow<Panel_Rank>(nullptr);
        if (!rank) return nullptr;
        looptest::RunFramesUntil(*runtime, [&] { return !rank->data_Daily_Server.scores.empty(); });
        if (GRadioButton* world = rank->rank_MainRank->btn_GRadioButton_Server.Get()) {
            eng::PointerEventData e;
            world->OnPointerClick(e);
        }
        Frames(30);
        return rank;
    }
};

TEST_F(TextInWindows, TheTutorialLoseAndLeaderboardWindowsKeepTheirTextsInsideInEveryLanguage) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return Boards(r); });
    eng::Screen::SetSize(750, 1334);
    for (std::string_view column : kLanguageNameTexts) {
        const std::string language(column);
        SCOPED_TRACE(language);
        // The device language names of the override are the English ones ("ChineseSimplified").
        const char* device[] = {"English", "ChineseSimplified", "ChineseTraditional", "Japanese", "Korean",
                                "Thai",    "Vietnamese",        "Indonesian",         "Spanish",  "Portuguese",
                                "French",  "Russian",           "German"};
        ASSERT_TRUE(BootIn(device[static_cast<int>(*ParseLanguageName(column))], server));
        ASSERT_EQ(LocalizationMgr::GetCurrentLanguageName(), language);
        // The first game's demonstration, with its desktop hints.
        Tap(Window<Panel_Welcome>(), "btn_start");
        Frames(5);
        Panel_Guide* guide = Ui().GetWindow<Panel_Guide>(false, false);
        ASSERT_NE(guide, nullptr);
        ExpectNoProblems(guide->gameObject());
        // A new best: its tag shows beside the trophy.
        if (Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get()) game->lastGameNewBest = true;
        Panel_Lose* lose = OpenLose();
        ASSERT_NE(lose, nullptr);
        ExpectNoProblems(lose->gameObject());
        // The tag beats: it keeps clear of its pill at every size it takes, the pop-in's overshoot too.
        eng::GameObject* best = lose->gameObject().FindDeep("tra_best");
        eng::GameObject* tagNode = best ? best->FindDeep("txt_newBest") : nullptr;
        ASSERT_TRUE(tagNode && tagNode->activeSelf());
        Ui().DestroyWindow(lose);
        Frames(2);
        lose = OpenLose(0);
        ASSERT_NE(lose, nullptr);
        eng::Text* tag = lose->gameObject().FindDeep("tra_best")->FindDeep("txt_newBest")->GetComponent<eng::Text>();
        for (int frame = 0; frame < 140; frame += 2) {
            Frames(2);
            for (const std::string& p : textcheck::Problems(*tag))
                ADD_FAILURE() << p << " at frame " << frame << ", scale " << tag->transform().localScale().x;
        }
        Ui().DestroyWindow(lose);
        Frames(2);
        Panel_Rank* rank = OpenRankOnTheWorldList();
        ASSERT_NE(rank, nullptr);
        ExpectNoProblems(rank->gameObject());
    }
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

TEST_F(TextInWindows, AnEmptyWorldBoardSaysSoInFullAcrossItsFirstRowInEveryLanguage) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest&, size_t) { return looptest::CannedAnswer{200, R"({"Rank":[]})"}; });
    eng::Screen::SetSize(750, 1334);
    const char* device[] = {"English", "ChineseSimplified", "ChineseTraditional", "Japanese", "Korean",
                            "Thai",    "Vietnamese",        "Indonesian",         "Spanish",  "Portuguese",
                            "French",  "Russian",           "German"};
    for (const char* language : device) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(BootIn(language, server));
        const std::string empty = LocalizationMgr::GetString(kNoScoresTodayKey).value_or(kNoScoresTodayKey);
        Panel_Rank* rank = Ui().ShowWindow<Panel_Rank>(nullptr);
        ASSERT_NE(rank, nullptr);
        ASSERT_FALSE(rank->rank_MainRank->texts_Server.empty());
        RankText* first = rank->rank_MainRank->texts_Server[0].Get();
        ASSERT_NE(first, nullptr);
        eng::Text* line = first->text_PlayerName.Get();
        ASSERT_NE(line, nullptr);
        looptest::RunFramesUntil(*runtime, [&] { return line->text == empty; });
        ASSERT_EQ(line->text, empty);
        Frames(2);
        // The whole sentence shows (no "…"), inside the row.
        EXPECT_EQ(line->Fit().shown, empty);
        ExpectNoProblems(rank->gameObject());
        // A board with rows gives the name its own width back: it ends where the score begins.
        first->SetRow("Kiwi", "5");
        const eng::Transform& name = line->transform();
        const eng::Transform& score = first->text_PlayerScore->transform();
        EXPECT_LE(name.LocalMatrix().Apply(name.rect().Max()).x, score.LocalMatrix().Apply(score.rect().Min()).x);
        Ui().DestroyWindow(rank);
        Frames(2);
    }
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

TEST_F(TextInWindows, PicturesOfTheTutorialTheLoseWindowAndTheLeaderboard) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& r, size_t) { return Boards(r); });
    for (const char* language : {"Thai", "Japanese", "French"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(BootIn(language, server));
        Tap(Window<Panel_Welcome>(), "btn_start");
        Frames(40);
        ASSERT_NE(Ui().GetWindow<Panel_Guide>(false, false), nullptr);
        Picture(std::string("text_") + language + "_tutorial");
        if (Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get()) game->lastGameNewBest = true;
        Panel_Lose* lose = OpenLose();
        ASSERT_NE(lose, nullptr);
        looptest::RunFramesUntil(*runtime, [&] {
            const Rank_DragModel* boards = lose->rank.Get();
            return boards && !boards->rankDatas.empty() && !boards->rankDatas[0].rankData.scores.empty();
        });
        Frames(2);
        Picture(std::string("text_") + language + "_lose");
        Ui().DestroyWindow(lose);
        Frames(2);
        ASSERT_NE(OpenRankOnTheWorldList(), nullptr);
        Picture(std::string("text_") + language + "_leaderboard");
        Ui().DestroyWindow<Panel_Rank>();
        ASSERT_NE(Ui().ShowWindow<Panel_Setting>(nullptr), nullptr);
        Frames(40);
        Picture(std::string("text_") + language + "_settings");
    }
}

}  // namespace

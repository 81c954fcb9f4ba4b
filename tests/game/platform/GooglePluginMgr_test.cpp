// Scores to the platform's games service: sign-in, the order of the reports, scores kept while
// signed out (also across a restart), the providers, and the service's own leaderboard screen.
#include "game/platform/GooglePluginMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/PlayerPrefs.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "tests/game/data/DataTestFolder.h"
#include "tests/game/ui/screens/ScreenFixture.h"

namespace {

/// A service that signs in as told and records what it is sent.
class RecordingService : public IGamesService {
public:
    // The caller's vector is held by reference, so it must outlive the last score reported through
    // this service.
    explicit RecordingService(std::vector<std::pair<int64_t, std::string>>& sent) : m_Sent(sent) {}
    [[nodiscard]] std::string Name() const override { return "recording"; }
    // The answer is a cancel, given before the call returns, so no manager signs in through this
    // service. A test signs in through another provider first and swaps this one in afterwards.
    void Authenticate(std::function<void(SignInStatus)> done) override { done(SignInStatus::Canceled); }
    void ReportScore(int64_t score, const std::string& id, std::function<void(bool)> done) override {
        m_Sent.emplace_back(score, id);
        done(true);
    }
    bool ShowLeaderboardUI(const std::string&) override { return true; }

private:
    std::vector<std::pair<int64_t, std::string>>& m_Sent;
};

// Settings are shared by the whole process, so they are cleared before the run starts and again
// after the test. The leaderboard is set before the manager exists.
class GamesServiceScores : public datatest::FolderRun {
protected:
    GamesServiceScores() {
        Settings::Clear();
        Settings::Set("leaderboardID", "LB1");
        StartRun();
    }
    ~GamesServiceScores() override { Settings::Clear(); }

    /// Creates the manager with `provider`, signs in and waits for the answer.
    GooglePluginMgr& SignIn(const char* provider) {
        Settings::Set("games_service", provider);
        GooglePluginMgr& m = GooglePluginMgr::Instance();
        // With the local provider the answer comes in a later frame, so isLogin must not be read
        // straight after this call.
        m.Login();
        Frames(2);
        return m;
    }
    /// The store writes the best and then the last score, as at the end of an endless game.
    static void EndGame(int best, int last) {
        GlobalDataManager& data = GlobalDataManager::Instance();
        // Each setter leads to one report, so the order here is the order of the reports:
        // EndGame(500, 120) gives 500 and then 120.
        data.highest_score(best);
        data.last_Score(last);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.f / 70);
    }
    static int Best(const char* id) { return PlayerPrefs::GetInt(LocalGamesService::BestScoreKey(id), -1); }

    datatest::LogLines log;
};

}  // namespace

TEST_F(GamesServiceScores, SignedInTheBestGoesFirstThenTheGamesScore) {
    GooglePluginMgr& m = SignIn("local");
    EXPECT_TRUE(m.isLogin);
    EXPECT_EQ(log.Count("google登陆成功"), 1);
    std::vector<std::pair<int64_t, std::string>> sent;
    // The sign-in stays valid when the service is replaced, so the two scores go straight to the
    // recorder.
    m.SetService(std::make_unique<RecordingService>(sent));
    EndGame(500, 120);
    EXPECT_EQ(sent, (std::vector<std::pair<int64_t, std::string>>{{500, "LB1"}, {120, "LB1"}}));
    EXPECT_EQ(log.Count("分数上传成功:500"), 1);
    EXPECT_EQ(log.Count("分数上传成功:120"), 1);
}

TEST_F(GamesServiceScores, TheLocalServiceKeepsEachLeaderboardsBestInTheStore) {
    SignIn("local");
    EndGame(500, 120);
    Frames(2);
    EXPECT_EQ(Best("LB1"), 500);
    EXPECT_EQ(log.Count("分数上传成功:120"), 1);  // taken, and the best stays
    Settings::Set("leaderboardID", "LB2");
    GooglePluginMgr::Instance().leaderboardID = "LB2";
    // The best is 500 again, unchanged from the first game. LB2 still reaches 500, so writing the
    // same best reports it once more.
    EndGame(500, 90);
    Frames(2);
    EXPECT_EQ(Best("LB1"), 500);
    EXPECT_EQ(Best("LB2"), 500);
}

TEST_F(GamesServiceScores, SignedOutScoresAreKeptAndSentAtTheNextSuccessfulSignIn) {
    GooglePluginMgr& off = SignIn("off");
    EXPECT_FALSE(off.isLogin);
    EXPECT_EQ(log.Count("google登陆失败:Disabled"), 1);
    EndGame(500, 120);
    EndGame(500, 300);
    EXPECT_EQ(log.Count("未登陆"), 4);  // twice a game
    EXPECT_EQ(log.Count("分数上传"), 0);
    // Of the four scores 500, 120, 500 and 300 one number is kept, the highest.
    EXPECT_EQ(PlayerPrefs::GetInt(GooglePluginMgr::kPendingScoreKey), 500);

    // The next start signs in again, with a service that answers; the kept best goes then.
    Relaunch();
    GooglePluginMgr& local = SignIn("local");
    EXPECT_TRUE(local.isLogin);
    Frames(2);
    EXPECT_EQ(log.Count("分数上传成功:500"), 1);
    EXPECT_EQ(Best("LB1"), 500);
    // The key is removed once the score is sent, so a later sign-in has no old score to send.
    EXPECT_FALSE(PlayerPrefs::HasKey(GooglePluginMgr::kPendingScoreKey));
}

TEST_F(GamesServiceScores, ScoresBeforeTheSignInAnswersAreSentOnceItDoes) {
    Settings::Set("games_service", "local");
    GooglePluginMgr& m = GooglePluginMgr::Instance();
    m.Login();
    EndGame(80, 80);  // the answer comes in the next frame
    // No frame has run since Login(), so both writes find the manager signed out. Best and last
    // are both 80 and merge into one kept score and one upload.
    EXPECT_EQ(log.Count("未登陆"), 2);
    Frames(3);
    EXPECT_TRUE(m.isLogin);
    EXPECT_EQ(log.Count("分数上传成功:80"), 1);
    EXPECT_EQ(Best("LB1"), 80);
}

TEST_F(GamesServiceScores, WithoutALeaderboardIdNothingIsReportedOrKept) {
    Settings::Set("leaderboardID", "");
    GooglePluginMgr& m = SignIn("local");
    ASSERT_TRUE(m.isLogin);
    EndGame(500, 120);
    Frames(2);
    // One line comes from the best and one from the last score. Unlike signed-out scores, neither
    // is kept for later.
    EXPECT_EQ(log.Count("no leaderboard is set (setting \"leaderboardID\")"), 2);
    EXPECT_EQ(log.Count("分数上传"), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey(GooglePluginMgr::kPendingScoreKey));
}

TEST_F(GamesServiceScores, AnUnknownProviderIsLoggedAndOff) {
    GooglePluginMgr& m = SignIn("cloud");
    EXPECT_EQ(m.Service()->Name(), "off");
    EXPECT_EQ(log.Count("unknown games service \"cloud\""), 1);
    EXPECT_FALSE(m.isLogin);
    m.ShowLeaderboardUI();
    EXPECT_EQ(log.Count("未登陆"), 1);
}

class GamesServiceStartup : public screentest::ScreenFixture {
protected:
    void TearDown() override {
        // The base ends its run first, so the settings are still in place while it does.
        ScreenFixture::TearDown();
        Settings::Clear();
    }
};

TEST_F(GamesServiceStartup, StartUpSignsInAndTheLocalLeaderboardScreenIsTheLeaderboardWindow) {
    Settings::Set("leaderboardID", "LB1");
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    Frames(2);
    // This lookup does not create the manager, so a result that is not null shows that start-up
    // made it.
    GooglePluginMgr* m = GooglePluginMgr::InstanceNotAutoCreate();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isLogin);
    EXPECT_EQ(m->leaderboardID, "LB1");
    EXPECT_EQ(Window<Panel_Rank>(), nullptr);
    m->ShowLeaderboardUI();
    Frames(30);
    ASSERT_NE(Window<Panel_Rank>(), nullptr);
    EXPECT_TRUE(Window<Panel_Rank>()->IsShown());
}

// The analytics manager between the game and the two services: start-up, held events and their
// replay, the parameter conversion, what is logged and when.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/ExcelDataMgr.h"
#include "game/services/WatermelonEvent.h"
#include "tests/game/data/DataTestFolder.h"
#include "tests/game/services/AnalyticsFakes.h"

namespace {
using namespace analyticstest;

// Each test runs the manager over its own runtime and data folder, with both services replaced by
// fakes that write to one journal. The journal keeps received events in arrival order in `got`,
// log lines in `log`, and the answer functions the services are waiting on. A test first calls
// Manager(), which begins start-up and leaves those functions in the journal, then calls
// SocialReady() or AnalyticsAnswers() to decide which service comes up and when. Because both
// services share `got`, its indexes show the order between them too.
class AnalyticsManager : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(data.path);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        Settings::Clear();
        j = UseFakes();
        eng::Log::SetEnabled(true);
        // Lines are stored as "tag: message", so a test can look for the message alone or compare
        // the whole line with its tag.
        eng::Log::SetSink([this](eng::LogLevel, std::string_view tag, std::string_view message) {
            j->log.push_back(std::string(tag) + ": " + std::string(message));
        });
    }
    void TearDown() override {
        // The sink captures the fixture, so it is taken off before the runtime goes; what is
        // logged while the runtime shuts down is not recorded.
        eng::Log::SetSink({});
        eng::Log::SetEnabled(false);
        runtime.reset();
    }
    AnalyticsSDKManager& Manager() { return AnalyticsSDKManager::Instance(); }
    void SocialReady() {
        // The flag is set before the answer runs, so code called from the answer already finds the
        // social SDK ready.
        j->socialInited = true;
        ASSERT_TRUE(j->socialAnswer);
        j->socialAnswer();
    }
    /// The dependency check answers; its handling waits for the next frame's dispatch.
    void AnalyticsAnswers(bool available) {
        // Calling an empty std::function would throw, so a start-up that never asked for the
        // dependency check fails here with a clear message instead.
        ASSERT_TRUE(j->dependencyAnswer);
        j->dependencyAnswer(available, available ? "Available" : "UnavailableMissing");
        runtime->Frame(1.f / 70);
    }

    datatest::TempFolder data;
    std::unique_ptr<eng::Runtime> runtime;
    std::shared_ptr<Journal> j;
};

// The activation comes while only the social SDK is up: it goes there at once and is held for the
// analytics service. Once that service answers, "SDK" goes first and the held activation follows.
TEST_F(AnalyticsManager, ActivationAtStartUpWaitsForTheServiceAndFollowsItsSdkEvent) {
    Manager();
    SocialReady();
    WatermelonEvent::ActivateApp();
    EXPECT_EQ(j->Names("analytics"), std::vector<std::string>{});
    EXPECT_EQ(j->Names("social"), std::vector<std::string>{"fb_mobile_activate_app"});
    // Delivery to one service is not enough to let go of the event; it stays held until the other
    // can take it.
    EXPECT_EQ(Manager().HeldCount(), 1u);

    AnalyticsAnswers(true);
    ASSERT_EQ(j->Names("analytics"), (std::vector<std::string>{"SDK", "fb_mobile_activate_app"}));
    // Arrival order over both services: got[0] is the activation at the social SDK, got[1] is
    // "SDK", got[2] is the activation replayed to the analytics service.
    const Received& sdk = j->got[1];
    ASSERT_EQ(sdk.typed.size(), 1u);
    EXPECT_EQ(sdk.typed[0].kind, AnalyticsParameter::Kind::String);
    EXPECT_EQ(sdk.typed[0].text, "Success");
    EXPECT_TRUE(j->got[2].byNameAlone);
    // Sent once to each service: the replay does not reach the social SDK a second time.
    EXPECT_EQ(j->Names("social").size(), 1u);
    EXPECT_EQ(Manager().HeldCount(), 0u);
    EXPECT_TRUE(Manager().IsAnalyticsInited());

    // The remote values start on the next dispatch.
    runtime->Frame(1.f / 70);
    // The frame inside AnalyticsAnswers() handled the answer and queued the fetch, so it takes
    // this second frame to see it start.
    EXPECT_EQ(j->LogCount("SDK_Remote: Fetching data..."), 1u);

    // From now on events go straight out.
    WatermelonEvent::ReturnClick();
    EXPECT_EQ(j->Names("analytics").back(), "s_return_click");
    EXPECT_EQ(j->Names("social").back(), "s_return_click");
}

// Two events are held at different stages of start-up, so the replay has to know for each one
// which services still lack it.
TEST_F(AnalyticsManager, HeldEventsGoOutInOrderWithTheParametersTheyHadAndOnceToEachService) {
    Manager();
    // One map is reused and changed between the sends. A held event needs its own copy: with a
    // kept pointer, both replays would carry the final 4 instead of 2 and 3.
    AnalyticsParams p = {{"stage", 2}};
    Manager().SendEvent("first", &p, false);   // before the social SDK is ready: held only
    SocialReady();
    p[0].second = 3;
    Manager().SendEvent("second", &p, false);  // the social SDK has it at once
    p[0].second = 4;
    EXPECT_EQ(j->Names("social"), std::vector<std::string>{"second"});

    AnalyticsAnswers(true);
    EXPECT_EQ(j->Names("analytics"), (std::vector<std::string>{"SDK", "first", "second"}));
    // got: social "second", then SDK, "first" (analytics, social), "second" (analytics)
    ASSERT_EQ(j->got.size(), 5u);
    EXPECT_EQ(j->got[2].typed[0].integer, 2);
    EXPECT_EQ(j->got[4].typed[0].integer, 3);
    // The social SDK gets the parameters as the original name and value map, the analytics service
    // as a typed list, hence the two ways of reading the number.
    EXPECT_EQ(std::get<int>(j->got[0].map[0].second), 3);
    // "first" reaches the social SDK on the replay, "second" does not come a second time.
    EXPECT_EQ(j->Names("social"), (std::vector<std::string>{"second", "first"}));
}

// With neither service ready, held events pile up to kMaxHeldEvents; after that each new one
// pushes out the oldest, and the warning is logged only the first time.
TEST_F(AnalyticsManager, AServiceThatNeverComesUpHoldsABoundedListAndSaysSoOnce) {
    Manager();
    AnalyticsAnswers(false);
    EXPECT_EQ(j->LogCount("Could not resolve all analytics SDK dependencies: UnavailableMissing"), 1u);
    EXPECT_FALSE(Manager().IsAnalyticsInited());
    // A fetch would start one frame after a good answer, so a further frame is run before checking
    // that there was none.
    runtime->Frame(1.f / 70);
    EXPECT_EQ(j->LogCount("Fetching data"), 0u) << "no remote values without the service";

    const std::size_t limit = AnalyticsSDKManager::kMaxHeldEvents;
    // Each event carries its index, from 0 to limit + 24. Dropping 25 leaves 25 to limit + 24,
    // which the replay below checks at both ends.
    for (std::size_t i = 0; i < limit + 25; ++i) {
        AnalyticsParams p = {{"n", static_cast<int>(i)}};
        Manager().SendEvent("e", &p, false);
    }
    EXPECT_EQ(Manager().HeldCount(), limit);
    EXPECT_EQ(j->LogCount("the oldest are dropped"), 1u);
    EXPECT_TRUE(j->got.empty());
    EXPECT_EQ(j->LogCount("SendEvent succeeful!"), 0u) << "nothing was handed over";

    // Were it replayed, the 25 oldest would be the ones missing.
    Manager().CallInitializedMethods();
    // One arrival per held event: the social SDK is still not ready, so it gets none, and a direct
    // replay sends no "SDK" first.
    ASSERT_EQ(j->got.size(), limit);
    EXPECT_EQ(j->got.front().typed[0].integer, 25);
    EXPECT_EQ(j->got.back().typed[0].integer, static_cast<int64_t>(limit + 24));
}

// The conversion is static and works without either service. It keeps one entry per parameter, in
// order, even for a value it can't represent.
TEST_F(AnalyticsManager, ParametersAreConvertedByTheirExactType) {
    // The 64-bit one is spelled out because 1 << 40 does not fit an int; 2^40 also shows that the
    // integer is not cut to 32 bits.
    const AnalyticsParams p = {{"i", 7},
                               {"l", std::int64_t{1} << 40},
                               {"s", std::string("prop1")},
                               {"f", 0.1f},
                               {"d", 2.5},
                               {"yes", true},
                               {"no", false},
                               {"odd", std::monostate{}}};
    const std::vector<AnalyticsParameter> got = AnalyticsSDKManager::ConvertParameters(p);
    using K = AnalyticsParameter::Kind;
    struct Want {
        K kind;
        std::int64_t integer;
        double number;
        std::string text;
    };
    // 0.1f widened directly to double would be about 0.10000000149, so the expected 0.1 requires
    // going by the float's decimal value. Booleans turn into the texts "true" and "false", and an
    // empty variant into "error".
    const Want want[] = {{K::Integer, 7, 0, ""},     {K::Integer, std::int64_t{1} << 40, 0, ""},
                         {K::String, 0, 0, "prop1"}, {K::Double, 0, 0.1, ""},
                         {K::Double, 0, 2.5, ""},    {K::String, 0, 0, "true"},
                         {K::String, 0, 0, "false"}, {K::String, 0, 0, "error"}};
    // Fatal, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(p[i].first);
        EXPECT_EQ(got[i].name, p[i].first);
        EXPECT_EQ(got[i].kind, want[i].kind);
        // All three value fields are compared for every kind, so those a kind does not use must
        // stay 0 or empty.
        EXPECT_EQ(got[i].integer, want[i].integer);
        EXPECT_EQ(got[i].number, want[i].number);  // the float's own decimal value, exactly
        EXPECT_EQ(got[i].text, want[i].text);
    }
    EXPECT_EQ(j->LogCount("odd不支持的参数类型"), 1u);
}

TEST_F(AnalyticsManager, WhatGoesOutAndWhatIsLogged) {
    Manager();
    SocialReady();
    AnalyticsAnswers(true);
    // Start-up has already sent "SDK" and written log lines; clearing both lets the indexes and
    // counts below start from zero.
    j->got.clear();
    j->log.clear();

    // No name: nothing is sent or held.
    Manager().SendEvent("", nullptr, false);
    EXPECT_EQ(j->LogCount("SendEvent error"), 1u);
    EXPECT_TRUE(j->got.empty());

    // An empty map goes out by name alone, and with no map to the social SDK.
    const AnalyticsParams none;
    Manager().SendEvent("empty", &none, false);
    // With both services up, the analytics service is served first: got[0] is its copy, got[1] the
    // social one.
    ASSERT_EQ(j->got.size(), 2u);
    EXPECT_TRUE(j->got[0].byNameAlone);
    EXPECT_FALSE(j->got[1].withMap);

    // Each parameter is logged; the success line comes once the event has been handed over.
    j->log.clear();
    // The log was just cleared but `got` was not: the two arrivals of "empty" stay in it, so this
    // event reaches the analytics service as got[2]. The two log lines before it are those of the
    // two parameters.
    const AnalyticsParams two = {{"time", 1.5f}, {"num", 2}};
    Manager().SendEvent("s_game_finish", &two, false);
    EXPECT_EQ(j->LogCount("事件名: s_game_finish, 参数: time, 1.5"), 1u);
    EXPECT_EQ(j->LogCount("事件名: s_game_finish, 参数: num, 2"), 1u);
    EXPECT_EQ(j->LogCount("SendEvent succeeful! ID: s_game_finish"), 1u);
    EXPECT_EQ(j->log.back(), "AnalyticsSDKManager: SendEvent succeeful! ID: s_game_finish");
    EXPECT_EQ(j->got[2].logLinesBefore, 2u) << "the service got it before the success line";

    // A social-only event stays away from the analytics service.
    Manager().SendEvent("social_only", nullptr, true);
    EXPECT_EQ(j->Names("analytics").back(), "s_game_finish");
    EXPECT_EQ(j->Names("social").back(), "social_only");
}

}  // namespace

namespace {
// The letter before each value shows its kind, so the integer 7 ("i:7") and the text 7 ("s:7")
// differ in a comparison. std::to_string prints doubles with six decimals: 12.25 becomes
// "12.250000".
std::string Render(const Received& r) {
    std::string out = r.name;
    for (const auto& p : r.typed) {
        out += " " + p.name + "=";
        switch (p.kind) {
            case AnalyticsParameter::Kind::Integer: out += "i:" + std::to_string(p.integer); break;
            case AnalyticsParameter::Kind::Double: out += "d:" + std::to_string(p.number); break;
            case AnalyticsParameter::Kind::String: out += "s:" + p.text; break;
        }
    }
    return out;
}

// The social SDK is left unready on purpose: each event then arrives once, at the analytics
// service, and the check for exactly one arrival holds.
TEST_F(AnalyticsManager, EveryFacadeMethodSendsItsEventWithItsParameters) {
    Manager();
    AnalyticsAnswers(true);
    struct Case {
        std::function<void()> send;
        std::string want;
    };
    // The kinds differ between similar events: AchievedLevel sends its level as an integer, while
    // LevelStart, LevelFinsh and LevelFail send level and time as text.
    const Case cases[] = {
        {[] { WatermelonEvent::ActivateApp(); }, "fb_mobile_activate_app"},
        {[] { WatermelonEvent::AchievedLevel(0); }, "fb_mobile_level_achieved level=i:0"},
        {[] { WatermelonEvent::GameStart(2); }, "s_game_start stage=i:2"},
        {[] { WatermelonEvent::GameFinish(12.25f, 1); }, "s_game_finish time=d:12.250000 num=i:1"},
        {[] { WatermelonEvent::RetryClick(0); }, "s_retry_click status=i:0"},
        {[] { WatermelonEvent::ReliveClick(); }, "s_relive_click"},
        {[] { WatermelonEvent::ReturnClick(); }, "s_return_click"},
        {[] { WatermelonEvent::RewardVideo("prop1"); }, "s_video_reward type=s:prop1"},
        {[] { WatermelonEvent::VideoTrigger(); }, "s_video_trigger"},
        {[] { WatermelonEvent::VideoNotReady(); }, "s_video_notready"},
        {[] { WatermelonEvent::ImpVideo("prop2"); }, "s_video_imp type=s:prop2"},
        {[] { WatermelonEvent::ClickVideoFail("prop3"); }, "s_user_clickvideo_fail type=s:prop3"},
        {[] { WatermelonEvent::ClickVideo("prop5"); }, "s_user_clickvideo type=s:prop5"},
        {[] { WatermelonEvent::LevelStart(7); }, "s_level_start level=s:7"},
        {[] { WatermelonEvent::LevelFinsh(7, 61.5f); }, "s_level_finish level=s:7 time=s:61.5"},
        {[] { WatermelonEvent::LevelFail(300, 3.f); }, "s_level_fail level=s:300 time=s:3"},
        {[] { WatermelonEvent::OnClickSetting(); }, "s_setting_click"},
        {[] { WatermelonEvent::OnClickRank(); }, "s_rankinglist_click"},
    };
    for (const auto& c : cases) {
        // Removes "SDK" before the first case and the previous event before the others, so got[0]
        // belongs to the current call.
        j->got.clear();
        c.send();
        ASSERT_EQ(j->got.size(), 1u) << c.want;
        EXPECT_EQ(Render(j->got[0]), c.want);
    }
}

TEST_F(AnalyticsManager, GameStartsOfARunCountFromTwo) {
    Manager();
    AnalyticsAnswers(true);
    j->got.clear();
    GlobalDataManager& globals = GlobalDataManager::Instance();
    // The first start sends stage 2 rather than 1, and each further start in the same run sends
    // one more.
    for (int i = 0; i < 3; ++i) globals.GameStartEvent();
    std::vector<std::string> sent;
    for (const auto& r : j->got) sent.push_back(Render(r));
    EXPECT_EQ(sent, (std::vector<std::string>{"s_game_start stage=i:2", "s_game_start stage=i:3", "s_game_start stage=i:4"}));
}

// The text is the shortest that names the float: 0.1f gives "0.1", not "0.100000001", and whole
// seconds have no decimals. NaN has no useful text and becomes "0".
TEST_F(AnalyticsManager, LevelTimesAreTheShortestTextOfTheSeconds) {
    EXPECT_EQ(WatermelonEvent::SecondsText(61.5f), "61.5");
    EXPECT_EQ(WatermelonEvent::SecondsText(0.1f), "0.1");
    EXPECT_EQ(WatermelonEvent::SecondsText(3.f), "3");
    EXPECT_EQ(WatermelonEvent::SecondsText(std::numeric_limits<float>::quiet_NaN()), "0");
}
}  // namespace

// Remote values: the defaults, a fetch from a real server on 127.0.0.1, what is kept and what is
// refused, and the statuses a fetch ends with.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/HttpClient.h"
#include "game/core/Settings.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/PlayerPrefs.h"
#include "game/services/SDK_Remote.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/data/DataTestFolder.h"

namespace {

// The speed and the weights both differ from the local defaults (0.2 and kDefaultWeights), so a
// value read back tells whether it came from an answer or from the defaults.
const std::string kGood = R"({"generation_speed": 0.35, "fruit_probability": "5,5,5,5,5,1,0,0,0,0,0"})";
const std::string kDefaultWeights = "9,8,7,6,5,0,0,0,0,0,0";

// SDK_Remote is used through static calls, so a service set by one test could still be there in
// the next. The tests therefore set their own service before they read a value, and the fixture
// gives each one a new runtime, data folder and log.
class RemoteValues : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = std::make_unique<eng::Runtime>();
        // Redirected before any service is made, because a service reads its stored values as soon
        // as it is set.
        eng::DataDir::SetOverride(data.path);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        Settings::Clear();
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel, std::string_view, std::string_view message) { log.emplace_back(message); });
    }
    void TearDown() override {
        // The sink captures the fixture, so it has to go before the fixture does. Lines written
        // while the runtime shuts down are not collected.
        eng::Log::SetSink({});
        eng::Log::SetEnabled(false);
        runtime.reset();
    }
    /// Starts the remote values against `url` and waits for the fetch to be handled; its result.
    std::optional<bool> Start(const std::string& url) {
        // A new service for each start plays the part of a restarted game: what it knows from
        // earlier starts can only come from the store.
        SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(url));
        // Stays empty until the callback comes, so a callback that never came is not taken for a
        // fetch that failed (false).
        std::optional<bool> loaded;
        SDK_Remote::InitializeRemote([&loaded](bool ok) { loaded = ok; });
        looptest::RunFramesUntil(*runtime, [&] { return loaded.has_value(); });
        return loaded;
    }
    // Looks for a part of a line, so a test can leave out text that changes from run to run.
    bool Logged(const std::string& needle) const {
        for (const auto& l : log)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    datatest::TempFolder data;
    std::unique_ptr<eng::Runtime> runtime;
    std::vector<std::string> log;
};

TEST_F(RemoteValues, WithoutAnAddressTheLocalDefaultsStandAndTheStatusSaysSo) {
    EXPECT_EQ(Start(""), std::optional<bool>(false));
    EXPECT_TRUE(Logged("Fetching data..."));
    EXPECT_TRUE(Logged("Fetch encountered an error."));
    EXPECT_TRUE(Logged("No remote-configuration address is set: the defaults stand."));
    EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.2f);
    EXPECT_EQ(SDK_Remote::GetFruitProbability(), kDefaultWeights);
    // Eleven one-digit weights and ten commas make 21 characters.
    EXPECT_EQ(kDefaultWeights.size(), 21u);
    EXPECT_TRUE(Logged("GetConfigInsertCD:" + kDefaultWeights));
    EXPECT_EQ(SDK_Remote::JoinWeights({}), "");
}

TEST_F(RemoteValues, GoodValuesAreFetchedOnceActivatedStoredAndReadAtTheNextStart) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, kGood});
    EXPECT_EQ(Start(server.Url("/remote")), std::optional<bool>(true));
    EXPECT_TRUE(Logged("Fetch completed successfully!"));
    // The text stops after the first two digits of the time, so the check does not depend on the
    // day it runs.
    EXPECT_TRUE(Logged("Remote data loaded and ready (last fetch time 20"));
    EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.35f);
    EXPECT_EQ(SDK_Remote::GetFruitProbability(), "5,5,5,5,5,1,0,0,0,0,0");
    // Activating what was fetched asks the server nothing more.
    looptest::RunFramesFor(*runtime, 100);
    // An assertion that ends the test, because the lines below index the first request.
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].path, "/remote");
    EXPECT_EQ(server.Requests()[0].Header("Accept"), "application/json");

    // The next start reads the last good values from the store before any fetch.
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(""));
    // InitializeRemote is not called for this service and its address is empty, so 0.35 can only
    // come from the store.
    EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.35f);
    EXPECT_EQ(SDK_Remote::GetFruitProbability(), "5,5,5,5,5,1,0,0,0,0,0");
}

// Each case starts twice: once with the good answer to store known values, then with a new service
// and the bad answer. The good values must survive both the refusal and the change of service.
TEST_F(RemoteValues, BadAnswersLeaveTheLastGoodValues) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    struct Case {
        std::string name;
        looptest::CannedAnswer answer;
        bool fetched;       // the fetch itself succeeds (and a value is refused)
        std::string says;   // a line of the log
    };
    // Each answer is wrong in one way only. In "too large", 70 * 1024 = 71680 spaces stand before
    // good JSON, and since JSON allows leading spaces only the size can be the reason for the
    // refusal.
    const std::vector<Case> cases = {
        {"server error", {500, "{}"}, false, "Fetch failed for unknown reason"},
        {"not JSON", {200, "<html>"}, false, "Fetch failed for unknown reason"},
        {"not an object", {200, "[0.3]"}, false, "the answer is not a JSON object"},
        {"too large", {200, std::string(70 * 1024, ' ') + kGood}, false, "larger than"},
        {"time-out", {200, kGood, 3000}, false, "Fetch failed for unknown reason"},
        {"throttled", {429, ""}, false, "Fetch throttled until 20"},
        {"speed not a number", {200, R"({"generation_speed": "fast"})"}, true, "generation_speed = \"fast\" is refused"},
        {"speed out of range", {200, R"({"generation_speed": 60})"}, true, "60 is outside"},
        {"speed negative", {200, R"({"generation_speed": -0.2})"}, true, "generation_speed = -0.2 is refused"},
        {"ten weights", {200, R"({"fruit_probability": "1,1,1,1,1,1,1,1,1,1"})"}, true, "10 weights instead of 11"},
        {"negative weight", {200, R"({"fruit_probability": "1,-1,1,1,1,1,1,1,1,1,1"})"}, true, "'-1' is not a whole weight"},
        {"first weight zero", {200, R"({"fruit_probability": "0,1,1,1,1,1,1,1,1,1,1"})"}, true, "smallest fruit"},
        {"weights not text", {200, R"({"fruit_probability": [1,1,1,1,1,1,1,1,1,1,1]})"}, true, "not a text of weights"},
        {"spaces", {200, R"({"fruit_probability": "9, 8,7,6,5,0,0,0,0,0,0"})"}, true, "' 8' is not a whole weight"},
    };
    // Copies the current settings and changes the time limit alone. With 300 ms the "time-out"
    // case, whose answer is delayed by 3000, ends quickly.
    eng::HttpSettings quick = eng::HttpClient::Settings();
    quick.totalTimeoutMs = 300;
    eng::HttpClient::SetSettings(quick);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer({200, kGood});
        ASSERT_EQ(Start(server.Url()), std::optional<bool>(true));
        // Drops the lines of the good start, so the text looked for below must come from the bad
        // answer.
        log.clear();
        server.Answer(c.answer);
        // A refused value does not make the fetch a failure: the answer arrived and was a JSON
        // object, so the callback still reports true.
        EXPECT_EQ(Start(server.Url()), std::optional<bool>(c.fetched));
        EXPECT_TRUE(Logged(c.says));
        // Both values are checked in every case, although most of the refused answers hold one
        // key. A key that is absent leaves its last good value too: after the speed "fast" the
        // weights are still 5,5,5,5,5,1 and zeros.
        EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.35f);
        EXPECT_EQ(SDK_Remote::GetFruitProbability(), "5,5,5,5,5,1,0,0,0,0,0");
    }
}

TEST_F(RemoteValues, AThrottledFetchAsksNothingUntilTheThrottleEnds) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({429, ""});
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(server.Url()));
    // A list and not an optional, because the callback given to InitializeRemote is called again
    // for the later fetch.
    std::vector<bool> loaded;
    SDK_Remote::InitializeRemote([&loaded](bool ok) { loaded.push_back(ok); });
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return loaded.size() == 1; }));
    const RemoteConfigInfo info = SDK_Remote::Service().Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    looptest::RunFramesFor(*runtime, 100);
    EXPECT_EQ(loaded.size(), 1u) << "nothing is retried";

    // Takes no callback of its own; its end is seen by the list growing to two.
    SDK_Remote::FetchDataAsync();
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return loaded.size() == 2; }));
    // Still the one request of the first start: the second fetch was turned down here, without
    // asking the server, and reported as false.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_FALSE(loaded[1]);
}

TEST_F(RemoteValues, AFetchStillOnItsWayIsReportedAsPending) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The delay of 500 keeps the answer away while the single frame below runs.
    server.Answer({200, kGood, 500});
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(server.Url()));
    std::vector<bool> loaded;
    SDK_Remote::InitializeRemote([&loaded](bool ok) { loaded.push_back(ok); });
    runtime->Frame(1.f / 70);
    // Called by hand while the real fetch is under way. It reports false at once but does not
    // cancel the fetch, whose own end arrives later as the second entry, true.
    SDK_Remote::FetchComplete({});
    EXPECT_TRUE(Logged("Latest Fetch call still pending."));
    EXPECT_EQ(loaded, std::vector<bool>{false});
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return loaded.size() == 2; }));
    EXPECT_TRUE(loaded[1]);
}

TEST_F(RemoteValues, AnUnreadableSpeedFallsBackToTheLocalDefault) {
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(""));
    // Puts a text where a number is expected. Only the speed gets a default and InitializeRemote
    // is not called, so the weights have no value at all and read as an empty text below.
    SDK_Remote::Service().SetDefaults({{SDK_Remote::generation_speed, RemoteValue{std::string("fast")}}});
    EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.2f);
    EXPECT_TRUE(Logged("GetConfigInsertCD:ex"));
    EXPECT_EQ(SDK_Remote::GetFruitProbability(), "");
}

TEST_F(RemoteValues, ADamagedStoredAnswerIsIgnoredWithALine) {
    // Broken twice over: the closing brace is absent, and 1e400 is larger than a double can hold.
    PlayerPrefs::SetString(HttpRemoteConfig::kStoreKey, R"({"generation_speed": 1e400)");
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(""));
    EXPECT_TRUE(Logged("the stored remote values are not a JSON object"));
    // Now the stored text is a sound object with one good and one bad value. They are judged one
    // by one: 0.5 is kept, while the single weight "1" is dropped and the default set below takes
    // its place.
    PlayerPrefs::SetString(HttpRemoteConfig::kStoreKey, R"({"generation_speed": 0.5, "fruit_probability": "1"})");
    SDK_Remote::SetService(std::make_unique<HttpRemoteConfig>(""));
    SDK_Remote::Service().SetDefaults({{SDK_Remote::fruit_probability, RemoteValue{kDefaultWeights}}});
    EXPECT_FLOAT_EQ(SDK_Remote::GetGenerationSpeed(), 0.5f);
    EXPECT_EQ(SDK_Remote::GetFruitProbability(), kDefaultWeights);
}

}  // namespace

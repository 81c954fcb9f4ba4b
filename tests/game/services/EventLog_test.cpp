// Where event lines go: the events file with its rotation, the collector with its outbox, the
// time stamps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "game/services/EventLog.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/data/DataTestFolder.h"

namespace {
namespace fs = std::filesystem;

// A file that is missing or can't be opened gives an empty list, the same as an empty file. A last
// line without a newline is counted too, so torn lines show up in the comparisons.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The expected texts have "name" before "n" although "n" sorts first, so an event line has to keep
// its keys in the order they are written here.
EventLine Event(int n) { return {{"name", "e"}, {"n", n}}; }

// Gives each test an empty folder and collects the log messages without level or tag, so that
// tests can count how often a failure is reported.
struct EventFiles : ::testing::Test {
    void SetUp() override {
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel, std::string_view, std::string_view m) { log.emplace_back(m); });
    }
    void TearDown() override {
        eng::Log::SetSink({});
        eng::Log::SetEnabled(false);
    }
    datatest::TempFolder data;
    std::vector<std::string> log;
};

TEST_F(EventFiles, TheFileTakesALinePerEventAndRotatesAtItsLimit) {
    LocalEventFile file(data.path / "events.jsonl", 100);
    for (int n = 0; n < 4; ++n) file.Record(Event(n));  // 17 bytes a line
    EXPECT_EQ(Lines(file.File()).size(), 4u);
    // An event with a one-digit number is 18 characters and a newline. Five lines take 95 bytes
    // and a sixth would make 114, so the limit of 100 is passed among these four.
    for (int n = 4; n < 8; ++n) file.Record(Event(n));
    const std::vector<std::string> current = Lines(file.File()), old = Lines(file.RotatedFile());
    EXPECT_EQ(file.RotatedFile().filename(), "events.1.jsonl");
    ASSERT_EQ(old.size() + current.size(), 8u) << "nothing lost at the rotation";
    // Event 0 still being in the rotated file shows that there was just one rotation; a second
    // would have replaced that file.
    EXPECT_EQ(old.front(), R"({"name":"e","n":0})");
    EXPECT_EQ(current.back(), R"({"name":"e","n":7})");
    EXPECT_LE(fs::file_size(file.File()), 100u);
}

TEST_F(EventFiles, AFileThatCannotBeWrittenIsLoggedOnceAndNeverThrows) {
    // A directory under the file's own name makes every attempt to open it for writing fail,
    // whatever rights the user has.
    fs::create_directories(data.path / "events.jsonl");  // a folder in the way
    LocalEventFile file(data.path / "events.jsonl", 0);
    for (int n = 0; n < 3; ++n) EXPECT_NO_THROW(file.Record(Event(n)));
    EXPECT_EQ(log.size(), 1u);
}

// A full disk can leave half a line at the end; the next event must not be glued onto it.
TEST_F(EventFiles, ATornLastLineIsCutOffBeforeTheNextEvent) {
    const std::string whole = R"({"name":"e","n":0})";
    // What counts as whole is what ends in a newline: everything after the last one is cut before
    // the new event is appended. Without any newline the whole content goes.
    const struct {
        const char* name;
        std::string before;
        std::vector<std::string> after;
    } cases[] = {
        {"torn after a whole line", whole + "\n{\"name\":\"e\",\"n", {whole, R"({"name":"e","n":1})"}},
        {"nothing but a torn line", "{\"na", {R"({"name":"e","n":1})"}},
        {"a longer torn tail than one read", whole + "\n" + std::string(9000, 'x'), {whole, R"({"name":"e","n":1})"}},
    };
    for (const auto& c : cases) {
        const fs::path path = data.path / "events.jsonl";
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the event file opens it. Truncating also removes what the previous case left at
        // the same path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        LocalEventFile file(path, 0);
        file.Record(Event(1));
        EXPECT_EQ(Lines(path), c.after) << c.name;
    }
}

// The first block collects lines against a port where nobody listens; leaving it destroys the
// sender, so the second one can know the lines only from the outbox file.
TEST_F(EventFiles, BatchesWaitOnDiskWhileTheCollectorIsAwayAndGoOnceItIsBack) {
    eng::Runtime runtime;
    const fs::path outbox = data.path / "outbox.jsonl";
    {
        // Nobody listens: the batch fails and its lines stay.
        const std::string away = "http://127.0.0.1:" + std::to_string(looptest::ClosedLoopbackPort()) + "/events";
        // Two lines make a batch here, so the first Record() only stores and the second starts a
        // send.
        HttpEventBatches batches(away, outbox, 2, 0, 0);
        batches.Record(Event(0));
        EXPECT_FALSE(batches.Sending()) << "one line waits for the second of its batch";
        batches.Record(Event(1));
        EXPECT_TRUE(batches.Sending());
        ASSERT_TRUE(looptest::RunFramesUntil(runtime, [&] { return !batches.Sending(); }));
        batches.Record(Event(2));
        // The wait lets any attempt started by the third event end before the counts are read. A
        // further failure adds no second warning.
        ASSERT_TRUE(looptest::RunFramesUntil(runtime, [&] { return !batches.Sending(); }));
        EXPECT_EQ(batches.Waiting(), 3u);
        EXPECT_EQ(Lines(outbox).size(), 3u);
    }
    size_t warnings = 0;
    for (const auto& l : log) warnings += l.find("did not take a batch") != std::string::npos;
    EXPECT_EQ(warnings, 1u) << "one line while the collector stays away";

    // The next run finds them and sends them all, in order, with the next event.
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{}"});
    HttpEventBatches batches(server.Url("/events"), outbox, 2, 0, 0);
    EXPECT_EQ(batches.Waiting(), 3u);
    // One new event is enough, since the three restored lines count towards the batch. All four
    // leave in a single request, so the batch size of 2 is when to send, not how much.
    batches.Record(Event(3));
    ASSERT_TRUE(looptest::RunFramesUntil(runtime, [&] { return !batches.Sending() && batches.Waiting() == 0; }));
    ASSERT_EQ(server.RequestCount(), 1u);
    const looptest::RecordedRequest sent = server.Requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    const nlohmann::json body = nlohmann::json::parse(sent.body);
    ASSERT_EQ(body["events"].size(), 4u);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(body["events"][n]["n"], n);
    EXPECT_TRUE(Lines(outbox).empty());
}

// The batch size of 1000 is far above the 30 events, so none is sent and the outbox only grows.
// The events come to 590 bytes (ten lines of 19, twenty of 20), well over the limit of 200, and
// the oldest have to go.
TEST_F(EventFiles, TheOutboxDropsItsOldestLinesAtItsLimit) {
    eng::Runtime runtime;
    const std::string away = "http://127.0.0.1:" + std::to_string(looptest::ClosedLoopbackPort()) + "/events";
    HttpEventBatches batches(away, data.path / "outbox.jsonl", 1000, 200, 0);
    for (int n = 0; n < 30; ++n) batches.Record(Event(n));
    const std::vector<std::string> kept = Lines(data.path / "outbox.jsonl");
    EXPECT_LE(fs::file_size(data.path / "outbox.jsonl"), 200u);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), R"({"name":"e","n":29})");
    // Lines dropped from the file must leave the count too.
    EXPECT_EQ(batches.Waiting(), kept.size());
}

}  // namespace

#include "engine/io/DataDir.h"
#include "game/core/Settings.h"
#include "game/data/ExcelDataMgr.h"
#include "game/services/AnalyticsSDKManager.h"
#include "game/services/WatermelonEvent.h"

namespace {

// Counts event lines rather than requests, since a request can carry several. `from` skips the
// requests of earlier cases, which the shared server still remembers.
size_t Posted(const looptest::LoopbackHttpServer& server, size_t from) {
    size_t n = 0;
    const auto requests = server.Requests();
    for (size_t i = from; i < requests.size(); ++i) n += nlohmann::json::parse(requests[i].body)["events"].size();
    return n;
}

TEST_F(EventFiles, TheSettingsChooseWhereEventsGo) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{}"});
    struct Case {
        std::string provider, url;
        bool file;       // events.jsonl is written
        size_t posted;   // event lines the collector gets
        std::string says;
    };
    // Five lines are "SDK" for the analytics service alone, plus two events for two services each.
    // An unusable address or an unknown provider sends nothing and does not fall back to the file.
    const Case cases[] = {
        {"", "", true, 0, ""},
        {"local", "", true, 0, ""},
        {"http", server.Url("/events"), false, 5, ""},
        {"http", "ftp://collector", false, 0, "is not an http(s) address"},
        {"off", "", false, 0, ""},
        {"carrier-pigeon", "", false, 0, "unknown analytics_provider 'carrier-pigeon'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider + " " + c.url);
        datatest::TempFolder folder;
        const size_t before = server.RequestCount();
        log.clear();
        {
            eng::Runtime runtime;
            eng::DataDir::SetOverride(folder.path);
            ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
            Settings::Clear();
            Settings::Set("analytics_provider", c.provider);
            Settings::Set("analytics_url", c.url);
            // With a batch of one, no event is left waiting for a second.
            Settings::Set("analytics_batch_size", "1");
            // The settings must be in place before this call, because start-up already sends
            // events to the chosen destination.
            AnalyticsSDKManager::Instance();
            WatermelonEvent::ActivateApp();
            runtime.Frame(1.f / 70);
            WatermelonEvent::ReturnClick();
            // When no posts are expected this condition holds at once, so the further frames below
            // give an unwanted post time to arrive.
            looptest::RunFramesUntil(runtime, [&] { return Posted(server, before) >= c.posted; }, 3000);
            looptest::RunFramesFor(runtime, 30);
        }
        Settings::Clear();
        EXPECT_EQ(fs::exists(folder.path / "events.jsonl"), c.file);
        // "SDK"; the activation and the return click, each to both services
        if (c.file) {
            EXPECT_EQ(Lines(folder.path / "events.jsonl").size(), 5u);
        }
        EXPECT_EQ(Posted(server, before), c.posted);
        // A case without an expected message passes even when nothing was logged; searching an
        // empty log would find nothing.
        bool said = c.says.empty();
        for (const auto& l : log) said = said || l.find(c.says) != std::string::npos;
        EXPECT_TRUE(said) << c.says;
    }
}

}  // namespace

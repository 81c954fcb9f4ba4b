// HttpClient against a real server on 127.0.0.1: the bytes that go out, answers of every kind, no
// server, time-outs, limits, and the runtime's shutdown while requests are in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/io/HttpClient.h"
#include "engine/io/HttpBudget.h"
#include "support/LoopbackHttpServer.h"

namespace {

using eng::HttpClient;
using eng::HttpResponse;

const std::string kJsonHeader = "Content-Type: application/json;charset=utf-8";

// Owns the runtime whose frames drive the requests. It is held by pointer so that a test can shut
// it down and start another while the fixture lives on.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() : runtime(std::make_unique<eng::Runtime>()) {}

    /// Runs frames until `task` completes (bounded) and returns its result.
    HttpResponse Wait(const eng::Task<HttpResponse>& task, int limitMs = 10000) {
        const bool done = looptest::RunFramesUntil(*runtime, [&] { return task.IsDone(); }, limitMs);
        if (!done) {
            // The fatal assertions return without a value and so cannot be used here. The failure
            // is recorded and an empty response handed back, so the calling test goes on and ends
            // normally.
            ADD_FAILURE() << "the request did not complete within " << limitMs << " ms";
            return {};
        }
        return task.Result();
    }

    std::unique_ptr<eng::Runtime> runtime;
};

// Compares the whole set of header names, so a header that curl adds by itself, such as Accept or
// Expect, fails the test.
TEST_F(HttpClientTest, PostSendsTheBodyWithOnlyTheGivenHeader) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "fine"});

    // Above 1 MiB curl would ask for "Expect: 100-continue"; every byte value must travel as it is.
    std::string body;
    // 1100000 bytes are more than 1 MiB (1048576). The pattern contains NUL, CR and LF, so code
    // that treats the body as text would cut or change it.
    for (int i = 0; i < 1100000; ++i) body += static_cast<char>(i % 256);
    const HttpResponse r = Wait(HttpClient::Post(server.Url("/board"), body, {kJsonHeader}));

    EXPECT_TRUE(r.Succeeded()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "fine");
    ASSERT_EQ(server.RequestCount(), 1u);
    const looptest::RecordedRequest sent = server.Requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/board");
    EXPECT_EQ(sent.version, "HTTP/1.1");
    EXPECT_EQ(sent.body, body);
    std::vector<std::string> names;
    for (const auto& [name, value] : sent.headers) names.push_back(name);
    // Sorted because the order of the headers is of no concern here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(sent.Header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(sent.Header("Content-Length"), "1100000");
    EXPECT_EQ(sent.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
}

// A POST without headers of its own must not get curl's default form type.
TEST_F(HttpClientTest, WithoutAContentTypeNoneIsSent) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, ""});
    const HttpResponse r = Wait(HttpClient::Post(server.Url(), "x", {}));
    EXPECT_TRUE(r.Succeeded()) << r.error;
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].headers.size(), 2u);  // Host and Content-Length
    EXPECT_EQ(server.Requests()[0].Header("Content-Type"), "");
}

// A status other than 0 means the server answered. Succeeded() is true from 200 to 299 only, and
// the error text stays empty even for 500, since it is kept for requests that got no usable
// answer.
TEST_F(HttpClientTest, HandsBackEveryAnswerWithItsStatusAndBody) {
    struct Case {
        int status;
        std::string body;
        bool succeeded;
    };
    const std::vector<Case> cases = {
        {200, "{\"Rank\":[]}", true}, {201, "made", true}, {204, "", true}, {299, "edge", true},
        {301, "moved", false},        {399, "edge", false},  // no redirect is followed: nothing was delivered
        {400, "bad", false},          {404, "none", false}, {500, "boom", false}, {503, "", false},
    };
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The request's index picks its case. This works because the loop below waits for each answer
    // before it sends the next. The lambda refers to cases, which is declared before the server
    // and so outlives it.
    server.Respond([&](const looptest::RecordedRequest&, size_t i) {
        return looptest::CannedAnswer{cases[i].status, cases[i].body};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const HttpResponse r = Wait(HttpClient::Post(server.Url(), "{}", {kJsonHeader}));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.Succeeded(), c.succeeded);
        EXPECT_TRUE(r.error.empty()) << r.error;  // an error status is an answer, not a transport error
    }
}

// A refused connection still completes the task, so callers need only one path: status 0 and a
// reason.
TEST_F(HttpClientTest, NoServerCompletesWithStatusZeroAndAReason) {
    const int port = looptest::ClosedLoopbackPort();
    const HttpResponse r =
        Wait(HttpClient::Post("http://127.0.0.1:" + std::to_string(port) + "/x", "{}", {kJsonHeader}));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.Succeeded());
}

TEST_F(HttpClientTest, RequestsThatCannotBeMadeFailWithAReason) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "fine"});
    struct Case {
        std::string url;
        std::vector<std::string> headers;
    };
    // The ftp address points at the port of the running server, so it must fail for its scheme and
    // not for want of a listener. The last case has a good address, so only the line break in its
    // header can be the cause; sent as it is, it would add a second header.
    const std::vector<Case> cases = {
        {"", {}},
        {"not an address", {}},
        {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x", {}},
        {"file:///etc/hostname", {}},
        {server.Url(), {"X-Note: a\r\nX-Injected: b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpResponse r = Wait(HttpClient::Post(c.url, "{}", c.headers));
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.body.empty());
    }
    // None of the requests got as far as the server.
    EXPECT_EQ(server.RequestCount(), 0u);
}

// The server holds its answer for 5000 ms while the client gives up after 300 ms. Waiting at most
// 4000 ms means a completion can only be the time-out, never the late answer.
TEST_F(HttpClientTest, SlowAnswerTimesOutWithoutHoldingUpTheFrame) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "late", 5000});
    eng::HttpSettings settings;
    settings.totalTimeoutMs = 300;
    HttpClient::SetSettings(settings);

    const eng::Task<HttpResponse> task = HttpClient::Post(server.Url(), "{}", {kJsonHeader});
    // Starts the transfer and has to return without waiting for it.
    runtime->Frame(1.f / 70);
    EXPECT_FALSE(task.IsDone());  // the frame went on while the server kept quiet
    const HttpResponse r = Wait(task, 4000);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
}

// Each answer has its cap, and all answers in flight share one budget; what they took is given
// back however the request ends, and a cut answer hands back no half body.
TEST_F(HttpClientTest, AnswersAboveTheirCapOrTheSharedBudgetFail) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, std::string(5000, 'a')});
    // The answer is 5000 bytes each time. A zero turns that limit off: with cap 0 the budget of
    // 3000 is what stops it, and with budget 0 the cap of 1000 does. In the third case the cap has
    // room and the budget still fails it. The last case shows that an answer exactly as large as
    // both limits is received.
    const struct {
        std::size_t cap, budget;
        const char* error;  // empty: received
    } cases[] = {
        {1000, 0, "the answer is larger than 1000 bytes"},
        {0, 3000, "the answers in flight would hold more than 3000 bytes"},
        {100000, 3000, "the answers in flight would hold more than 3000 bytes"},
        {5000, 5000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        eng::HttpSettings settings;
        settings.maxResponseBytes = c.cap;
        settings.maxInFlightBytes = c.budget;
        HttpClient::SetSettings(settings);
        const HttpResponse r = Wait(HttpClient::Post(server.Url(), "{}", {kJsonHeader}));
        EXPECT_EQ(r.Succeeded(), *c.error == '\0');
        EXPECT_EQ(r.error, c.error);
        // A failed answer has an empty body, not the part that arrived before the cut.
        EXPECT_EQ(r.body.size(), *c.error == '\0' ? 5000u : 0u);
        // Bytes not given back by a failed case would count against the next one, and the last
        // case needs the whole budget of 5000.
        EXPECT_EQ(eng::HttpAnswerBudget::Held(), 0u);
    }
}

TEST_F(HttpClientTest, GetSendsNoBodyAndKeepsThePostRules) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Respond([](const looptest::RecordedRequest& request, size_t) {
        // The big answer is 3000 bytes, chosen to lie between the caps of 1000, 2000 and 100000
        // used below; other paths get a 404.
        return looptest::CannedAnswer{request.path == "/big" ? 200 : 404, request.path == "/big" ? std::string(3000, 'b') : "no"};
    });

    const HttpResponse missing = Wait(HttpClient::Get(server.Url("/values"), {"X-Game: pomelade"}));
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no");
    ASSERT_EQ(server.RequestCount(), 1u);
    const looptest::RecordedRequest sent = server.Requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.body, "");
    std::vector<std::string> names;
    for (const auto& [name, value] : sent.headers) names.push_back(name);
    std::sort(names.begin(), names.end());
    // A GET has no body, so neither Content-Length nor Content-Type may appear.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "X-Game"}));

    // The request's own cap is below the settings' one; the settings' cap holds for the rest.
    const HttpResponse capped = Wait(HttpClient::Get(server.Url("/big"), {}, 1000));
    EXPECT_FALSE(capped.Succeeded());
    EXPECT_NE(capped.error.find("larger than 1000 bytes"), std::string::npos) << capped.error;
    // The same answer passes without a cap of its own, so the 1000 of the call before did not stay
    // in force.
    EXPECT_TRUE(Wait(HttpClient::Get(server.Url("/big"))).Succeeded());
    eng::HttpSettings settings;
    settings.maxResponseBytes = 2000;
    HttpClient::SetSettings(settings);
    // The smaller cap wins: the request allows 100000 bytes, but the settings' 2000 still stops
    // the answer of 3000.
    EXPECT_FALSE(Wait(HttpClient::Get(server.Url("/big"), {}, 100000)).Succeeded());

    // Time-outs and addresses that cannot be used fail GET as they fail POST.
    EXPECT_EQ(Wait(HttpClient::Get("ftp://127.0.0.1/values")).status, 0);
}

TEST_F(HttpClientTest, SettingsGoBackToTheDefaultsAtShutdown) {
    eng::HttpSettings settings;
    settings.totalTimeoutMs = 5;
    settings.caFile = "/nowhere.pem";
    HttpClient::SetSettings(settings);
    // Destroys the old runtime before the new one is built. Assigning the new one directly would
    // construct it while the old one was still alive, and the old one's shutdown would then come
    // second.
    runtime.reset();
    runtime = std::make_unique<eng::Runtime>();
    // Compared with a default-made HttpSettings and not with a number, so the test still holds
    // when a default changes.
    EXPECT_EQ(HttpClient::Settings().totalTimeoutMs, eng::HttpSettings{}.totalTimeoutMs);
    EXPECT_EQ(HttpClient::Settings().caFile, "");
}

TEST_F(HttpClientTest, ContinuationsRunOnTheMainThreadDuringAFrame) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // The 100 ms delay keeps the three requests in flight while they are being counted.
    server.Answer({200, "ok", 100});
    const std::thread::id mainThread = std::this_thread::get_id();
    int ran = 0;
    bool onMain = true;
    std::vector<eng::Task<HttpResponse>> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(HttpClient::Post(server.Url(), std::to_string(i), {kJsonHeader}));
        // The continuation only touches locals of this test, and the test does not go on to its
        // last checks until all three have run.
        tasks.back().Then([&](const HttpResponse&) {
            ++ran;
            onMain = onMain && std::this_thread::get_id() == mainThread;
        });
    }
    EXPECT_EQ(HttpClient::InFlightCount(), 3u);
    // Without frames, completed transfers wait: nothing runs behind the game's back.
    for (int i = 0; i < 100 && !std::all_of(tasks.begin(), tasks.end(), [](auto& t) { return t.IsDone(); }); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The wait above gives the transfers up to 100 * 20 ms = 2 s without running a frame, and no
    // continuation may have run by then.
    EXPECT_EQ(ran, 0);
    // With frames running again, the continuations are delivered, each on the thread that runs the
    // frames.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return ran == 3; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(HttpClient::InFlightCount(), 0u);
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(HttpClientTest, ShutdownCancelsRequestsInFlightAndTheNextRunStartsAfresh) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    // Far longer than the test takes, so the request is surely still open when the runtime is shut
    // down.
    server.Answer({200, "late", 8000});
    bool continued = false;
    const eng::Task<HttpResponse> task = HttpClient::Post(server.Url(), "{}", {kJsonHeader});
    task.Then([&](const HttpResponse&) { continued = true; });
    // Waits until the server has seen the request. Otherwise the shutdown might meet one that was
    // never sent, which is an easier case.
    ASSERT_TRUE(looptest::RunFramesUntil(*runtime, [&] { return server.RequestCount() == 1; }));

    const auto before = std::chrono::steady_clock::now();
    runtime.reset();
    // The shutdown must abort the transfer; waiting for the answer would take about 8 s.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    // The task outlives the runtime and is completed by the shutdown, so code that still holds it
    // sees an end and a reason.
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result().status, 0);
    EXPECT_EQ(task.Result().error, "cancelled");
    EXPECT_EQ(HttpClient::InFlightCount(), 0u);

    runtime = std::make_unique<eng::Runtime>();
    // Gives a leftover continuation the chance to run in the new runtime's frames, so that the
    // check below means something.
    looptest::RunFramesFor(*runtime, 50);
    EXPECT_FALSE(continued);  // the old run's continuations went with its queue
    server.Answer({200, "again"});
    // A request in the new run succeeds, so the shutdown left the client usable.
    EXPECT_EQ(Wait(HttpClient::Post(server.Url(), "{}", {kJsonHeader})).body, "again");
}

}  // namespace

// The HTTP client's local transport: requests to an origin with a handler are answered in this
// process, off the main thread; other addresses still go out; removing a handler waits for its call
// and cancels what is queued; the runtime's shutdown removes every handler.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/Runtime.h"
#include "engine/io/HttpClient.h"
#include "support/LoopbackHttpServer.h"

namespace {

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;

// Gives each test a Runtime of its own, which the requests need to finish: Wait runs its frames
// until a task is done.
class HttpLocalHandlerTest : public ::testing::Test {
protected:
    HttpLocalHandlerTest() : runtime(std::make_unique<eng::Runtime>()) {}

    // A timeout is recorded with ADD_FAILURE, since GoogleTest's fatal ASSERT macros need a
    // function that returns void. The empty response then goes back to the caller, whose own
    // checks run on.
    HttpResponse Wait(const eng::Task<HttpResponse>& task) {
        if (!looptest::RunFramesUntil(*runtime, [&] { return task.IsDone(); }, 10000)) {
            ADD_FAILURE() << "the request did not complete";
            return {};
        }
        return task.Result();
    }

    std::unique_ptr<eng::Runtime> runtime;
};

TEST_F(HttpLocalHandlerTest, TheHandlerAnswersItsOriginOffTheMainThreadAndOtherAddressesGoOut) {
    looptest::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    server.Answer({200, "from the network"});

    HttpRequest seen;
    std::thread::id handlerThread;
    // The handler waits until the request has been seen in flight (a quick handler could be done first).
    std::promise<void> counted;
    std::shared_future<void> mayAnswer = counted.get_future().share();
    // The captured references are written on the handler's thread. The test reads them only after
    // Wait has seen the task finish. The shared future is captured by value, so the handler owns
    // its copy.
    HttpClient::SetLocalHandler("http://127.0.0.1", [&, mayAnswer](const HttpRequest& r) {
        mayAnswer.wait();
        seen = r;
        handlerThread = std::this_thread::get_id();
        return HttpResponse{201, "local " + r.body, {}};
    });

    const eng::Task<HttpResponse> local = HttpClient::Post("http://127.0.0.1/board?x=1", "{\"RankID\":3}", {"A: b"});
    // Exactly 1 can be expected here because the handler is still blocked on mayAnswer.
    EXPECT_EQ(HttpClient::InFlightCount(), 1u);
    counted.set_value();
    const HttpResponse r = Wait(local);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "local {\"RankID\":3}");
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.url, "http://127.0.0.1/board?x=1");
    EXPECT_EQ(seen.headers, std::vector<std::string>{"A: b"});
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(HttpClient::InFlightCount(), 0u);

    // "http://127.0.0.1:PORT" is another origin: it goes out to the real server.
    const HttpResponse out = Wait(HttpClient::Post(server.Url("/x"), "b", {}));
    EXPECT_EQ(out.body, "from the network");
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpLocalHandlerTest, RemovingAHandlerWaitsForItsCallAndCancelsTheQueue) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    HttpClient::SetLocalHandler("https://rank.invalid", [&, released](const HttpRequest&) {
        // Only the first call may signal and block: a second set_value on the same promise would
        // throw.
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
        return HttpResponse{200, "ok", {}};
    });
    const auto first = HttpClient::Post("https://rank.invalid/a", "1", {});
    const auto second = HttpClient::Post("https://rank.invalid/a", "2", {});
    // From here the first request is known to be inside the handler, so the second is still
    // waiting its turn when the handler is removed.
    entered.get_future().wait();

    std::atomic<bool> removed{false};
    // Removal blocks until the running call returns, and this thread has to release that call, so
    // the removal needs a thread of its own.
    std::thread remover([&] {
        HttpClient::SetLocalHandler("https://rank.invalid", {});
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()) << "the call under way must be waited for";
    release.set_value();
    remover.join();

    EXPECT_EQ(Wait(first).body, "ok");
    const HttpResponse cancelled = Wait(second);
    EXPECT_EQ(cancelled.status, 0);
    EXPECT_EQ(cancelled.error, "cancelled");
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(HttpLocalHandlerTest, TheRuntimeShutdownRemovesEveryHandler) {
    std::atomic<int> calls{0};
    HttpClient::SetLocalHandler("https://rank.invalid", [&](const HttpRequest&) {
        ++calls;
        return HttpResponse{200, "", {}};
    });
    // The old runtime is destroyed before the new one is built. A plain assignment would construct
    // the second while the first was still alive.
    runtime.reset();
    runtime = std::make_unique<eng::Runtime>();
    // The .invalid domain is reserved and never resolves, so a request that really goes out ends
    // in an error instead of reaching a server.
    const HttpResponse r = Wait(HttpClient::Post("https://rank.invalid/a", "", {}));
    EXPECT_FALSE(r.Succeeded());
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace

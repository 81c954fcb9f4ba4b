// The rewarded-video manager against a recording network: what each request gets back, and
// which of its callbacks run for every order the network may report things in.
#include "tests/game/ads/VideoFixture.h"

namespace {
using namespace videotest;

class VideoManager : public VideoGame {
protected:
    struct Request {
        int rewards = 0, releases = 0;
        bool accepted = false;
    };
    void Ask(Request& r, const char* prop = "prop2") {
        r.accepted = Ads().ShowRewardAd([&r] { ++r.rewards; }, prop, [&r] { ++r.releases; });
    }
};

class InstantVideos : public VideoManager {
protected:
    bool UseRecorder() const override { return false; }
};

class VideoManagerBeforeInit : public VideoManager {
protected:
    void SetUp() override {
        RecordingVideoProvider::initAtOnce = false;
        VideoManager::SetUp();
    }
};

TEST_F(InstantVideos, EveryRequestIsGrantedInsideTheCall) {
    Request r;
    Ask(r);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.rewards, 1);
    EXPECT_EQ(r.releases, 0);
    EXPECT_FALSE(Ads().isPlayVideo);
}

TEST_F(VideoManagerBeforeInit, ARequestBeforeTheNetworkIsReadyGetsNothing) {
    Request r;
    Ask(r);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(provider->Count("show"), 0);
    EXPECT_EQ(provider->Count("load"), 0) << "nothing loads before the network is ready";
}

TEST_F(VideoManager, StartsTheNetworkAndKeepsAVideoLoading) {
    EXPECT_EQ(provider->calls, (std::vector<std::string>{"key", "init", "load"}));
    EXPECT_TRUE(Ads()._init);

    provider->ready = false;
    Request none;
    Ask(none);
    EXPECT_FALSE(none.accepted);
    EXPECT_EQ(provider->Count("show"), 0);

    provider->ready = true;
    Request r;
    Ask(r);
    ASSERT_TRUE(r.accepted);
    EXPECT_TRUE(Ads().isPlayVideo);
    EXPECT_EQ(Ads()._prop, "prop2");
    Request second;  // one video at a time
    Ask(second);
    EXPECT_FALSE(second.accepted);
    WatchVideo();
    EXPECT_EQ(provider->Count("load"), 2) << "closing a video loads the next";

    // A failed load is tried again after waitSecond of real time, without end.
    LoadFailed();
    RunFor(Ads().waitSecond - 0.1f);
    EXPECT_EQ(provider->Count("load"), 2);
    RunFor(0.2f);
    EXPECT_EQ(provider->Count("load"), 3);
    LoadFailed();
    RunFor(Ads().waitSecond + 0.1f);
    EXPECT_EQ(provider->Count("load"), 4);
}

TEST_F(VideoManager, EachRequestIsPaidOnceAndOnlyByItsOwnVideo) {
    // Steps: A, B ask for a video; d displayed, f failed to display, r reward, h hidden, L load failed.
    struct Case {
        const char* name;
        const char* steps;
        int rewardsA, rewardsB, releasesA;
    };
    const Case cases[] = {
        {"watched", "A d r h", 1, 0, 1},
        {"closed before the reward, then another video", "A d h B d r h", 0, 1, 1},
        {"failed to display, then another video", "A f B d r h", 0, 1, 1},
        {"the reward reported after the close", "A d h r", 1, 0, 1},
        {"a second reward report", "A d r r h", 1, 0, 1},
        {"a load failure after the video showed", "A d h L", 0, 0, 1},
        {"a load failure before the video showed", "A L", 0, 0, 1},
    };
    // The manager may keep a request's callbacks until the next show: each case keeps its own.
    std::vector<std::pair<Request, Request>> requests(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto& [a, b] = requests[i];
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
                case 'A': Ask(a); ASSERT_TRUE(a.accepted); break;
                case 'B': Ask(b); ASSERT_TRUE(b.accepted); break;
                case 'd': Displayed(); break;
                case 'f': DisplayFailed(); EXPECT_FALSE(Ads().isPlayVideo); break;
                case 'r': Rewarded(); break;
                case 'h': Hidden(); break;
                case 'L': LoadFailed(); break;
                default: break;
            }
        }
        EXPECT_EQ(a.rewards, c.rewardsA);
        EXPECT_EQ(b.rewards, c.rewardsB);
        EXPECT_EQ(a.releases, c.releasesA);
        // Whatever happened, the manager is free for the next request.
        Hidden();
        EXPECT_FALSE(Ads().isPlayVideo);
    }
}

}  // namespace

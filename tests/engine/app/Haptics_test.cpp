// Vibration requests: always counted, felt only where a device takes them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/Haptics.h"
#include "engine/app/Runtime.h"

TEST(Haptics, CountsEveryRequestAndFeelsOnlyWhereADeviceRumbles) {
    eng::Runtime runtime;
    eng::Haptics::Vibrate(0.3f);
    EXPECT_EQ(eng::Haptics::Count(), 1);
    EXPECT_FALSE(eng::Haptics::LastFelt()) << "no controller, nothing felt";

    std::vector<float> rumbles;
    bool attached = true;
    eng::Haptics::SetDevice([&](float s) {
        rumbles.push_back(s);
        return attached;
    });
    eng::Haptics::Vibrate(9.f);  // asked far too long: held to 2 s
    EXPECT_TRUE(eng::Haptics::LastFelt());
    attached = false;  // the controller was pulled out
    eng::Haptics::Vibrate(0.2f);
    EXPECT_FALSE(eng::Haptics::LastFelt());
    EXPECT_EQ(rumbles, (std::vector<float>{2.f, 0.2f}));
    EXPECT_EQ(eng::Haptics::Count(), 3);
    eng::Haptics::SetDevice({});
}

TEST(Haptics, EachRuntimeStartsWithAnEmptyRecord) {
    { eng::Runtime first; eng::Haptics::Vibrate(); }
    eng::Runtime second;
    EXPECT_EQ(eng::Haptics::Count(), 0);
}

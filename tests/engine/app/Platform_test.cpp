// Opening addresses: only https pages and mail addresses get through to the system.
#include "engine/app/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

TEST(OpenUrl, OnlyHttpsAndMailAddressesReachTheSystem) {
    std::vector<std::string> opened;
    // Replaces the system's opener, so the test launches nothing and can see exactly which
    // addresses were passed on.
    eng::SetUrlOpener([&opened](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    std::vector<std::string> warnings;
    eng::Log::SetEnabled(true);
    eng::Log::SetSink([&warnings](eng::LogLevel level, std::string_view, std::string_view message) {
        if (level == eng::LogLevel::Warning) warnings.emplace_back(message);
    });
    // The refused cases pin the rule down: the prefix must be lower case and at the very start,
    // something must follow it, and a line break anywhere spoils even a good address.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/more", true},
        {"https://", false},
        {"http://example.org/more", false},
        {"HTTPS://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" https://example.org", false},
        {"", false},
        {"mailto:help@example.org?subject=Pomelade", true},
        {"mailto:", false},
        {"MAILTO:help@example.org", false},
        {"mailto:a@b.example\n--upload-file=/etc/passwd", false},
        {"https://example.org/\r\nx", false},
    };
    for (const auto& [url, opens] : cases) {
        SCOPED_TRACE(url);
        opened.clear();
        warnings.clear();
        EXPECT_EQ(eng::OpenUrl(url), opens);
        EXPECT_EQ(opened.size(), opens ? 1u : 0u);
        // A refusal must leave exactly one warning, and an address that opens must leave none.
        EXPECT_EQ(warnings.size(), opens ? 0u : 1u);
    }
    // The opener's own failure comes back.
    eng::SetUrlOpener([](std::string_view) { return false; });
    // This address opened in the first case, so false can only come from the opener.
    EXPECT_FALSE(eng::OpenUrl("https://example.org/more"));
    // Both callbacks are cleared because the sink refers to a local vector that ends with this
    // test.
    eng::SetUrlOpener({});
    eng::Log::SetSink({});
}

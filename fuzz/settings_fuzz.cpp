// libFuzzer target of the settings file reader. Built with POMELADE_FUZZ (fuzz/CMakeLists.txt);
// its seeds are replayed by the tests.
//
// The input is the defaults file. It is refused whole (with a message) or every key reads back;
// nothing crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "game/core/Settings.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetEnabled(false);
    // Warnings and errors pass the switch; every bad input has some, so they go nowhere.
    eng::Log::SetSink([](eng::LogLevel, std::string_view, std::string_view) {});
    // No user file: only the input is read.
    const std::string home = "/tmp/pomelade-fuzz-settings-" + std::to_string(::getpid());
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    g_file = home + "-defaults.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    Settings::Clear();
    Settings::Load(g_file, &error);
    (void)Settings::Get("rank_url");
    (void)Settings::GetBool("rank_enabled", true);
    (void)Settings::PromotionUrl();
    return 0;
}

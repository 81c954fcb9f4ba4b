#include "game/core/Launcher.h"

#include <cstdio>
#include <filesystem>

#include "engine/app/CommandLine.h"
#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/Resources.h"
#include "game/core/AppInit.h"
#include "game/core/GameComponents.h"

namespace {
constexpr float kHeadlessFrameTime = 1.f / 70.f;

std::vector<eng::FlagDef> Flags() {
    return {
        {"help", "", "print this help and exit"},
        {"headless", "", "run without a window or audio device (tests, bots, benchmarks)"},
        {"frames", "N", "stop after N frames"},
        {"seed", "N", "make every random draw reproducible"},
        {"log", "", "keep the debug log on (lines go to standard error)"},
        {"assets", "DIR", "resource root (default: assets/ beside the program)"},
        {"data-dir", "DIR", "where progress and settings are kept"},
    };
}
}  // namespace

int PomeladeMain(int argc, const char* const* argv) {
    eng::CommandLine cli(Flags());
    if (!cli.Parse(argc, argv)) {
        std::fprintf(stderr, "pomelade: %s (see --help)\n", cli.Error().c_str());
        return 2;
    }
    if (cli.Has("help")) {
        std::printf("%s", cli.Help("pomelade", "Pomelade: drop fruits, merge them, grow a watermelon.").c_str());
        return 0;
    }
    std::optional<long long> frames, seed;
    if (cli.Has("frames") && !(frames = cli.Integer("frames"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    if (cli.Has("seed") && !(seed = cli.Integer("seed"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }

    eng::Log::SetEnabled(true);
    AppInit::keepLogOn = cli.Has("log");
    if (seed) eng::Random::Seed(static_cast<uint64_t>(*seed));

    const std::filesystem::path assets = cli.Value("assets") ? std::filesystem::path(*cli.Value("assets"))
                                                              : eng::ExecutableDir() / "assets";
    if (!std::filesystem::is_directory(assets)) {
        std::fprintf(stderr, "pomelade: resource folder %s not found (use --assets DIR)\n", assets.string().c_str());
        return 1;
    }
    eng::Resources::SetRoot(assets);

    RegisterGameComponents();
    eng::Runtime runtime;
    eng::GameObject* first = runtime.GetScene().CreateGameObject("AppInit");
    first->AddComponent<AppInit>();

    // Until the window shell lands every run is headless.
    const long long limit = frames ? *frames : (cli.Has("headless") ? -1 : 1);
    for (long long i = 0; (limit < 0 || i < limit) && !runtime.QuitRequested(); ++i) runtime.Frame(kHeadlessFrameTime);
    return runtime.ExitCode();
}

#include "game/core/Launcher.h"

#include <cstdio>
#include <filesystem>

#include "engine/app/CommandLine.h"
#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/app/Shell.h"
#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/AutoPlay.h"
#include "game/core/GameComponents.h"
#include "game/core/Settings.h"
#include "game/leaderboard/EmbeddedRankService.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "engine/io/HttpClient.h"
#include "game/data/ExcelDataMgr.h"
#include "game/localization/LocalizationMgr.h"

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
        {"screenshot", "FILE", "draw a frame offscreen into a PNG file, then stop"},
        {"after", "SECONDS", "when to take the screenshot (default: at the last frame)"},
        {"rank-url", "URL", "leaderboard service address (replaces the rank_host setting)"},
        {"lang", "NAME", "interface language, an English name such as French or ChineseTraditional"},
        {"size", "WxH", "window size in points, or the headless screen in pixels (default 450x800)"},
        {"autoplay", "N", "let the bot play N endless games, then stop (implies --headless)"},
        {"autoplay-frames", "N", "frames after which a bot game counts as ended (default 20000)"},
        {"report", "FILE", "where the bot writes its JSON report; - for standard output"},
        {"bot-name", "NAME", "the leaderboard name the bot enters when asked (default Bot)"},
    };
}
/// Hands the service settings to their clients; false (after a message) for an unusable value.
/// With no leaderboard service set, the boards are this computer's own (`embedded`).
bool ApplyServiceSettings(std::unique_ptr<EmbeddedRankService>& embedded) {
    if (const std::string url = Settings::Get("rank_url"); !url.empty()) {
        if (!VantryRankHelper::SetRankUrl(url)) {
            std::fprintf(stderr, "pomelade: the leaderboard address '%s' must start with http:// or https://\n", url.c_str());
            return false;
        }
    } else if (const std::string host = Settings::Get("rank_host"); !host.empty() && !VantryRankHelper::SetHost(host)) {
        std::fprintf(stderr, "pomelade: the rank_host setting '%s' is not a host name\n", host.c_str());
        return false;
    } else if (host.empty()) {
        embedded = std::make_unique<EmbeddedRankService>();
        std::string error;
        if (!embedded->Start(eng::DataDir::Path(), error)) embedded.reset();  // logged; the game plays without boards
    }
    eng::HttpSettings http = eng::HttpClient::Settings();
    http.caFile = Settings::Get("ca_file");
    eng::HttpClient::SetSettings(http);
    return true;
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

    std::optional<long long> autoplay, autoplayFrames;
    if (cli.Has("autoplay") && !(autoplay = cli.Integer("autoplay"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    if (cli.Has("autoplay-frames") && !(autoplayFrames = cli.Integer("autoplay-frames"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    if ((autoplay && (*autoplay < 1 || *autoplay > 100000)) ||
        (autoplayFrames && (*autoplayFrames < 1 || *autoplayFrames > 100000000))) {
        std::fprintf(stderr, "pomelade: flags '--autoplay' and '--autoplay-frames' need a number above 0\n");
        return 2;
    }
    if (cli.Has("bot-name") && (!autoplay || cli.Value("bot-name").value_or("").empty())) {
        std::fprintf(stderr, "pomelade: flag '--bot-name' needs a name and '--autoplay N'\n");
        return 2;
    }
    if (cli.Has("report") && !autoplay) {
        std::fprintf(stderr, "pomelade: flag '--report' needs '--autoplay N'\n");
        return 2;
    }
    const bool headless = cli.Has("headless") || autoplay.has_value();

    std::optional<double> after;
    if (cli.Has("after") && !(after = cli.Number("after"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    std::optional<std::pair<int, int>> size;
    if (auto text = cli.Value("size")) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(text->c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
            h < 16 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "pomelade: flag '--size' needs WIDTHxHEIGHT such as 450x800, not '%s'\n", text->c_str());
            return 2;
        }
        size = std::make_pair(w, h);
    }

    // Release runs write nothing; what stops the launch is printed on its own.
    eng::Log::SetEnabled(cli.Has("log"));
    AppInit::keepLogOn = cli.Has("log");
    if (seed) eng::Random::Seed(static_cast<uint64_t>(*seed));

    const std::filesystem::path assets = cli.Value("assets") ? std::filesystem::path(*cli.Value("assets"))
                                                              : eng::ExecutableDir() / "assets";
    if (!std::filesystem::is_directory(assets)) {
        std::fprintf(stderr, "pomelade: resource folder %s not found (use --assets DIR)\n", assets.string().c_str());
        return 1;
    }
    eng::Resources::SetRoot(assets);
    ExcelDataMgr::SetResourceRoot(assets);
    if (auto lang = cli.Value("lang"); lang && !LocalizationMgr::SetDeviceLanguageOverride(*lang)) {
        std::string known;
        for (const auto& name : LocalizationMgr::KnownDeviceLanguages()) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "pomelade: unknown language '%s' for --lang (one of: %s)\n", lang->c_str(), known.c_str());
        return 2;
    }
    if (auto dir = cli.Value("data-dir")) eng::DataDir::SetOverride(*dir);

    eng::RegisterUiComponents();
    eng::RegisterPhysicsComponents();
    RegisterGameComponents();
    std::unique_ptr<EmbeddedRankService> embeddedRanks;  // outlives the runtime, whose shutdown stops its requests
    eng::Runtime runtime;
    std::unique_ptr<eng::PhysicsWorld> physics = eng::PhysicsWorld::Create(runtime);

    // Installation settings, then the flags on top; they reset with the runtime, so apply them now.
    std::string settingsError;
    Settings::Load(assets / "settings.json", &settingsError);
    if (!settingsError.empty()) std::fprintf(stderr, "pomelade: %s\n", settingsError.c_str());
    if (auto url = cli.Value("rank-url")) Settings::Set("rank_url", *url);
    if (!ApplyServiceSettings(embeddedRanks)) return 2;
    if (headless) eng::Audio::Open(true);
    eng::GameObject* first = runtime.GetScene().CreateGameObject("AppInit");
    first->AddComponent<AppInit>();

    eng::ShellDef shell;
    shell.headless = headless;
    shell.frames = frames ? static_cast<int>(*frames) : -1;
    shell.headlessFrameTime = kHeadlessFrameTime;
    shell.onWindowOpen = [] { eng::Audio::Open(false); };
    if (auto file = cli.Value("screenshot")) shell.screenshot = *file;
    if (size) {
        shell.width = size->first;
        shell.height = size->second;
    }
    if (after) shell.after = static_cast<float>(*after);
    std::unique_ptr<AutoPlay> bot;
    if (autoplay) {
        AutoPlayDef def;
        def.games = static_cast<int>(*autoplay);
        if (autoplayFrames) def.maxFramesPerGame = static_cast<int>(*autoplayFrames);
        if (auto file = cli.Value("report")) def.report = *file;
        if (auto name = cli.Value("bot-name")) def.botName = *name;
        bot = std::make_unique<AutoPlay>(runtime, def);
        runtime.AddSystem(bot.get());
    }
    std::string error;
    int status = eng::RunShell(runtime, shell, &error);
    if (!error.empty()) std::fprintf(stderr, "pomelade: %s\n", error.c_str());
    if (bot) {
        // A run stopped early (--frames) still reports the games it finished.
        bot->Finish();
        runtime.RemoveSystem(bot.get());
        if (std::string reportError; !bot->ReportOk(&reportError)) {
            std::fprintf(stderr, "pomelade: %s\n", reportError.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}

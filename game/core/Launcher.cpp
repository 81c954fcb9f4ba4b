/*
 * Turns the command line into one run of the game and returns the process's exit status. Flags are
 * checked first; then process-wide state is set (log, random seed, resource root, data folder),
 * the runtime is built, settings are loaded, and the shell runs frames until something asks to
 * quit. A player's game, a bot run and a replay share this path and differ in the first window,
 * the screen size and the systems added to the runtime. Locals are declared in the order they are
 * needed and destroyed in reverse, so the bot and the physics world go before the runtime, and the
 * local boards, the event file and the scratch folder after it.
 */
#include "game/core/Launcher.h"

#include "engine/render/Texture.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdlib.h>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include <signal.h>

#include "engine/app/CommandLine.h"
#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/app/Shell.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/FileWrite.h"
#include "engine/io/Resources.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/AutoPlay.h"
#include "game/core/GameComponents.h"
#include "game/core/ReplayRun.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Replay.h"
#include "game/core/Settings.h"
#include "game/core/WindowState.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/services/ScreenShot.h"
#include "engine/io/HttpClient.h"
#include "game/data/ExcelDataMgr.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/EventLog.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {
constexpr float kHeadlessFrameTime = eng::Runtime::kTickSeconds;  // one game tick a frame

// The one link between the signal handler and the frame loop. 0 means no signal has come, which is
// unambiguous because signal numbers are positive; volatile sig_atomic_t is the type a handler may
// write.
volatile std::sig_atomic_t g_stopSignal = 0;

// Stores the number and restores the default action, and leaves the real work to
// StopOnSignal::EndFrame. The default comes back per signal: after one SIGINT a second SIGINT ends
// the process, while a first SIGTERM still comes through here.
extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
    // A second Ctrl-C stops at once.
    std::signal(signal, SIG_DFL);
}

/// Ends a headless run at the end of the frame in which SIGINT or SIGTERM came, as a normal end
/// does: the bot writes its report and the store closes with the runtime.
class StopOnSignal : public eng::System {
public:
    // Installs the handler for both signals and keeps the previous actions for the destructor. The
    // flag is global, so one instance at a time is assumed. The empty initializer leaves
    // SA_RESTART off, so a blocking call interrupted by a signal can return EINTR.
    explicit StopOnSignal(eng::Runtime& runtime) : m_Runtime(runtime) {
        // Before the handlers go in: cleared afterwards, a signal arriving in between would be
        // lost.
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = &OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_OldInt);
        sigaction(SIGTERM, &action, &m_OldTerm);
    }
    // Puts back the saved actions, which also undoes the SIG_DFL the handler may have left.
    ~StopOnSignal() override {
        sigaction(SIGINT, &m_OldInt, nullptr);
        sigaction(SIGTERM, &m_OldTerm, nullptr);
    }
    // Polls the flag once a frame, since quitting is not something a signal handler can do itself.
    // The requested status is 0, so a run stopped this way counts as a success unless a later
    // step, such as writing a report, fails.
    void EndFrame() override {
        if (g_stopSignal != 0) m_Runtime.RequestQuit(0);
    }

private:
    eng::Runtime& m_Runtime;
    struct sigaction m_OldInt {};
    struct sigaction m_OldTerm {};
};

/// A folder of its own in the temporary folder, removed with everything in it at the end.
struct ScratchFolder {
    // Empty until Make succeeds; the destructor takes an empty path to mean there is nothing to
    // delete.
    std::filesystem::path path;
    // mkdtemp replaces the six X's in `pattern` with a unique ending and creates the folder,
    // readable by this user alone. On failure `error` gets the system's reason and `path` stays
    // empty.
    bool Make(std::string& error) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pomelade-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = std::string("cannot make a folder to play the replay in: ") + std::strerror(errno);
            return false;
        }
        // Taken over after the folder exists, so the destructor cannot delete something this
        // object did not create.
        path = pattern;
        return true;
    }
    // Uses the error_code form because a destructor must not throw: a file that cannot be removed
    // is left behind silently. Do not copy a filled object, as each copy would delete the same
    // folder.
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The names here must match the strings PomeladeMain asks for. Entries with an empty second field
// are plain switches, asked for with Has alone; the others have a value read there. Ranges and
// flags that need or exclude each other are not expressed in this table but checked one by one in
// PomeladeMain.
std::vector<eng::FlagDef> Flags() {
    return {
        {"help", "", "print this help and exit", 'h'},
        {"version", "", "print the version and exit", 'V'},
        {"headless", "", "run without a window or audio device (tests, bots, benchmarks)"},
        {"frames", "N", "stop after N frames"},
        {"seed", "N", "make every random draw reproducible"},
        {"log", "", "keep the debug log on (lines go to standard error)"},
        {"assets", "DIR", "resource root (default: assets/ beside the program)"},
        {"data-dir", "DIR", "where progress and settings are kept"},
        {"screenshot", "FILE", "draw a frame offscreen into a PNG file, then stop"},
        {"after", "SECONDS", "when to take the screenshot (default: at the last frame)"},
        {"rank-url", "URL", "leaderboard service address (replaces rank_host); one without a path gets /tavrin-waterrank-user02"},
        {"lang", "NAME", "interface language, an English name such as French or ChineseTraditional"},
        {"size", "WxH", "window size in points, or the headless screen in pixels (default 450x800)"},
        {"autoplay", "N", "let the bot play N endless games, then stop (implies --headless)"},
        {"checkpoint", "N", "start straight in check point N; with --autoplay the bot plays check points from N on"},
        {"autoplay-frames", "N", "frames after which a bot game counts as ended (default 20000)"},
        {"report", "FILE", "where the bot (or --replay) writes its JSON report; - for standard output"},
        {"bot-name", "NAME", "the leaderboard name the bot enters when asked (default Bot)"},
        {"events", "FILE", "write every analytics event line to FILE as well; - for standard output"},
        {"bot-knife", "", "the bot uses its stored knives when the pile is high (needs --autoplay)"},
        {"bot-skip-guide", "", "the bot taps the first game's demonstration away instead of watching it (needs --autoplay)"},
        {"bot-style", "STYLE", "how the bot plays: skilled (default), blind (a fixed cycle of places) or column (never moves)"},
        {"replay", "FILE", "play a recorded game: watch it (Space pauses, Right plays faster, Left slower), or with --headless play it at once and report it (--report)"},
    };
}
/// Hands the service settings to their clients. A bad address from the settings files is warned
/// about and left out (the boards are then this computer's own); one from --rank-url stops the
/// launch (false, after a message). With no leaderboard service set, the boards are this
/// computer's own (`localRanks`, started by `start` when the program has them).
bool ApplyServiceSettings(const LocalRanksStarter& start, std::shared_ptr<void>& localRanks, bool urlFromFlag) {
    // The sources are tried in order: rank_url, rank_host, the program's own boards, then the
    // address of the page. A refused value is cleared, so it falls through to the next source just
    // as an unset one does.
    std::string url = Settings::Get("rank_url");
    if (!url.empty() && !VantryRankHelper::SetRankUrl(url)) {
        if (urlFromFlag) {
            std::fprintf(stderr, "pomelade: the leaderboard address '%s' must start with http:// or https://\n", url.c_str());
            return false;
        }
        eng::Log::Warning("Settings", eng::StrFormat("the rank_url setting '{0}' does not start with http:// or https://; "
                                                     "using the default", url));
        url.clear();
    }
    if (url.empty()) {
        std::string host = Settings::Get("rank_host");
        if (!host.empty() && !VantryRankHelper::SetHost(host)) {
            eng::Log::Warning("Settings", eng::StrFormat("the rank_host setting '{0}' is not a host name; using the "
                                                         "default (this computer's own boards)", host));
            host.clear();
        }
        // `start` may be an empty function, which sends the run to the page branch below. When it
        // is there but fails, `localRanks` stays null, no host is set and the launch goes on.
        if (host.empty() && start) {
            std::string error;
            localRanks = start(eng::DataDir::Path(), kLocalRankHost, error);  // a failure is logged; the game plays without boards
            // The caller holds `localRanks` and with it the boards' lifetime. If their host is
            // refused nothing could reach them, so they are released at once.
            if (localRanks && !VantryRankHelper::SetHost(kLocalRankHost)) localRanks.reset();
        } else if (host.empty()) {
            // A program without boards of its own (the page): the service that served it keeps
            // them (pomelade-rankd --web-root).
            const std::string page = eng::PageAddress();
            // Cuts the page's address down to scheme and host. For an https page "://" is found at
            // 5, so the search for the next slash starts at 8, past the two of the scheme, and the
            // text before that slash is kept. Without a path no slash is found and the whole
            // address stays; without a scheme the origin is empty and nothing is set.
            const size_t scheme = page.find("://");
            const std::string origin = scheme == std::string::npos ? std::string() : page.substr(0, page.find('/', scheme + 3));
            if (!origin.empty() && !VantryRankHelper::SetRankUrl(origin))
                eng::Log::Warning("Launcher", eng::StrFormat("the page's own address {0} cannot take the boards", page));
        }
    }
    // Read, changed and written back, so the other HTTP settings keep their values.
    eng::HttpSettings http = eng::HttpClient::Settings();
    http.caFile = Settings::Get("ca_file");
    eng::HttpClient::SetSettings(http);
    return true;
}
/// assets/ beside the program (the build tree), else the installed share/pomelade/assets.
std::filesystem::path DefaultResourceRoot() {
    // The error_code form of is_directory makes an unreadable place count as absent instead of
    // throwing. lexically_normal folds the ".." without touching the disk: /x/bin/../share becomes
    // /x/share.
    const std::filesystem::path beside = eng::ExecutableDir() / "assets";
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec)) return beside;
    const std::filesystem::path installed = (eng::ExecutableDir() / ".." / "share" / "pomelade" / "assets").lexically_normal();
    if (std::filesystem::is_directory(installed, ec)) return installed;
    // With neither folder there, the first choice is returned, so the caller's "not found" message
    // names the place beside the program.
    return beside;
}
}  // namespace

// Returns 2 for a command line that cannot be used, 1 when the resource folder, the replay's
// folder or a report fails, and otherwise the shell's status. `startLocalRanks` may be empty for a
// program without boards of its own.
int PomeladeMain(int argc, const char* const* argv, const LocalRanksStarter& startLocalRanks) {
    eng::CommandLine cli(Flags());
    if (!cli.Parse(argc, argv)) {
        std::fprintf(stderr, "pomelade: %s (see --help)\n", cli.Error().c_str());
        return 2;
    }
    if (cli.Has("help")) {
        std::printf("%s", cli.Help("pomelade", "Pomelade: drop fruits, merge them, grow a watermelon.").c_str());
        return 0;
    }
    if (cli.Has("version")) {
        std::printf("pomelade %s\n", POMELADE_VERSION);
        return 0;
    }
    std::optional<long long> frames, seed;
    // The pattern for the number flags: Has tells an absent flag from a bad value. Absent leaves
    // the optional empty and means the default; present but unreadable or out of range ends the
    // launch with the parser's message. The upper bound is that of int because the count is cast
    // to int for the shell.
    if (cli.Has("frames") && !(frames = cli.Integer("frames", 1, std::numeric_limits<int>::max()))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    // At least 0, since the value is cast to an unsigned seed below.
    if (cli.Has("seed") && !(seed = cli.Integer("seed", 0))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }

    std::optional<long long> autoplay, autoplayFrames;
    if (cli.Has("autoplay") && !(autoplay = cli.Integer("autoplay", 1, 100000))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    if (cli.Has("autoplay-frames") && !(autoplayFrames = cli.Integer("autoplay-frames", 1, 100000000))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    if ((autoplay && (*autoplay < 1 || *autoplay > 100000)) ||
        (autoplayFrames && (*autoplayFrames < 1 || *autoplayFrames > 100000000))) {
        std::fprintf(stderr, "pomelade: flags '--autoplay' and '--autoplay-frames' need a number above 0\n");
        return 2;
    }
    // value_or makes a missing value and an empty one fail alike; an empty name would otherwise
    // replace the default in AutoPlayDef.
    if (cli.Has("bot-name") && (!autoplay || cli.Value("bot-name").value_or("").empty())) {
        std::fprintf(stderr, "pomelade: flag '--bot-name' needs a name and '--autoplay N'\n");
        return 2;
    }
    if (cli.Has("bot-skip-guide") && !autoplay) {
        std::fprintf(stderr, "pomelade: flag '--bot-skip-guide' needs '--autoplay N'\n");
        return 2;
    }
    if (cli.Has("bot-knife") && !autoplay) {
        std::fprintf(stderr, "pomelade: flag '--bot-knife' needs '--autoplay N'\n");
        return 2;
    }
    BotStyle botStyle = BotStyle::Skilled;
    // ParseBotStyle is reached when --autoplay is there and writes straight into `botStyle`;
    // without the flag the style stays Skilled.
    if (cli.Has("bot-style") && (!autoplay || !ParseBotStyle(cli.Value("bot-style").value_or(""), botStyle))) {
        std::fprintf(stderr, "pomelade: flag '--bot-style' needs skilled, blind or column and '--autoplay N'\n");
        return 2;
    }
    // Whether this holds a value is what marks a replay run in the rest of the function. The file
    // is read here so that a bad one ends the launch before any global state is changed.
    std::optional<replay::Replay> played;
    if (auto file = cli.Value("replay")) {
        if (autoplay || cli.Has("checkpoint")) {
            std::fprintf(stderr, "pomelade: flag '--replay' goes with neither '--autoplay' nor '--checkpoint'\n");
            return 2;
        }
        replay::Replay r;
        if (std::string why; !replay::Load(*file, r, why)) {
            std::fprintf(stderr, "pomelade: %s\n", why.c_str());
            return 2;
        }
        // An exact text comparison: a replay from a newer version is refused just like one from an
        // older.
        if (r.version != POMELADE_VERSION) {
            std::fprintf(stderr, "pomelade: the replay %s was recorded by version %s; this is %s, which plays only its own\n",
                         file->c_str(), r.version.c_str(), POMELADE_VERSION);
            return 2;
        }
        played = std::move(r);
    }
    if (cli.Has("report") && !autoplay && !played) {
        std::fprintf(stderr, "pomelade: flag '--report' needs '--autoplay N' or '--replay FILE'\n");
        return 2;
    }
    std::optional<long long> checkPoint;
    if (cli.Has("checkpoint") && !(checkPoint = cli.Integer("checkpoint"))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    // The upper end comes from the game's own level count, so the message and the check follow it
    // when it changes. It also makes the later casts to int lossless.
    if (checkPoint && (*checkPoint < 1 || *checkPoint > GlobalDataManager::kLevelCount)) {
        std::fprintf(stderr, "pomelade: flag '--checkpoint' needs a check point from 1 to %d\n",
                     GlobalDataManager::kLevelCount);
        return 2;
    }
    // Before the games, not after an hour of them.
    if (auto report = cli.Value("report"); report && *report != "-") {
        // An empty name is caught before the write test, which leaves `why` empty; the message
        // then supplies its own reason.
        if (std::string why; report->empty() || !eng::CanWriteFile(*report, why)) {
            std::fprintf(stderr, "pomelade: cannot write the report to '%s': %s\n", report->c_str(),
                         report->empty() ? "no file name" : why.c_str());
            return 2;
        }
    }
    // An empty name would quietly mean "the default" (or nothing at all): say so instead.
    for (const char* flag : {"assets", "data-dir", "screenshot"}) {
        if (auto value = cli.Value(flag); value && value->empty()) {
            std::fprintf(stderr, "pomelade: flag '--%s' needs a path, not an empty one\n", flag);
            return 2;
        }
    }
    // --autoplay implies headless, but --replay does not: a replay can be watched in a window.
    const bool headless = cli.Has("headless") || autoplay.has_value();

    std::optional<double> after;
    if (cli.Has("after") && !(after = cli.Number("after", 0, 1e6))) {
        std::fprintf(stderr, "pomelade: %s\n", cli.Error().c_str());
        return 2;
    }
    std::optional<std::pair<int, int>> size;
    if (auto text = cli.Value("size")) {
        // Digits only, read without overflow: "%d" would wrap 4294967796 round to 500.
        auto side = [](const std::string& digits, int& out) {
            // At most five digits, so std::stoi sees 99999 at the most and cannot overflow; a sign
            // or a space is refused as a non-digit. The bounds then cut the range to 16 to 16384.
            if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            out = std::stoi(digits);
            return out >= 16 && out <= 16384;
        };
        // Splits at the first x: "450x800" has it at 3 and gives "450" and "800". In "450x800x2"
        // the second half is "800x2", which the digit test refuses.
        const size_t cross = text->find_first_of("xX");
        int w = 0, h = 0;
        if (cross == std::string::npos || !side(text->substr(0, cross), w) || !side(text->substr(cross + 1), h)) {
            std::fprintf(stderr, "pomelade: flag '--size' needs WIDTHxHEIGHT such as 450x800, not '%s'\n", text->c_str());
            return 2;
        }
        size = std::make_pair(w, h);
    }

    // Release runs write nothing; what stops the launch is printed on its own.
    eng::Log::SetEnabled(cli.Has("log"));
    AppInit::keepLogOn = cli.Has("log");
    // Before the runtime and the scene exist, so that draws made while they start follow the seed
    // too.
    if (seed) eng::Random::Seed(static_cast<uint64_t>(*seed));

    const std::filesystem::path assets = cli.Value("assets") ? std::filesystem::path(*cli.Value("assets"))
                                                              : DefaultResourceRoot();
    if (!std::filesystem::is_directory(assets)) {
        std::fprintf(stderr, "pomelade: resource folder %s not found (use --assets DIR)\n", assets.string().c_str());
        return 1;
    }
    // Each of these two keeps a root of its own, so a folder given with --assets must reach both.
    eng::Resources::SetRoot(assets);
    ExcelDataMgr::SetResourceRoot(assets);
    // The welcome window draws with these two atlases: their decoding runs beside the rest of
    // start-up (the data table, the store, the fonts, the window templates).
    eng::Texture::Prefetch({assets / "Atlas" / "UI.png", assets / "Atlas" / "Watermelon.png"});
    // An unknown name ends the launch with the list of accepted ones instead of falling back to
    // another language.
    if (auto lang = cli.Value("lang"); lang && !LocalizationMgr::SetDeviceLanguageOverride(*lang)) {
        std::string known;
        for (const auto& name : LocalizationMgr::KnownDeviceLanguages()) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "pomelade: unknown language '%s' for --lang (one of: %s)\n", lang->c_str(), known.c_str());
        return 2;
    }
    // Before the first use of DataDir::Path() below: the local boards and window.json are both
    // placed by it.
    if (auto dir = cli.Value("data-dir")) eng::DataDir::SetOverride(*dir);
    // A replay plays in a data folder of its own, made for it: the player's progress stays as
    // it is, and what the game finds stored cannot change what it plays.
    ScratchFolder scratch;
    // With --data-dir given the replay plays in that folder instead, and no scratch folder is made
    // or removed.
    if (played && !cli.Has("data-dir")) {
        std::string why;
        if (!scratch.Make(why)) {
            std::fprintf(stderr, "pomelade: %s\n", why.c_str());
            return 1;
        }
        eng::DataDir::SetOverride(scratch.path);
    }

    if (auto target = cli.Value("events")) {
        if (target->empty() || !EventMirror::Open(*target)) {
            std::fprintf(stderr, "pomelade: flag '--events' needs a file that can be written, or -, not '%s'\n", target->c_str());
            return 2;
        }
    }
    // Closes the event file on each return from here on. Being declared before the runtime, it is
    // destroyed after it, so events logged during shutdown can still be written.
    struct MirrorCloser {
        ~MirrorCloser() { EventMirror::Close(); }
    } mirrorCloser;

    // All three before anything is built from a template, because a template names its components
    // and the names must be known by then.
    eng::RegisterUiComponents();
    eng::RegisterPhysicsComponents();
    RegisterGameComponents();
    std::shared_ptr<void> localRanks;  // outlives the runtime, whose shutdown stops its requests
    if (played) {
        // A copy for the lambda to capture by value, since the lambda is called after this block
        // has ended.
        const int n = played->checkPoint;
        AppInit::firstWindow = [n](UIManager& ui) {
            // Check point 0 marks an endless game, which opens the game window directly. A failure
            // is recorded as an error here, not covered by the welcome window as for --checkpoint,
            // because a replay has no player to choose another game.
            const bool open = n > 0 ? Panel_MapCheckPoint::OpenCheckPoint(n) : ui.ShowWindow<Panel_MainGame>(nullptr) != nullptr;
            if (!open) AppInit::firstWindowError = "the replay's game window did not open";
        };
    } else if (checkPoint) {
        const int n = static_cast<int>(*checkPoint);
        AppInit::firstWindow = [n](UIManager& ui) {
            // A check point the table does not hold leaves the player on the welcome screen.
            if (!Panel_MapCheckPoint::OpenCheckPoint(n)) ui.ShowWindow<Panel_Welcome>(nullptr);
        };
    }
    eng::Runtime runtime;
    // Declared after the runtime it is created in, and so destroyed before it.
    std::unique_ptr<eng::PhysicsWorld> physics = eng::PhysicsWorld::Create(runtime);

    // Installation settings, then the flags on top; they reset with the runtime, so apply them now.
    std::string settingsError;
    // A problem in the file is printed and the launch goes on.
    Settings::Load(assets / "settings.json", &settingsError);
    if (!settingsError.empty()) std::fprintf(stderr, "pomelade: %s\n", settingsError.c_str());
    if (auto url = cli.Value("rank-url")) {
        if (url->empty()) {
            std::fprintf(stderr, "pomelade: flag '--rank-url' needs an address, not an empty one\n");
            return 2;
        }
        // After Settings::Load, so the flag wins over the file. ApplyServiceSettings is told
        // separately that the address came from a flag, which makes a bad one fatal.
        Settings::Set("rank_url", *url);
    }
#ifdef __EMSCRIPTEN__
    // What a player of the page shares is the page itself.
    if (Settings::Get("download_link").empty()) Settings::Set("download_link", eng::PageAddress());
#endif
    // A replay shows no boards and posts nothing.
    if (!played && !ApplyServiceSettings(startLocalRanks, localRanks, cli.Value("rank-url").has_value())) return 2;
    // Nobody reads the silent back end's record in a run of the program: a short tail is kept.
    constexpr std::size_t kAudioRecordLimit = 1024;
    // A headless run opens its audio here; a run with a window leaves that to onWindowOpen below.
    if (headless) eng::Audio::Open(true);
    if (eng::SilentAudio* record = eng::Audio::Recorder()) record->SetRecordLimit(kAudioRecordLimit);
    // Made before the shell starts. AppInit's static members firstWindow and keepLogOn have been
    // set above by this point.
    eng::GameObject* first = runtime.GetScene().CreateGameObject("AppInit");
    first->AddComponent<AppInit>();
    first->AddComponent<ScreenShot>();  // F12, anywhere in the game

    eng::ShellDef shell;
    shell.headless = headless;
    // -1 stands for no limit and cannot be mistaken for a given value, as --frames starts at 1.
    shell.frames = frames ? static_cast<int>(*frames) : -1;
    shell.headlessFrameTime = kHeadlessFrameTime;
    shell.onWindowOpen = [] {
        // The first frame does not wait for the sound device: the silent back end plays until it is open.
        eng::Audio::OpenInBackground();
        // Set again because the limit above was applied before this back end was opened.
        if (eng::SilentAudio* record = eng::Audio::Recorder()) record->SetRecordLimit(kAudioRecordLimit);
    };
    if (auto file = cli.Value("screenshot")) shell.screenshot = *file;
    // The window opens as the player left it, unless --size says otherwise.
    const std::filesystem::path windowFile = eng::DataDir::Path() / "window.json";
    // The first that applies wins: --size, the replay's recorded screen, then the saved window. A
    // headless run skips the saved window, so its result does not depend on how a player last left
    // the game. If none applies, ShellDef's own size stands.
    if (size) {
        shell.width = size->first;
        shell.height = size->second;
    } else if (played) {
        // The screen the game was played on: the field's place on it is part of the game.
        shell.width = played->screenWidth;
        shell.height = played->screenHeight;
    } else if (!headless) {
        std::string warning;
        // Three outcomes: a state to use, nothing with a warning to print, or nothing at all,
        // which passes silently.
        if (auto state = WindowState::Load(windowFile, &warning)) {
            shell.width = state->width;
            shell.height = state->height;
            shell.fullscreen = state->fullscreen;
        } else if (!warning.empty()) {
            std::fprintf(stderr, "pomelade: %s\n", warning.c_str());
        }
    }
    shell.onWindowClosed = [windowFile](int w, int h, bool fullscreen) {
        std::string saveError;
        // A failed save is printed but leaves the exit status as it is.
        if (!WindowState{w, h, fullscreen}.Save(windowFile, &saveError)) std::fprintf(stderr, "pomelade: %s\n", saveError.c_str());
    };
    if (after) shell.after = static_cast<float>(*after);
    // Owned here, while the runtime gets a plain pointer. AutoPlay needs the runtime to outlive
    // it, which the order of declaration ensures.
    std::unique_ptr<AutoPlay> bot;
    if (autoplay) {
        AutoPlayDef def;
        def.games = static_cast<int>(*autoplay);
        // This and the options below are copied over when given; otherwise AutoPlayDef's defaults
        // hold, such as 20000 frames a game and check point 0 for endless games.
        if (autoplayFrames) def.maxFramesPerGame = static_cast<int>(*autoplayFrames);
        if (auto file = cli.Value("report")) def.report = *file;
        if (auto name = cli.Value("bot-name")) def.botName = *name;
        def.useKnife = cli.Has("bot-knife");
        def.skipGuide = cli.Has("bot-skip-guide");
        def.style = botStyle;
        if (checkPoint) def.checkPoint = static_cast<int>(*checkPoint);
        bot = std::make_unique<AutoPlay>(runtime, def);
        runtime.AddSystem(bot.get());
    }
    // Before RunShell, so the recorder has the replay by the time its game window opens.
    if (played) replay::Recorder::Instance().Play(*played);
    ReplayRunDef replayDef;
    replayDef.playing = played.has_value();
    replayDef.headless = headless;
    replayDef.report = cli.Value("report").value_or("");
    replayDef.source = cli.Value("replay").value_or("");
    // Added to the runtime for ordinary games as well; `playing` tells it whether a replay is
    // under way.
    ReplayRun replayRun(runtime, replayDef);
    runtime.AddSystem(&replayRun);
    std::unique_ptr<StopOnSignal> stopOnSignal;
    // With a window, signals keep the actions the process started with.
    if (headless) {
        stopOnSignal = std::make_unique<StopOnSignal>(runtime);
        runtime.AddSystem(stopOnSignal.get());
    }
    std::string error;
    int status = eng::RunShell(runtime, shell, &error);
    // The systems are taken out before they are destroyed, in the reverse of the order they were
    // added, so the runtime holds no pointer to them when it shuts down.
    if (stopOnSignal) runtime.RemoveSystem(stopOnSignal.get());
    runtime.RemoveSystem(&replayRun);
    if (played) {
        // A failed report turns a status of 0 into 1, but a status the shell has already set is
        // kept. The same rule holds for the checks below.
        if (std::string reportError; !replayRun.Finish(reportError)) {
            std::fprintf(stderr, "pomelade: cannot write the report: %s\n", reportError.c_str());
            if (status == 0) status = 1;
        }
        // Checked for headless runs alone: someone watching a replay may close the window before
        // its end.
        if (headless && !replay::Recorder::Instance().Finished()) {
            std::fprintf(stderr, "pomelade: the replay did not play to an end\n");
            if (status == 0) status = 1;
        }
    }
    if (!error.empty()) std::fprintf(stderr, "pomelade: %s\n", error.c_str());
    if (bot) {
        // A run stopped early (--frames) still reports the games it finished.
        bot->Finish();
        runtime.RemoveSystem(bot.get());
        // Asked after Finish, which writes the report, so that a failed write is seen here as well
        // as a run that got stuck.
        if (std::string reportError; !bot->ReportOk(&reportError)) {
            std::fprintf(stderr, "pomelade: %s\n", reportError.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}

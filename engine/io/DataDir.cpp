#include "engine/io/DataDir.h"

#include <atomic>
#include <cstdlib>  // Required for: std::getenv()
#include <mutex>
#include <system_error>
#include <vector>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <pwd.h>     // Required for: getpwuid_r()
#include <unistd.h>  // Required for: getuid(), sysconf()
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"

namespace eng {
namespace {
constexpr const char* kTag = "DataDir";
constexpr const char* kFolderName = "pomelade";

std::mutex g_mutex;
std::filesystem::path g_override;
bool g_resetHookRegistered = false;
std::atomic<bool> g_warnedNoHome{false};

// The XDG rules: a variable that is unset, empty or relative counts as unset.
std::filesystem::path AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    std::filesystem::path path(value);
    if (!path.is_absolute()) return {};
    return path;
}
}  // namespace

void DataDir::SetOverride(const std::filesystem::path& path) {
    std::filesystem::path resolved;
    if (!path.empty()) {
        // Fixed now, so a later change of the current folder does not move the player's data.
        std::error_code ec;
        resolved = std::filesystem::absolute(path, ec);
        if (ec) resolved = path;
    }
    bool registerHook = false;
    {
        std::lock_guard lock(g_mutex);
        g_override = std::move(resolved);
        if (!g_override.empty() && !g_resetHookRegistered) {
            g_resetHookRegistered = true;
            registerHook = true;
        }
    }
    if (registerHook) {
        Lifetime::AtShutdown([] {
            std::lock_guard lock(g_mutex);
            g_override.clear();
            g_resetHookRegistered = false;
        });
    }
}

std::filesystem::path DataDir::Path() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    if (auto xdg = AbsoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / kFolderName;
    if (auto home = HomeFolder(); !home.empty()) return home / ".local" / "share" / kFolderName;
    if (auto appData = AbsoluteFromEnv("APPDATA"); !appData.empty()) return appData / kFolderName;

    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::path fallback = ec ? std::filesystem::path(kFolderName) : here / kFolderName;
    if (!g_warnedNoHome.exchange(true)) {
        Log::Warning(kTag, StrFormat("no home folder is known (HOME, XDG_DATA_HOME, the password database); keeping data in {0}",
                                     fallback.string()));
    }
    return fallback;
}

std::filesystem::path DataDir::HomeFolder() {
    if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) return home;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // A desktop entry or a service started without an environment still belongs to a user.
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        std::filesystem::path home(found->pw_dir);
        if (home.is_absolute()) return home;
    }
#endif
    return {};
}

bool DataDir::Ensure() {
    const std::filesystem::path path = Path();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        Log::Error(kTag, StrFormat("cannot create the data folder {0}: {1}", path.string(), ec.message()));
        return false;
    }
    // create_directories() reports success for some things in the way (a file, a dangling link).
    if (!std::filesystem::is_directory(path, ec)) {
        Log::Error(kTag,
                   StrFormat("cannot use {0} as the data folder: something that is not a folder is there",
                             path.string()));
        return false;
    }
    return true;
}

bool DataDir::TellIfFull(const std::filesystem::path& file) {
    constexpr std::uintmax_t kRoomNeeded = 64 * 1024;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    if (ec || space.available >= kRoomNeeded) return false;
    Log::Once("disk full " + folder.string(), LogLevel::Error, kTag,
              StrFormat("the disk holding {0} is full ({1} bytes free): nothing there is saved for now; progress is "
                        "kept in memory and saved once there is room (what is still unsaved when the game ends is "
                        "lost)",
                        folder.string(), space.available));
    return true;
}

void DataDir::LogWriteProblem(std::string_view tag, const std::filesystem::path& file, std::string_view line) {
    if (TellIfFull(file)) {
        Log::Info(tag, line);
    } else {
        Log::Error(tag, line);
    }
}

#ifdef __EMSCRIPTEN__
// The page mounts the browser's lasting storage (IDBFS) over the data folder and loads it before
// the program starts; these copy memory back to it. One copy runs at a time: a change made during
// a copy asks for another when it ends. A failed copy waits (1 s, doubling up to 30 s) and tries
// again, so a full or refused storage costs nothing but is never silent.
EM_JS(void, BrowserPersist, (), {
    const s = Module.pomeladePersist || (Module.pomeladePersist = {running: false, again: false, failures: 0, timer: 0});
    if (s.running || s.timer) {
        s.again = true;
        return;
    }
    s.running = true;
    s.again = false;
    FS.syncfs(false, function(err) {
        s.running = false;
        if (err) {
            s.failures++;
            const wait = Math.min(30000, 1000 * Math.pow(2, Math.min(s.failures - 1, 5)));
            const why = (err.errno !== undefined ? "error " + err.errno : String(err));
            console.error("pomelade: saving progress in the browser failed (" + why + "); trying again in " + (wait / 1000) + " s");
            _eng_DataDirPersisted(0, s.failures);
            s.timer = setTimeout(function() {
                s.timer = 0;
                s.again = false;
                _eng_DataDirPersistAgain();
            }, wait);
            return;
        }
        if (s.failures > 0) _eng_DataDirPersisted(1, s.failures);
        s.failures = 0;
        if (s.again) _eng_DataDirPersistAgain();
    });
});

extern "C" {
EMSCRIPTEN_KEEPALIVE void eng_DataDirPersisted(int ok, int failures) {
    if (ok)
        Log::Info(kTag, StrFormat("progress saved in the browser again after {0} failed tries", failures));
    else
        Log::Error(kTag, StrFormat("saving progress in the browser failed ({0} in a row); trying again", failures));
}
EMSCRIPTEN_KEEPALIVE void eng_DataDirPersistAgain() { BrowserPersist(); }
}

void DataDir::Persist() { BrowserPersist(); }
#else
void DataDir::Persist() {}
#endif

}  // namespace eng

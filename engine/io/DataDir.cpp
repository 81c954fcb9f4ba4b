#include "engine/io/DataDir.h"

#include <atomic>
#include <cstdlib>  // Required for: std::getenv()
#include <mutex>
#include <system_error>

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
    if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) return home / ".local" / "share" / kFolderName;
    if (auto appData = AbsoluteFromEnv("APPDATA"); !appData.empty()) return appData / kFolderName;

    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::path fallback = ec ? std::filesystem::path(kFolderName) : here / kFolderName;
    if (!g_warnedNoHome.exchange(true)) {
        Log::Warning(kTag, StrFormat("no home folder is set (HOME, XDG_DATA_HOME); keeping data in {0}",
                                     fallback.string()));
    }
    return fallback;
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

}  // namespace eng

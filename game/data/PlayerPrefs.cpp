#include "game/data/PlayerPrefs.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/core/Lifetime.h"
#include "engine/io/DataDir.h"
#include "engine/io/KeyValueStore.h"

namespace {
std::mutex g_mutex;
std::unique_ptr<eng::KeyValueStore> g_store;
bool g_closeArmed = false;
std::atomic<uint64_t> g_writes{0};

// The open store; the caller holds g_mutex.
eng::KeyValueStore& Store() {
    if (!g_store) {
        // A folder that cannot be made still gives a store: it then lives in memory (logged).
        eng::DataDir::Ensure();
        g_store = std::make_unique<eng::KeyValueStore>(eng::DataDir::Path() / eng::KeyValueStore::kPrefsFileName);
        if (!g_closeArmed) {
            g_closeArmed = true;
            eng::Lifetime::AtShutdown([] {
                {
                    std::lock_guard lock(g_mutex);
                    g_closeArmed = false;
                }
                PlayerPrefs::Close();
            });
        }
    }
    return *g_store;
}
}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    std::lock_guard lock(g_mutex);
    return Store().GetInt(key, defaultValue);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    std::lock_guard lock(g_mutex);
    return Store().GetFloat(key, defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(g_mutex);
    return Store().GetString(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    std::lock_guard lock(g_mutex);
    return Store().HasKey(key);
}

bool PlayerPrefs::SetInt(std::string_view key, int value) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    return Store().SetInt(key, value);
}

bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    return Store().SetFloat(key, value);
}

bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    return Store().SetString(key, value);
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    return Store().DeleteKey(key);
}

std::filesystem::path PlayerPrefs::FilePath() {
    std::lock_guard lock(g_mutex);
    return Store().FilePath();
}

void PlayerPrefs::Close() {
    std::unique_ptr<eng::KeyValueStore> closing;
    {
        std::lock_guard lock(g_mutex);
        closing = std::move(g_store);
    }
    // Closing makes a last try at failed writes; no need to hold the lock for it.
}

uint64_t PlayerPrefs::WriteCount() { return g_writes.load(); }

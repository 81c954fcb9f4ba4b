#include "game/data/PlayerPrefs.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/KeyValueStore.h"

namespace {
// Guards the variables below except the atomic counter. It is not recursive, so the helpers that
// expect it held must not lock it again.
std::mutex g_mutex;
std::unique_ptr<eng::KeyValueStore> g_store;
bool g_closeArmed = false;
// Atomic so that WriteCount can read it without waiting for a store access in progress.
std::atomic<uint64_t> g_writes{0};
// The note the game still has to show, and the troubles already told on standard error.
std::string g_notice;
bool g_toldAside = false;
bool g_toldMemory = false;

// The caller holds g_mutex. The store's own line has told standard error (it always does); this
// is the notice the game shows, and the same words for --log.
void Tell(bool& told, const char* noticeKey, const std::string& line) {
    if (told) return;
    told = true;
    g_notice = noticeKey;
    eng::Log::Info("PlayerPrefs", line);
}

void CheckStore(const eng::KeyValueStore& store) {
    if (!store.AsidePath().empty()) {
        // u8string() yields char8_t, which std::string does not accept directly; copying by
        // iterators keeps the UTF-8 bytes unchanged.
        const std::u8string aside = store.AsidePath().u8string();
        Tell(g_toldAside, PlayerPrefs::kNoticeSetAside,
             "the saved progress was damaged; it was moved to " + std::string(aside.begin(), aside.end()) +
                 " and the game starts afresh");
    }
    if (!store.IsPersistent() || store.UnsavedCount() > 0) {
        const std::u8string file = store.FilePath().u8string();
        Tell(g_toldMemory, PlayerPrefs::kNoticeUnsaved,
             "progress cannot be saved to " + std::string(file.begin(), file.end()) +
                 " for now; it is kept in memory and saved once the disk can take it");
    }
}

// Hands the result of a write through unchanged and examines the store only after a failure.
bool Checked(const eng::KeyValueStore& store, bool saved) {
    if (!saved) CheckStore(store);
    return saved;
}

// The open store; the caller holds g_mutex.
eng::KeyValueStore& Store() {
    if (!g_store) {
        // A folder that cannot be made still gives a store: it then lives in memory (logged).
        eng::DataDir::Ensure();
        g_store = std::make_unique<eng::KeyValueStore>(eng::DataDir::Path() / eng::KeyValueStore::kPrefsFileName);
        CheckStore(*g_store);
        // Closing and reopening during a run finds the flag still set, so handlers do not pile up.
        if (!g_closeArmed) {
            g_closeArmed = true;
            eng::Lifetime::AtShutdown([] {
                {
                    // The inner scope releases the mutex before Close takes it again; holding it
                    // across that call would deadlock. Clearing the flag lets a store opened after
                    // this shutdown arm a new handler.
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
    // Counted before the attempt, so failed writes are included.
    ++g_writes;
    eng::KeyValueStore& store = Store();
    return Checked(store, store.SetInt(key, value));
}

bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    eng::KeyValueStore& store = Store();
    return Checked(store, store.SetFloat(key, value));
}

bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    eng::KeyValueStore& store = Store();
    return Checked(store, store.SetString(key, value));
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(g_mutex);
    ++g_writes;
    eng::KeyValueStore& store = Store();
    return Checked(store, store.DeleteKey(key));
}

std::filesystem::path PlayerPrefs::FilePath() {
    std::lock_guard lock(g_mutex);
    return Store().FilePath();
}

void PlayerPrefs::Close() {
    // Declared outside the locked block so that the store is destroyed after the mutex is
    // released.
    std::unique_ptr<eng::KeyValueStore> closing;
    {
        std::lock_guard lock(g_mutex);
        // The move leaves g_store null, which is what makes the next access open a new store.
        closing = std::move(g_store);
        g_notice.clear();
        g_toldAside = g_toldMemory = false;
    }
    // Closing makes a last try at failed writes; no need to hold the lock for it.
}

std::string PlayerPrefs::TakeNotice() {
    std::lock_guard lock(g_mutex);
    // Reading and clearing happen under one lock, so two callers cannot receive the same note.
    return std::exchange(g_notice, {});
}

uint64_t PlayerPrefs::WriteCount() { return g_writes.load(); }

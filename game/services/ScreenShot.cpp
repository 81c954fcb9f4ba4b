/*
 * Turns a key press or a direct call into a PNG of the current frame and tells the player how it
 * went. OnScreenShotClick asks Folder for a destination, creates it, names the file by the clock
 * and hands the capture to the engine. Early failures and the capture's callback all end in one
 * report lambda, so the log, the note and onTaken agree on every path.
 */
#include "game/services/ScreenShot.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Input.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/screens/Panel_Note.h"

namespace {
constexpr const char* kTag = "ScreenShot";
constexpr const char* kAppFolder = "Pomelade";
/// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeAtUnixEpoch = 116444736000000000ull;

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

/// XDG_PICTURES_DIR from the user-dirs file ("$HOME/Pictures" and the like), or empty.
std::filesystem::path UserDirsPictures(const std::filesystem::path& home) {
    std::filesystem::path config = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, so the lookup does not depend on
    // the working directory.
    if (config.empty() || !config.is_absolute()) config = home / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        std::string value = line.substr(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Position 6 skips "$HOME/", so "$HOME/Pictures" gives home / "Pictures"; with the slash
        // kept, the right side would be absolute and replace home. A bare "$HOME" has 5
        // characters, and substr(6) would throw on it, hence the 5.
        if (value.compare(0, 5, "$HOME") == 0) return home / std::filesystem::path(value.substr(value.size() > 5 ? 6 : 5));
        std::filesystem::path dir(value);
        // A relative value is not accepted; the loop reads on, and a later matching line can still
        // answer.
        if (dir.is_absolute()) return dir;
    }
    return {};
}

/// `inner` lies in or below `outer` (both made absolute and normal, symbolic links resolved where they exist).
bool Inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(inner, ec);
    if (ec) return false;
    const auto b = std::filesystem::weakly_canonical(outer, ec);
    if (ec || b.empty()) return false;
    // Compares whole path components, not text: "/games/app2" is not inside "/games/app", though
    // the string starts the same. Equal paths count as inside.
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// A missing translation falls back to the key, which is itself the English text with its {0}, so
// StrFormat still works on it.
std::string Text(const char* key) { return LocalizationMgr::GetString(key).value_or(key); }
}  // namespace

std::string ScreenShot::FileName(uint64_t fileTime) { return "ARScreenShot" + std::to_string(fileTime) + ".png"; }

uint64_t ScreenShot::FileTimeNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since).count();
    // A clock set before 1970 counts as 0, since a negative value would wrap in the unsigned cast.
    // One second after 1970 is 10000000 ticks, giving 116444736010000000.
    return kFileTimeAtUnixEpoch + static_cast<uint64_t>(ticks < 0 ? 0 : ticks);
}

std::optional<std::filesystem::path> ScreenShot::Folder(std::string* why) {
    // The override is used exactly as given, without the app folder added, but it still has to
    // pass the Inside check below.
    std::filesystem::path base = folderOverride;
    if (base.empty()) {
        const std::filesystem::path home = Env("HOME");
        // An unset variable yields an empty path, which is not absolute, so one test covers both
        // unset and relative values.
        if (std::filesystem::path env = Env("XDG_PICTURES_DIR"); env.is_absolute())
            base = env;
        else if (!home.empty() && home.is_absolute())
            base = UserDirsPictures(home);
        // Reached with an empty base only when neither the variable nor the user-dirs file named a
        // folder.
        if (base.empty() && !home.empty() && home.is_absolute()) base = home / "Pictures";
        if (base.empty()) {
            if (why) *why = "there is no home folder to keep pictures in";
            return std::nullopt;
        }
        base /= kAppFolder;
    }
    if (Inside(base, eng::Resources::Root())) {
        if (why) *why = "the pictures folder lies inside the game's own files";
        return std::nullopt;
    }
    return base;
}

void ScreenShot::Update() {
    if (eng::Input::GetKeyDown(eng::Key::F12)) OnScreenShotClick();
}

void ScreenShot::OnScreenShotClick() {
    // Captures nothing, as onTaken is static, so the copy held by the capture callback does not
    // depend on this component still existing.
    auto report = [](const std::filesystem::path& file, bool ok, const std::string& why) {
        if (ok) {
            eng::Log::Info(kTag, eng::StrFormat("screenshot saved to {0}", file.string()));
            Panel_Note::Say(eng::StrFormat(Text("Screenshot saved to {0}"), file.string()));
        } else {
            eng::Log::Warning(kTag, eng::StrFormat("no screenshot: {0}", why));
            Panel_Note::Say(eng::StrFormat(Text("No screenshot: {0}"), why));
        }
        if (onTaken) onTaken(file, ok);
    };
    std::string why;
    const std::optional<std::filesystem::path> folder = Folder(&why);
    if (!folder) {
        report({}, false, why);
        return;
    }
    std::error_code ec;
    // A folder that already exists is no error here, so repeated screenshots pass.
    std::filesystem::create_directories(*folder, ec);
    if (ec || !std::filesystem::is_directory(*folder)) {
        report({}, false, eng::StrFormat("cannot make the folder {0}", folder->string()));
        return;
    }
    const std::filesystem::path file = *folder / FileName(FileTimeNow());
    // The path and the lambda are captured by copy, so the callback stays valid even if it runs
    // after this method has returned.
    eng::CaptureFrameToPng(gameObject().scene(), file, [file, report](bool ok) {
        // Only a file that is there counts, whatever the writer said.
        std::error_code e;
        // The order matters: on failure file_size returns the largest uintmax_t, which would pass
        // the "> 0" test, so is_regular_file has to rule out a missing file first.
        const bool written = ok && std::filesystem::is_regular_file(file, e) && std::filesystem::file_size(file, e) > 0;
        report(file, written, eng::StrFormat("cannot write {0}", file.string()));
    });
}

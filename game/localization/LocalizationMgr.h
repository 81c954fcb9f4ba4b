#pragma once
// The texts of every language and the current language, chosen once at start-up from the device.
//
// Texts are keyed by their English phrase ("Level"). The data table file fills them in
// (ConnectToTables); until then, or when it failed its header check, every lookup gives nothing
// and labels show their keys. All state is dropped when the runtime shuts down.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/Event.h"
#include "game/localization/LanguageName.h"

class LocalizationMgr {
public:
    /// Raised when the device language changed since the last check (not on the first check).
    static inline Event<> OnLocalLize{true};
    /// Not read.
    static inline bool isFirst = true;

    /// Makes the data table loader hand its texts here and choose the language after them.
    static void ConnectToTables();

    /// Adds one text. A language seen for the first time gets an empty map first; a key the
    /// language already holds keeps its first text (the new one is dropped and logged).
    static void AddLanguage(std::string_view LanguageType, std::string_view key, std::string_view value);
    /// The text of `key` in the current language; nothing (and an error line) when the language
    /// or the key is missing.
    [[nodiscard]] static std::optional<std::string> GetString(std::string_view key);

    /// Chooses the current language from the device language (DeviceLanguage()). When the device
    /// language differs from the one seen last, it is remembered and, unless `isFirst`,
    /// OnLocalLize is raised.
    static void CheckSystemLanguage(bool isFirst);
    /// Sets the current language; raises nothing.
    static void ChangeLanguage(LanguageName name);
    [[nodiscard]] static const std::string& GetCurrentLanguageName();
    /// The current language; c_english when the current name is not a known one.
    [[nodiscard]] static LanguageName GetCurrentLanguageType();
    /// True when at least one language is loaded.
    [[nodiscard]] static bool IsInit();
    /// Drops every language (the current name stays).
    static void Clear();

    /// The device language seen at the last check, as an English name ("Afrikaans" at first).
    [[nodiscard]] static const std::string& currentSysLanguage();

    // The device language, as an English name in one word ("French", "ChineseTraditional";
    // "Unknown" for one the game does not know).

    /// Uses `name` as the device language in place of the device's own (`--lang NAME`). Case,
    /// spaces, '_' and '-' do not matter ("chinese traditional"). An empty name goes back to the
    /// device. False (nothing changes) for a name that is not a language; see KnownDeviceLanguages().
    /// Cleared when the runtime shuts down.
    static bool SetDeviceLanguageOverride(std::string_view name);
    /// The override, else the language of the device's first preferred locale whose language the
    /// game knows (eng::PreferredLocales()), else "Unknown".
    [[nodiscard]] static std::string DeviceLanguage();
    /// The device language of locale tags ("fr-FR", "zh-TW", "pt_BR"), most preferred first.
    [[nodiscard]] static std::string DeviceLanguageFromLocales(const std::vector<std::string>& tags);
    /// The game's language for a device language: the mapping of the language table; c_english
    /// for every language without a column of its own.
    [[nodiscard]] static LanguageName LanguageForDevice(std::string_view deviceLanguage);
    /// Every device language name the override accepts, in alphabetical order.
    [[nodiscard]] static std::vector<std::string> KnownDeviceLanguages();

    /// The texts, by language name then key (for tests and tools).
    [[nodiscard]] static const std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>&
    AllLanguages();
};

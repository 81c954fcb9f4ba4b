#pragma once
// Settings of the installation: service addresses, identifiers, switches. Defaults ship in the
// resource "settings" (assets/settings.json); $XDG_CONFIG_HOME/pomelade/settings.json (else
// ~/.config/pomelade/settings.json) overrides them key by key; command-line flags override both.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class Settings {
public:
    /// Reads the defaults and the user's file. A file that is missing is fine; one that is not a
    /// JSON object of strings, numbers and booleans is reported in `error` and ignored whole.
    static void Load(const std::filesystem::path& defaultsFile, std::string* error = nullptr);
    /// The user's settings file.
    [[nodiscard]] static std::filesystem::path UserFile();

    /// The value as text ("" for a missing key; numbers and booleans in their JSON spelling).
    [[nodiscard]] static std::string Get(const std::string& key);
    [[nodiscard]] static bool GetBool(const std::string& key, bool fallback);
    static void Set(const std::string& key, std::string value);

    /// The page the result window's promotion button ("More Games") opens: "promotion_link"; empty
    /// when none is set, and then the button is not shown.
    [[nodiscard]] static std::string PromotionUrl();
    static void Clear();

private:
    static bool Merge(const std::filesystem::path& file, std::string* error);
    static std::map<std::string, std::string>& Values();
};

#pragma once
// The languages the player's device prefers, as the platform reports them.
#include <string>
#include <vector>

namespace eng {

/// The device's preferred locales, most preferred first, as tags of a lowercase language code and
/// an optional uppercase region joined by '-' ("fr-FR", "de", "zh-TW"). Taken from the platform's
/// locale list; when it gives none, from the `LANG` variable ("fr_FR.UTF-8" gives "fr-FR").
/// Empty when neither names a language ("C", "POSIX" or unset). Reads the platform on every call.
[[nodiscard]] std::vector<std::string> PreferredLocales();

/// The tag of one POSIX locale name ("pt_BR.UTF-8@latin" gives "pt-BR"); empty for "C", "POSIX",
/// an empty name or one that does not start with a language code.
[[nodiscard]] std::string LocaleTagFromPosix(const std::string& name);

}  // namespace eng

#pragma once
// The few things the app needs from the operating system, kept portable.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

/// The folder of the running program (ends without a separator), or the working folder.
std::filesystem::path ExecutableDir();

/// Opens a web page in the device's browser, or a "mailto:" address in its mail program. Only
/// "https://" and "mailto:" addresses without control characters are opened; anything else is
/// refused (logged). False when refused or when the system could not open it (logged).
bool OpenUrl(std::string_view url);
/// Replaces what OpenUrl does with an address that passed its check (tests record it instead of
/// starting a browser). Empty goes back to the system's browser.
void SetUrlOpener(std::function<bool(std::string_view)> opener);

/// Hands `text` to the system's own share sheet where there is one (the browser's Web Share API,
/// which reports nothing back); false where there is none, and the caller shares another way.
bool ShareWithSystem(std::string_view title, std::string_view text);

/// The address the program was loaded from (a web page's, without its query), or empty where it
/// was started from a file.
[[nodiscard]] std::string PageAddress();

/// The program may end itself (a desktop build); false in the browser, where the page stays.
[[nodiscard]] constexpr bool CanQuit() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

}  // namespace eng

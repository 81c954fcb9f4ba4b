#pragma once
// The few things the app needs from the operating system, kept portable.
#include <filesystem>
#include <functional>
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

/// The program may end itself (a desktop build); false in the browser, where the page stays.
[[nodiscard]] constexpr bool CanQuit() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

}  // namespace eng

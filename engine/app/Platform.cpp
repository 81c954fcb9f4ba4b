#include "engine/app/Platform.h"

#include <cstdlib>
#include <string>

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"

namespace eng {

std::filesystem::path ExecutableDir() {
    // SDL knows how to ask each platform; it needs no SDL_Init for this.
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path dir(base);
        SDL_free(base);
        return dir.parent_path() == dir ? dir : std::filesystem::path(dir.string()).lexically_normal();
    }
    return std::filesystem::current_path();
}

namespace {
#ifdef __EMSCRIPTEN__
// The share sheet needs the player's recent tap, which the click that asked for it was.
EM_JS(int, BrowserShare, (const char* title, const char* text), {
    if (!navigator.share) return 0;
    const data = {title: UTF8ToString(title), text: UTF8ToString(text)};
    if (navigator.canShare && !navigator.canShare(data)) return 0;
    navigator.share(data).catch(function(e) {
        // Closed by the player (AbortError) is an answer; anything else goes to the clipboard.
        if (e && e.name !== "AbortError" && navigator.clipboard) navigator.clipboard.writeText(data.text).catch(function() {});
    });
    return 1;
});
EM_JS(char*, BrowserPageAddress, (), {
    const value = location.protocol === "file:" ? "" : location.origin + location.pathname;
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
#endif

std::function<bool(std::string_view)>& UrlOpener() {
    static std::function<bool(std::string_view)> opener;
    return opener;
}
}  // namespace

bool OpenUrl(std::string_view url) {
    // Anything else (file:, javascript:, a bare path) could hand the system something it should not open.
    auto starts = [url](std::string_view scheme) {
        return url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme;
    };
    if (!starts("https://") && !starts("mailto:")) {
        Log::Warning("Platform", StrFormat("refused to open \"{0}\": only https:// and mailto: addresses are opened",
                                           std::string(url)));
        return false;
    }
    // A line break or another control byte could smuggle a second command or header past the handler.
    for (const char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            Log::Warning("Platform", "refused to open an address with a control character in it");
            return false;
        }
    if (const auto& opener = UrlOpener()) return opener(url);
    const std::string address(url);
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::Warning("Platform", StrFormat("could not open {0}: {1}", address, SDL_GetError()));
        return false;
    }
    return true;
}

void SetUrlOpener(std::function<bool(std::string_view)> opener) { UrlOpener() = std::move(opener); }

bool ShareWithSystem(std::string_view title, std::string_view text) {
#ifdef __EMSCRIPTEN__
    return BrowserShare(std::string(title).c_str(), std::string(text).c_str()) != 0;
#else
    (void)title;
    (void)text;
    return false;
#endif
}

std::string PageAddress() {
#ifdef __EMSCRIPTEN__
    std::string out;
    if (char* value = BrowserPageAddress()) {
        out = value;
        std::free(value);
    }
    return out;
#else
    return {};
#endif
}

}  // namespace eng

/*
 * Builds language tags from two sources, SDL's locale list and the LANG variable, and passes both
 * through MakeTag so that they follow the same form. Entries without a usable language are
 * dropped, and the order of SDL's list is kept.
 */
#include "engine/app/Locale.h"

#include <cctype>
#include <cstdlib>  // Required for: std::getenv()

#include <SDL.h>  // Required for: SDL_GetPreferredLocales(), SDL_free()

namespace eng {
namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char matters, since tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool AllLetters(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// "fr" + "FR" -> "fr-FR"; nothing when the language part is not a plain language code.
std::string MakeTag(const std::string& language, const std::string& region) {
    if (language.size() < 2 || language.size() > 3 || !AllLetters(language)) return {};
    std::string tag = Lower(language);
    // A region with anything but letters is left out and the language kept: "es" with "419" gives
    // "es".
    if (!region.empty() && AllLetters(region)) tag.append(1, '-').append(Upper(region));
    return tag;
}

}  // namespace

std::string LocaleTagFromPosix(const std::string& name) {
    // language[_territory][.codeset][@modifier]
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return {};
    const size_t sep = base.find_first_of("_-");
    if (sep == std::string::npos) return MakeTag(base, {});
    // Only the first separator splits, so "zh_Hant_TW" passes "Hant_TW" as region, which fails the
    // letter test and leaves "zh".
    return MakeTag(base.substr(0, sep), base.substr(sep + 1));
}

std::vector<std::string> PreferredLocales() {
    std::vector<std::string> tags;
    // SDL answers without SDL_Init; it is a plain query of the platform.
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        // The list ends with an entry whose language is null.
        for (const SDL_Locale* l = list; l->language != nullptr; ++l) {
            std::string tag = MakeTag(l->language, l->country ? l->country : "");
            if (!tag.empty()) tags.push_back(std::move(tag));
        }
        SDL_free(list);
    }
    // LANG is also consulted when SDL gave a list but none of its entries produced a tag.
    if (tags.empty()) {
        if (const char* lang = std::getenv("LANG"); lang != nullptr) {
            std::string tag = LocaleTagFromPosix(lang);
            if (!tag.empty()) tags.push_back(std::move(tag));
        }
    }
    return tags;
}

}  // namespace eng

/*
 * Holds the game's texts per language in one file-local state and answers key lookups in the
 * current language. The table loader feeds texts in through AddLanguage, then asks
 * CheckSystemLanguage to pick the language. That check takes the override or the device's locale
 * tags, turns them into an English device name, maps the name to a language column, and points the
 * fonts at the same language. Adding texts, choosing a language and setting the override each arm
 * a reset that restores the initial state and the earlier font language at shutdown.
 */
#include "game/localization/LocalizationMgr.h"

#include <algorithm>
#include <cctype>

#include "engine/app/Locale.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/render/Fonts.h"
#include "game/data/ExcelDataMgr.h"

namespace {
constexpr const char* kTag = "LocalizationMgr";
constexpr const char* kUnknown = "Unknown";

using TextMap = std::map<std::string, std::string, std::less<>>;
using LanguageMap = std::map<std::string, TextMap, std::less<>>;

struct State {
    LanguageMap all;
    // A key into `all`, kept as text so that GetString can look it up directly. After this default
    // it is written from ToString(LanguageName), so it stays one of the column names.
    std::string currentLanguageName = "c_english";
    // The first language of the device list, so a first check on such a device raises nothing.
    std::string currentSysLanguage = "Afrikaans";
    // Empty means no override. Otherwise it holds the exact spelling from KnownDeviceLanguages(),
    // because kMapping is compared letter for letter.
    std::string deviceOverride;
};

// Built on first use, so calls made during static initialisation elsewhere find it ready.
State& S() {
    static State state;
    return state;
}

bool g_resetArmed = false;

// Every change arms one reset for the next shutdown, so each run starts with no texts.
void ArmReset() {
    if (g_resetArmed) return;
    g_resetArmed = true;
    // The font language is captured here, at arming time. Callers must therefore run ArmReset
    // before UseForText, or shutdown would restore the language just chosen instead of the one the
    // fonts had before.
    eng::Lifetime::AtShutdown([fontLanguage = eng::Fonts::Language()] {
        S() = State{};
        eng::Fonts::SetLanguage(fontLanguage);
        // Lets the next run arm its own reset.
        g_resetArmed = false;
    });
}

/// Texts are drawn, broken into lines and their numbers written for the chosen language.
void UseForText(LanguageName name) { eng::Fonts::SetLanguage(std::string(LanguageTag(name))); }

struct DeviceCode {
    std::string_view code;  ///< ISO 639 language code, lowercase
    std::string_view name;  ///< the device language
};

// Two-letter codes, plus the old and three-letter codes some systems still report.
constexpr DeviceCode kDeviceCodes[] = {
    {"af", "Afrikaans"},  {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bn", "Bengali"},
    {"bs", "Bosnian"},    {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"zh", "Chinese"},    {"hr", "Croatian"},
    {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},    {"et", "Estonian"},
    {"fo", "Faroese"},    {"fil", "Filipino"},  {"tl", "Filipino"},   {"fi", "Finnish"},    {"fr", "French"},
    {"gl", "Galician"},   {"de", "German"},     {"el", "Greek"},      {"he", "Hebrew"},     {"iw", "Hebrew"},
    {"hi", "Hindi"},      {"hu", "Hungarian"},  {"is", "Icelandic"},  {"id", "Indonesian"}, {"in", "Indonesian"},
    {"ga", "Irish"},      {"it", "Italian"},    {"ja", "Japanese"},   {"kk", "Kazakh"},     {"ko", "Korean"},
    {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"ms", "Malay"},      {"nb", "Norwegian"},  {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"fa", "Persian"},    {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},    {"sr", "Serbian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"es", "Spanish"},
    {"sw", "Swahili"},    {"sv", "Swedish"},    {"ta", "Tamil"},      {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"},  {"ur", "Urdu"},       {"uz", "Uzbek"},      {"vi", "Vietnamese"}, {"cy", "Welsh"},
};

// The language table's own mapping; every other device language reads English.
struct DeviceMapping {
    std::string_view device;
    LanguageName language;
};
// A plain "Chinese", from a tag with no known script or region, reads Simplified.
constexpr DeviceMapping kMapping[] = {
    {"Chinese", LanguageName::c_chs},         {"ChineseSimplified", LanguageName::c_chs},
    {"ChineseTraditional", LanguageName::c_cht}, {"Japanese", LanguageName::c_japanese},
    {"Korean", LanguageName::c_korean},       {"Thai", LanguageName::c_thai},
    {"Vietnamese", LanguageName::c_vietnamese}, {"Indonesian", LanguageName::c_indonesia},
    {"Spanish", LanguageName::c_spanish},     {"Portuguese", LanguageName::c_portuguese},
    {"French", LanguageName::c_french},       {"Russian", LanguageName::c_russian},
    {"German", LanguageName::c_german},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "chinese traditional", "Chinese_Traditional" -> "chinesetraditional"
std::string Squash(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The device language of one tag; empty when its language code is not known.
std::string DeviceLanguageOfTag(std::string_view tag) {
    // "zh_Hant_TW.UTF-8" gives the parts "zh", "hant", "tw" and stops at the dot.
    std::vector<std::string> parts;
    size_t start = 0;
    // With `<=` an empty tag still yields one empty part. The loop ends because the last part sets
    // start to size + 1: for "fr", end is 2 and start becomes 3.
    while (start <= tag.size()) {
        size_t end = tag.find_first_of("-_.@", start);
        if (end == std::string_view::npos) end = tag.size();
        parts.push_back(Lower(tag.substr(start, end - start)));
        if (end < tag.size() && (tag[end] == '.' || tag[end] == '@')) break;  // codeset or modifier
        start = end + 1;
    }
    // An empty tag, or one that begins with a separator such as "_US", has no language code.
    if (parts.empty() || parts[0].empty()) return {};
    const std::string& code = parts[0];
    const auto it = std::find_if(std::begin(kDeviceCodes), std::end(kDeviceCodes),
                                 [&](const DeviceCode& d) { return d.code == code; });
    if (it == std::end(kDeviceCodes)) return {};
    if (code != "zh") return std::string(it->name);
    // Chinese: the script when the tag has one, else the region's usual script.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // The first part that matches decides, and a script comes before the region in a tag:
        // "zh-Hans-HK" is Simplified although "hk" alone would mean Traditional.
        if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return "ChineseTraditional";
        if (p == "hans" || p == "cn" || p == "sg" || p == "my") return "ChineseSimplified";
    }
    return "Chinese";
}
}  // namespace

void LocalizationMgr::ConnectToTables() {
    ExcelDataMgr::SetLanguageFeed({
        [](std::string_view language, std::string_view key, std::string_view text) { AddLanguage(language, key, text); },
        [](bool first) { CheckSystemLanguage(first); },
    });
}

void LocalizationMgr::AddLanguage(std::string_view LanguageType, std::string_view key, std::string_view value) {
    ArmReset();
    LanguageMap& all = S().all;
    auto lang = all.find(LanguageType);
    // LanguageType is not checked against LanguageName. Texts under an unknown column are stored
    // and appear in AllLanguages(), but GetString cannot reach them.
    if (lang == all.end()) lang = all.emplace(std::string(LanguageType), TextMap{}).first;
    // An empty first text also counts as present, so a later non-empty one for the same key is
    // dropped.
    if (lang->second.find(key) != lang->second.end()) {
        eng::Log::Warning(kTag, eng::StrFormat("duplicate text \"{0}\" in {1}; the first one is kept", key, LanguageType));
        return;
    }
    lang->second.emplace(std::string(key), std::string(value));
}

// The key must match exactly, and there is no fallback to English: a text missing from the current
// language is a miss even when another language has it. Each miss logs again.
std::optional<std::string> LocalizationMgr::GetString(std::string_view key) {
    const LanguageMap& all = S().all;
    if (auto lang = all.find(S().currentLanguageName); lang != all.end()) {
        if (auto text = lang->second.find(key); text != lang->second.end()) return text->second;
    }
    eng::Log::Error(kTag, std::string(key) + " 当前语言没有配置");
    return std::nullopt;
}

void LocalizationMgr::CheckSystemLanguage(bool isFirst) {
    ArmReset();
    const std::string device = DeviceLanguage();
    State& s = S();
    // Set on every check, even when the device language is unchanged, so a check replaces an
    // earlier ChangeLanguage.
    s.currentLanguageName = std::string(ToString(LanguageForDevice(device)));
    UseForText(LanguageForDevice(device));
    if (device != s.currentSysLanguage) {
        // Remembered before the event, so a listener that runs the check again does not raise it a
        // second time. Listeners also find the new language and fonts already in place. The
        // comparison is on device names: going from Polish to Czech raises the event although both
        // read English.
        s.currentSysLanguage = device;
        if (!isFirst) OnLocalLize.Invoke();
    }
}

// Leaves currentSysLanguage alone, so the choice lasts until the next CheckSystemLanguage.
void LocalizationMgr::ChangeLanguage(LanguageName name) {
    ArmReset();
    S().currentLanguageName = std::string(ToString(name));
    UseForText(name);
}

const std::string& LocalizationMgr::GetCurrentLanguageName() { return S().currentLanguageName; }

LanguageName LocalizationMgr::GetCurrentLanguageType() {
    return ParseLanguageName(S().currentLanguageName).value_or(LanguageName::c_english);
}

bool LocalizationMgr::IsInit() { return !S().all.empty(); }

void LocalizationMgr::Clear() { S().all.clear(); }

const std::string& LocalizationMgr::currentSysLanguage() { return S().currentSysLanguage; }

// Stores the name without switching the language; the next CheckSystemLanguage applies it.
bool LocalizationMgr::SetDeviceLanguageOverride(std::string_view name) {
    ArmReset();
    // A name made up solely of spaces, tabs, '_' or '-' counts as empty too.
    if (Squash(name).empty()) {
        S().deviceOverride.clear();
        return true;
    }
    for (const std::string& known : KnownDeviceLanguages()) {
        // "chinese_traditional" and "ChineseTraditional" both squash to "chinesetraditional"; the
        // known spelling is what gets stored.
        if (Squash(known) == Squash(name)) {
            S().deviceOverride = known;
            return true;
        }
    }
    eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" is not a language name (for example French or ChineseTraditional)",
                                           name));
    return false;
}

std::string LocalizationMgr::DeviceLanguage() {
    if (!S().deviceOverride.empty()) return S().deviceOverride;
    return DeviceLanguageFromLocales(eng::PreferredLocales());
}

std::string LocalizationMgr::DeviceLanguageFromLocales(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        std::string name = DeviceLanguageOfTag(tag);
        // The first tag with a known code wins, whether or not the game has texts for it: "pl-PL"
        // before "fr-FR" gives "Polish", and so English texts rather than French.
        if (!name.empty()) return name;
    }
    return kUnknown;
}

LanguageName LocalizationMgr::LanguageForDevice(std::string_view deviceLanguage) {
    for (const DeviceMapping& m : kMapping)
        if (m.device == deviceLanguage) return m.language;
    return LanguageName::c_english;
}

std::vector<std::string> LocalizationMgr::KnownDeviceLanguages() {
    std::vector<std::string> names;
    for (const DeviceCode& d : kDeviceCodes) names.emplace_back(d.name);
    // DeviceLanguageOfTag returns these two without taking them from kDeviceCodes, so they are
    // added by hand.
    names.emplace_back("ChineseSimplified");
    names.emplace_back("ChineseTraditional");
    names.emplace_back(kUnknown);
    // Sorting has to come first, since std::unique removes just neighbouring repeats. Repeats do
    // occur: "nb", "nn" and "no" each add "Norwegian".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Refers to the live map, so later AddLanguage and Clear calls show through it.
const std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>& LocalizationMgr::AllLanguages() {
    return S().all;
}

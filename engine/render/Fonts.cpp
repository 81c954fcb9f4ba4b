#include "engine/render/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#else
#include <fontconfig/fontconfig.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/io/Resources.h"
#endif
#include "engine/render/Texture.h"
#include "engine/render/Utf8.h"

namespace eng {
namespace {
constexpr const char* kTag = "Fonts";

#ifdef __EMSCRIPTEN__
// Fetches fonts/NAME beside the page into the resource root at PATH, then tells the fonts.
EM_JS(void, BrowserFetchFont, (const char* name, const char* path), {
    const file = UTF8ToString(name), dest = UTF8ToString(path);
    fetch("fonts/" + encodeURIComponent(file))
        .then(function(r) { if (!r.ok) throw new Error("HTTP " + r.status); return r.arrayBuffer(); })
        .then(function(bytes) {
            FS.writeFile(dest, new Uint8Array(bytes));
            Module.ccall("pomelade_fonts_arrived", null, [], []);
        })
        .catch(function(e) { console.warn("pomelade: the font " + file + " could not be fetched (" + e.message + ")"); });
});
#endif
constexpr int kMaxTextureSide = 4096;
constexpr size_t kMaxChainFaces = 48;
constexpr size_t kMaxOpenFonts = 64;
constexpr size_t kMaxCachedTexts = 1024;
constexpr size_t kMaxCachedBytes = 96u << 20;

/// One font file of a fallback chain.
struct Face {
    std::string file;
    int index = 0;
#ifdef __EMSCRIPTEN__
    TTF_Font* charset = nullptr;   ///< the face opened once, only to ask which glyphs it has
#else
    FcCharSet* charset = nullptr;  ///< owned copy
#endif
    bool synthBold = false;        ///< the face is not bold: let FreeType embolden it
    bool synthItalic = false;
    // Set by FontService::Get. The face keeps its place in the chain, because glyphs refer to
    // faces by index.
    bool broken = false;           ///< could not be opened; skipped from then on
};

/// The fonts for one (family, language, style): the best match first, then fontconfig's sorted
/// fallbacks that add coverage.
struct Chain {
    // Index 0 is the preferred face. The order decides which face wins when several have a
    // character.
    std::vector<Face> faces;
    std::unordered_map<char32_t, int> pick;  ///< code point -> first face that has it (-1: none)

    bool Has(int face, char32_t cp) const {
        const Face& f = faces[static_cast<size_t>(face)];
#ifdef __EMSCRIPTEN__
        return !f.broken && f.charset && TTF_GlyphIsProvided32(f.charset, cp);
#else
        return !f.broken && f.charset && FcCharSetHasChar(f.charset, cp);
#endif
    }
    // Scans the chain once per character and remembers the answer, including -1, so a character
    // that no face has does not cost a scan each time. Get empties the memory when a face turns
    // out to be broken.
    int FaceFor(char32_t cp) {
        auto it = pick.find(cp);
        if (it != pick.end()) return it->second;
        int found = -1;
        for (size_t i = 0; i < faces.size(); ++i)
            if (Has(static_cast<int>(i), cp)) {
                found = static_cast<int>(i);
                break;
            }
        pick.emplace(cp, found);
        return found;
    }
};

struct OpenFont {
    TTF_Font* font = nullptr;
    int ascent = 0, height = 0, lineSkip = 0;
    /// Below 1 for a face of fixed bitmap sizes far above the size asked for (the colour emoji
    /// font has one, 109 px): its glyphs are drawn shrunk to the line, in their colours.
    float scale = 1;
    // Value of the service's counter at the last Get; the smallest is closed first.
    uint64_t lastUse = 0;
    std::unordered_map<char32_t, int> advances;
};

struct CacheEntry {
    std::shared_ptr<const TextBlock> block;
    // Place of the key in the recency list, so that a hit can move it without a search.
    std::list<std::string>::iterator order;
    size_t bytes = 0;
};

struct Glyph {
    size_t byte = 0, len = 0;
    char32_t cp = 0;
    int face = 0;
    int advance = 0;
    bool breakBefore = false;  ///< a line may start at this glyph
    /// No font has the character this code point starts or belongs to: the first code point of
    /// the character stands for all of it (a drawn box, `advance` wide), the others take no room.
    bool missing = false;
};

/// A piece of a line drawn with one face in one direction; a line's runs are kept in visual order.
struct Run {
    size_t begin = 0, end = 0;  ///< glyph range
    int face = 0;
    bool rtl = false;
    bool missing = false;  ///< boxes for characters no font has
};

struct Line {
    // Indices into Layout::glyphs, with `end` one past the last; equal values make an empty line
    // that still takes up height.
    size_t begin = 0, end = 0;  ///< glyph range, trailing spaces excluded
    int width = 0;
};

struct Layout {
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    int lineStep = 0, fontHeight = 0, ascent = 0;
    int width = 0, height = 0;
    bool truncated = false;
    bool cutInsideWord = false;  ///< a line had to break where no line break is allowed
    int missingCharacters = 0;   ///< drawn as boxes
};

// A no-break space is not a break opportunity: texts use it to keep words together.
bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }
#ifndef __EMSCRIPTEN__
/// Letters of the scripts written right to left (Hebrew, Arabic, Syriac, Thaana, N'Ko and their
/// presentation forms): only lines holding one of them need the bidirectional algorithm (the
/// browser build has none and keeps every line in its stored order).
bool IsRightToLeftLetter(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
           (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF) || cp == 0x200F || cp == 0x202B ||
           cp == 0x202E || cp == 0x2067;
}
#endif
bool IsCombining(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x0E31 || (cp >= 0x0E34 && cp <= 0x0E3A) ||
           (cp >= 0x0E47 && cp <= 0x0E4E) || (cp >= 0x200B && cp <= 0x200D) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0x3099 && cp <= 0x309A);
}
/// Scripts written without spaces between words: a line may break before any of their letters.
bool BreaksAnywhere(char32_t cp) {
    return (cp >= 0x0E00 && cp <= 0x0E7F) ||  // Thai
           (cp >= 0x2E80 && cp <= 0x9FFF) ||  // CJK radicals, kana, ideographs
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool IsRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
/// How many regional indicators end `glyphs` in a row (a flag is a pair of them).
int RegionalIndicatorsBefore(const std::vector<Glyph>& glyphs) {
    int n = 0;
    for (auto it = glyphs.rbegin(); it != glyphs.rend() && IsRegionalIndicator(it->cp); ++it) ++n;
    return n;
}

/// Code points that show nothing of their own (joiners, direction marks, selectors, tags).
bool IsDefaultIgnorable(char32_t cp) {
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}
/// The box drawn for a character no font has: its advance, and the box itself.
int MissingBoxAdvance(int size) { return std::max(3, static_cast<int>(std::lround(size * 0.62f))); }
struct BoxShape {
    int left, width, height, stroke;
};
BoxShape MissingBox(int size) {
    const int advance = MissingBoxAdvance(size);
    const int stroke = std::max(1, static_cast<int>(std::lround(size / 14.f)));
    const int left = std::max(1, static_cast<int>(std::lround(size * 0.08f)));
    return {left, std::max(2 * stroke + 1, advance - 2 * left), std::max(2 * stroke + 1, static_cast<int>(std::lround(size * 0.7f))), stroke};
}

// Takes the first locale the system prefers, in lower case and joined by a hyphen: language "pt"
// with country "BR" gives "pt-br". Without any locale it stays "en".
std::string DefaultLanguage() {
    std::string lang = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            lang = locales[0].language;
            if (locales[0].country) lang += std::string("-") + locales[0].country;
        }
        // SDL hands out the whole list as one allocation, so a single free is enough; the strings
        // were copied before it.
        SDL_free(locales);
    }
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lang;
}

class FontService;
// Declared early because Init's exit handler calls it from inside the class.
FontService& Service();

class FontService {
public:
    // At exit this is usually the second call. It then finds empty maps and m_InitOk false, so
    // nothing is released twice.
    ~FontService() { Shutdown(); }

    /// Closes the fonts and hands fontconfig's memory back (at exit, so leak checkers stay quiet).
    void Shutdown() {
        CloseFaces();
#ifndef __EMSCRIPTEN__
        if (m_InitOk) FcFini();
#endif
        m_InitOk = false;
        m_InitTried = true;  // no fonts after this
    }

    /// Forgets every open font, chain and rendered string; the next text builds them again.
    void CloseFaces() {
        ClearCache();
        for (auto& [key, f] : m_Open)
            if (f.font && TTF_WasInit()) TTF_CloseFont(f.font);
        m_Open.clear();
        for (auto& [key, chain] : m_Chains)
            for (Face& face : chain.faces)
#ifdef __EMSCRIPTEN__
                if (face.charset && TTF_WasInit()) TTF_CloseFont(face.charset);
#else
                if (face.charset) FcCharSetDestroy(face.charset);
#endif
        m_Chains.clear();
        ++m_Generation;
    }
    [[nodiscard]] uint32_t Generation() const { return m_Generation; }

    /// Font files came or went: everything is chosen again, and fontconfig reads its configuration
    /// and font folders again (FONTCONFIG_FILE included).
    void FacesChanged() {
        CloseFaces();
#ifndef __EMSCRIPTEN__
        if (m_InitOk && !FcInitReinitialize()) Log::Warning(kTag, "cannot read the font configuration again");
#endif
    }

#ifdef __EMSCRIPTEN__
    /// A glyph no loaded face has: when a face the page fetches on demand covers it, ask for it
    /// (once); the texts take it when it has arrived (FacesArrived).
    void WantGlyph(char32_t cp) {
        for (LazyFace& lazy : m_Lazy) {
            if (lazy.requested) continue;
            for (const auto& [from, to] : lazy.ranges)
                if (cp >= from && cp <= to) {
                    lazy.requested = true;
                    Log::Info(kTag, StrFormat("fetching font {0} for U+{1}", lazy.name, static_cast<unsigned>(cp)));
                    BrowserFetchFont(lazy.name.c_str(), lazy.path.c_str());
                    break;
                }
        }
    }
#endif

    // Part of the keys for chains and cached texts, so a change needs no clearing: old entries
    // simply stop matching, and match again if the language returns.
    std::string language = DefaultLanguage();

    // Returns the chain for the style in the current language, building it on first use, or
    // nullptr if it has no face. Pixel size is not in the key, since one chain serves every size.
    // The pointer stays valid until Shutdown, because std::map does not move its elements and no
    // chain is removed earlier.
    Chain* GetChain(const TextStyleDef& style) {
        if (!Init()) return nullptr;
        const std::string key = style.family + '\x1f' + language + '\x1f' + std::to_string(static_cast<int>(style.style));
        auto it = m_Chains.find(key);
        // An empty chain stays in the map as a record of failure, so the search and the error
        // below happen once for each key.
        if (it != m_Chains.end()) return it->second.faces.empty() ? nullptr : &it->second;
        Chain& chain = m_Chains[key];
        BuildChain(chain, style);
        if (chain.faces.empty()) {
            Log::Error(kTag, StrFormat("no font found for language \"{0}\"{1}; texts are not drawn", language,
                                       style.family.empty() ? std::string() : " (family \"" + style.family + "\")"));
            return nullptr;
        }
        return &chain;
    }

    OpenFont* Get(Chain& chain, int faceIndex, int pixelSize) {
        Face& face = chain.faces[static_cast<size_t>(faceIndex)];
        if (face.broken) return nullptr;
        const std::string key = face.file + '#' + std::to_string(face.index) + '#' + std::to_string(pixelSize) + '#' +
                                (face.synthBold ? "b" : "") + (face.synthItalic ? "i" : "");
        auto it = m_Open.find(key);
        if (it != m_Open.end()) {
            it->second.lastUse = ++m_Clock;
            return &it->second;
        }
        TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
        if (!font) {
            Log::Warning(kTag, StrFormat("cannot open font {0}: {1}; using the next one", face.file, TTF_GetError()));
            face.broken = true;
            chain.pick.clear();
            return nullptr;
        }
        int ttfStyle = TTF_STYLE_NORMAL;
        if (face.synthBold) ttfStyle |= TTF_STYLE_BOLD;
        if (face.synthItalic) ttfStyle |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font, ttfStyle);
        OpenFont& f = m_Open[key];
        f.font = font;
        f.ascent = TTF_FontAscent(font);
        f.height = TTF_FontHeight(font);
        f.lineSkip = TTF_FontLineSkip(font);
        if (f.height > 2 * pixelSize && f.height > 0) f.scale = static_cast<float>(pixelSize) * 1.15f / static_cast<float>(f.height);
        f.lastUse = ++m_Clock;
        return &f;
    }

    /// Closes the least recently used fonts; only between layouts, never during one.
    void TrimOpenFonts() {
        while (m_Open.size() > kMaxOpenFonts) {
            // A plain scan for the smallest lastUse, repeated for each font above the limit.
            auto oldest = m_Open.begin();
            for (auto it = m_Open.begin(); it != m_Open.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            TTF_CloseFont(oldest->second.font);
            m_Open.erase(oldest);
        }
    }

    // Cache of rendered strings, least recently used first.
    std::shared_ptr<const TextBlock> Find(const std::string& key) {
        auto it = m_Cache.find(key);
        if (it == m_Cache.end()) return nullptr;
        m_Order.splice(m_Order.end(), m_Order, it->second.order);
        return it->second.block;
    }
    void Store(const std::string& key, std::shared_ptr<const TextBlock> block) {
        if (!m_HookSet) {
            // Rendered strings go with the runtime, so one test's texts never reach the next.
            m_HookSet = true;
            Lifetime::AtShutdown([this] {
                ClearCache();
                m_HookSet = false;
            });
        }
        const size_t bytes = static_cast<size_t>(block->width) * block->height * (block->colourTexture ? 8 : 4) + key.size() + 64;
        m_Order.push_back(key);
        m_Cache[key] = CacheEntry{std::move(block), std::prev(m_Order.end()), bytes};
        m_Bytes += bytes;
        while (!m_Order.empty() && (m_Cache.size() > kMaxCachedTexts || m_Bytes > kMaxCachedBytes)) {
            auto victim = m_Cache.find(m_Order.front());
            m_Bytes -= victim->second.bytes;
            m_Cache.erase(victim);
            m_Order.pop_front();
        }
    }
    void ClearCache() {
        m_Cache.clear();
        m_Order.clear();
        m_Bytes = 0;
    }
    size_t CachedCount() const { return m_Cache.size(); }

#ifndef __EMSCRIPTEN__
    /// ICU's line breaker for the current language, made once per language; nullptr when ICU
    /// cannot make one (lines then break at spaces, as in the browser).
    icu::BreakIterator* LineBreaker() {
        if (m_BreakerLanguage == language) return m_Breaker.get();
        m_BreakerLanguage = language;
        std::string locale = language;
        std::replace(locale.begin(), locale.end(), '-', '_');
        // Japanese and Chinese books keep small kana, the long vowel mark and iteration marks off
        // the start of a line too (the strict rules).
        if (locale.rfind("ja", 0) == 0 || locale.rfind("zh", 0) == 0) locale += "@lb=strict";
        UErrorCode status = U_ZERO_ERROR;
        m_Breaker.reset(icu::BreakIterator::createLineInstance(icu::Locale(locale.c_str()), status));
        if (U_FAILURE(status)) {
            m_Breaker.reset();
            if (ReportOnce("line breaker " + language))
                Log::Warning(kTag, StrFormat("no line breaking rules for \"{0}\" ({1}); lines break at spaces", language,
                                             u_errorName(status)));
        }
        return m_Breaker.get();
    }
#endif

    // True the first time a given text is passed, false afterwards.
    bool ReportOnce(const std::string& what) { return m_Reported.insert(what).second; }

private:
    bool Init() {
        if (m_InitTried) return m_InitOk;
        m_InitTried = true;
        if (!TTF_WasInit() && TTF_Init() != 0) {
            Log::Error(kTag, StrFormat("cannot start SDL_ttf: {0}; texts are not drawn", TTF_GetError()));
            return false;
        }
#ifndef __EMSCRIPTEN__
        if (!FcInit()) {
            Log::Error(kTag, "cannot start fontconfig; texts are not drawn");
            return false;
        }
#endif
        m_InitOk = true;
        std::atexit([] { Service().Shutdown(); });
        return true;
    }

#ifdef __EMSCRIPTEN__
    /// The browser has no fontconfig: the faces are files of the resource root's fonts/ folder,
    /// listed in fonts/fonts.json in the order they are tried, each with the languages it is the
    /// first choice for and whether it is bold. The language's faces come first, then the others
    /// for the glyphs they add. A bold style takes the bold faces first and emboldens the rest; the
    /// other styles leave bold faces out. Families are not told apart (one sans set is shipped).
    void BuildChain(Chain& chain, const TextStyleDef& style) {
        const std::filesystem::path dir = Resources::Root() / "fonts";
        std::ifstream in(dir / "fonts.json", std::ios::binary);
        const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
        if (!list.is_object() || !list.contains("faces") || !list["faces"].is_array()) {
            if (ReportOnce("fonts.json"))
                Log::Error(kTag, StrFormat("the font list {0} is missing or damaged", (dir / "fonts.json").string()));
            return;
        }
        const std::string lang = language.substr(0, language.find('-'));
        const bool wantBold = style.style == FontStyle::Bold || style.style == FontStyle::BoldAndItalic;
        const bool wantItalic = style.style == FontStyle::Italic || style.style == FontStyle::BoldAndItalic;
        struct Entry {
            std::string file;
            bool bold = false, forLanguage = false;
        };
        std::vector<Entry> entries;
        for (const nlohmann::json& f : list["faces"]) {
            if (!f.is_object() || !f.contains("file") || !f["file"].is_string()) continue;
            Entry e;
            e.file = (dir / f["file"].get<std::string>()).string();
            // Faces fetched on demand (the large CJK, Korean and Thai ones): left out until they are there.
            if (f.contains("ranges") && f["ranges"].is_array()) {
                std::error_code ec;
                if (!std::filesystem::exists(e.file, ec)) {
                    const std::string name = f["file"].get<std::string>();
                    if (std::none_of(m_Lazy.begin(), m_Lazy.end(), [&](const LazyFace& l) { return l.name == name; })) {
                        LazyFace lazy{name, e.file, {}, false};
                        for (const nlohmann::json& r : f["ranges"])
                            if (r.is_array() && r.size() == 2 && r[0].is_number_unsigned() && r[1].is_number_unsigned())
                                lazy.ranges.emplace_back(r[0].get<char32_t>(), r[1].get<char32_t>());
                        m_Lazy.push_back(std::move(lazy));
                    }
                    continue;
                }
            }
            e.bold = f.contains("bold") && f["bold"].is_boolean() && f["bold"].get<bool>();
            if (f.contains("languages") && f["languages"].is_array())
                for (const nlohmann::json& l : f["languages"])
                    if (l.is_string() && l.get<std::string>() == lang) e.forLanguage = true;
            if (e.bold && !wantBold) continue;
            entries.push_back(std::move(e));
        }
        for (const bool forLanguage : {true, false})
            for (const bool bold : {true, false})
                for (const Entry& e : entries) {
                    if (e.forLanguage != forLanguage || e.bold != bold || chain.faces.size() >= kMaxChainFaces) continue;
                    TTF_Font* probe = TTF_OpenFont(e.file.c_str(), 16);
                    if (!probe) {
                        if (ReportOnce(e.file)) Log::Warning(kTag, StrFormat("cannot open font {0}: {1}", e.file, TTF_GetError()));
                        continue;
                    }
                    Face face;
                    face.file = e.file;
                    face.charset = probe;
                    face.synthBold = wantBold && !e.bold;
                    face.synthItalic = wantItalic;
                    chain.faces.push_back(std::move(face));
                }
    }
#else
    static bool AddFace(Chain& chain, FcPattern* font, const TextStyleDef& style) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        for (const Face& f : chain.faces)
            if (f.file == reinterpret_cast<const char*>(file) && f.index == index) return false;
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return false;
        Face face;
        face.file = reinterpret_cast<const char*>(file);
        face.index = index;
        face.charset = FcCharSetCopy(charset);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        const bool wantBold = style.style == FontStyle::Bold || style.style == FontStyle::BoldAndItalic;
        const bool wantItalic = style.style == FontStyle::Italic || style.style == FontStyle::BoldAndItalic;
        // A face without a bold of its own (Droid Sans Fallback for CJK) comes back from the match
        // marked for emboldening, sometimes with the weight that was asked for: trust either sign.
        FcBool embolden = FcFalse;
        FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
        face.synthBold = wantBold && (weight < FC_WEIGHT_BOLD || embolden == FcTrue);
        face.synthItalic = wantItalic && slant == FC_SLANT_ROMAN;
        chain.faces.push_back(std::move(face));
        return true;
    }

    void BuildChain(Chain& chain, const TextStyleDef& style) {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return;
        // With no family given, fontconfig's generic name is resolved by the system's
        // configuration.
        const std::string family = style.family.empty() ? "sans-serif" : style.family;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!language.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
        if (style.style == FontStyle::Bold || style.style == FontStyle::BoldAndItalic)
            FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        if (style.style == FontStyle::Italic || style.style == FontStyle::BoldAndItalic)
            FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
        // fontconfig expects both substitutions before matching or sorting; they apply the
        // configured rules and fill in the values left open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Added before the sorted list so that the best match becomes face 0.
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            AddFace(chain, match, style);
            FcPatternDestroy(match);
        }
        // The sorted list (trimmed to fonts that add coverage) gives the per-glyph fallbacks.
        if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < set->nfont && chain.faces.size() < kMaxChainFaces; ++i) {
                // Combines the request with the font found, which brings in marks such as
                // emboldening that AddFace reads.
                FcPattern* rendered = FcFontRenderPrepare(nullptr, pattern, set->fonts[i]);
                if (!rendered) continue;
                AddFace(chain, rendered, style);
                FcPatternDestroy(rendered);
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
    }
#endif

    bool m_InitTried = false, m_InitOk = false, m_HookSet = false;
    uint64_t m_Clock = 0;
    std::map<std::string, Chain> m_Chains;
    uint32_t m_Generation = 0;
#ifdef __EMSCRIPTEN__
    /// A face of the list that is not in the resource root yet: the page fetches it when a text
    /// needs one of its ranges of code points.
    struct LazyFace {
        std::string name, path;
        std::vector<std::pair<char32_t, char32_t>> ranges;
        bool requested = false;
    };
    std::vector<LazyFace> m_Lazy;
#endif
    std::unordered_map<std::string, OpenFont> m_Open;
    std::unordered_map<std::string, CacheEntry> m_Cache;
    std::list<std::string> m_Order;
    size_t m_Bytes = 0;
    std::unordered_set<std::string> m_Reported;
#ifndef __EMSCRIPTEN__
    std::unique_ptr<icu::BreakIterator> m_Breaker;
    std::string m_BreakerLanguage = "\x1f";  // none made yet
#endif
};

FontService& Service() {
    // Constructed on first use, which is also when the system's language is read.
    static FontService service;
    return service;
}

// Layout, painting and the cache key all go through this, so sizes 0 and 1 give the same text and
// share one entry.
int ClampSize(int px) { return std::clamp(px, 1, 512); }

/// Splits the text into glyphs with the face that draws each one.
bool Shape(FontService& svc, Chain& chain, std::string_view text, int size, Layout& out) {
    int current = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t cp = DecodeUtf8(text, i);
        if (cp == '\r') continue;
        if (cp == '\t') cp = ' ';
        if (cp != '\n' && cp < 0x20) continue;
        Glyph g{start, i - start, cp, current, 0};
        if (cp != '\n') {
            // Stay in the running face while it has the glyph: spaces and digits keep runs long,
            // combining marks stay with their base letter.
            if (!chain.Has(current, cp)) {
                const int f = chain.FaceFor(cp);
                if (f >= 0) current = f;
#ifdef __EMSCRIPTEN__
                else if (!IsSpace(cp)) svc.WantGlyph(cp);
#endif
            }
            g.face = current;
            const char32_t previous = out.glyphs.empty() ? 0 : out.glyphs.back().cp;
            const bool joins = !out.glyphs.empty() && JoinsPrevious(cp, previous);
            // A character no font has is one box, whatever it is made of (an emoji joined of
            // several, a letter and its marks, a flag's two halves).
            if (joins && out.glyphs.back().missing) {
                g.missing = true;
            } else if (!IsSpace(cp) && chain.FaceFor(cp) < 0) {
                const bool secondHalfOfFlag = IsRegionalIndicator(cp) && IsRegionalIndicator(previous) &&
                                              out.glyphs.back().missing && out.glyphs.back().advance > 0 &&
                                              RegionalIndicatorsBefore(out.glyphs) % 2 == 1;
                g.missing = true;
                if (!joins && !IsDefaultIgnorable(cp) && !secondHalfOfFlag) {
                    g.advance = MissingBoxAdvance(size);
                    ++out.missingCharacters;
                }
            }
            if (g.missing) {
                out.glyphs.push_back(g);
                continue;
            }
            if (OpenFont* f = svc.Get(chain, current, size)) {
                auto it = f->advances.find(cp);
                if (it == f->advances.end()) {
                    int adv = 0;
                    if (TTF_GlyphMetrics32(f->font, cp, nullptr, nullptr, nullptr, nullptr, &adv) != 0) adv = 0;
                    it = f->advances.emplace(cp, adv).first;
                }
                g.advance = static_cast<int>(std::lround(static_cast<float>(it->second) * f->scale));
            }
        }
        out.glyphs.push_back(g);
    }
    return true;
}

/// The line's runs in visual order: the bidirectional algorithm orders the pieces of a line that
/// holds right-to-left letters; then each direction run splits where the face changes.
std::vector<Run> VisualRuns(const Layout& layout, const Line& line) {
    const auto& gl = layout.glyphs;
    std::vector<Run> runs;
    auto add = [&](size_t b, size_t e, bool rtl) {
        const size_t first = runs.size();
        for (size_t g = b; g < e;) {
            size_t k = g;
            while (k < e && gl[k].face == gl[g].face && gl[k].missing == gl[g].missing) ++k;
            runs.push_back(Run{g, k, gl[g].face, rtl, gl[g].missing});
            g = k;
        }
        if (rtl) std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(first), runs.end());
    };
#ifndef __EMSCRIPTEN__
    bool anyRtl = false;
    for (size_t g = line.begin; g < line.end && !anyRtl; ++g) anyRtl = IsRightToLeftLetter(gl[g].cp);
    if (anyRtl) {
        std::vector<UChar> units;
        std::vector<size_t> glyphOf;  // UTF-16 unit -> glyph
        for (size_t g = line.begin; g < line.end; ++g) {
            const char32_t cp = gl[g].cp;
            if (cp > 0xFFFF) {
                units.push_back(static_cast<UChar>(0xD7C0 + (cp >> 10)));
                units.push_back(static_cast<UChar>(0xDC00 | (cp & 0x3FF)));
                glyphOf.insert(glyphOf.end(), 2, g);
            } else {
                units.push_back(static_cast<UChar>(cp));
                glyphOf.push_back(g);
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status);
        if (bidi) {
            ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
            const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
            for (int32_t r = 0; r < count && U_SUCCESS(status); ++r) {
                int32_t start = 0, length = 0;
                const UBiDiDirection dir = ubidi_getVisualRun(bidi, r, &start, &length);
                if (length > 0) add(glyphOf[static_cast<size_t>(start)], glyphOf[static_cast<size_t>(start + length - 1)] + 1, dir == UBIDI_RTL);
            }
            ubidi_close(bidi);
            if (U_SUCCESS(status)) return runs;
        }
        runs.clear();
    }
#endif
    add(line.begin, line.end, false);
    return runs;
}

/// Readies `font` to shape `run`: its direction, and its script (harfbuzz joins Arabic letters and
/// places Thai marks only when it knows the script).
void PrepareRun(TTF_Font* font, const Layout& layout, const Run& run) {
#ifdef __EMSCRIPTEN__
    (void)font, (void)layout, (void)run;
#else
    TTF_SetFontDirection(font, run.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    const char* script = "Zyyy";
    for (size_t g = run.begin; g < run.end; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode code = uscript_getScript(static_cast<UChar32>(layout.glyphs[g].cp), &status);
        if (U_SUCCESS(status) && code != USCRIPT_COMMON && code != USCRIPT_INHERITED && code != USCRIPT_UNKNOWN) {
            if (const char* name = uscript_getShortName(code); name && std::strlen(name) == 4) script = name;
            break;
        }
    }
    TTF_SetFontScriptName(font, script);
#endif
}

template <class Fn>
void ForEachRun(const Layout& layout, const Line& line, std::string_view text, Fn&& fn) {
    for (const Run& run : VisualRuns(layout, line)) {
        const size_t b0 = layout.glyphs[run.begin].byte;
        const size_t b1 = layout.glyphs[run.end - 1].byte + layout.glyphs[run.end - 1].len;
        fn(run, text.substr(b0, b1 - b0));
    }
}

/// The width of `piece` (the run's text, or the start of it) drawn as `run` is.
int PieceWidth(FontService& svc, Chain& chain, const Layout& layout, const Run& run, std::string_view piece, int size) {
    if (run.missing) {
        int w = 0;
        for (size_t g = run.begin; g < run.end && layout.glyphs[g].byte < layout.glyphs[run.begin].byte + piece.size(); ++g)
            w += layout.glyphs[g].advance;
        return w;
    }
    OpenFont* f = svc.Get(chain, run.face, size);
    if (!f || piece.empty()) return 0;
    PrepareRun(f->font, layout, run);
    int rw = 0, rh = 0;
    if (TTF_SizeUTF8(f->font, std::string(piece).c_str(), &rw, &rh) != 0) return 0;
    return static_cast<int>(std::lround(static_cast<float>(rw) * f->scale));
}

int RunsWidth(FontService& svc, Chain& chain, const Layout& layout, const Line& line, std::string_view text, int size) {
    int w = 0;
    ForEachRun(layout, line, text, [&](const Run& run, std::string_view piece) { w += PieceWidth(svc, chain, layout, run, piece, size); });
    return w;
}

/// Where a line may start, without ICU: after spaces, and before the letters of scripts written
/// without spaces (any of them; the browser build has no dictionary to find Thai words).
void MarkBreaksBySpaces(Layout& layout) {
    auto& gl = layout.glyphs;
    for (size_t i = 1; i < gl.size(); ++i)
        gl[i].breakBefore = !IsSpace(gl[i].cp) && !IsCombining(gl[i].cp) && (IsSpace(gl[i - 1].cp) || BreaksAnywhere(gl[i].cp));
}

/// Marks the glyphs a line may start at: the Unicode line breaking rules for the language (ICU),
/// which find Thai words with a dictionary and keep Japanese and Chinese characters that may not
/// start or end a line with their neighbours.
void MarkBreaks(FontService& svc, std::string_view text, Layout& layout) {
#ifdef __EMSCRIPTEN__
    (void)svc, (void)text;
    MarkBreaksBySpaces(layout);
#else
    icu::BreakIterator* breaker = svc.LineBreaker();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = breaker ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status) : nullptr;
    if (ut) breaker->setText(ut, status);
    if (!ut || U_FAILURE(status)) {
        if (ut) utext_close(ut);
        MarkBreaksBySpaces(layout);
        return;
    }
    std::vector<bool> at(text.size() + 1, false);  // UTF-8 texts: ICU's positions are byte offsets
    for (int32_t b = breaker->first(); b != icu::BreakIterator::DONE; b = breaker->next())
        if (b >= 0 && static_cast<size_t>(b) <= text.size()) at[static_cast<size_t>(b)] = true;
    breaker->setText(icu::UnicodeString());  // it must not keep pointing at `text`
    utext_close(ut);
    for (Glyph& g : layout.glyphs) g.breakBefore = at[g.byte];
#endif
}

void BreakLines(Layout& layout, int wrap) {
    const auto& gl = layout.glyphs;
    size_t p = 0;
    while (p <= gl.size()) {
        size_t pe = p;
        while (pe < gl.size() && gl[pe].cp != '\n') ++pe;
        size_t lineStart = p;
        int width = 0;
        size_t lastBreak = SIZE_MAX;
        auto emit = [&](size_t begin, size_t end) {
            size_t e = end;
            while (e > begin && IsSpace(gl[e - 1].cp)) --e;
            layout.lines.push_back(Line{begin, e, 0});
        };
        for (size_t i = p; i < pe; ++i) {
            const Glyph& g = gl[i];
            if (i > lineStart && g.breakBefore) lastBreak = i;
            if (wrap > 0 && i > lineStart && width + g.advance > wrap && !IsCombining(g.cp) && !IsSpace(g.cp)) {
                // Back to the last place a line may start; a word longer than the line is cut where
                // it overflows (a text fitted to its box never gets there).
                size_t cut = lastBreak != SIZE_MAX ? lastBreak : i;
                if (cut == i && lastBreak == SIZE_MAX) layout.cutInsideWord = true;
                emit(lineStart, cut);
                lineStart = cut;
                while (lineStart < i && IsSpace(gl[lineStart].cp)) ++lineStart;
                width = 0;
                lastBreak = SIZE_MAX;
                for (size_t k = lineStart; k < i; ++k) {
                    width += gl[k].advance;
                    if (k > lineStart && gl[k].breakBefore) lastBreak = k;
                }
                if (i > lineStart && g.breakBefore) lastBreak = i;
            }
            width += g.advance;
        }
        emit(lineStart, pe);
        if (pe >= gl.size()) break;
        p = pe + 1;
    }
}

/// Lays the text out; false when no font can draw it.
bool DoLayout(FontService& svc, std::string_view text, const TextStyleDef& style, Layout& layout) {
    Chain* chain = svc.GetChain(style);
    if (!chain) return false;
    const int size = ClampSize(style.pixelSize);
    OpenFont* primary = svc.Get(*chain, 0, size);
    for (size_t i = 1; !primary && i < chain->faces.size(); ++i) primary = svc.Get(*chain, static_cast<int>(i), size);
    if (!primary) return false;
    layout.fontHeight = primary->height;
    layout.ascent = primary->ascent;
    layout.lineStep = std::max(0, static_cast<int>(std::lround(primary->lineSkip * std::clamp(style.lineSpacing, 0.f, 10.f))));
    if (!Shape(svc, *chain, text, size, layout)) return false;
    if (style.wrapWidth > 0) MarkBreaks(svc, text, layout);
    BreakLines(layout, style.wrapWidth);

    // Height limits: the caller's, and what one texture can hold.
    size_t keep = layout.lines.size();
    auto heightOf = [&](size_t n) { return n == 0 ? 0 : static_cast<int>(n - 1) * layout.lineStep + layout.fontHeight; };
    while (keep > 1 && ((style.maxHeight > 0 && heightOf(keep) > style.maxHeight) || heightOf(keep) > kMaxTextureSide)) --keep;
    if (keep < layout.lines.size()) {
        layout.lines.resize(keep);
        layout.truncated = true;
    }
    for (Line& line : layout.lines) {
        line.width = RunsWidth(svc, *chain, layout, line, text, size);
        layout.width = std::max(layout.width, line.width);
    }
    if (layout.width > kMaxTextureSide) {
        layout.width = kMaxTextureSide;
        layout.truncated = true;
    }
    layout.height = heightOf(layout.lines.size());
    return true;
}

// Everything that changes the picture has to be in this key; a style field left out would make
// different texts share one picture. Line spacing is rounded to thousandths, so 1.2 and 1.2004 are
// treated as equal.
std::string CacheKey(std::string_view text, const TextStyleDef& s, const std::string& language) {
    std::string key;
    key.reserve(text.size() + s.family.size() + 48);
    key.append(text);
    key += '\x1f';
    key += std::to_string(ClampSize(s.pixelSize)) + ',' + std::to_string(static_cast<int>(s.style)) + ',' +
           std::to_string(std::lround(s.lineSpacing * 1000)) + ',' + std::to_string(s.wrapWidth) + ',' +
           std::to_string(s.maxHeight) + ',' + std::to_string(static_cast<int>(s.align)) + ',';
    key += s.family;
    key += '\x1f';
    key += language;
    return key;
}

/// Draws `src` (ARGB, locked: a colour glyph, an emoji) shrunk by `scale` with its top-left at
/// (x0, y0) into `rgba` (W x H, straight alpha), each pixel the average of the pixels it covers.
void ComposeShrunk(const SDL_Surface& src, float scale, int x0, int y0, int W, int H, std::vector<uint8_t>& rgba) {
    const int dw = std::max(1, static_cast<int>(std::lround(src.w * scale)));
    const int dh = std::max(1, static_cast<int>(std::lround(src.h * scale)));
    for (int ty = 0; ty < dh; ++ty) {
        const int dy = y0 + ty;
        if (dy < 0 || dy >= H) continue;
        const int sy0 = ty * src.h / dh, sy1 = std::max(sy0 + 1, (ty + 1) * src.h / dh);
        for (int tx = 0; tx < dw; ++tx) {
            const int dx = x0 + tx;
            if (dx < 0 || dx >= W) continue;
            const int sx0 = tx * src.w / dw, sx1 = std::max(sx0 + 1, (tx + 1) * src.w / dw);
            uint32_t sa = 0, sr = 0, sg = 0, sb = 0, n = 0;
            for (int sy = sy0; sy < sy1 && sy < src.h; ++sy) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src.pixels) + static_cast<size_t>(sy) * src.pitch);
                for (int sx = sx0; sx < sx1 && sx < src.w; ++sx, ++n) {
                    const uint32_t p = row[sx], a = p >> 24;
                    sa += a;
                    sr += ((p >> 16) & 255) * a;
                    sg += ((p >> 8) & 255) * a;
                    sb += (p & 255) * a;
                }
            }
            if (n == 0 || sa == 0) continue;
            uint8_t* d = &rgba[(static_cast<size_t>(dy) * W + dx) * 4];
            d[0] = static_cast<uint8_t>(sr / sa);
            d[1] = static_cast<uint8_t>(sg / sa);
            d[2] = static_cast<uint8_t>(sb / sa);
            d[3] = static_cast<uint8_t>(std::min<uint32_t>(255, sa / n));
        }
    }
}

/// Composes the runs of every line into one white RGBA picture (the block's texture), and the
/// colour glyphs into a second one (its colourTexture) when the text has any.
void Paint(FontService& svc, Chain& chain, std::string_view text, const TextStyleDef& style, const Layout& layout,
           TextBlock& block) {
    if (layout.width <= 0 || layout.height <= 0) return;
    const int W = layout.width, H = layout.height;
    std::vector<uint8_t> colour;  // made at the first colour glyph
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    const int size = ClampSize(style.pixelSize);
    const SDL_Color white{255, 255, 255, 255};
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Line& line = layout.lines[li];
        int x = 0;
        if (style.align == TextAlign::Center) x = (W - line.width) / 2;
        if (style.align == TextAlign::Right) x = W - line.width;
        const int baseline = static_cast<int>(li) * layout.lineStep + layout.ascent;
        ForEachRun(layout, line, text, [&](const Run& run, std::string_view piece) {
            if (run.missing) {
                // An outlined box per character, standing on the baseline.
                const BoxShape box = MissingBox(size);
                for (size_t g = run.begin; g < run.end; ++g) {
                    if (layout.glyphs[g].advance <= 0) continue;
                    const int bx = x + box.left, top = baseline - box.height;
                    for (int dy = std::max(0, top); dy < std::min(H, baseline); ++dy)
                        for (int dx = std::max(0, bx); dx < std::min(W, bx + box.width); ++dx) {
                            const bool edge = dy < top + box.stroke || dy >= baseline - box.stroke || dx < bx + box.stroke ||
                                              dx >= bx + box.width - box.stroke;
                            if (edge) rgba[(static_cast<size_t>(dy) * W + dx) * 4 + 3] = 255;
                        }
                    x += layout.glyphs[g].advance;
                }
                return;
            }
            OpenFont* f = svc.Get(chain, run.face, size);
            if (!f) return;
            PrepareRun(f->font, layout, run);
            const std::string s(piece);
            SDL_Surface* surface = TTF_RenderUTF8_Blended(f->font, s.c_str(), white);
            int rw = 0, rh = 0;
            TTF_SizeUTF8(f->font, s.c_str(), &rw, &rh);
            if (surface) {
                SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                        ? surface
                                        : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
                if (argb) {
                    SDL_LockSurface(argb);
                    if (f->scale < 1) {
                        if (colour.empty()) colour.assign(static_cast<size_t>(W) * H * 4, 0);
                        ComposeShrunk(*argb, f->scale, x, baseline - static_cast<int>(std::lround(f->ascent * f->scale)), W, H, colour);
                    } else {
                        const int y0 = baseline - f->ascent;
                        for (int sy = 0; sy < argb->h; ++sy) {
                            const int dy = y0 + sy;
                            if (dy < 0 || dy >= H) continue;
                            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                                static_cast<size_t>(sy) * argb->pitch);
                            for (int sx = 0; sx < argb->w; ++sx) {
                                const int dx = x + sx;
                                if (dx < 0 || dx >= W) continue;
                                const uint32_t a = row[sx] >> 24;
                                if (a == 0) continue;
                                uint8_t& d = rgba[(static_cast<size_t>(dy) * W + dx) * 4 + 3];
                                d = static_cast<uint8_t>(a + d * (255 - a) / 255);
                            }
                        }
                    }
                    SDL_UnlockSurface(argb);
                    if (argb != surface) SDL_FreeSurface(argb);
                }
                SDL_FreeSurface(surface);
            }
            x += static_cast<int>(std::lround(static_cast<float>(rw) * f->scale));
        });
    }
    block.texture = Texture::FromPixels(W, H, std::move(rgba));
    if (block.texture) block.texture->m_ResourcePath = "(text)";
    if (!colour.empty()) {
        block.colourTexture = Texture::FromPixels(W, H, std::move(colour));
        if (block.colourTexture) block.colourTexture->m_ResourcePath = "(text colours)";
    }
}
/// What a block says about its layout (not its size, which only a drawn block has).
void Describe(std::string_view text, const Layout& layout, TextBlock& block) {
    block.lineCount = static_cast<int>(layout.lines.size());
    block.truncated = layout.truncated;
    block.cutInsideWord = layout.cutInsideWord;
    block.missingCharacters = layout.missingCharacters;
    for (const Line& line : layout.lines) {
        const size_t b0 = line.begin < layout.glyphs.size() ? layout.glyphs[line.begin].byte : text.size();
        const size_t b1 = line.end > line.begin ? layout.glyphs[line.end - 1].byte + layout.glyphs[line.end - 1].len : b0;
        block.lines.emplace_back(b0, b1);
    }
}
}  // namespace

// Brings the name to the form used in the keys: "pt_BR" becomes "pt-br". Texts rendered earlier
// are not redrawn; the new language applies from the next call.
void Fonts::SetLanguage(std::string language) {
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(language.begin(), language.end(), '_', '-');
    Service().language = std::move(language);
}

const std::string& Fonts::Language() { return Service().language; }

std::shared_ptr<const TextBlock> Fonts::Render(std::string_view utf8, const TextStyleDef& style) {
    FontService& svc = Service();
    const std::string key = CacheKey(utf8, style, svc.language);
    if (auto hit = svc.Find(key)) return hit;
    svc.TrimOpenFonts();
    const std::string text = SanitizeUtf8(utf8);
    auto block = std::make_shared<TextBlock>();
    Layout layout;
    if (!text.empty() && DoLayout(svc, text, style, layout)) {
        Chain* chain = svc.GetChain(style);
        Paint(svc, *chain, text, style, layout, *block);
        if (block->texture) {
            block->width = layout.width;
            block->height = layout.height;
            // A window's renderer lets go of the pixels once it holds them; another (a
            // screenshot) has them drawn again from the fonts, in the language of the time.
            auto remake = [text, style, language = svc.language](bool colours) {
                return [=](std::vector<uint8_t>& rgba) {
                    FontService& service = Service();
                    const std::string now = std::exchange(service.language, language);
                    Layout again;
                    TextBlock drawn;
                    if (DoLayout(service, text, style, again))
                        if (Chain* c = service.GetChain(style)) Paint(service, *c, text, style, again, drawn);
                    service.language = now;
                    const std::shared_ptr<Texture>& t = colours ? drawn.colourTexture : drawn.texture;
                    if (!t) return false;
                    rgba = t->Pixels();
                    return true;
                };
            };
            block->texture->SetRemake(remake(false));
            if (block->colourTexture) block->colourTexture->SetRemake(remake(true));
        }
        Describe(text, layout, *block);
    }
    svc.Store(key, block);
    return block;
}

TextBlock Fonts::LayOut(std::string_view utf8, const TextStyleDef& style) {
    FontService& svc = Service();
    if (auto hit = svc.Find(CacheKey(utf8, style, svc.language))) {
        TextBlock copy = *hit;
        copy.texture = nullptr;
        copy.colourTexture = nullptr;
        return copy;
    }
    svc.TrimOpenFonts();
    const std::string text = SanitizeUtf8(utf8);
    TextBlock block;
    Layout layout;
    if (text.empty() || !DoLayout(svc, text, style, layout)) return block;
    block.width = layout.width;
    block.height = layout.height;
    Describe(text, layout, block);
    return block;
}

Vec2 Fonts::Measure(std::string_view utf8, const TextStyleDef& style) {
    FontService& svc = Service();
    // A text already rendered answers from the cache. Otherwise only the layout is done, and its
    // result is not stored.
    if (auto hit = svc.Find(CacheKey(utf8, style, svc.language)))
        return {static_cast<float>(hit->width), static_cast<float>(hit->height)};
    svc.TrimOpenFonts();
    const std::string text = SanitizeUtf8(utf8);
    Layout layout;
    if (text.empty() || !DoLayout(svc, text, style, layout)) return {};
    return {static_cast<float>(layout.width), static_cast<float>(layout.height)};
}

namespace {
/// `utf8` laid out as one line (line feeds as spaces, no wrapping): false when nothing is drawn.
bool LayOutOneLine(FontService& svc, std::string_view utf8, const TextStyleDef& style, TextStyleDef& one,
                   std::string& text, Layout& layout) {
    one = style;
    one.wrapWidth = 0;
    one.maxHeight = 0;
    svc.TrimOpenFonts();
    text = SanitizeUtf8(utf8);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return !text.empty() && DoLayout(svc, text, one, layout) && !layout.lines.empty() && !layout.glyphs.empty();
}
}  // namespace

float Fonts::LineWidth(std::string_view utf8, const TextStyleDef& style) {
    FontService& svc = Service();
    TextStyleDef one;
    std::string text;
    Layout layout;
    if (!LayOutOneLine(svc, utf8, style, one, text, layout)) return 0;
    // Trailing spaces count here: a caret after them must move.
    Line whole{0, layout.glyphs.size(), 0};
    return static_cast<float>(RunsWidth(svc, *svc.GetChain(one), layout, whole, text, ClampSize(one.pixelSize)));
}

float Fonts::CaretX(std::string_view utf8, const TextStyleDef& style, size_t offset) {
    FontService& svc = Service();
    TextStyleDef one;
    std::string text;
    Layout layout;
    if (!LayOutOneLine(svc, utf8, style, one, text, layout)) return 0;
    Chain& chain = *svc.GetChain(one);
    const int size = ClampSize(one.pixelSize);
    // The glyph the caret stands before; at the end, the edge after the last one.
    size_t at = 0;
    while (at < layout.glyphs.size() && layout.glyphs[at].byte < offset) ++at;
    const bool after = at == layout.glyphs.size();
    if (after) --at;
    const Line whole{0, layout.glyphs.size(), 0};
    int x = 0;
    std::optional<int> caret;
    ForEachRun(layout, whole, text, [&](const Run& run, std::string_view piece) {
        const int w = PieceWidth(svc, chain, layout, run, piece, size);
        if (!caret && at >= run.begin && at < run.end) {
            const Glyph& g = layout.glyphs[at];
            if (run.rtl) {
                // Joined letters change their shapes, so a start of the run measured alone is not
                // where it ends inside the run: its share of the glyphs' advances is. The text
                // before the caret lies right of it.
                int all = 0, before = 0;
                for (size_t k = run.begin; k < run.end; ++k) {
                    all += layout.glyphs[k].advance;
                    if (k < at || (after && k == at)) before += layout.glyphs[k].advance;
                }
                caret = x + w - (all > 0 ? static_cast<int>(std::lround(static_cast<float>(w) * before / all)) : 0);
            } else {
                const size_t upTo = (after ? g.byte + g.len : g.byte) - layout.glyphs[run.begin].byte;
                caret = x + PieceWidth(svc, chain, layout, run, piece.substr(0, upTo), size);
            }
        }
        x += w;
    });
    return static_cast<float>(caret.value_or(x));
}

bool Fonts::RightToLeft(std::string_view utf8) {
#ifdef __EMSCRIPTEN__
    (void)utf8;
    return false;
#else
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return ubidi_getBaseDirection(u.getBuffer(), u.length()) == UBIDI_RTL;
#endif
}

float Fonts::LineHeight(const TextStyleDef& style) {
    FontService& svc = Service();
    Chain* chain = svc.GetChain(style);
    // Without a font the pixel size stands in, so callers still get a height above 0.
    if (!chain) return static_cast<float>(ClampSize(style.pixelSize));
    OpenFont* f = svc.Get(*chain, 0, ClampSize(style.pixelSize));
    if (!f) return static_cast<float>(ClampSize(style.pixelSize));
    // Same formula as the line step in DoLayout, so a line skip of 30 with spacing 1.2 gives 36.
    return static_cast<float>(std::lround(f->lineSkip * std::clamp(style.lineSpacing, 0.f, 10.f)));
}

// Asks only about coverage, without opening fonts at the style's size or laying anything out.
// Control characters and combining marks are passed over, so an empty text is drawable as long as
// a chain exists.
bool Fonts::CanDraw(std::string_view utf8, const TextStyleDef& style) {
    Chain* chain = Service().GetChain(style);
    if (!chain) return false;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
        if (cp < 0x20 || IsCombining(cp)) continue;
        if (chain->FaceFor(cp) < 0) return false;
    }
    return true;
}

std::string Fonts::PrimaryFontFile(const TextStyleDef& style) {
    Chain* chain = Service().GetChain(style);
    // front() needs no test, as GetChain returns nullptr for a chain without faces.
    return chain ? chain->faces.front().file : std::string();
}

void Fonts::ClearCache() { Service().ClearCache(); }
void Fonts::FacesChanged() { Service().FacesChanged(); }
uint32_t Fonts::Generation() { return Service().Generation(); }
size_t Fonts::CachedTextCount() { return Service().CachedCount(); }

}  // namespace eng

#ifdef __EMSCRIPTEN__
/// The page wrote a font it fetched into the resource root: texts are laid out again with it.
extern "C" EMSCRIPTEN_KEEPALIVE void pomelade_fonts_arrived() { eng::Fonts::FacesChanged(); }
#endif

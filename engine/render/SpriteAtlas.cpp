/*
 * Turns a JSON table and the PNG it names into named sprites, and remembers what was loaded so
 * that shared pictures need not be decoded twice. LoadResource finds and reads the table, FromJson
 * checks its entries before the picture is decoded, and the sprites then share one texture. A
 * table of weak references by file lets different callers meet on one atlas; a cache of strong
 * references by resource path serves LoadSpriteResource and is emptied at shutdown. Each store has
 * its own mutex, which is not held while a picture is decoded.
 */
#include "engine/render/SpriteAtlas.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"

namespace eng {
namespace {
using nlohmann::json;

// A number that fits a float (a larger one would not convert soundly).
bool ReadNumber(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Written as a negated <= so that a NaN, which fails every such comparison, is refused too.
    // 1e39 is a valid double but lies above the largest float, about 3.4e38, so it fails here.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// The length must match exactly. On failure `out` may already hold the first few numbers, so the
// caller must give up the whole sprite.
bool ReadNumbers(const json& v, float* out, size_t count) {
    if (!v.is_array() || v.size() != count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ReadNumber(v[i], out[i])) return false;
    return true;
}

// Parses and checks one sprite entry; an empty string means it is sound.
std::string ReadSprite(const json& entry, size_t index, Sprite& sprite) {
    if (!entry.is_object()) return StrFormat("sprites[{0}] is not an object", index);
    auto name = entry.find("name");
    // The type is tested before get_ref, which throws for a value that is not a string; FromJson
    // calls this outside its try block.
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return StrFormat("sprites[{0}] has no name", index);
    sprite.name = name->get<std::string>();
    float rect[4];
    static const char* const kRectKeys[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        auto it = entry.find(kRectKeys[i]);
        if (it == entry.end() || !ReadNumber(*it, rect[i]))
            return StrFormat("sprite '{0}' has no number '{1}'", sprite.name, kRectKeys[i]);
    }
    if (rect[2] <= 0 || rect[3] <= 0) return StrFormat("sprite '{0}' has an empty rect", sprite.name);
    sprite.pixelRect = {rect[0], rect[1], rect[2], rect[3]};
    if (auto it = entry.find("pivot"); it != entry.end()) {
        float pivot[2];
        if (!ReadNumbers(*it, pivot, 2)) return StrFormat("sprite '{0}': pivot is not [x, y]", sprite.name);
        sprite.pivot = {pivot[0], pivot[1]};
    }
    if (auto it = entry.find("border"); it != entry.end()) {
        float* b = sprite.border;
        if (!ReadNumbers(*it, b, 4)) return StrFormat("sprite '{0}': border is not [left, bottom, right, top]", sprite.name);
        // Opposite borders may meet but not overlap. In a rect 130 wide, left 60 and right 70 add
        // up to 130 and pass, while 70 and 70 make 140 and are refused.
        if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > rect[2] || b[1] + b[3] > rect[3])
            return StrFormat("sprite '{0}': border does not fit its {1}x{2} rect", sprite.name, rect[2], rect[3]);
    }
    return {};
}

// Atlases and whole-picture sprites asked for by resource path (template images): one decode
// each for the run, dropped at shutdown.
struct SpriteCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SpriteAtlas>, std::less<>> atlases;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> pictures;
    std::set<std::string, std::less<>> failedAtlases;  // told once, never read again this run
    std::atomic<bool> hooked{false};

    // Called outside the lock: the hook itself takes it while the shutdown runs.
    void HookShutdown() {
        // The exchange lets just the first of several callers register. The hook sets the flag
        // back, so a cache filled again after a shutdown registers a new one.
        if (hooked.exchange(true)) return;
        Lifetime::AtShutdown([this] {
            std::lock_guard lock(mutex);
            atlases.clear();
            pictures.clear();
            failedAtlases.clear();
            hooked = false;
        });
    }
};

SpriteCache& Cache() {
    static SpriteCache cache;
    return cache;
}

// Every atlas still alive, by table file: another route to the same file (the game's own
// resource cache beside the template images' one above) gets the same atlas, not a second
// decoded copy of its picture. Taken only while the table and the picture are as they were.
struct LiveAtlas {
    // Weak, so this table keeps no atlas alive: it goes with its last user, and a later
    // LoadResource erases the entry.
    std::weak_ptr<SpriteAtlas> atlas;
    std::string table;  ///< the table's text when it was loaded
    std::filesystem::path picture;
    std::filesystem::file_time_type pictureTime{};
};
struct LiveAtlases {
    std::mutex mutex;
    std::map<std::string, LiveAtlas, std::less<>> byFile;
};
LiveAtlases& Live() {
    static LiveAtlases live;
    return live;
}

// A failure gives the default time instead of throwing. A picture deleted since loading then
// differs from its recorded time, so the atlas is loaded again, not reused.
std::filesystem::file_time_type WriteTime(const std::filesystem::path& file) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type{} : time;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->pixelRect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    // NativeSize divides by this, so zero, a negative number or a NaN becomes 1.
    sprite->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    sprite->texture = std::move(texture);
    return sprite;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".json"});
    if (file.empty()) {
        Log::Error("Atlas", StrFormat("atlas {0}: {1}", resourcePath, Resources::Describe(resourcePath, ".json")));
        return nullptr;
    }
    std::string text;
    if (!Resources::ReadFile(file, text)) {
        Log::Error("Atlas", StrFormat("atlas {0}: cannot read {1}", resourcePath, file.string()));
        return nullptr;
    }
    std::error_code ec;
    // One spelling per file, or two routes to the same table would miss each other. If the
    // absolute path cannot be had, the resolved one serves.
    std::string key = std::filesystem::absolute(file, ec).lexically_normal().string();
    if (ec) key = file.string();
    LiveAtlases& live = Live();
    {
        std::lock_guard lock(live.mutex);
        if (auto it = live.byFile.find(key); it != live.byFile.end()) {
            std::shared_ptr<SpriteAtlas> atlas = it->second.atlas.lock();
            // The text is compared whole, so any edit of the table counts; that is why the table
            // is read on each call, even when the atlas is then reused.
            if (atlas && !atlas->IsDestroyed() && it->second.table == text &&
                WriteTime(it->second.picture) == it->second.pictureTime)
                return atlas;
            live.byFile.erase(it);
        }
    }
    auto atlas = FromJson(text, file.string(), file.parent_path());  // the file's own name in the messages
    // An atlas without sprites has none to reach the texture through, so it is returned but not
    // recorded.
    if (!atlas || atlas->m_Sprites.empty()) return atlas;
    // Any sprite would do: FromJson gave them all the same texture, whose ResourcePath is the file
    // name from the table, relative to the table's folder.
    const std::shared_ptr<Texture>& texture = atlas->m_Sprites.begin()->second->texture;
    const std::filesystem::path picture = file.parent_path() / texture->ResourcePath();
    std::lock_guard lock(live.mutex);
    for (auto it = live.byFile.begin(); it != live.byFile.end();)  // forget the ones gone since
        it = it->second.atlas.expired() ? live.byFile.erase(it) : std::next(it);
    // Assigned, not emplaced: if another thread recorded the same file during this decode, the
    // later atlas replaces the earlier one.
    live.byFile[key] = LiveAtlas{atlas, std::move(text), picture, WriteTime(picture)};
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string_view jsonText, const std::string& sourceName,
                                                   const std::filesystem::path& textureDir) {
    auto fail = [&](const std::string& problem) {
        Log::Error("Atlas", StrFormat("atlas {0}: {1}", sourceName, problem));
        return std::shared_ptr<SpriteAtlas>();
    };
    json doc;
    try {
        doc = json::parse(jsonText);
    } catch (const json::exception& e) {
        return fail(StrFormat("invalid JSON ({0})", e.what()));
    }
    if (!doc.is_object()) return fail("the table is not a JSON object");
    auto textureName = doc.find("texture");
    if (textureName == doc.end() || !textureName->is_string()) return fail("no string 'texture'");
    const std::string& textureFile = textureName->get_ref<const std::string&>();
    if (!Resources::IsSafePath(textureFile)) return fail(StrFormat("texture '{0}' is not a file beside the table", textureFile));
    float pixelsPerUnit = 1;
    if (auto it = doc.find("pixelsPerUnit"); it != doc.end()) {
        if (!ReadNumber(*it, pixelsPerUnit) || pixelsPerUnit <= 0) return fail("'pixelsPerUnit' is not a positive number");
    }
    auto list = doc.find("sprites");
    if (list == doc.end() || !list->is_array()) return fail("no array 'sprites'");

    auto atlas = std::make_shared<SpriteAtlas>();
    // Kept in table order beside the map, which sorts by name, so the rect check below reports the
    // first bad entry as listed.
    std::vector<std::shared_ptr<Sprite>> sprites;
    sprites.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        auto sprite = std::make_shared<Sprite>();
        if (std::string problem = ReadSprite((*list)[i], i, *sprite); !problem.empty()) return fail(problem);
        // Tested before emplace, which would silently keep the first of two equal names.
        if (atlas->m_Sprites.count(sprite->name)) return fail(StrFormat("sprite '{0}' is listed twice", sprite->name));
        sprite->pixelsPerUnit = pixelsPerUnit;
        atlas->m_Sprites.emplace(sprite->name, sprite);
        sprites.push_back(std::move(sprite));
    }

    std::string error;
    // ReadPng hands back its reason without logging, so a bad picture yields just the line written
    // by `fail`. It also takes up a decode begun by Texture::Prefetch.
    std::shared_ptr<Texture> texture = Texture::ReadPng(textureDir / textureFile, error);
    if (!texture) return fail(StrFormat("texture {0}: {1}", textureFile, error));
    texture->m_ResourcePath = textureFile;
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    for (const auto& sprite : sprites) {
        const Rect& r = sprite->pixelRect;
        // Needs the picture's real size, hence after the decode. Touching the edge is allowed: in
        // a texture 1024 wide, x 894 with width 130 ends at 1024 and passes, while x 900 ends at
        // 1030 and fails.
        if (r.x < 0 || r.y < 0 || r.x + r.width > tw || r.y + r.height > th)
            return fail(StrFormat("sprite '{0}' rect ({1}, {2}, {3}x{4}) lies outside the {5}x{6} texture {7}",
                                  sprite->name, r.x, r.y, r.width, r.height, tw, th, textureFile));
        sprite->texture = texture;
    }
    return atlas;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = m_Sprites.find(name);
    return it == m_Sprites.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> names;
    names.reserve(m_Sprites.size());
    for (const auto& [name, sprite] : m_Sprites) names.push_back(name);
    return names;
}

std::shared_ptr<Sprite> LoadSpriteResource(std::string_view resourcePath) {
    SpriteCache& cache = Cache();
    // Keyed by root too, so a new resource root never hands out what the old one held.
    auto key = [](std::string_view path) { return Resources::Root().string() + '\n' + std::string(path); };
    // The last colon splits the path: "Atlas/Name:1_1" gives atlas "Atlas/Name" and sprite "1_1".
    // Without a colon the path names a whole picture.
    const size_t colon = resourcePath.rfind(':');
    if (colon == std::string_view::npos) {
        {
            std::lock_guard lock(cache.mutex);
            auto it = cache.pictures.find(key(resourcePath));
            if (it != cache.pictures.end() && it->second->texture && !it->second->texture->IsDestroyed())
                return it->second;
        }
        // Loaded without the lock, so a decode holds up no other lookup. Two threads may both miss
        // and both load; the later store wins. A failure is not remembered here, unlike an
        // atlas's, so the next call tries again.
        auto sprite = Sprite::FromTexture(Resources::Load<Texture>(resourcePath));
        if (!sprite) return nullptr;
        const size_t slash = resourcePath.rfind('/');
        sprite->name = std::string(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1));
        cache.HookShutdown();
        std::lock_guard lock(cache.mutex);
        cache.pictures[key(resourcePath)] = sprite;
        return sprite;
    }

    const std::string_view atlasPath = resourcePath.substr(0, colon);
    const std::string_view spriteName = resourcePath.substr(colon + 1);
    if (atlasPath.empty() || spriteName.empty()) {
        Log::Error("Atlas", StrFormat("sprite {0}: expected \"Atlas/Name:sprite\"", resourcePath));
        return nullptr;
    }
    std::shared_ptr<SpriteAtlas> atlas;
    {
        std::lock_guard lock(cache.mutex);
        // This atlas failed before under the same root: null without another log line, even if the
        // file has changed, until shutdown clears the set.
        if (cache.failedAtlases.count(key(atlasPath))) return nullptr;
        auto it = cache.atlases.find(key(atlasPath));
        // A destroyed atlas counts as absent, and the store below replaces it.
        if (it != cache.atlases.end() && !it->second->IsDestroyed()) atlas = it->second;
    }
    if (!atlas) {
        atlas = Resources::Load<SpriteAtlas>(atlasPath);
        if (!atlas) {
            // A damaged atlas is not decoded again at every lookup; the loader's own line has
            // told the player.
            cache.HookShutdown();
            std::lock_guard lock(cache.mutex);
            cache.failedAtlases.insert(key(atlasPath));
            return nullptr;
        }
        cache.HookShutdown();
        std::lock_guard lock(cache.mutex);
        cache.atlases[key(atlasPath)] = atlas;
    }
    auto sprite = atlas->GetSprite(spriteName);
    if (!sprite) Log::Error("Atlas", StrFormat("sprite {0}: atlas {1} has no sprite '{2}'", resourcePath, atlasPath, spriteName));
    return sprite;
}

}  // namespace eng

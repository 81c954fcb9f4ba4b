/*
 * Turns two JSON resources into typed tables and keeps the outcome for start-up. Load fetches each
 * text through LoadAsync, FromJson checks it row by row and stops at the first bad one, and
 * Process then indexes the size rows by level for Find. FromJson judges the form of each row,
 * Process the table as a whole. Both report size problems through m_SizeError, which
 * IsSizeTableReady needs empty; trouble with the rank styles does not touch it.
 */
#include "game/data/ConfigController.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/resources/ResourceManager.h"

namespace {
constexpr const char* kTag = "ConfigController";

/// A resource load as the loader routine waits for it.
struct LoadRequest {
    bool isDone = false;
    std::shared_ptr<eng::TextAsset> asset;
    std::string file;  ///< the file behind the resource path, or the path itself when there is none
};

std::shared_ptr<LoadRequest> LoadAsync(const char* path) {
    auto request = std::make_shared<LoadRequest>();
    // Resources are read from the disk at once, so the request is already done when it is
    // handed out; the routine still waits for it as for any load.
    request->asset = ResourceManager::Instance().Load<eng::TextAsset>(path);
    const std::filesystem::path file = eng::Resources::Resolve(path, {".bytes", ".txt", ".json", ""});
    request->file = file.empty() ? std::string(path) : file.string();
    request->isDone = true;
    return request;
}

// True means the row can go on: either the colour was read or the key is absent. `out` is written
// only after every component has passed, so a refused colour leaves it unchanged.
bool ReadColor(const nlohmann::json& row, const char* key, eng::Color& out, std::string& error) {
    auto it = row.find(key);
    if (it == row.end()) return true;  // a colour the row leaves out stays white
    const nlohmann::json& c = *it;
    if (!c.is_array() || (c.size() != 3 && c.size() != 4)) {
        error = eng::StrFormat("\"{0}\" must be [r, g, b] or [r, g, b, a]", key);
        return false;
    }
    // Alpha starts at 1, so [0.2, 0.4, 0.6] becomes an opaque 0.2, 0.4, 0.6, 1.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < c.size(); ++i) {
        // The type test must come first, as get<double> throws on a value such as a string.
        if (!c[i].is_number() || c[i].get<double>() < 0 || c[i].get<double>() > 1) {
            error = eng::StrFormat("\"{0}\" must hold numbers from 0 to 1", key);
            return false;
        }
        v[i] = c[i].get<float>();
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// The array member `listKey` of a JSON object text, or nullptr with the reason.
const nlohmann::json* ListOf(const nlohmann::json& root, const char* listKey, std::string& error) {
    if (root.is_discarded()) {
        error = "the file is not valid JSON";
        return nullptr;
    }
    if (!root.is_object()) {
        error = "the file must hold a JSON object";
        return nullptr;
    }
    auto it = root.find(listKey);
    if (it == root.end() || !it->is_array()) {
        error = eng::StrFormat("the file has no \"{0}\" list", listKey);
        return nullptr;
    }
    // Points into `root`, which must outlive the returned pointer.
    return &*it;
}
}  // namespace

// Keeps only the first problem found but still goes through every row, so the index is as full as
// the rows allow even when the result is false. `error` is not touched on success; a caller that
// tests the text instead of the result, as Load does, must pass it in empty.
bool WatermelonSizeConfig::Process(std::string* error) {
    watermelonSizeDic.clear();
    std::string problem;
    for (const WatermelonSizeData& row : watermelonSizeDatas) {
        if (row.level < 1 || row.level > kMaxLevel) {
            if (problem.empty())
                problem = eng::StrFormat("level {0} is not a fruit level (1 to {1})", row.level, kMaxLevel);
            continue;
        }
        // Written as a negation so that NaN is refused too. The row is still indexed below.
        if (!(row.size > 0)) {
            if (problem.empty()) problem = eng::StrFormat("level {0} has size {1}; a size must be above 0", row.level, row.size);
        }
        // emplace does not overwrite: with rows for levels 1, 2, 2 the third is reported and the
        // second stays.
        if (!watermelonSizeDic.emplace(row.level, row).second) {
            if (problem.empty()) problem = eng::StrFormat("level {0} has two rows; each level must have one", row.level);
        }
    }
    for (int level = 1; level <= kMaxLevel && problem.empty(); ++level) {
        if (watermelonSizeDic.find(level) == watermelonSizeDic.end())
            problem = eng::StrFormat("level {0} has no row; every level from 1 to {1} needs one", level, kMaxLevel);
    }
    if (problem.empty()) return true;
    if (error) *error = eng::StrFormat("{0}: {1}", sourceFile.empty() ? "the size table" : sourceFile, problem);
    return false;
}

// The pointer leads into watermelonSizeDic and is dead once Process runs again, as that clears the
// map.
const WatermelonSizeData* WatermelonSizeConfig::Find(int level) const {
    auto it = watermelonSizeDic.find(level);
    return it == watermelonSizeDic.end() ? nullptr : &it->second;
}

std::unique_ptr<WatermelonSizeConfig> WatermelonSizeConfig::FromJson(const std::string& text,
                                                                    const std::string& sourceFile,
                                                                    std::string& error) {
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    std::string problem;
    const nlohmann::json* rows = ListOf(root, "watermelonSizeDatas", problem);
    auto config = std::make_unique<WatermelonSizeConfig>();
    config->sourceFile = sourceFile;
    // With no list `rows` is null and `problem` already holds the reason from ListOf, so the loop
    // is skipped. An empty list passes here; Process then reports level 1 as missing.
    for (size_t i = 0; rows && i < rows->size() && problem.empty(); ++i) {
        const nlohmann::json& r = (*rows)[i];
        WatermelonSizeData row;
        // Names declared in these conditions stay visible in the later branches, so the last one
        // can use `level`, `size` and `cover` knowing their types were checked.
        if (!r.is_object()) {
            problem = eng::StrFormat("row {0} is not an object", i + 1);
        } else if (auto level = r.find("level"); level == r.end() || !level->is_number_integer()) {
            problem = eng::StrFormat("row {0} needs a whole-number \"level\"", i + 1);
        } else if (auto size = r.find("size"); size == r.end() || !size->is_number()) {
            problem = eng::StrFormat("row {0} (level {1}) needs a number \"size\"", i + 1, level->get<long long>());
        } else if (auto cover = r.find("cover"); cover != r.end() && !cover->is_string()) {
            problem = eng::StrFormat("row {0} (level {1}): \"cover\" must be a sprite name", i + 1, level->get<long long>());
        } else if (const long long lv = level->get<long long>(); lv < 1 || lv > kMaxLevel) {
            problem = eng::StrFormat("row {0}: level {1} is not a fruit level (1 to {2})", i + 1, lv, kMaxLevel);
        } else {
            // The range was checked on the long long, so 4294967297 has been refused above and
            // cannot wrap to 1 in this cast.
            row.level = static_cast<int>(lv);
            row.size = size->get<float>();
            if (cover != r.end()) row.cover = cover->get<std::string>();
            config->watermelonSizeDatas.push_back(std::move(row));
        }
    }
    if (!problem.empty()) {
        error = eng::StrFormat("{0}: {1}", sourceFile, problem);
        return nullptr;
    }
    return config;
}

// Same scheme as the size table: one bad row fails the whole table. There is no rule on the number
// of rows, so an empty list gives an empty table.
std::unique_ptr<RankTextConfig> RankTextConfig::FromJson(const std::string& text, const std::string& sourceFile,
                                                        std::string& error) {
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    std::string problem;
    const nlohmann::json* rows = ListOf(root, "rankTextDetials", problem);
    auto config = std::make_unique<RankTextConfig>();
    config->sourceFile = sourceFile;
    for (size_t i = 0; rows && i < rows->size() && problem.empty(); ++i) {
        const nlohmann::json& r = (*rows)[i];
        RankTextDetial row;
        std::string why;
        if (!r.is_object()) {
            why = "not an object";
        } else if (auto sprite = r.find("sprite"); sprite != r.end() && !sprite->is_string()) {
            why = "\"sprite\" must be a sprite name";
        } else {
            if (sprite != r.end()) row.sprite = sprite->get<std::string>();
            // The && stops at the first bad colour, so `why` names that one, and the row is added
            // only when all three pass.
            if (ReadColor(r, "text_MedalColor", row.text_MedalColor, why) &&
                ReadColor(r, "text_PlayerNameColor", row.text_PlayerNameColor, why) &&
                ReadColor(r, "text_PlayerScoreColor", row.text_PlayerScoreColor, why)) {
                config->rankTextDetials.push_back(std::move(row));
            }
        }
        if (!why.empty()) problem = eng::StrFormat("row {0}: {1}", i + 1, why);
    }
    if (!problem.empty()) {
        error = eng::StrFormat("{0}: {1}", sourceFile, problem);
        return nullptr;
    }
    return config;
}

eng::Routine ConfigController::Load() {
    // The controller may be destroyed while the routine waits, so each wait is followed by a test
    // of this handle before a member is touched.
    const eng::Handle<ConfigController> self(this);
    m_Loaded = false;

    // The size table first: it is required, the fruits cannot be sized without it.
    auto sizeRequest = LoadAsync(kWatermelonSizeConfigPath);
    // The waits are named: GCC 12 destroys a capturing lambda that is a temporary of a co_await
    // expression twice.
    // A request that is already done (every load here reads the disk at once) is not waited
    // for: each wait would cost a frame, and the welcome window is to show in the first one.
    if (!sizeRequest->isDone) {
        eng::WaitAwaiter sizeLoaded = eng::WaitUntil([sizeRequest] { return sizeRequest->isDone; });
        co_await sizeLoaded;
        if (!self) co_return;
    }
    if (sizeRequest->isDone) {
        // Dropped before the new result is known, so a repeated load that fails does not leave the
        // earlier table in use.
        watermelonSizeConfig.reset();
        m_SizeError.clear();
        if (!sizeRequest->asset) {
            m_SizeError = eng::StrFormat("{0}: the fruit size table is missing", sizeRequest->file);
        } else if (auto config = WatermelonSizeConfig::FromJson(sizeRequest->asset->bytes, sizeRequest->file, m_SizeError)) {
            // Kept even when Process then finds a fault, so a non-null table is no proof that it
            // is complete; IsSizeTableReady also tests m_SizeError.
            watermelonSizeConfig = std::move(config);
            watermelonSizeConfig->Process(&m_SizeError);
        }
        if (!m_SizeError.empty()) eng::Log::Error(kTag, m_SizeError);
    }

    // The rank row styles: nothing reads them, so a missing or bad file is only logged.
    auto rankRequest = LoadAsync(kRankTextConfigPath);
    if (!rankRequest->isDone) {
        eng::WaitAwaiter rankLoaded = eng::WaitUntil([rankRequest] { return rankRequest->isDone; });
        co_await rankLoaded;
        if (!self) co_return;
    }
    if (rankRequest->isDone) {
        rankTextConfig.reset();
        std::string error;
        if (rankRequest->asset) {
            rankTextConfig = RankTextConfig::FromJson(rankRequest->asset->bytes, rankRequest->file, error);
            if (!rankTextConfig) eng::Log::Warning(kTag, error);
        }
    }

    m_Loaded = true;
}

#pragma once
// The two configuration assets loaded at start-up: the fruit size table and the leaderboard row
// styles.
//
// Files: resource "Config/WatermelonSizeConfig" and "Config/RankTextConfig", JSON under the
// resource root (assets/Config/*.json). Members starting with '_' (comments) are ignored.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "game/core/SceneSingleton.h"

/// One row of the size table.
struct WatermelonSizeData {
    std::string cover;  ///< sprite name of the fruit's picture; not read by the game
    int level = 0;      ///< fruit level, 1 (smallest) to 11 (the watermelon)
    float size = 0;     ///< width and height of the fruit's square rectangle, in canvas units
};

/// The size of every fruit level.
class WatermelonSizeConfig {
public:
    static constexpr int kMaxLevel = 11;

    /// The rows in file order.
    std::vector<WatermelonSizeData> watermelonSizeDatas;
    /// Level to row, built by Process().
    std::map<int, WatermelonSizeData> watermelonSizeDic;
    /// The file the rows came from, for messages.
    std::string sourceFile;

    /// Builds watermelonSizeDic from the rows in order. Returns false, with the reason naming the
    /// file and the level in `error`, when a level has two rows (the first one is kept), a level
    /// from 1 to 11 has none, a level is outside 1 to 11 or a size is not above 0.
    bool Process(std::string* error = nullptr);

    /// The row of `level`, or nullptr (Process() first).
    [[nodiscard]] const WatermelonSizeData* Find(int level) const;

    /// The table in a JSON text ({"watermelonSizeDatas":[{"level":1,"size":60},...]}); nullptr and
    /// the reason in `error` when the text does not hold one. Does not run Process().
    static std::unique_ptr<WatermelonSizeConfig> FromJson(const std::string& text, const std::string& sourceFile,
                                                          std::string& error);
};

/// The looks of one leaderboard row (colours RGBA, each 0..1).
struct RankTextDetial {
    std::string sprite;
    eng::Color text_MedalColor;
    eng::Color text_PlayerNameColor;
    eng::Color text_PlayerScoreColor;
};

/// Row styles of the leaderboard by place; loaded, not read by the game.
class RankTextConfig {
public:
    std::vector<RankTextDetial> rankTextDetials;
    std::string sourceFile;

    /// The table in a JSON text ({"rankTextDetials":[{"sprite":"","text_MedalColor":[r,g,b,a],...}]}).
    static std::unique_ptr<RankTextConfig> FromJson(const std::string& text, const std::string& sourceFile,
                                                    std::string& error);
};

class ConfigController : public SceneSingleton<ConfigController> {
public:
    static constexpr const char* kWatermelonSizeConfigPath = "Config/WatermelonSizeConfig";
    static constexpr const char* kRankTextConfigPath = "Config/RankTextConfig";

    /// The loaded tables; empty until Load() has read them (or when a file was missing or bad).
    std::shared_ptr<WatermelonSizeConfig> watermelonSizeConfig;
    std::shared_ptr<RankTextConfig> rankTextConfig;

    /// Loads the size table, then the rank styles, waiting for a load only while it is not done.
    /// Start-up awaits it. Afterwards IsSizeTableReady() says whether the game can go on.
    eng::Routine Load();

    [[nodiscard]] WatermelonSizeConfig* GetWatermelonSizeConfig() const { return watermelonSizeConfig.get(); }
    [[nodiscard]] RankTextConfig* GetRankTextConfig() const { return rankTextConfig.get(); }

    /// True once Load() has ended (whatever it found).
    [[nodiscard]] bool IsLoaded() const { return m_Loaded; }
    /// True when the size table is loaded and covers every level once: the fruits can be sized.
    [[nodiscard]] bool IsSizeTableReady() const { return watermelonSizeConfig && m_SizeError.empty(); }
    /// Why the size table cannot be used (names the file and the level); empty when it can.
    [[nodiscard]] const std::string& SizeTableError() const { return m_SizeError; }

private:
    bool m_Loaded = false;
    std::string m_SizeError;
};

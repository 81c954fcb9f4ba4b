#pragma once
// The player's settings and progress, kept in the prefs store, and the counters a run shares
// between its windows and fruit bodies.
//
// Stored values are read from the store on every access and written at once on every assignment.
// A property is a getter/setter pair of one name: `knife()` reads, `knife(2)` writes.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "game/core/SceneSingleton.h"
#include "game/data/Table.h"
#include "game/util/JsonHelper.h"

class Panel_MainGame;

namespace GameData {
/// The record of one check point in the stored "CPInfo" map.
struct CPInfo {
    std::vector<int> cpInfo;
    bool operator==(const CPInfo&) const = default;
};
JSON_RECORD(CPInfo, cpInfo)
}  // namespace GameData

class GlobalDataManager : public SceneSingleton<GlobalDataManager> {
public:
    // Keys of the prefs store.
    static constexpr const char* kBgMusic = "BgMusic";
    static constexpr const char* kEffectMusic = "EffectMusic";
    static constexpr const char* kHighestScore = "HighestScore";
    static constexpr const char* kLastScore = "lastScore";
    static constexpr const char* kGuide = "Guide";
    static constexpr const char* kMergeTop = "MergeTop";
    static constexpr const char* kRating = "Rating";
    static constexpr const char* kFreeAlive = "FreeAlive";
    static constexpr const char* kStepFreeAlive = "StepFreeAlive";
    static constexpr const char* kPassLevel = "passLevel";
    static constexpr const char* kKnife = "knife";
    static constexpr const char* kPassCP = "PassCP";
    static constexpr const char* kUserName = "UserName";
    static constexpr const char* kUserID = "UserID";
    static constexpr const char* kCPInfo = "CPInfo";

    /// Music switch ("BgMusic"): on when absent or 1, off for any other value; stored as 1 / 0.
    [[nodiscard]] bool bgMusic() const;
    void bgMusic(bool on);
    /// Sound-effect switch ("EffectMusic"), read like bgMusic.
    [[nodiscard]] bool effectMusic() const;
    void effectMusic(bool on);
    /// Best endless score ("HighestScore", 0). Writing raises GameResponse::OnUpdateScore.
    [[nodiscard]] int highest_score() const;
    void highest_score(int value);
    /// Score of the last finished endless game ("lastScore", 0). Writing raises GameResponse::OnUpdateScore.
    [[nodiscard]] int last_Score() const;
    void last_Score(int value);
    /// Finished tutorials ("Guide", 0); 0 means the tutorial is still due.
    [[nodiscard]] int isNeedGuide() const;
    void isNeedGuide(int value);
    /// Achievement overlays shown ("MergeTop", 1).
    [[nodiscard]] int mergeTop() const;
    void mergeTop(int value);
    /// 0 while the rating offer is due, 1 once rated or declined ("Rating", 0).
    [[nodiscard]] int isNeedRating() const;
    void isNeedRating(int value);
    /// Free revivals taken ("FreeAlive", 0); 0 means one is still available.
    [[nodiscard]] int isFreeAlive() const;
    void isFreeAlive(int value);
    /// Free step refills taken ("StepFreeAlive", 0); 0 means one is still available.
    [[nodiscard]] int isStepFreeAlive() const;
    void isStepFreeAlive(int value);
    /// "passLevel" (0); nothing in the game writes it.
    [[nodiscard]] int passLevel() const;
    void passLevel(int value);
    /// Knives held ("knife", 1). Writing raises UpdataManager::UpdateKnife.
    [[nodiscard]] int knife() const;
    void knife(int value);
    /// Highest unlocked check point, 1-based ("PassCP", 1). Writing raises UpdataManager::UpdatePassLvl.
    [[nodiscard]] int passCP() const;
    void passCP(int value);
    /// The leaderboard name as typed ("UserName", empty).
    [[nodiscard]] std::string UserName() const;
    void UserName(const std::string& value);
    /// The leaderboard identity ("UserID"): 36 characters, lowercase 8-4-4-4-12 hex. Made and
    /// stored by the first read of an installation; later reads return the stored value unchanged.
    [[nodiscard]] std::string UserID();

    /// Score of the running game (not stored). Writing raises UpdataManager::UpdateScore, also
    /// with the value it already has.
    [[nodiscard]] int score() const { return _score; }
    void score(int value);

    // Per-run values, not stored. The settings below may be replaced by a template that places
    // the manager ("maxCP", "showRatingCP", ... as members of its component entry).
    static constexpr int kLevelCount = 300;                 ///< the check points the level table holds
    int maxCP = kLevelCount;                                 ///< number of check points
    int showRatingCP = 5;                                    ///< check point whose win offers rating
    int challengeGoal = 8;                                   ///< lowest fruit level that is an achievement
    int chaWait = 2;                                         ///< seconds the achievement overlay may wait (at most Panel_MainGame::kCardSettle)
    std::vector<int> EvaluateRand = {9, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0};  ///< draw weights of levels 1..11
    float wmCD = 0.2f;                                       ///< seconds from a drop to the next fruit
    int curMaxLevel = 1;                                     ///< highest level the next-fruit draw may give
    int maxLevel = 11;                                       ///< highest fruit level (the watermelon)
    std::map<std::string, GameData::CPInfo> CPInfo;          ///< the stored "CPInfo" map, read at start-up
    bool islose = false;                                     ///< the running game is being lost
    int curCheckPoint = 1;                                   ///< check point being played; "PassCP" at start-up
    eng::Handle<Panel_MainGame> mainGame;                    ///< the open main game window, set by it
    int stage = 1;                                           ///< game start counter for analytics

    /// The first level row (file order) whose `List` equals `level`, or nullptr. Valid until the
    /// table file is loaded again.
    [[nodiscard]] const LevelDataDefine* GetLevelInfo(int level) const;
    /// Stores `map` as JSON under "CPInfo" ({"3":{"cpInfo":[1,2]}}) and keeps it as CPInfo.
    void SetCPInfo(const std::map<std::string, GameData::CPInfo>& map);
    /// A game starts: raises `stage` by one and reports it to analytics (the first report is 2).
    void GameStartEvent();

    /// Reads the per-run settings above from a template; a member of the wrong type is logged and
    /// keeps its value.
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    /// Loads the data table file, then curCheckPoint and the CPInfo map from the store. A table
    /// file that is missing or damaged stops here (ExcelDataMgr's LoadResult() says why).
    void OnInit() override;

private:
    void _ReadCPInfo();
    /// Where the analytics report of a game start goes (WatermelonEvent::GameStart).
    void _ReportGameStart(int stageNumber);

    int _score = 0;
};

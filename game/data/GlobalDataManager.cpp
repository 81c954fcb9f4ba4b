/*
 * Keeps the player's settings and progress behind getter/setter pairs over PlayerPrefs and runs
 * the data part of start-up. The getters pass a default for absent keys, the setters write
 * through, and some of them then raise an event for listeners. OnInit() loads the tables, takes
 * the check point from the store, reads the check-point records and last starts the rewarded
 * videos; a fatal table result ends it before the later steps. Load() can replace per-run settings
 * from a template, among them maxCP, which limits the check point in OnInit().
 */
#include "game/data/GlobalDataManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/ads/WMSDKManager.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/PlayerPrefs.h"
#include "game/data/UpdataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/WatermelonEvent.h"
#include "game/util/JsonHelper.h"

namespace {
constexpr const char* kTag = "GlobalDataManager";

bool ReadSwitch(const char* key) { return PlayerPrefs::GetInt(key, 1) == 1; }

template <class T>
void ReadSetting(const nlohmann::json& props, const char* key, T& field) {
    // An absent member leaves the field alone, so a template names only the settings it changes.
    auto it = props.find(key);
    if (it == props.end()) return;
    try {
        // The conversion throws before the assignment takes place, so a wrong type leaves the old
        // value. Numbers convert among themselves: 2.7 read into an int gives 2 without a warning.
        field = it->get<T>();
    } catch (const nlohmann::json::exception& e) {
        eng::Log::Warning(kTag, eng::StrFormat("template setting \"{0}\" has the wrong type and is ignored: {1}",
                                               key, e.what()));
    }
}
}  // namespace

bool GlobalDataManager::bgMusic() const { return ReadSwitch(kBgMusic); }
void GlobalDataManager::bgMusic(bool on) { PlayerPrefs::SetInt(kBgMusic, on ? 1 : 0); }

bool GlobalDataManager::effectMusic() const { return ReadSwitch(kEffectMusic); }
void GlobalDataManager::effectMusic(bool on) { PlayerPrefs::SetInt(kEffectMusic, on ? 1 : 0); }

int GlobalDataManager::highest_score() const { return PlayerPrefs::GetInt(kHighestScore, 0); }
// Stores whatever it is given, a lower score too; comparing with the old best is up to the caller.
// The write comes before the event, so a listener that calls the getter sees the new value.
// last_Score() raises the same event, which carries the number but not which of the two scores
// changed.
void GlobalDataManager::highest_score(int value) {
    PlayerPrefs::SetInt(kHighestScore, value);
    GameResponse::OnUpdateScore.Invoke(value);
}

int GlobalDataManager::last_Score() const { return PlayerPrefs::GetInt(kLastScore, 0); }
void GlobalDataManager::last_Score(int value) {
    PlayerPrefs::SetInt(kLastScore, value);
    GameResponse::OnUpdateScore.Invoke(value);
}

int GlobalDataManager::isNeedGuide() const { return PlayerPrefs::GetInt(kGuide, 0); }
// Raises no event, like the setters from here down to passLevel(); code that shows such a value
// has to read it again after a change.
void GlobalDataManager::isNeedGuide(int value) { PlayerPrefs::SetInt(kGuide, value); }

int GlobalDataManager::mergeTop() const { return PlayerPrefs::GetInt(kMergeTop, 1); }
void GlobalDataManager::mergeTop(int value) { PlayerPrefs::SetInt(kMergeTop, value); }

int GlobalDataManager::isNeedRating() const { return PlayerPrefs::GetInt(kRating, 0); }
void GlobalDataManager::isNeedRating(int value) { PlayerPrefs::SetInt(kRating, value); }

int GlobalDataManager::isFreeAlive() const { return PlayerPrefs::GetInt(kFreeAlive, 0); }
void GlobalDataManager::isFreeAlive(int value) { PlayerPrefs::SetInt(kFreeAlive, value); }

int GlobalDataManager::isStepFreeAlive() const { return PlayerPrefs::GetInt(kStepFreeAlive, 0); }
void GlobalDataManager::isStepFreeAlive(int value) { PlayerPrefs::SetInt(kStepFreeAlive, value); }

int GlobalDataManager::passLevel() const { return PlayerPrefs::GetInt(kPassLevel, 0); }
void GlobalDataManager::passLevel(int value) { PlayerPrefs::SetInt(kPassLevel, value); }

int GlobalDataManager::knife() const { return PlayerPrefs::GetInt(kKnife, 1); }
void GlobalDataManager::knife(int value) {
    PlayerPrefs::SetInt(kKnife, value);
    // The event carries no value, so listeners have to call knife() for it; that is why the store
    // is written first.
    UpdataManager::UpdateKnife.Invoke();
}

// Returns the stored number as it is, which may lie past the last check point. OnInit() clamps it
// for play: with maxCP at 300, a stored 301 becomes 300 and a stored 0 becomes 1. The inner
// std::max there keeps the upper bound at 1 or more, as std::clamp requires bounds in order.
int GlobalDataManager::passCP() const { return PlayerPrefs::GetInt(kPassCP, 1); }
void GlobalDataManager::passCP(int value) {
    PlayerPrefs::SetInt(kPassCP, value);
    UpdataManager::UpdatePassLvl.Invoke();
}

std::string GlobalDataManager::UserName() const { return PlayerPrefs::GetString(kUserName); }
void GlobalDataManager::UserName(const std::string& value) { PlayerPrefs::SetString(kUserName, value); }

std::string GlobalDataManager::UserID() {
    // HasKey() is true for a value of any type, so a number stored under this key gets as far as
    // the warning below, while an absent key leads to a new id silently.
    if (PlayerPrefs::HasKey(kUserID)) {
        std::string id = PlayerPrefs::GetString(kUserID);
        if (!id.empty()) return id;
        // An empty text (or a number) is no identity: the leaderboard would merge every such
        // player into one. Give this installation a real one instead.
        eng::Log::Warning(kTag, "the stored UserID is empty or not a text; making a new one");
    }
    std::string id = eng::Random::NewGuid();
    // If this write fails, the store keeps the id in memory: later calls in this run still return
    // it, but the next start may make another one.
    PlayerPrefs::SetString(kUserID, id);
    return id;
}

void GlobalDataManager::score(int value) {
    _score = value;
    UpdataManager::UpdateScore.Invoke(value);
}

const LevelDataDefine* GlobalDataManager::GetLevelInfo(int level) const {
    return ExcelDataMgr::Instance().GetLevelInfo(level);
}

void GlobalDataManager::SetCPInfo(const std::map<std::string, GameData::CPInfo>& map) {
    // Converted before anything is changed, so a failure leaves the stored text and the CPInfo
    // member as they were.
    std::optional<std::string> json = JsonHelper::ToJson(&map);
    if (!json) {
        eng::Log::Error(kTag, "the check-point records cannot be written as JSON; the stored ones are kept");
        return;
    }
    PlayerPrefs::SetString(kCPInfo, *json);
    // A caller may edit CPInfo in place and pass the member itself; the address test avoids
    // assigning the map to itself.
    if (&map != &CPInfo) CPInfo = map;
}

void GlobalDataManager::GameStartEvent() {
    ++stage;
    _ReportGameStart(stage);
}

void GlobalDataManager::_ReportGameStart(int stageNumber) {
    WatermelonEvent::GameStart(stageNumber);
}

void GlobalDataManager::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    SceneSingleton<GlobalDataManager>::Load(props, context);
    if (!props.is_object()) return;
    ReadSetting(props, "maxCP", maxCP);
    ReadSetting(props, "showRatingCP", showRatingCP);
    ReadSetting(props, "challengeGoal", challengeGoal);
    ReadSetting(props, "chaWait", chaWait);
    ReadSetting(props, "EvaluateRand", EvaluateRand);
    ReadSetting(props, "wmCD", wmCD);
    ReadSetting(props, "maxLevel", maxLevel);
}

void GlobalDataManager::OnInit() {
    // 1. The designer tables; the texts go on to localization as they are read.
    LocalizationMgr::ConnectToTables();
    // The feed has to be connected before this call, because InitData() hands the texts on while
    // it runs and does not repeat them for a feed set later.
    const TableLoadResult& tables = ExcelDataMgr::Instance().InitData();
    // A failed header check is not fatal: the steps below still run with empty tables, and
    // GetLevelInfo() then returns nullptr for every level.
    if (tables.IsFatal()) {
        // Start-up stops with one line naming the file; this is for --log.
        eng::Log::Info(kTag, eng::StrFormat("start-up cannot go on without the data table file: {0}", tables.message));
        // curCheckPoint and CPInfo keep the values they had, and the rewarded videos are not
        // started.
        return;
    }

    // 2. The check point to play is the highest one unlocked.
    // Past the last check point once every one is passed: the last one is then the one to play.
    curCheckPoint = std::clamp(passCP(), 1, std::max(1, maxCP));

    // 3. The check-point records, when there are any.
    _ReadCPInfo();

    // 4. The rewarded videos (the analytics manager comes right after them).
    WMSDKManager::Instance().Init();
}

// Clears first, so that each early return leaves an empty map and not the records of an earlier
// read.
void GlobalDataManager::_ReadCPInfo() {
    CPInfo.clear();
    if (!PlayerPrefs::HasKey(kCPInfo)) return;
    const std::string text = PlayerPrefs::GetString(kCPInfo);
    auto parsed = JsonHelper::ToObject<std::map<std::string, GameData::CPInfo>>(text);
    if (!parsed) {
        // The stored text stays as it is; only this run goes on without it.
        eng::Log::Warning(kTag, eng::StrFormat("the stored CPInfo is not a valid check-point map and is ignored: {0}",
                                               text.size() > 200 ? text.substr(0, 200) + "..." : text));
        return;
    }
    CPInfo = std::move(*parsed);
}

// GlobalDataManager: stored settings over a real prefs file, per-run fields, notifications,
// identity, check-point records and level lookup.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Template.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/PlayerPrefs.h"
#include "game/data/UpdataManager.h"
#include "tests/game/data/DataTestFolder.h"

namespace {

// Gives each test its own small level table and a started run. The four rows are chosen for the
// lookup test: List 2 appears twice, and ID 5 belongs to List 9, so a lookup that compared ID or
// took the last match would show.
class GlobalDataManagerTest : public datatest::FolderRun {
protected:
    GlobalDataManagerTest() {
        Table tables;
        tables.LevelData = {datatest::LevelRow(2, 10), datatest::LevelRow(1, 11), datatest::LevelRow(2, 12),
                            datatest::LevelRow(9, 5)};
        // The file has to be in the folder before the run starts, so that whatever loads the table
        // in this run finds these rows.
        datatest::WriteTables(folder.path, tables);
        StartRun();
    }
    /// A second connection to the prefs file, as another process would see it.
    [[nodiscard]] eng::KeyValueStore Raw() const { return eng::KeyValueStore(folder.path / "prefs.sqlite3"); }

    // The manager takes its start values at the first call in a run, not at StartRun. A test may
    // therefore still write to the prefs file in its first lines and see the value picked up.
    static GlobalDataManager& Gdm() { return GlobalDataManager::Instance(); }
};

// Every key the test below expects to be absent after plain reads. A new stored setting belongs
// here too, or a getter that writes its default would go unnoticed.
const char* const kAllKeys[] = {"BgMusic", "EffectMusic", "HighestScore", "lastScore", "Guide",
                                "MergeTop", "Rating", "FreeAlive", "StepFreeAlive", "passLevel",
                                "knife", "PassCP", "UserName", "UserID", "CPInfo"};

}  // namespace

// UserID() is left out of the reads on purpose: reading it on a fresh installation creates and
// stores an identity, which would break the check for absent keys.
TEST_F(GlobalDataManagerTest, FreshInstallationReadsTheDefaultsAndWritesNothing) {
    GlobalDataManager& g = Gdm();
    EXPECT_TRUE(g.bgMusic());
    EXPECT_TRUE(g.effectMusic());
    EXPECT_EQ(g.highest_score(), 0);
    EXPECT_EQ(g.last_Score(), 0);
    EXPECT_EQ(g.isNeedGuide(), 0);
    EXPECT_EQ(g.mergeTop(), 1);
    EXPECT_EQ(g.isNeedRating(), 0);
    EXPECT_EQ(g.isFreeAlive(), 0);
    EXPECT_EQ(g.isStepFreeAlive(), 0);
    EXPECT_EQ(g.passLevel(), 0);
    EXPECT_EQ(g.knife(), 1);
    EXPECT_EQ(g.passCP(), 1);
    EXPECT_EQ(g.UserName(), "");

    EXPECT_EQ(g.curCheckPoint, 1);
    EXPECT_EQ(g.score(), 0);
    EXPECT_EQ(g.maxCP, 300);
    EXPECT_EQ(g.showRatingCP, 5);
    EXPECT_EQ(g.challengeGoal, 8);
    EXPECT_EQ(g.chaWait, 2);
    EXPECT_EQ(g.EvaluateRand, (std::vector<int>{9, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(g.wmCD, 0.2f);
    EXPECT_EQ(g.curMaxLevel, 1);
    EXPECT_EQ(g.maxLevel, 11);
    EXPECT_TRUE(g.CPInfo.empty());
    EXPECT_FALSE(g.islose);
    EXPECT_TRUE(g.mainGame == eng::Handle<Panel_MainGame>());
    EXPECT_EQ(g.stage, 1);

    // Opened after all the reads, so a default written by one of them would be visible here.
    eng::KeyValueStore raw = Raw();
    for (const char* key : kAllKeys) EXPECT_FALSE(raw.HasKey(key)) << key;
}

TEST_F(GlobalDataManagerTest, SwitchesReadOnOnlyWhenAbsentOrOne) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    // The rule is equality with 1, not non-zero: 2 and -1 read as off. With no stored value the
    // switch is on.
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        {
            // Clearing the store first keeps the previous case out, which the absent case depends
            // on. No relaunch is needed between cases, because the getters ask the store on each
            // call.
            eng::KeyValueStore raw = Raw();
            raw.DeleteAll();
            if (c.stored) {
                raw.SetInt("BgMusic", *c.stored);
                raw.SetInt("EffectMusic", *c.stored);
            }
        }
        const std::string label = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(Gdm().bgMusic(), c.on) << label;
        EXPECT_EQ(Gdm().effectMusic(), c.on) << label;
    }
}

TEST_F(GlobalDataManagerTest, EveryAssignmentIsInTheFileAtOnceUnderItsKey) {
    GlobalDataManager& g = Gdm();
    g.bgMusic(false);
    g.effectMusic(false);
    g.highest_score(1200);
    g.last_Score(800);
    g.isNeedGuide(1);
    g.mergeTop(3);
    g.isNeedRating(1);
    g.isFreeAlive(1);
    g.isStepFreeAlive(2);
    g.passLevel(4);
    g.knife(5);
    g.passCP(17);
    g.UserName("Zoë 🍉");

    // Read by another connection while this run still holds its own: nothing waits for a flush.
    {
        eng::KeyValueStore raw = Raw();
        // The fallback -9 separates a stored 0 from a missing key, which would otherwise both read
        // as 0.
        EXPECT_EQ(raw.GetInt("BgMusic", -9), 0);
        EXPECT_EQ(raw.GetInt("EffectMusic", -9), 0);
        EXPECT_EQ(raw.GetInt("HighestScore"), 1200);
        EXPECT_EQ(raw.GetInt("lastScore"), 800);
        EXPECT_EQ(raw.GetInt("Guide"), 1);
        EXPECT_EQ(raw.GetInt("MergeTop"), 3);
        EXPECT_EQ(raw.GetInt("Rating"), 1);
        EXPECT_EQ(raw.GetInt("FreeAlive"), 1);
        EXPECT_EQ(raw.GetInt("StepFreeAlive"), 2);
        EXPECT_EQ(raw.GetInt("passLevel"), 4);
        EXPECT_EQ(raw.GetInt("knife"), 5);
        EXPECT_EQ(raw.GetInt("PassCP"), 17);
        EXPECT_EQ(raw.GetString("UserName"), "Zoë 🍉");
        // Every read asks the store: a change made behind the manager's back shows at once.
        raw.SetInt("knife", 9);
        raw.SetInt("BgMusic", 1);
    }
    EXPECT_EQ(g.knife(), 9);
    EXPECT_TRUE(g.bgMusic());

    // Stored as off again before the relaunch: on is the default, so a lost value would go
    // unnoticed if the switch were left on.
    g.bgMusic(false);
    g.score(50);
    Relaunch();
    GlobalDataManager& next = Gdm();
    EXPECT_FALSE(next.bgMusic());
    EXPECT_EQ(next.highest_score(), 1200);
    EXPECT_EQ(next.passCP(), 17);
    // curCheckPoint was 1 in the first run and is 17 here because the new run took it from the
    // stored PassCP.
    EXPECT_EQ(next.curCheckPoint, 17);
    EXPECT_EQ(next.UserName(), "Zoë 🍉");
    EXPECT_EQ(next.score(), 0) << "the score is per run";
}

TEST_F(GlobalDataManagerTest, CurCheckPointIsTakenFromPassCPOnceAtStart) {
    Raw().SetInt("PassCP", 7);
    GlobalDataManager& g = Gdm();
    EXPECT_EQ(g.curCheckPoint, 7);
    // The setter changes the stored value and leaves the per-run field alone, so the two may
    // differ until the next start: 9 in the store, 7 in curCheckPoint.
    g.passCP(9);
    EXPECT_EQ(g.curCheckPoint, 7);
}

TEST_F(GlobalDataManagerTest, UserIDIsMadeOnFirstReadThenOnlyRead) {
    // Lowercase hex in groups of 8, 4, 4, 4 and 12: 32 digits and 4 hyphens make the 36 characters
    // checked below.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    GlobalDataManager& g = Gdm();
    const std::string id = g.UserID();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_EQ(Raw().GetString("UserID"), id);

    // The same count is compared again after the relaunch, so a write made during start-up would
    // be caught as well as one made by the getter.
    const uint64_t writes = PlayerPrefs::WriteCount();
    EXPECT_EQ(g.UserID(), id);
    EXPECT_EQ(PlayerPrefs::WriteCount(), writes) << "the second read wrote";

    Relaunch();
    EXPECT_EQ(Gdm().UserID(), id);
    EXPECT_EQ(PlayerPrefs::WriteCount(), writes);

    // Whatever identity an installation already has is kept as it is.
    Raw().SetString("UserID", "Legacy-ID-42");
    EXPECT_EQ(Gdm().UserID(), "Legacy-ID-42");
}

TEST_F(GlobalDataManagerTest, UserIDIsNotDrawnFromTheSeededStream) {
    eng::Random::Seed(1);
    const std::string first = Gdm().UserID();
    const uint64_t next = eng::Random::NextU64();
    // Without this the stored identity would simply be returned again and the two ids would be
    // equal for the wrong reason.
    Raw().DeleteKey("UserID");
    // The same seed again: an identity drawn from the seeded stream would come out equal to the
    // first.
    eng::Random::Seed(1);
    const std::string second = Gdm().UserID();
    EXPECT_NE(first, second) << "two fresh installations seeded alike post as one player";
    EXPECT_EQ(eng::Random::NextU64(), next) << "making the identity moved the seeded game";
}

TEST_F(GlobalDataManagerTest, EmptyStoredUserIDIsReplacedByARealOne) {
    // An empty string counts as no identity, although the key exists.
    Raw().SetString("UserID", "");
    const std::string id = Gdm().UserID();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(Raw().GetString("UserID"), id);
}

TEST_F(GlobalDataManagerTest, CPInfoRoundTripsThroughItsJsonForm) {
    Raw().SetString("CPInfo", R"({"3":{"cpInfo":[1,2]}})");
    Relaunch();
    ASSERT_EQ(Gdm().CPInfo.size(), 1u);
    EXPECT_EQ(Gdm().CPInfo.at("3").cpInfo, (std::vector<int>{1, 2}));

    // Covers a record with values, one with an empty list and one with a negative number. The
    // empty list must survive as a record of its own and not vanish.
    const std::map<std::string, GameData::CPInfo> records = {{"3", {{1, 2}}}, {"10", {{}}}, {"7", {{-4}}}};
    Gdm().SetCPInfo(records);
    EXPECT_EQ(Gdm().CPInfo, records);
    // Both sides are parsed before comparing, so key order and spacing in the stored text do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(Raw().GetString("CPInfo")),
              nlohmann::json::parse(R"({"3":{"cpInfo":[1,2]},"10":{"cpInfo":[]},"7":{"cpInfo":[-4]}})"));
    // After a new start the field can come only from the stored text, so this proves that what
    // SetCPInfo wrote can be read back.
    Relaunch();
    EXPECT_EQ(Gdm().CPInfo, records);
}

TEST_F(GlobalDataManagerTest, StoredCPInfoThatIsNoCheckPointMapIsTreatedAsAbsentAndKept) {
    // In order: broken JSON, an empty text, an array where an object is needed, a cpInfo that is a
    // string, and a record that is a number.
    const std::string texts[] = {"{not json", "", "[1,2]", R"({"3":{"cpInfo":"x"}})", R"({"3":5})"};
    for (const std::string& text : texts) {
        Raw().SetString("CPInfo", text);
        Relaunch();
        // Must exist before the first Gdm() of the run, since the message is logged while the
        // manager initialises.
        datatest::LogLines log;
        GlobalDataManager& g = Gdm();
        EXPECT_TRUE(g.CPInfo.empty()) << text;
        EXPECT_EQ(log.Count("GlobalDataManager: the stored CPInfo"), 1) << text;
        // The fallback "<gone>" is needed for the case whose text is empty: without it a deleted
        // key could pass for the kept empty text.
        EXPECT_EQ(Raw().GetString("CPInfo", "<gone>"), text) << "the stored text must stay";
    }
}

TEST_F(GlobalDataManagerTest, SettersRaiseTheirNotificationsAfterTheWrite) {
    GlobalDataManager& g = Gdm();
    std::vector<std::string> seen;
    UpdataManager::UpdateScore.Subscribe([&](int v) { seen.push_back("score " + std::to_string(v)); });
    // The handler reads the setting back through the getter, so it would report the old value if
    // the notification came before the write.
    UpdataManager::UpdateKnife.Subscribe([&] { seen.push_back("knife " + std::to_string(g.knife())); });
    UpdataManager::UpdatePassLvl.Subscribe([&] { seen.push_back("pass " + std::to_string(g.passCP())); });
    // Shared by both score records: the handler gets the value just set, then prints highest/last
    // as stored. highest_score(100) gives "best 100 100/0", and last_Score(40) then gives "best 40
    // 100/40".
    GameResponse::OnUpdateScore.Subscribe([&](int v) {
        seen.push_back("best " + std::to_string(v) + " " + std::to_string(g.highest_score()) + "/" +
                       std::to_string(g.last_Score()));
    });

    g.score(5);
    // The same value again still notifies; there is no check for a change.
    g.score(5);
    g.knife(3);
    g.passCP(4);
    g.highest_score(100);
    g.last_Score(40);
    // These last three setters must add nothing to the list.
    g.isNeedGuide(1);
    g.bgMusic(false);
    g.UserName("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"score 5", "score 5", "knife 3", "pass 4", "best 100 100/0",
                                              "best 40 100/40"}));
}

TEST_F(GlobalDataManagerTest, NotificationSubscribersDoNotOutliveTheRun) {
    int calls = 0;
    UpdataManager::UpdateKnife.Subscribe([&] { ++calls; });
    Relaunch();
    Gdm().knife(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(UpdataManager::UpdateKnife.Count(), 0u);
}

TEST_F(GlobalDataManagerTest, GetLevelInfoComparesListAndTakesTheFirstRow) {
    GlobalDataManager& g = Gdm();
    // Asserted first because the next line dereferences the result.
    ASSERT_NE(g.GetLevelInfo(2), nullptr);
    EXPECT_EQ(g.GetLevelInfo(2)->ID, 10);
    EXPECT_EQ(g.GetLevelInfo(1)->ID, 11);
    EXPECT_EQ(g.GetLevelInfo(9)->ID, 5);
    EXPECT_EQ(g.GetLevelInfo(5), nullptr) << "ID is not compared";
    EXPECT_EQ(g.GetLevelInfo(0), nullptr);
    EXPECT_EQ(g.GetLevelInfo(300), nullptr);
}

TEST_F(GlobalDataManagerTest, GameStartEventRaisesStageFromTwo) {
    GlobalDataManager& g = Gdm();
    std::vector<int> stages;
    for (int i = 0; i < 3; ++i) {
        g.GameStartEvent();
        stages.push_back(g.stage);
    }
    EXPECT_EQ(stages, (std::vector<int>{2, 3, 4}));
    // stage is a per-run field, so a new run starts at 1 again.
    Relaunch();
    EXPECT_EQ(Gdm().stage, 1);
}

TEST_F(GlobalDataManagerTest, TemplateSettingsReplaceTheStartValuesAndBadOnesAreLogged) {
    datatest::LogLines log;
    // Built and attached before any call to Gdm(), so that Instance() finds this component instead
    // of making one with the default settings.
    auto placed = std::make_unique<GlobalDataManager>();
    eng::TemplateContext context;
    placed->Load(nlohmann::json::parse(R"({"maxCP": 120, "EvaluateRand": [1, 1, 1], "wmCD": 0.5,
                                           "showRatingCP": "soon", "maxLevel": 10})"),
                 context);
    // The scene takes ownership through the move, so the test keeps a plain pointer from here on.
    auto* g = static_cast<GlobalDataManager*>(
        runtime->GetScene().CreateGameObject("placed")->AttachComponent(std::move(placed)));
    EXPECT_EQ(&Gdm(), g);
    EXPECT_EQ(g->maxCP, 120);
    // The list is replaced as a whole: three entries remain, not three written over the eleven
    // defaults.
    EXPECT_EQ(g->EvaluateRand, (std::vector<int>{1, 1, 1}));
    EXPECT_FLOAT_EQ(g->wmCD, 0.5f);
    EXPECT_EQ(g->maxLevel, 10);
    // "soon" is not a number, so this one field keeps its start value while the others are still
    // applied.
    EXPECT_EQ(g->showRatingCP, 5);
    EXPECT_EQ(log.Count("\"showRatingCP\""), 1);
}

TEST_F(GlobalDataManagerTest, MissingTableFileStopsInitialisationWithoutACrash) {
    std::filesystem::remove(folder.path / ExcelDataMgr::kConfigFileName);
    // Stored so that the check below means something: 1 is also the default, but with 6 in the
    // store it shows that initialisation stopped before reading PassCP.
    Raw().SetInt("PassCP", 6);
    Relaunch();
    datatest::LogLines log;
    GlobalDataManager& g = Gdm();
    EXPECT_TRUE(ExcelDataMgr::Instance().LoadResult().IsFatal());
    EXPECT_EQ(g.curCheckPoint, 1) << "initialisation goes no further";
    EXPECT_EQ(log.Count("start-up cannot go on"), 1);
    EXPECT_EQ(g.GetLevelInfo(1), nullptr);
}

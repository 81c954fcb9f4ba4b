// LocalizationMgr and LocalizationText: device language mapping, filling from the table file,
// lookups, language changes and labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Locale.h"
#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/io/DataDir.h"
#include "engine/io/Template.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/localization/LocalizationText.h"
#include "tests/game/data/DataTestFolder.h"

namespace {

// Checks how a device language becomes a table language, how texts are looked up and how labels
// follow a change. Row fills each language column with the column's name and the key, so a result
// such as "c_french Level" tells which column was read. LocalizationTest writes such rows to a
// folder, and StartOn names the device language before the game data is loaded, because the load
// settles the current language. Later changes need SetDeviceLanguageOverride and then
// CheckSystemLanguage, which tells active labels through OnLocalLize. This state lasts for one
// run, so a new Runtime starts from the defaults.
languageDefine Row(const std::string& key) {
    languageDefine row;
    row.ID = key;
    // The members are reached through the pointers in kFields, so a language added there is filled
    // without a change here. Index 0 is left out.
    for (size_t i = 1; i < languageDefine::kFields.size(); ++i)
        row.*languageDefine::kFields[i].member = std::string(languageDefine::kFields[i].name) + " " + key;
    return row;
}

/// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not survive a setenv. A null value removes the variable instead of setting it.
    ScopedEnv(const char* name, const char* value) : m_Name(name) {
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Restores the earlier state, including the case where the variable did not exist. Objects for
    // the same variable must end in reverse order, as they do when they are locals.
    ~ScopedEnv() {
        if (m_Old) setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else unsetenv(m_Name.c_str());
    }
    // A copy would restore the variable a second time, at a moment of its own.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_Name;
    // Empty when the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> m_Old;
};

/// A run whose data table file holds "Level" in every language and "Rate us" in English only
/// (its c_chs is empty), started the way the game starts: GlobalDataManager loads the file.
class LocalizationTest : public ::testing::Test {
protected:
    // The runtime member already exists when this body runs, so the folder override is made within
    // the run. Nothing is loaded yet: tests that need the tables call StartOn.
    LocalizationTest() {
        Table tables;
        languageDefine englishOnly = Row("Rate us");
        englishOnly.c_chs.clear();
        tables.language = {Row("Level"), englishOnly};
        datatest::WriteTables(folder.path, tables);
        eng::DataDir::SetOverride(folder.path);
    }
    ~LocalizationTest() override {
        // The run is ended by hand so that the resource root is reset only after it is gone, while
        // the folder still exists.
        runtime.reset();
        ExcelDataMgr::SetResourceRoot({});
    }

    /// Starts the game's data on a device of `language`.
    static void StartOn(const char* language) {
        // The override has to come before the first Instance() call, which loads the tables. A
        // failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride(language));
        GlobalDataManager::Instance();
    }

    /// A label showing `key` (through the eng::Text beside it).
    eng::Text* Label(const std::string& key, LocalizationText** localized = nullptr) {
        eng::GameObject* go = runtime->GetScene().CreateGameObject("txt_" + key);
        auto* text = go->AddComponent<eng::Text>();
        // The text is set before the LocalizationText is added, because the label takes its key
        // from the Text beside it and translates it at once on an active object.
        text->text = key;
        auto* l = go->AddComponent<LocalizationText>();
        if (localized) *localized = l;
        return text;
    }

    // Declared before the runtime, so it is destroyed after it.
    datatest::TempFolder folder;
    std::unique_ptr<eng::Runtime> runtime = std::make_unique<eng::Runtime>();
};

}  // namespace

TEST(LocalizationDevice, LocaleTagsMapToTheTableLanguages) {
    struct Case {
        std::vector<std::string> tags;
        const char* device;
        LanguageName language;
    };
    // Languages without a column, such as Afrikaans, Hebrew and Malay, keep their device name but
    // read English. The old codes "iw" and "in" count as Hebrew and Indonesian. Chinese is
    // traditional when the tag has Hant, TW or HK; a bare "zh" reads the simplified column.
    const Case cases[] = {
        {{"fr-FR"}, "French", LanguageName::c_french},
        {{"af-ZA"}, "Afrikaans", LanguageName::c_english},
        {{"he-IL"}, "Hebrew", LanguageName::c_english},
        {{"iw"}, "Hebrew", LanguageName::c_english},
        {{"zh-CN"}, "ChineseSimplified", LanguageName::c_chs},
        {{"zh"}, "Chinese", LanguageName::c_chs},
        {{"zh-TW"}, "ChineseTraditional", LanguageName::c_cht},
        {{"zh-Hant-HK"}, "ChineseTraditional", LanguageName::c_cht},
        {{"zh_HK.UTF-8"}, "ChineseTraditional", LanguageName::c_cht},
        {{"ja-JP"}, "Japanese", LanguageName::c_japanese},
        {{"ko"}, "Korean", LanguageName::c_korean},
        {{"th-TH"}, "Thai", LanguageName::c_thai},
        {{"vi"}, "Vietnamese", LanguageName::c_vietnamese},
        {{"id-ID"}, "Indonesian", LanguageName::c_indonesia},
        {{"in"}, "Indonesian", LanguageName::c_indonesia},
        {{"ms-MY"}, "Malay", LanguageName::c_english},
        {{"es-MX"}, "Spanish", LanguageName::c_spanish},
        {{"pt-BR"}, "Portuguese", LanguageName::c_portuguese},
        {{"ru"}, "Russian", LanguageName::c_russian},
        {{"de-AT"}, "German", LanguageName::c_german},
        {{"en-GB"}, "English", LanguageName::c_english},
        {{"xx-YY", "fr"}, "French", LanguageName::c_french},  // the first language the game knows
        {{}, "Unknown", LanguageName::c_english},
    };
    for (const Case& c : cases) {
        const std::string device = LocalizationMgr::DeviceLanguageFromLocales(c.tags);
        EXPECT_EQ(device, c.device) << (c.tags.empty() ? "(none)" : c.tags[0]);
        EXPECT_EQ(LocalizationMgr::LanguageForDevice(device), c.language) << device;
    }
}

TEST(LocalizationDevice, PosixLocaleNamesBecomeTags) {
    // The encoding and the modifier after "@" are cut off, the underscore becomes a hyphen and the
    // region is put in capitals. "C" and "POSIX" name no language, so they give an empty tag.
    EXPECT_EQ(eng::LocaleTagFromPosix("fr_FR.UTF-8"), "fr-FR");
    EXPECT_EQ(eng::LocaleTagFromPosix("pt_br@latin"), "pt-BR");
    EXPECT_EQ(eng::LocaleTagFromPosix("de"), "de");
    EXPECT_EQ(eng::LocaleTagFromPosix("C.UTF-8"), "");
    EXPECT_EQ(eng::LocaleTagFromPosix("POSIX"), "");
    EXPECT_EQ(eng::LocaleTagFromPosix(""), "");
}

TEST(LocalizationDevice, TheDeviceLanguageComesFromTheSystemLocaleUnlessOverridden) {
    eng::Runtime runtime;
    // LC_ALL takes precedence over LANG, and LANGUAGE is a preference list of its own, so both are
    // removed to keep the settings of the machine out of the test.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    const std::vector<std::string> tags = eng::PreferredLocales();
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0], "fr-FR");
    EXPECT_EQ(LocalizationMgr::DeviceLanguage(), "French");

    // Names are matched without regard to case and spaces, and the proper spelling is what comes
    // back.
    EXPECT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("chinese traditional"));
    EXPECT_EQ(LocalizationMgr::DeviceLanguage(), "ChineseTraditional");
    EXPECT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("German"));
    EXPECT_FALSE(LocalizationMgr::SetDeviceLanguageOverride("Klingon"));
    EXPECT_EQ(LocalizationMgr::DeviceLanguage(), "German") << "a bad name changes nothing";
    // An empty name removes the override, so the system locale counts again.
    EXPECT_TRUE(LocalizationMgr::SetDeviceLanguageOverride(""));
    EXPECT_EQ(LocalizationMgr::DeviceLanguage(), "French");
}

TEST_F(LocalizationTest, FrenchDeviceGetsTheFrenchLevel) {
    StartOn("French");
    EXPECT_TRUE(LocalizationMgr::IsInit());
    EXPECT_EQ(LocalizationMgr::GetCurrentLanguageName(), "c_french");
    EXPECT_EQ(LocalizationMgr::GetCurrentLanguageType(), LanguageName::c_french);
    EXPECT_EQ(LocalizationMgr::GetString("Level"), "c_french Level");
    EXPECT_EQ(Label("Level")->text, "c_french Level");
}

TEST_F(LocalizationTest, AfrikaansAndHebrewDevicesGetEnglish) {
    for (const char* device : {"Afrikaans", "Hebrew"}) {
        // Each device needs a new run. The old runtime is destroyed first because a plain
        // assignment would build the new one while the old one is still alive. The folder override
        // is then made again for the new run.
        runtime.reset();
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(folder.path);
        StartOn(device);
        EXPECT_EQ(LocalizationMgr::GetCurrentLanguageName(), "c_english") << device;
        EXPECT_EQ(LocalizationMgr::GetString("Level"), "c_english Level") << device;
        // The device's own name is kept although English is shown; later checks compare against it
        // to notice a change.
        EXPECT_EQ(LocalizationMgr::currentSysLanguage(), device);
    }
}

TEST_F(LocalizationTest, RowWithoutAChineseTextAddsItsEnglishOnly) {
    StartOn("French");
    // Texts are grouped by language name, then by key. Row gave "Rate us" a text in the other
    // columns too, so their absence comes from the empty c_chs alone.
    const auto& all = LocalizationMgr::AllLanguages();
    EXPECT_EQ(all.at("c_english").at("Rate us"), "c_english Rate us");
    for (const auto& [language, texts] : all) {
        if (language != "c_english") {
            EXPECT_EQ(texts.count("Rate us"), 0u) << language;
        }
    }
    EXPECT_EQ(all.size(), 13u) << "the full row still fills every language";
    datatest::LogLines log;
    // GetString does not fall back to English: a missing text is an empty optional and a log line,
    // and the caller decides what to show.
    EXPECT_EQ(LocalizationMgr::GetString("Rate us"), std::nullopt);
    EXPECT_EQ(log.Count("Rate us 当前语言没有配置"), 1);
    EXPECT_EQ(Label("Rate us")->text, "Rate us") << "the label falls back to its key";
}

TEST_F(LocalizationTest, TextsAreKeptFirstComeAndDroppedAtShutdown) {
    datatest::LogLines log;
    // No tables are loaded here. The texts go straight in, and the lookup finds them because
    // c_english is current before any language has been checked.
    LocalizationMgr::AddLanguage("c_english", "Play", "Play");
    LocalizationMgr::AddLanguage("c_english", "Play", "Start");
    EXPECT_EQ(LocalizationMgr::GetString("Play"), "Play");
    EXPECT_EQ(log.Count("duplicate text \"Play\" in c_english"), 1);
    LocalizationMgr::ChangeLanguage(LanguageName::c_german);
    EXPECT_EQ(LocalizationMgr::GetString("Play"), std::nullopt) << "German has no texts";
    // Set so that the next run can show that the override is gone.
    EXPECT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("Thai"));

    runtime.reset();
    runtime = std::make_unique<eng::Runtime>();
    // A new run has no texts, reads English and takes Afrikaans as the last language seen.
    EXPECT_FALSE(LocalizationMgr::IsInit());
    EXPECT_EQ(LocalizationMgr::GetCurrentLanguageName(), "c_english");
    EXPECT_EQ(LocalizationMgr::currentSysLanguage(), "Afrikaans");
    EXPECT_NE(LocalizationMgr::DeviceLanguage(), "Thai") << "the override belongs to the run";
}

TEST_F(LocalizationTest, LanguageChangeIsRaisedOnlyWhenTheDeviceLanguageChanged) {
    int raised = 0;
    LocalizationMgr::OnLocalLize.Subscribe([&] { ++raised; });
    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("Afrikaans"));
    LocalizationMgr::CheckSystemLanguage(false);
    EXPECT_EQ(raised, 0) << "Afrikaans is the language seen before the first check";
    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("German"));
    // The argument marks a first check: the current language is taken over, but subscribers are
    // not told.
    LocalizationMgr::CheckSystemLanguage(true);
    EXPECT_EQ(raised, 0) << "a first check raises nothing";
    EXPECT_EQ(LocalizationMgr::GetCurrentLanguageName(), "c_german");
    // The first check has also recorded German as the language seen, so the same device language
    // is no change.
    LocalizationMgr::CheckSystemLanguage(false);
    EXPECT_EQ(raised, 0) << "German again";
    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("Spanish"));
    LocalizationMgr::CheckSystemLanguage(false);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(LocalizationMgr::GetCurrentLanguageName(), "c_spanish");
}

TEST_F(LocalizationTest, LabelUsesItsTrimmedKeyAndFollowsLanguageChangesWhileActive) {
    StartOn("French");
    LocalizationText* localized = nullptr;
    // The key is surrounded by a space, a tab and a no-break space (the bytes C2 A0), so trimming
    // has to go beyond ASCII blanks.
    eng::Text* label = Label(" \tLevel\xC2\xA0 ", &localized);
    EXPECT_EQ(localized->keyString(), "Level");
    EXPECT_EQ(label->text, "c_french Level");

    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("Japanese"));
    LocalizationMgr::CheckSystemLanguage(false);
    EXPECT_EQ(label->text, "c_japanese Level");

    // Inactive labels are not told; they catch up when they come back.
    localized->gameObject().SetActive(false);
    ASSERT_TRUE(LocalizationMgr::SetDeviceLanguageOverride("Korean"));
    LocalizationMgr::CheckSystemLanguage(false);
    EXPECT_EQ(label->text, "c_japanese Level");
    // An inactive label has unsubscribed, not just ignored the event. Coming back, it subscribes
    // once more and reads the current language, which is how it goes from Japanese straight to
    // Korean.
    EXPECT_EQ(LocalizationMgr::OnLocalLize.Count(), 0u);
    localized->gameObject().SetActive(true);
    EXPECT_EQ(label->text, "c_korean Level");
    EXPECT_EQ(LocalizationMgr::OnLocalLize.Count(), 1u);

    // Setting a key trims it and refreshes the text at once. Korean has no "Rate us", so the key
    // itself is shown.
    localized->keyString("  Rate us ");
    EXPECT_EQ(localized->keyString(), "Rate us");
    EXPECT_EQ(label->text, "Rate us");
    EXPECT_EQ(localized->text(), "Rate us");

    // Destroying an active label must remove its subscription too, or the next change would call
    // into a destroyed object.
    runtime->GetScene().DestroyImmediate(&localized->gameObject());
    EXPECT_EQ(LocalizationMgr::OnLocalLize.Count(), 0u);
}

TEST_F(LocalizationTest, LabelsBeforeTheTablesAreReadShowTheirKeys) {
    eng::Text* label = Label("Time Remaining");
    EXPECT_FALSE(LocalizationMgr::IsInit());
    EXPECT_EQ(label->text, "Time Remaining");

    // A key set in the template wins over the label's own text.
    eng::GameObject* go = runtime->GetScene().CreateGameObject("txt_placed");
    // Kept inactive while it is put together, so that the stored key is loaded before the label
    // first becomes active and could take "placeholder" as its key.
    go->SetActive(false);
    go->AddComponent<eng::Text>()->text = "placeholder";
    auto* localized = go->AddComponent<LocalizationText>();
    eng::TemplateContext context;
    localized->Load(nlohmann::json::parse(R"({"m_KeyString": " Level "})"), context);
    // Activation shows the stored key, trimmed like any other. No tables are read in this run, so
    // "Level" stays untranslated.
    go->SetActive(true);
    EXPECT_EQ(go->GetComponent<eng::Text>()->text, "Level");
}

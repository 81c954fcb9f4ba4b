// The built templates of the windows and the board carousels against what the code and the text
// table expect of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/io/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/ads/Panel_NoADTip.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/localization/LocalizationMgr.h"
#include "game/leaderboard/PageIndicator.h"
#include "game/leaderboard/RankText.h"
#include "game/localization/LocalizationText.h"
#include "game/play/Knife.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/play/GuideWM.h"
#include "game/play/Panel_Guide.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/leaderboard/GRadioButton.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Note.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "engine/render/Screen.h"
#include "tests/game/ui/screens/TextChecks.h"

namespace {

/// A runtime over the built resources with the text table loaded; warnings and errors collected.
class TemplateFixture : public ::testing::Test {
protected:
    // The roots, component registries and log are process-wide, so the old root is saved first and
    // TearDown puts it back. Component types are registered before any template is built, and the
    // sink goes in before the runtime and tables so that trouble during their start is collected
    // too.
    void SetUp() override {
        m_OldRoot = eng::Resources::Root();
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        eng::Log::SetEnabled(true);
        // The sink captures this fixture, so it must be removed before the fixture dies. Info
        // messages are dropped; a warning or error is kept as "tag: message".
        eng::Log::SetSink([this](eng::LogLevel level, std::string_view tag, std::string_view message) {
            if (level != eng::LogLevel::Info) problems.push_back(std::string(tag) + ": " + std::string(message));
        });
        runtime = std::make_unique<eng::Runtime>();
        LocalizationMgr::ConnectToTables();
        // A fatal load error ends SetUp here. Googletest then skips the test body but still runs
        // TearDown.
        ASSERT_FALSE(ExcelDataMgr::Instance().InitData().IsFatal());
    }
    void TearDown() override {
        // The runtime goes first, while the sink and the resource roots it was built with are
        // still in place.
        runtime.reset();
        eng::Log::SetSink({});
        eng::Resources::SetRoot(m_OldRoot);
        ExcelDataMgr::SetResourceRoot(m_OldRoot);
    }
    /// An instance of the template at `path`, after one frame.
    eng::GameObject* Build(const char* path) {
        // A template that cannot be loaded gives null, which callers must check. The frame runs
        // either way, and anything its components log lands in `problems`.
        auto tmpl = eng::Resources::Load<eng::Template>(path);
        eng::GameObject* root = tmpl ? eng::Instantiate(*tmpl) : nullptr;
        runtime->Frame(1.f / 70);
        return root;
    }

    std::unique_ptr<eng::Runtime> runtime;
    // Grows for the whole test and is not cleared between builds, so a test that reads it after
    // several templates sees the messages of all of them.
    std::vector<std::string> problems;

private:
    // Both roots are restored from this one value, so the fixture relies on them having been equal
    // before the test.
    std::filesystem::path m_OldRoot;
};

// One row of the suite below. The label becomes the end of the test's name, so it must be unique
// and hold only letters, digits or underscores. The names are views, so the text behind them must
// outlive the suite, as string literals do.
struct TemplateCase {
    const char* label;
    const char* path;
    std::vector<std::string_view> names;
    bool window = true;  ///< a window's own template (not a part built into one)
};

/// What a carousel template must resolve: every reference of its Rank_DragModel.
void ExpectWiredCarousel(const eng::GameObject& root, size_t rows) {
    // The ASSERTs here return from this helper only; the calling test carries on with its own
    // checks.
    auto* c = root.GetComponent<Rank_DragModel>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->txt_Rank && c->txt_User && c->txt_myScore && c->title);
    EXPECT_TRUE(c->btn_Left && c->btn_Right && c->pageIndicator && c->rankTextCanvasGroup);
    ASSERT_EQ(c->rankTextList.size(), rows);
    for (const auto& row : c->rankTextList) {
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->text_Medal && row->text_PlayerName && row->text_PlayerScore);
    }
}

// TemplateFixture already derives from Test, so only the parameter interface is added. This keeps
// the fixture usable by the plain TEST_F cases below.
class ScreenTemplates : public TemplateFixture, public ::testing::WithParamInterface<TemplateCase> {};

}  // namespace

TEST_P(ScreenTemplates, BuildCleanlyWithEveryNodeTheCodeLooksUpAndKnownTextKeys) {
    eng::GameObject* root = Build(GetParam().path);
    // A null root may come without any logged message, and front() on an empty vector is
    // undefined, hence the choice. The next check needs none, because its message is evaluated
    // only when the list is not empty.
    ASSERT_NE(root, nullptr) << (problems.empty() ? std::string() : problems.front());
    // No missing sprite, unknown setting or node reference, and no label that does not fit.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // A window template carries its own sorted canvas.
    if (GetParam().window) {
        auto* canvas = root->GetComponent<eng::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->overrideSorting);
    }

    for (std::string_view name : GetParam().names) {
        eng::GameObject* node = root->FindDeep(name);
        ASSERT_NE(node, nullptr) << name;
        // The prefix picks the check: "btn_Left" must carry a button, "txt_note" a Text, while
        // "img_left" matches neither and only has to exist. A name shorter than four characters is
        // compared whole, as substr stops at the end.
        if (name.substr(0, 4) == "btn_") {
            // A tab is a button of its own kind.
            EXPECT_TRUE(node->GetComponent<eng::Button>() || node->GetComponent<GRadioButton>()) << name;
        } else if (name.substr(0, 4) == "txt_") {
            EXPECT_NE(node->GetComponent<eng::Text>(), nullptr) << name;
        }
    }

    // Every label's key has a text in every language.
    const auto& languages = LocalizationMgr::AllLanguages();
    // The loop below visits only the languages that were loaded, so without this count a language
    // missing from the table would pass unnoticed.
    ASSERT_EQ(languages.size(), static_cast<size_t>(kLanguageNameCount));
    for (LocalizationText* label : root->GetComponentsInChildren<LocalizationText>(true)) {
        EXPECT_NE(label->gameObject().GetComponent<eng::Text>(), nullptr) << label->gameObject().GetName();
        for (const auto& [language, texts] : languages) {
            // An empty text counts as missing, just like an absent key.
            auto it = texts.find(label->keyString());
            EXPECT_TRUE(it != texts.end() && !it->second.empty()) << language << " lacks \"" << label->keyString() << "\"";
        }
    }
}

// A new window needs a line here to be covered. With an empty name list the lookup loop does
// nothing, but the clean build and the text keys are still checked; `false` skips the canvas check
// for parts that are built into a window.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTemplates,
    ::testing::Values(TemplateCase{"Welcome", Panel_Welcome::kPrefabPath, Panel_Welcome::LookedUpNames()},
                      TemplateCase{"Setting", Panel_Setting::kPrefabPath, Panel_Setting::LookedUpNames()},
                      TemplateCase{"Lose", Panel_Lose::kPrefabPath, Panel_Lose::LookedUpNames()},
                      TemplateCase{"Result", Panel_Result::kPrefabPath, Panel_Result::LookedUpNames()},
                      TemplateCase{"EditName", Panel_EditName::kPrefabPath, Panel_EditName::LookedUpNames()},
                      TemplateCase{"Rank", Panel_Rank::kPrefabPath, Panel_Rank::LookedUpNames()},
                      TemplateCase{"Guide", Panel_Guide::kPrefabPath, Panel_Guide::LookedUpNames()},
                      TemplateCase{"Rating", Panel_Rating::kPrefabPath, Panel_Rating::LookedUpNames()},
                      TemplateCase{"Note", Panel_Note::kPrefabPath, {"txt_note"}},
                      TemplateCase{"GuideFruit", GuideWM::kTemplatePath, {}, false},
                      TemplateCase{"Confirm", Panel_Confirm::kPrefabPath, Panel_Confirm::LookedUpNames()},
                      TemplateCase{"NoADTip", Panel_NoADTip::kPrefabPath, Panel_NoADTip::LookedUpNames()},
                      TemplateCase{"RewardBreak", Panel_RewardBreak::kPrefabPath, Panel_RewardBreak::LookedUpNames()},
                      TemplateCase{"Knife", Knife::kPrefabPath, {}, false},
                      TemplateCase{"KnifeAction", "UIPrefabs/Common/KnifeAction", {"img_left", "img_right"}, false},
                      TemplateCase{"RankCarousel", Rank_DragModel::kCarouselTemplate, {"btn_Left", "btn_Right"}, false},
                      TemplateCase{"RankStrip", Rank_DragModel::kStripTemplate, {"btn_Left", "btn_Right"}, false}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(TemplateFixture, CarouselTemplatesWireEveryPartOfTheirCarousel) {
    struct Case {
        const char* path;
        size_t rows;
        eng::Vec2 size;
    };
    // The carousel must have 5 rows in 600 x 540 and the strip 3 rows in 700 x 150. Each is
    // checked through its own root, so the first may stay in the scene while the second is built.
    for (const Case& c : {Case{Rank_DragModel::kCarouselTemplate, 5, {600, 540}}, Case{Rank_DragModel::kStripTemplate, 3, {700, 150}}}) {
        SCOPED_TRACE(c.path);
        eng::GameObject* root = Build(c.path);
        ASSERT_NE(root, nullptr);
        ExpectWiredCarousel(*root, c.rows);
        // Windows lay out their holders for these sizes.
        EXPECT_FLOAT_EQ(root->transform().sizeDelta().x, c.size.x);
        EXPECT_FLOAT_EQ(root->transform().sizeDelta().y, c.size.y);
    }
}

// Every label of every template under UIPrefabs/, in each of the 13 languages at the design shape:
// inside its box, every line kept, lines starting only where the language lets them (Thai: never
// inside a word), no lone character on a last line.
TEST_F(TemplateFixture, EveryTemplatesLabelsFitAndBreakRightInEveryLanguage) {
    // Paths take the form the loader is given elsewhere: relative to the root, forward slashes, no
    // extension, as in "UIPrefabs/Common/KnifeAction".
    std::vector<std::string> paths;
    const std::filesystem::path root = std::filesystem::path(POMELADE_ASSETS_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "UIPrefabs"))
        if (entry.path().extension() == ".json")
            paths.push_back(std::filesystem::relative(entry.path(), root).replace_extension().generic_string());
    // Directory iteration has no fixed order; sorting makes failures come in the same order on
    // each run.
    std::sort(paths.begin(), paths.end());
    // With an empty or nearly empty list the loops below would pass while checking next to
    // nothing.
    ASSERT_GE(paths.size(), 20u);
    eng::Screen::SetSize(750, 1334);
    size_t labels = 0;
    for (std::string_view language : kLanguageNameTexts) {
        // The language is switched before the build, so each template is created with it already
        // current. The result is dereferenced unchecked: every entry of kLanguageNameTexts has to
        // parse.
        LocalizationMgr::ChangeLanguage(*ParseLanguageName(language));
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(language) + " " + path);
            eng::GameObject* built = Build(path.c_str());
            ASSERT_NE(built, nullptr);
            runtime->Frame(1.f / 70);  // the canvas has taken the screen's shape
            // Adds one for each label with text, leaving out hidden ones, whereas the problem
            // check below covers those as well.
            for (eng::Text* t : built->GetComponentsInChildren<eng::Text>(false)) labels += !t->text.empty();
            for (const std::string& p : textcheck::ProblemsUnder(*built)) ADD_FAILURE() << p;
            // Without this, at least 13 x 20 = 260 instances would pile up in the scene, each
            // taking part in every later frame.
            runtime->GetScene().DestroyImmediate(built);
        }
    }
    // The problem check finds nothing wrong with an empty label, so blank texts would pass it.
    // More than 13 x 60 = 780 filled labels, an average above 60 per language, shows that real
    // texts were measured.
    EXPECT_GT(labels, 13u * 60) << "the labels show their texts";
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

// The built templates of the welcome and settings windows against what the code and the text
// table expect of them.
#include <gtest/gtest.h>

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
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/localization/LocalizationMgr.h"
#include "game/localization/LocalizationText.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {

/// A runtime over the built resources with the text table loaded; warnings and errors collected.
class TemplateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_OldRoot = eng::Resources::Root();
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel level, std::string_view tag, std::string_view message) {
            if (level != eng::LogLevel::Info) problems.push_back(std::string(tag) + ": " + std::string(message));
        });
        runtime = std::make_unique<eng::Runtime>();
        LocalizationMgr::ConnectToTables();
        ASSERT_FALSE(ExcelDataMgr::Instance().InitData().IsFatal());
    }
    void TearDown() override {
        runtime.reset();
        eng::Log::SetSink({});
        eng::Resources::SetRoot(m_OldRoot);
        ExcelDataMgr::SetResourceRoot(m_OldRoot);
    }
    /// An instance of the template at `path`, after one frame.
    eng::GameObject* Build(const char* path) {
        auto tmpl = eng::Resources::Load<eng::Template>(path);
        eng::GameObject* root = tmpl ? eng::Instantiate(*tmpl) : nullptr;
        runtime->Frame(1.f / 70);
        return root;
    }

    std::unique_ptr<eng::Runtime> runtime;
    std::vector<std::string> problems;

private:
    std::filesystem::path m_OldRoot;
};

struct TemplateCase {
    const char* path;
    std::vector<std::string_view> names;
};

class ScreenTemplates : public TemplateFixture, public ::testing::WithParamInterface<TemplateCase> {};

}  // namespace

TEST_P(ScreenTemplates, BuildCleanlyWithEveryNodeTheCodeLooksUpAndKnownTextKeys) {
    eng::GameObject* root = Build(GetParam().path);
    ASSERT_NE(root, nullptr);
    // No missing sprite, unknown setting or node reference, and no label that does not fit.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // A window template carries its own sorted canvas.
    auto* canvas = root->GetComponent<eng::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->overrideSorting);

    for (std::string_view name : GetParam().names) {
        eng::GameObject* node = root->FindDeep(name);
        ASSERT_NE(node, nullptr) << name;
        if (name.substr(0, 4) == "btn_") {
            EXPECT_NE(node->GetComponent<eng::Button>(), nullptr) << name;
        } else if (name.substr(0, 4) == "txt_") {
            EXPECT_NE(node->GetComponent<eng::Text>(), nullptr) << name;
        }
    }

    // Every label's key has a text in every language.
    const auto& languages = LocalizationMgr::AllLanguages();
    ASSERT_EQ(languages.size(), static_cast<size_t>(kLanguageNameCount));
    for (LocalizationText* label : root->GetComponentsInChildren<LocalizationText>(true)) {
        EXPECT_NE(label->gameObject().GetComponent<eng::Text>(), nullptr) << label->gameObject().GetName();
        for (const auto& [language, texts] : languages) {
            auto it = texts.find(label->keyString());
            EXPECT_TRUE(it != texts.end() && !it->second.empty()) << language << " lacks \"" << label->keyString() << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTemplates,
                         ::testing::Values(TemplateCase{Panel_Welcome::kPrefabPath, Panel_Welcome::LookedUpNames()},
                                           TemplateCase{Panel_Setting::kPrefabPath, Panel_Setting::LookedUpNames()}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Welcome" : "Setting"); });

#pragma once
// The whole start-up on the built resources, a fresh data folder per boot, the silent audio
// recorder, and taps on named buttons of the windows it opens.
#include <chrono>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/PlayerPrefs.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/UIManager.h"
#include "tests/game/data/DataTestFolder.h"

namespace screentest {

constexpr float kFrame = 1.f / 70;
/// Frames that outlast the windows' 0.1 s click guard.
constexpr int kPastClickGuard = 8;

/// What is stored before a boot; absent values stay absent (a first start).
struct Stored {
    std::optional<int> bgMusic = {}, effectMusic = {}, highestScore = {}, passCP = {};
    std::optional<std::string> userName = {};
    /// The demonstration has been seen, unless a case asks for a first game.
    std::optional<int> guide = 1;
};

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_OldRoot = eng::Resources::Root();
        m_OldKeepLog = AppInit::keepLogOn;
        // Start-up switches the log off unless asked to keep it.
        AppInit::keepLogOn = true;
        UseResources(POMELADE_ASSETS_DIR);
        eng::RegisterUiComponents();
        RegisterGameComponents();
    }
    void TearDown() override {
        Shutdown();
        AppInit::keepLogOn = m_OldKeepLog;
        eng::Resources::SetRoot(m_OldRoot);
        ExcelDataMgr::SetResourceRoot(m_OldRoot);
    }

    void UseResources(const std::filesystem::path& root) {
        eng::Resources::SetRoot(root);
        ExcelDataMgr::SetResourceRoot(root);
    }

    /// Runs the start-up in a new runtime over a new data folder holding `stored`, with `language`
    /// as the device language (empty: the device's own); true once it has opened its first window.
    bool Boot(const Stored& stored = {}, std::string_view language = "English") {
        Shutdown();
        m_Data = std::make_unique<datatest::TempFolder>();
        log = std::make_unique<datatest::LogLines>();
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(m_Data->path);
        if (stored.bgMusic) PlayerPrefs::SetInt("BgMusic", *stored.bgMusic);
        if (stored.effectMusic) PlayerPrefs::SetInt("EffectMusic", *stored.effectMusic);
        if (stored.highestScore) PlayerPrefs::SetInt("HighestScore", *stored.highestScore);
        if (stored.passCP) PlayerPrefs::SetInt("PassCP", *stored.passCP);
        if (stored.userName) PlayerPrefs::SetString("UserName", *stored.userName);
        if (stored.guide) PlayerPrefs::SetInt("Guide", *stored.guide);
        if (!LocalizationMgr::SetDeviceLanguageOverride(language)) return false;
        eng::Audio::Open(true);
        rec = eng::Audio::Recorder();
        AppInit* init = runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
        // Loads finish on worker threads: on a busy machine that takes more frames, so the limit is
        // real time, not a frame count.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!init->IsStartupDone() && !init->HasFailed() && std::chrono::steady_clock::now() < limit) runtime->Frame(kFrame);
        if (!init->IsStartupDone()) return false;
        // The windows hook up their buttons before their first frame.
        Frames(1);
        return true;
    }
    void Shutdown() {
        runtime.reset();
        log.reset();
        m_Data.reset();
        rec = nullptr;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(kFrame);
    }
    static UIManager& Ui() { return UIManager::Instance(); }
    template <class W>
    static W* Window() {
        return Ui().GetWindow<W>(false, false);
    }

    /// Taps the button named `name` under `window`, then waits out the click guard.
    void Tap(BaseWindow* window, std::string_view name) {
        ASSERT_NE(window, nullptr);
        eng::GameObject* node = window->gameObject().FindDeep(name);
        ASSERT_NE(node, nullptr) << name;
        eng::Button* button = node->GetComponent<eng::Button>();
        ASSERT_NE(button, nullptr) << name;
        button->Click();
        Frames(kPastClickGuard);
    }

    /// True when the object named `name` under `window` is active in the hierarchy.
    static bool Shows(BaseWindow* window, std::string_view name) {
        eng::GameObject* node = window ? window->gameObject().FindDeep(name) : nullptr;
        return node && node->activeInHierarchy();
    }

    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<datatest::LogLines> log;
    eng::SilentAudio* rec = nullptr;

private:
    std::unique_ptr<datatest::TempFolder> m_Data;
    std::filesystem::path m_OldRoot;
    bool m_OldKeepLog = false;
};

}  // namespace screentest

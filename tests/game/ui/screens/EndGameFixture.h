#pragma once
// The end-of-game windows over a real start-up: an endless game opened from the welcome screen,
// and pictures of the windows for a look when POMELADE_SCREENSHOT_DIR names a folder.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/play/Panel_MainGame.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/ui/screens/ScreenFixture.h"

namespace screentest {

class EndGameFixture : public ScreenFixture {
protected:
    void TearDown() override {
        if (m_Events && runtime) runtime->RemoveSystem(m_Events.get());
        m_Events.reset();
        ScreenFixture::TearDown();
    }

    /// Routes queued pointer input to the windows, as the shells do (after the last Boot).
    void RouteInput() {
        m_Events = std::make_unique<eng::EventSystem>();
        runtime->AddSystem(m_Events.get());
    }

    /// Boots with `stored` and opens an endless game from the welcome screen.
    Panel_MainGame* StartGame(const Stored& stored = {.userName = "Kiwi"}) {
        if (!Boot(stored)) return nullptr;
        Panel_Welcome* welcome = Window<Panel_Welcome>();
        if (!welcome) return nullptr;
        Tap(welcome, "btn_start");
        return Window<Panel_MainGame>();
    }

    /// Writes the screen at the 750 x 1334 reference size to `<dir>/<name>.png`; skipped without
    /// POMELADE_SCREENSHOT_DIR.
    void Picture(const std::string& name) {
        const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
        if (!dir) return;
        std::filesystem::create_directories(dir);
        eng::Screen::SetSize(750, 1334);
        Frames(2);
        EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / (name + ".png")));
        eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
        Frames(2);
    }

private:
    std::unique_ptr<eng::EventSystem> m_Events;
};

}  // namespace screentest

#pragma once
// The first component of the game: brings the managers up in order and opens the first window.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

class UIManager;

class AppInit : public eng::Component {
public:
    /// Frames per second asked of the engine.
    int targetFrameRate = 70;

    /// Keeps the debug log on after start-up (`--log`).
    static inline bool keepLogOn = false;

    /// True once the start-up routine has run its last step.
    [[nodiscard]] bool IsStartupDone() const { return m_Done; }
    /// True when start-up stopped on an error (the runtime was asked to quit with status 1).
    [[nodiscard]] bool HasFailed() const { return m_Failed; }

    /// Opens the first window (step 10); set by the screen that owns it.
    static inline std::function<void(UIManager&)> firstWindow;
    /// Set by `firstWindow` when it could not open its window: start-up stops with this line.
    static inline std::string firstWindowError;
    /// Set by `firstWindow` when it could not open its window and the loader's line has already
    /// said why: start-up stops without another.
    static inline bool firstWindowFailed = false;

    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;

private:
    eng::Routine StartupRoutine();
    /// Ends start-up with status 1, after `message` (none when empty: it was said already).
    void Stop(const std::string& message);
    /// Says in the second frame, not when the player gets there, what the game will miss: every
    /// window template that is not valid JSON (its loader names the file and the fault), no font
    /// at all.
    eng::Routine CheckResources();
    void OpenFirstWindow(UIManager& ui);
    bool m_Done = false;
    bool m_Failed = false;
};

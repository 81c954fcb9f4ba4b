#pragma once
// The first component of the game: brings the managers up in order and opens the first window.
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

class AppInit : public eng::Component {
public:
    /// Frames per second asked of the engine.
    int targetFrameRate = 70;

    /// Keeps the debug log on after start-up (`--log`).
    static inline bool keepLogOn = false;

    /// True once the start-up routine has run its last step.
    [[nodiscard]] bool IsStartupDone() const { return m_Done; }

    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;

private:
    eng::Routine StartupRoutine();
    bool m_Done = false;
};

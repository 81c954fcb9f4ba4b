#include "game/core/AppInit.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

void AppInit::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    targetFrameRate = props.value("targetFrameRate", targetFrameRate);
}

void AppInit::Start() { eng::StartCoroutine(this, StartupRoutine()); }

eng::Routine AppInit::StartupRoutine() {
    // 1. Release runs write nothing; `--log` keeps the lines for development.
    eng::Log::SetEnabled(keepLogOn);

    // 7. The frame rate the game is tuned for.
    eng::Time::SetTargetFrameRate(targetFrameRate);

    eng::Log::Info("AppInit", "start-up ends after the steps built so far; no window to open yet");
    m_Done = true;
    co_return;
}

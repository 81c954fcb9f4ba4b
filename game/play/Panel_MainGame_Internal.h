#pragma once

// Helpers shared by the files that define Panel_MainGame (one class, split by concern).

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/ui/TemplateNodes.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Watermelon.h"
#include "engine/physics/Physics2D.h"

namespace maingame_detail {
inline constexpr const char* kTag = "Panel_MainGame";
/// Layer names of the play field, set once per run unless the settings named them already.
inline constexpr const char* kPhysicsSettings = "Config/Physics2DSettings";

inline std::string LevelTitle(int checkPoint) {
    return LocalizationMgr::GetString("Level").value_or("Level") + " " + std::to_string(checkPoint);
}

inline void EnsureLayerNames() {
    if (eng::LayerMask::NameToLayer(Watermelon::kLoseLayerName) >= 0) return;
    if (!eng::Physics2D::LoadSettings(kPhysicsSettings))
        eng::Log::Error(kTag, eng::StrFormat("{0} is missing: the losing line cannot be told apart", kPhysicsSettings));
}
}  // namespace maingame_detail


#include "game/play/BubbleAnimation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/Template.h"

namespace {
void ReadSetting(const nlohmann::json& props, const char* key, float& out, eng::TemplateContext& context) {
    if (!props.is_object()) return;
    const auto it = props.find(key);
    if (it == props.end()) return;
    if (it->is_number()) {
        out = it->get<float>();
        return;
    }
    context.Warn(eng::StrFormat("BubbleAnimation \"{0}\" must be a number, not {1}; keeping {2}", key, it->dump(), out));
}
}  // namespace

void BubbleAnimation::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    ReadSetting(props, "speed", speed, context);
    ReadSetting(props, "scale", scale, context);
    ReadSetting(props, "offset", offset, context);
    ReadSetting(props, "random", random, context);
}

void BubbleAnimation::Start() {
    // Layout rectangles are worked out whenever a position is read, so the world position here
    // already reflects the settled layout.
    oriPosition = transform().position();
    // A negative spread would make an empty draw range; treat it as its size.
    const float spread = std::fabs(random);
    speed += eng::Random::Range(-spread, spread);
    scale += eng::Random::Range(-0.1f * spread, 0.1f * spread);
}

void BubbleAnimation::Update() {
    const float t = eng::Time::realtimeSinceStartup();
    transform().SetPosition({oriPosition.x, oriPosition.y + scale * std::sin(speed * t + offset), oriPosition.z});
}

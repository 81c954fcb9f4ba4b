#pragma once
// A decoration that bobs up and down on a sine of real time (bubbles, floating fruit).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

/// Bobs its object vertically around the world position it had when it started. Runs on real
/// time, so it keeps moving while the game is paused. Template settings: "speed", "scale",
/// "offset", "random" (numbers).
class BubbleAnimation : public eng::Component {
public:
    float speed = 1;        ///< radians per second of the sine
    float scale = 0.05f;    ///< height of the bob, world units
    float offset = 0;       ///< phase, radians
    float random = 0.1f;    ///< speed varies by up to this, the height by a tenth of it, per object
    eng::Vec3 oriPosition;  ///< the world position taken at Start

    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;
    void Update() override;
};

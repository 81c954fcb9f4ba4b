#pragma once
// Friction and bounciness of colliders, as a resource ("Material/<name>" is "Material/<name>.json").
#include <memory>
#include <string_view>

#include "engine/io/Resources.h"

namespace eng {

/// A physics material. The file holds {"friction": 0.3, "bounciness": 0.1}; both are optional.
/// Box2D mixes two touching materials as sqrt(friction a × friction b) and max(bounciness).
class PhysicsMaterial2D : public Asset {
public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.f;

    float friction = kDefaultFriction;      ///< Coulomb friction, 0 or more
    float bounciness = kDefaultBounciness;  ///< restitution, 0 (no bounce) to 1 (no energy lost)

    /// Loads "<path>.json". Missing or not a JSON object: nullptr and one log line (colliders then
    /// use the default material). Values of the wrong kind or out of range are logged and replaced
    /// by the default or clamped.
    static std::shared_ptr<PhysicsMaterial2D> LoadResource(std::string_view resourcePath);
    /// Parses material text; `name` stands for the file in messages.
    static std::shared_ptr<PhysicsMaterial2D> FromJson(std::string_view jsonText, std::string_view name);
};

}  // namespace eng

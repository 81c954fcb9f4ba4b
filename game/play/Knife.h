#pragma once
// The knife: falls straight down through the pile once it is fired, cutting every fruit its
// trigger enters, and fades away on the container's floor.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class Collider2D;
class GameObject;
class Rigidbody2D;
}  // namespace eng

class Knife : public eng::Component {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Common/Knife";
    /// The knife stops on the container's bottom ("coll_buttom", whatever its shape) or, failing
    /// that, on this solid box under it.
    static constexpr const char* kFloorName = "tra_coll_down";
    static constexpr float kFadeTime = 1.f;  ///< seconds of the fade on the floor

    /// Lets the knife fall with `speed` (m/s) and `gravityScale`; its trigger starts cutting.
    /// A knife that gets below `lowestY` (its parent's local units) without meeting a floor goes.
    /// False when it has no rigid body to fall with.
    bool Drop(eng::Vec2 speed, float gravityScale, float lowestY);
    [[nodiscard]] bool dropped() const { return m_Dropped; }
    [[nodiscard]] bool onFloor() const { return m_OnFloor; }

    void OnTriggerEnter2D(eng::Collider2D& other) override;

protected:
    void Update() override;

private:
    void ReachFloor(const eng::GameObject& floor);

    bool m_Dropped = false;
    bool m_OnFloor = false;
    float m_LowestY = -1e6f;
};

#pragma once
// Template names of the physics components.

namespace eng {

/// Registers "Rigidbody2D", "CircleCollider2D", "BoxCollider2D", "PolygonCollider2D" and
/// "EdgeCollider2D" with the ComponentRegistry. Safe to call more than once.
void RegisterPhysicsComponents();

}  // namespace eng

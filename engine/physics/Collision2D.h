#pragma once
// What a contact-start notification carries.
#include "engine/core/Math.h"

namespace eng {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

/// One point of a contact, in canvas units.
struct ContactPoint2D {
    Vec2 point;             ///< world point, canvas units
    Vec2 normal;            ///< unit normal pointing from the other collider towards this one
    float separation = 0;   ///< negative when the shapes overlap, canvas units
};

/// Handed to Component::OnCollisionEnter2D on both objects of a pair, after the step in which they
/// began to touch. "Other" is the object on the far side of the contact. The pointers are valid
/// when the call starts; a handler that destroys the other object at once (DestroyImmediate) must
/// not use them afterwards.
struct Collision2D {
    Collider2D* collider = nullptr;         ///< the other collider
    Collider2D* otherCollider = nullptr;    ///< this side's collider
    Rigidbody2D* rigidbody = nullptr;       ///< the other collider's body (nullptr: static collider)
    Rigidbody2D* otherRigidbody = nullptr;  ///< this side's body
    GameObject* gameObject = nullptr;       ///< the other collider's object
    Transform* transform = nullptr;         ///< the other collider's object's transform
    ContactPoint2D contacts[2];             ///< the first contactCount entries are set
    int contactCount = 0;
    /// Velocity of this body relative to the other one at the first contact point (this − other),
    /// m/s, as it was when the contact began (before the step resolved it).
    Vec2 relativeVelocity;
};

}  // namespace eng

#pragma once
// Tweens: a scene object's position, scale or rotation, an element's opacity or colour, or any
// plain value, driven from its current value to an end value over time along an ease; with
// delays, loops, ids, callbacks and sequences. Everything runs on the main thread, advanced by
// the runtime once a frame after the routines.
//
//   Tweens::Scale(popup, 1.f, 0.3f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Tweens::Sequence()
//       .Append(Tweens::LocalMove(fruit, {0, 120}, 0.2f))
//       .Join(Tweens::Fade(image, 0.f, 0.2f))
//       .AppendCallback([] { ... });
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenTargets.h"

namespace eng {

class Object;
class GameObject;
class Component;
class Transform;

/// How a tween with several loops starts each next loop.
enum class LoopType {
    Restart,  ///< from the start value again
    Yoyo,     ///< backwards, then forwards again, and so on
};

/// How a rotation tween reaches its end angle.
enum class RotateMode {
    Shortest,  ///< the shorter way round (at most 180 degrees); the end lands on the same angle
               ///< within one turn of the start
    Literal,   ///< the angles as given: 360 turns once
};

/// Names one tween or sequence of one manager. It never dangles: once the tween has ended it
/// reads as inactive, also when the manager reuses the tween's slot.
struct TweenRef {
    uint32_t manager = 0;
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const TweenRef&) const = default;
};

/// Queries and controls shared by tweens and sequences. A handle is a small value: copy it
/// freely. Every call on an ended or empty handle does nothing.
class TweenHandleBase {
public:
    /// True from creation until the tween completes or is killed (a delay counts as active).
    [[nodiscard]] bool IsActive() const;
    [[nodiscard]] explicit operator bool() const { return IsActive(); }
    /// True while the tween belongs to a sequence (it then runs only as part of it).
    [[nodiscard]] bool IsNested() const;
    /// One loop's length in seconds, or that of all loops (-1 when they are infinite); the delay
    /// is not counted. 0 for an ended tween.
    [[nodiscard]] float Duration(bool includeLoops = true) const;
    /// Ends the tween where it stands and calls OnKill (not OnComplete). With `complete` it
    /// first jumps to the end values and calls OnComplete. Not for a tween inside a sequence:
    /// kill the sequence (logged, nothing happens).
    void Kill(bool complete = false) const;
    /// Jumps to the end values, calls OnComplete, then OnKill. A tween with infinite loops ends
    /// at the end of its current loop. Safe from the tween's own callbacks.
    void Complete() const;

    [[nodiscard]] const TweenRef& Ref() const { return m_Ref; }
    bool operator==(const TweenHandleBase& o) const { return m_Ref == o.m_Ref; }

protected:
    TweenHandleBase() = default;
    explicit TweenHandleBase(TweenRef ref) : m_Ref(ref) {}

    void DoSetDelay(float seconds) const;
    void DoSetId(std::string id) const;
    void DoSetId(int id) const;
    void DoSetLoops(int count, LoopType type) const;
    void DoSetUpdate(bool unscaledTime) const;
    void DoSetTarget(const Object* target) const;
    void DoOnComplete(std::function<void()> callback) const;
    void DoOnKill(std::function<void()> callback) const;

    TweenRef m_Ref;
};

/// The fluent settings of tweens and sequences; each returns the handle again for chaining.
template <class Self>
class TweenSettings : public TweenHandleBase {
public:
    /// Waits `seconds` before starting (not after the tween has begun; not inside a sequence,
    /// where it has to be set before adding). The start value is read when the delay is over.
    Self SetDelay(float seconds) const { DoSetDelay(seconds); return Me(); }
    /// Names the tween for TweenManager::Kill / Complete / IsTweening by id. A string id and an
    /// int id are separate; setting one clears the other.
    Self SetId(std::string id) const { DoSetId(std::move(id)); return Me(); }
    Self SetId(int id) const { DoSetId(id); return Me(); }
    /// Plays `count` times (0 counts as 1; -1 or less: forever). Not inside a sequence.
    Self SetLoops(int count, LoopType type = LoopType::Restart) const { DoSetLoops(count, type); return Me(); }
    /// With `unscaledTime` the tween runs on real time: a time scale of 0 does not stop it.
    /// Not inside a sequence (the sequence's own setting counts).
    Self SetUpdate(bool unscaledTime) const { DoSetUpdate(unscaledTime); return Me(); }
    /// Links a plain-value tween or a sequence to an object: it ends quietly once the object is
    /// destroyed, and TweenManager::Kill(target) finds it. Tweens of scene objects have theirs.
    Self SetTarget(const Object* target) const { DoSetTarget(target); return Me(); }
    /// Called once when the tween completes (never when it is killed or its target vanishes).
    /// A tween inside a sequence calls it each time the sequence plays it to its end.
    Self OnComplete(std::function<void()> callback) const { DoOnComplete(std::move(callback)); return Me(); }
    /// Called once when the tween ends by completion (after OnComplete) or a Kill, and for a
    /// tween inside a sequence when the sequence so ends; not when a target vanished, not on
    /// KillAll.
    Self OnKill(std::function<void()> callback) const { DoOnKill(std::move(callback)); return Me(); }

protected:
    using TweenHandleBase::TweenHandleBase;

private:
    Self Me() const { return static_cast<const Self&>(*this); }
};

/// A single tween.
class TweenHandle : public TweenSettings<TweenHandle> {
public:
    TweenHandle() = default;
    explicit TweenHandle(TweenRef ref) : TweenSettings(ref) {}

    /// The curve of the tween's progress (default kDefaultEase).
    TweenHandle SetEase(Ease ease) const;
    /// Reads the end value as an offset from the start value (read when the tween starts).
    /// Only before the tween starts.
    TweenHandle SetRelative(bool relative = true) const;
    /// Plays backwards: from the given end value (an offset from the current value when
    /// `relative`) to the current value. The target jumps to that value at once. Only before
    /// the tween starts.
    TweenHandle From(bool relative = false) const;
};

/// A timeline of tweens and callbacks that plays as one tween. It owns the tweens added to it:
/// they run only as part of it and end with it. Add everything before the sequence's first
/// frame (once it has started it cannot be changed, logged). A tween to add must be new (not
/// yet played, not in another sequence) and must not be a sequence.
class SequenceHandle : public TweenSettings<SequenceHandle> {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(TweenRef ref) : TweenSettings(ref) {}

    /// Adds `tween` at the end of the timeline.
    SequenceHandle Append(const TweenHandle& tween) const;
    /// Adds `tween` at the start time of the element added last (plays alongside it).
    SequenceHandle Join(const TweenHandle& tween) const;
    /// Adds `tween` at `atSeconds` from the sequence's start.
    SequenceHandle Insert(float atSeconds, const TweenHandle& tween) const;
    /// Adds a pause at the end of the timeline.
    SequenceHandle AppendInterval(float seconds) const;
    /// Shifts everything added so far later by `seconds`.
    SequenceHandle PrependInterval(float seconds) const;
    /// Calls `callback` when the playhead reaches the current end of the timeline.
    SequenceHandle AppendCallback(std::function<void()> callback) const;
    /// Calls `callback` when the playhead reaches `atSeconds` (also when it passes it going
    /// backwards in a yoyo loop).
    SequenceHandle InsertCallback(float atSeconds, std::function<void()> callback) const;
};

/// Owns and advances every tween of one runtime. The runtime creates it; game code reaches it
/// through Runtime::Tweens() or Current() and creates tweens with the Tweens functions.
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// The manager of the running runtime, or nullptr.
    [[nodiscard]] static TweenManager* Current();
    static void SetCurrent(TweenManager* manager);

    /// Advances every tween by the delta of its update type, seconds (frame step 4). Tweens
    /// created during the call start advancing from the next call.
    void Update(float scaledDelta, float unscaledDelta);
    /// Ends every tween at once and calls no callback (the runtime calls it at shutdown).
    void KillAll();

    /// Ends the tweens with this id (see TweenHandleBase::Kill); returns how many.
    int Kill(std::string_view id, bool complete = false);
    int Kill(int id, bool complete = false);
    /// Ends the tweens of `target`: those that drive it or one of its components, sequences
    /// holding such a tween, and tweens linked to it with SetTarget.
    int Kill(const Object* target, bool complete = false);
    int Kill(const Transform& target, bool complete = false);
    /// Completes the tweens with this id (see TweenHandleBase::Complete); returns how many.
    int Complete(std::string_view id);
    int Complete(int id);
    /// True while a tween with this id, or of this target (as Kill finds them), is active.
    [[nodiscard]] bool IsTweening(std::string_view id) const;
    [[nodiscard]] bool IsTweening(int id) const;
    [[nodiscard]] bool IsTweening(const Object* target) const;
    /// Active tweens and sequences, not counting the tweens inside sequences.
    [[nodiscard]] size_t Count() const;

    struct Impl;

private:
    friend struct TweenAccess;
    std::unique_ptr<Impl> m_Impl;
};

/// Creating tweens on the current runtime's manager. Each returns an empty handle (and logs) when
/// no runtime runs or the target is missing. A duration below 0 counts as 0: the tween lands on
/// its end value in its first frame.
namespace Tweens {
/// Local position (relative to the parent), canvas units.
TweenHandle LocalMove(GameObject* target, Vec3 end, float duration);
/// One axis of the local position; the other axes are left to whoever else moves them.
TweenHandle LocalMoveX(GameObject* target, float end, float duration);
TweenHandle LocalMoveY(GameObject* target, float end, float duration);
/// World position, canvas units.
TweenHandle Move(GameObject* target, Vec3 end, float duration);
/// One axis of the world position; the other axes are left to whoever else moves them.
TweenHandle MoveX(GameObject* target, float end, float duration);
TweenHandle MoveY(GameObject* target, float end, float duration);
/// Local scale.
TweenHandle Scale(GameObject* target, Vec3 end, float duration);
/// Local scale, the same on all three axes.
TweenHandle Scale(GameObject* target, float end, float duration);
/// Local z rotation, degrees; by default the shorter way round.
TweenHandle RotateZ(GameObject* target, float endDegrees, float duration, RotateMode mode = RotateMode::Shortest);
/// Opacity of a component that implements IAlphaTarget (logged and empty otherwise).
TweenHandle Fade(Component* target, float endAlpha, float duration);
/// Colour of a component that implements IColorTarget (logged and empty otherwise).
TweenHandle ColorTo(Component* target, Color end, float duration);
/// A plain value: `getter` is called once when the tween starts, `setter` every frame. Link the
/// tween to the value's owner with SetTarget so that it ends with it.
TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
TweenHandle To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);
TweenHandle To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
/// A new, empty sequence.
SequenceHandle Sequence();
/// Calls `callback` once after `seconds` (a sequence holding one callback).
SequenceHandle DelayedCall(float seconds, std::function<void()> callback, bool unscaledTime = false);
}  // namespace Tweens

}  // namespace eng

/*
 * Animates values over time: creation functions fill pooled records, and the manager advances the
 * active ones once per Update and writes each new value to its target. Handles hold only a manager
 * serial, a slot index and a generation, and are looked up again on each call, so an ended tween
 * simply stops resolving. Values travel as four floats, so one set of maths serves numbers,
 * vectors and colours. Callbacks can kill, complete or create tweens in the middle of a pass, so
 * ending a record only marks it, and Compact later removes it from the running list and frees its
 * slot. Compact does nothing while a busy guard is held, so passes hold one and compact after
 * releasing it.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenData.h"

namespace eng {
namespace {
constexpr const char* kTag = "Tween";
// Loop ends one frame may pass; a longer frame drops the rest rather than looping for ages.
constexpr int kMaxLoopCrossingsPerFrame = 1000;

// Not owned. The manager's destructor clears it if it still points to that manager.
TweenManager* g_current = nullptr;
// Starts at 1 because a default TweenRef holds manager 0, so an empty handle fails the serial
// check in Of and Find.
uint32_t g_nextSerial = 1;

// Unused lanes are zero, so Lerp and the relative offsets can loop over all four lanes without
// asking for the kind.
Value4 Pack(float f) { return {{f, 0, 0, 0}}; }
Value4 Pack(Vec2 v) { return {{v.x, v.y, 0, 0}}; }
Value4 Pack(Vec3 v) { return {{v.x, v.y, v.z, 0}}; }
Value4 Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
Vec3 ToVec3(const Value4& v) { return {v.v[0], v.v[1], v.v[2]}; }
Color ToColor(const Value4& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

// Declared without a body: a value type without its own specialization below does not link.
template <class T>
T Unpack(const Value4& v);
template <> float Unpack<float>(const Value4& v) { return v.v[0]; }
template <> Vec2 Unpack<Vec2>(const Value4& v) { return {v.v[0], v.v[1]}; }
template <> Vec3 Unpack<Vec3>(const Value4& v) { return ToVec3(v); }
template <> Color Unpack<Color>(const Value4& v) { return ToColor(v); }

// Hides the value type of a plain-value tween, so that Read and Write treat the four plain kinds
// alike. PlainTween has already refused empty functions; whatever the game's functions throw
// passes through here and is caught in Read and Write.
template <class T>
struct TypedAccess final : ValueAccess {
    std::function<T()> getter;
    std::function<void(T)> setter;
    TypedAccess(std::function<T()> g, std::function<void(T)> s) : getter(std::move(g)), setter(std::move(s)) {}
    Value4 Get() const override { return Pack(getter()); }
    void Set(const Value4& value) override { setter(Unpack<T>(value)); }
};

// Exact at e = 0; the end itself is written from FinalValue, exact to the last bit.
Value4 Lerp(const Value4& a, const Value4& b, float e) {
    Value4 r;
    // e is not clamped, so an ease that overshoots carries the value past its end: from 0 to 100
    // with e = 1.1 gives 110.
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * e;
    return r;
}

// The axes of `value` that a one-axis move writes, over the position as it stands.
Vec3 WithAxes(Vec3 current, const Value4& value, uint8_t axes) {
    // Bit 0 is x, bit 1 is y, bit 2 is z. With axes = 2, current (5, 6, 7) and value (0, 120, 0)
    // give (5, 120, 7).
    if (axes & 1) current.x = value.v[0];
    if (axes & 2) current.y = value.v[1];
    if (axes & 4) current.z = value.v[2];
    return current;
}

// Relies on the plain-value kinds standing next to each other in TweenKind, from Float to
// ColorValue. A kind inserted between them would count as plain, and SetTarget would then accept
// it.
bool IsPlainKind(TweenKind k) { return k >= TweenKind::Float && k <= TweenKind::ColorValue; }

// Negative, NaN and infinite durations all become 0, so the code after it can rely on a finite
// length.
float SanitizedDuration(float duration) {
    if (std::isfinite(duration) && duration >= 0) return duration;
    Log::Warning(kTag, StrFormat("a tween's duration must be 0 or more seconds, not {0}; it lands on its end at once", duration));
    return 0;
}

// A negative, NaN or infinite delta becomes 0, so playheads do not run backwards. The tweens are
// still advanced, by nothing, and write their current value.
float SanitizedDelta(float dt) { return std::isfinite(dt) && dt > 0 ? dt : 0.f; }

}  // namespace

// Exceptions stop here. One that escaped during Update would skip the line that resets `updating`,
// and every later Update would be refused.
void InvokeTweenCallback(const std::function<void()>& fn, std::string_view what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(kTag, StrFormat("a tween's {0} callback threw: {1}", what, e.what()));
    } catch (...) {
        Log::Error(kTag, StrFormat("a tween's {0} callback threw an unknown exception", what));
    }
}

// ---- the manager ---------------------------------------------------------------------------

TweenManager::TweenManager() : m_Impl(std::make_unique<Impl>()) { m_Impl->serial = g_nextSerial++; }

// The current pointer is cleared first: KillAll destroys captured state, whose destructors may
// create or look up tweens and must then find no manager rather than one being torn down.
TweenManager::~TweenManager() {
    if (g_current == this) g_current = nullptr;
    KillAll();
}

TweenManager* TweenManager::Current() { return g_current; }
void TweenManager::SetCurrent(TweenManager* manager) { g_current = manager; }

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    Impl& m = *m_Impl;
    // A nested pass would advance tweens twice in one frame and compact the list that the outer
    // loop is walking.
    if (m.updating) {
        Log::Error(kTag, "TweenManager::Update called from inside a tween callback; ignored");
        return;
    }
    const float scaled = SanitizedDelta(scaledDelta);
    const float unscaled = SanitizedDelta(unscaledDelta);
    {
        TweenBusy busy(m);
        m.updating = true;
        // Tweens created by callbacks land behind `count` and wait for the next frame.
        const size_t count = m.running.size();
        // Walks by index because a callback that creates a tween appends to `running`, which may
        // reallocate and would invalidate iterators.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t index = m.running[i];
            const TweenData& t = m.pool[index];
            // Tweens that ended earlier in this pass are still listed until Compact, and nested
            // ones are played by their sequence.
            if (t.state != TweenState::Active || t.nested) continue;
            m.Advance(index, t.unscaled ? unscaled : scaled);
        }
        m.updating = false;
    }
    // Has to come after the block above: Compact returns early while the guard is held.
    m.Compact();
}

// When called from a callback during Update, Compact returns at once here, and the Update in
// progress removes the records at its end.
void TweenManager::KillAll() {
    Impl& m = *m_Impl;
    {
        TweenBusy busy(m);
        for (size_t i = 0; i < m.running.size(); ++i) m.EndRecord(m.running[i], EndMode::Quiet);
    }
    m.Compact();
}

namespace {
// Ends each top-level tween that `pred` accepts. The result counts matches, not completions: a
// sequence that postpones its completion counts, and so does a tween that ends quietly because its
// target is gone.
template <class Pred>
int KillWhere(TweenManager::Impl& m, Pred pred, bool complete) {
    int count = 0;
    {
        TweenBusy busy(m);
        // Tweens that the callbacks start are not matched: a kill would otherwise chase them.
        const size_t n = m.running.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t index = m.running[i];
            TweenData& t = m.pool[index];
            if (t.state != TweenState::Active || t.nested || !pred(t)) continue;
            ++count;
            if (complete)
                m.RequestComplete(index);
            else
                m.EndRecord(index, EndMode::Killed);
        }
    }
    // During Update the outer loop is still walking `running`, and it compacts the list itself
    // afterwards.
    if (!m.updating) m.Compact();
    return count;
}

// Also asks for a living target, because a tween whose target has vanished stays Active until its
// next Advance notices.
template <class Pred>
bool AnyWhere(const TweenManager::Impl& m, Pred pred) {
    for (uint32_t index : m.running) {
        const TweenData& t = m.pool[index];
        if (t.state == TweenState::Active && !t.nested && m.TargetAlive(t) && pred(t)) return true;
    }
    return false;
}

// The predicate keeps a view, not a copy: the caller's text must stay alive until the whole search
// is over, including any callbacks it runs.
auto StringIdIs(std::string_view id) {
    return [id](const TweenData& t) { return t.hasStringId && t.stringId == id; };
}
auto IntIdIs(int id) {
    return [id](const TweenData& t) { return t.hasIntId && t.intId == id; };
}
}  // namespace

int TweenManager::Kill(std::string_view id, bool complete) { return KillWhere(*m_Impl, StringIdIs(id), complete); }
int TweenManager::Kill(int id, bool complete) { return KillWhere(*m_Impl, IntIdIs(id), complete); }
int TweenManager::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const Impl& m = *m_Impl;
    return KillWhere(*m_Impl, [&m, target](const TweenData& t) { return m.MatchesTarget(t, target); }, complete);
}
// Transform tweens are linked to the GameObject, so that is what has to be searched for.
int TweenManager::Kill(const Transform& target, bool complete) { return Kill(&target.gameObject(), complete); }
int TweenManager::Complete(std::string_view id) { return KillWhere(*m_Impl, StringIdIs(id), true); }
int TweenManager::Complete(int id) { return KillWhere(*m_Impl, IntIdIs(id), true); }

bool TweenManager::IsTweening(std::string_view id) const { return AnyWhere(*m_Impl, StringIdIs(id)); }
bool TweenManager::IsTweening(int id) const { return AnyWhere(*m_Impl, IntIdIs(id)); }
bool TweenManager::IsTweening(const Object* target) const {
    if (!target) return false;
    const Impl& m = *m_Impl;
    return AnyWhere(m, [&m, target](const TweenData& t) { return m.MatchesTarget(t, target); });
}

// Unlike IsTweening, this still counts a tween whose target has vanished until its next Advance
// ends it.
size_t TweenManager::Count() const {
    return static_cast<size_t>(std::count_if(m_Impl->running.begin(), m_Impl->running.end(), [this](uint32_t i) {
        const TweenData& t = m_Impl->pool[i];
        return t.state == TweenState::Active && !t.nested;
    }));
}

// ---- records -------------------------------------------------------------------------------

TweenManager::Impl* TweenAccess::Of(const TweenRef& ref) {
    TweenManager* m = TweenManager::Current();
    // A handle resolves only while its own manager is the current one. The serial, not the
    // address, is compared, so a new manager at the same address does not accept old handles.
    if (!m || ref.manager != m->m_Impl->serial) return nullptr;
    return m->m_Impl.get();
}

TweenManager::Impl* TweenAccess::CurrentImpl() {
    TweenManager* m = TweenManager::Current();
    return m ? m->m_Impl.get() : nullptr;
}

// The generation tells apart tweens that used the same slot. A ref made at generation 4 fails as
// soon as EndRecord raises it to 5, and the slot's next tween gets refs with 5.
TweenData* TweenManager::Impl::Find(const TweenRef& ref) {
    if (ref.manager != serial || ref.index >= pool.size()) return nullptr;
    TweenData& t = pool[ref.index];
    return t.state == TweenState::Active && t.generation == ref.generation ? &t : nullptr;
}

// Sets only the fields that differ from a fresh record, so it relies on FreeRecord having reset a
// reused slot. The tween joins `running` even if it is later added to a sequence; Compact then
// drops it from the list.
uint32_t TweenManager::Impl::Create(TweenKind kind) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = pool.Add();
    }
    TweenData& t = pool[index];
    t.state = TweenState::Active;
    t.kind = kind;
    if (kind == TweenKind::Sequence) t.seq = std::make_unique<SequenceData>();
    running.push_back(index);
    return index;
}

void TweenManager::Impl::FreeRecord(uint32_t index) {
    // The old contents die after the slot is back on the free list: destructors of captured
    // state may call into the manager again and must find it consistent.
    TweenData old = std::move(pool[index]);
    TweenData& t = pool[index];
    t = TweenData{};
    // The reset above wiped the generation. Without restoring it, an old handle could match the
    // next tween in this slot.
    t.generation = old.generation;
    freeSlots.push_back(index);
    // Compact drops nested records from `running` without freeing them, so this is where a
    // sequence's children get their slots back.
    if (old.seq)
        for (const SeqItem& item : old.seq->items)
            if (item.child != kNoTween) FreeRecord(item.child);
}

// Filters `running` in place, keeping its order, then frees what has ended. For example [3, 5, 8]
// with 5 ended becomes [3, 8], and slot 5 is freed.
void TweenManager::Impl::Compact() {
    if (busy > 0 || !needsCompact) return;
    needsCompact = false;
    // Destructors run by FreeRecord may kill other tweens and so call Compact again. The guard
    // makes that inner call return before it touches `toFree`; it leaves needsCompact set, so the
    // next Compact picks those tweens up.
    TweenBusy guard(*this);
    toFree.clear();
    size_t kept = 0;
    for (uint32_t index : running) {
        const TweenData& t = pool[index];
        if (t.state == TweenState::Active && !t.nested) {
            running[kept++] = index;
        } else if (t.state == TweenState::Ended && !t.nested) {
            toFree.push_back(index);
        }
        // Nested records leave the list and are freed with their sequence; Free ones already were.
    }
    // The list must be settled before anything is freed, because a destructor may create a tween
    // and append to it.
    running.resize(kept);
    for (size_t i = 0; i < toFree.size(); ++i) FreeRecord(toFree[i]);
    toFree.clear();
}

// A tween without a link has nothing that could vanish, so it counts as alive.
bool TweenManager::Impl::TargetAlive(const TweenData& t) const {
    return !t.linked || t.target.Get() != nullptr;
}

// A GameObject also matches the tweens linked to its components, but a component does not match
// tweens linked to its GameObject. One matching child is enough to match a whole sequence, which
// is then killed or completed as a unit.
bool TweenManager::Impl::MatchesTarget(const TweenData& t, const Object* target) const {
    if (t.linked) {
        const Object* obj = t.target.Get();
        if (obj && obj == target) return true;
        if (const auto* c = dynamic_cast<const Component*>(obj); c && &c->gameObject() == target) return true;
    }
    if (t.seq)
        for (const SeqItem& item : t.seq->items)
            if (item.child != kNoTween && MatchesTarget(pool[item.child], target)) return true;
    return false;
}

void TweenManager::Impl::EndRecord(uint32_t index, EndMode mode) {
    TweenData& t = pool[index];
    if (t.state != TweenState::Active) return;
    // Ended before any callback runs, so a callback that kills or completes it finds it gone.
    t.state = TweenState::Ended;
    // From here on, Find rejects every handle made for this tween.
    ++t.generation;
    needsCompact = true;
    // Children end first, so their OnKill runs before the sequence's own OnComplete. Completion is
    // passed down as Killed, because a child's OnComplete belongs to the moment the sequence plays
    // that child to its end.
    if (t.seq)
        for (const SeqItem& item : t.seq->items)
            if (item.child != kNoTween) EndRecord(item.child, mode == EndMode::Quiet ? EndMode::Quiet : EndMode::Killed);
    if (mode == EndMode::Quiet) return;
    if (mode == EndMode::Completed) {
        // Moved into a local so that the callable lives through its own call whatever happens to
        // the record. Its captures are released at the end of the block, before OnKill runs.
        const std::function<void()> onComplete = std::move(t.onComplete);
        InvokeTweenCallback(onComplete, "OnComplete");
    }
    const std::function<void()> onKill = std::move(t.onKill);
    InvokeTweenCallback(onKill, "OnKill");
}

// ---- playing -------------------------------------------------------------------------------

float TweenManager::Impl::FullDuration(const TweenData& t) const {
    const float loopLength = t.kind == TweenKind::Sequence ? t.seq->duration : t.duration;
    if (loopLength <= 0) return 0;  // loops of no length are over at once, however many
    // Three loops of 0.5 s give 1.5 s. Infinity makes the end test in Advance fail, so an endless
    // tween runs until something ends it.
    return t.loops < 0 ? std::numeric_limits<float>::infinity() : loopLength * static_cast<float>(t.loops);
}

// A yoyo with an even number of loops finishes where it began: from 0 to 10, two loops end on 0
// and three end on 10.
Value4 TweenManager::Impl::FinalValue(const TweenData& t) const {
    const bool backAtStart = t.loopType == LoopType::Yoyo && t.loops > 0 && t.loops % 2 == 0;
    return backAtStart ? t.start : t.end;
}

// Finds the loop the playhead is in and the progress within it. With duration 2, three loops and
// position 2.5, progress is 1.25: one loop is done and 0.25 of the next. Restart eases 0.25, Yoyo
// eases 0.75.
Value4 TweenManager::Impl::ValueAt(const TweenData& t, float position) const {
    if (t.duration <= 0) return FinalValue(t);
    float progress = position * t.invDuration;
    if (progress >= 1.f) {
        const float loopsPlayed = std::floor(progress);
        // Without this, a position exactly on the end would count as the start of another loop and
        // snap back to the start value.
        if (t.loops > 0 && loopsPlayed >= static_cast<float>(t.loops)) return FinalValue(t);
        // Clamped because rounding in the subtraction can land slightly outside 0 to 1.
        progress = Clamp01((position - loopsPlayed * t.duration) * t.invDuration);
        // A yoyo plays its odd loops backwards, ease and all.
        if (t.loopType == LoopType::Yoyo && (static_cast<int64_t>(loopsPlayed) & 1) != 0) progress = 1.f - progress;
    }
    return Lerp(t.start, t.end, Evaluate(t.ease, progress));
}

// Returns false when the target has vanished or the getter threw. The casts hold because
// CreateTween links scene tweens to the object they were made for and SetTarget refuses to change
// that link.
bool TweenManager::Impl::Read(TweenData& t, Value4& out) {
    Object* obj = nullptr;
    if (t.linked) {
        obj = t.target.Get();
        if (!obj) return false;
    }
    switch (t.kind) {
        case TweenKind::LocalPosition: out = Pack(static_cast<GameObject*>(obj)->transform().localPosition()); return true;
        case TweenKind::Position: out = Pack(static_cast<GameObject*>(obj)->transform().position()); return true;
        case TweenKind::Scale: out = Pack(static_cast<GameObject*>(obj)->transform().localScale()); return true;
        case TweenKind::RotationZ: out = Pack(static_cast<GameObject*>(obj)->transform().localRotation()); return true;
        // The interface pointer is a raw pointer into the component, so it may be used only after
        // the link check above has found the component alive.
        case TweenKind::Alpha: out = Pack(t.iface.alpha->GetAlpha()); return true;
        case TweenKind::Color: out = Pack(t.iface.color->GetColor()); return true;
        case TweenKind::Float:
        case TweenKind::Vec2:
        case TweenKind::Vec3:
        case TweenKind::ColorValue:
            try {
                out = t.access->Get();
                return true;
            } catch (const std::exception& e) {
                Log::Error(kTag, StrFormat("a tween's getter threw: {0}; the tween ends", e.what()));
            } catch (...) {
                Log::Error(kTag, "a tween's getter threw an unknown exception; the tween ends");
            }
            return false;
        case TweenKind::Sequence: return true;
    }
    return true;
}

// Mirrors Read: false means that the value could not be delivered, and Advance and CompleteNow
// then end the tween quietly, without callbacks.
bool TweenManager::Impl::Write(TweenData& t, const Value4& value) {
    Object* obj = nullptr;
    if (t.linked) {
        obj = t.target.Get();
        if (!obj) return false;
    }
    switch (t.kind) {
        case TweenKind::LocalPosition: {
            Transform& tr = static_cast<GameObject*>(obj)->transform();
            // A one-axis move takes the other axes from the position as it is now, not from the
            // start value, so separate x and y tweens can run on one object.
            tr.SetLocalPosition(t.axes == kAllAxes ? ToVec3(value) : WithAxes(tr.localPosition(), value, t.axes));
            return true;
        }
        case TweenKind::Position: {
            Transform& tr = static_cast<GameObject*>(obj)->transform();
            tr.SetPosition(t.axes == kAllAxes ? ToVec3(value) : WithAxes(tr.position(), value, t.axes));
            return true;
        }
        case TweenKind::Scale: static_cast<GameObject*>(obj)->transform().SetLocalScale(ToVec3(value)); return true;
        case TweenKind::RotationZ: static_cast<GameObject*>(obj)->transform().SetLocalRotation(value.v[0]); return true;
        case TweenKind::Alpha: t.iface.alpha->SetAlpha(value.v[0]); return true;
        case TweenKind::Color: t.iface.color->SetColor(ToColor(value)); return true;
        case TweenKind::Float:
        case TweenKind::Vec2:
        case TweenKind::Vec3:
        case TweenKind::ColorValue:
            try {
                t.access->Set(value);
                return true;
            } catch (const std::exception& e) {
                Log::Error(kTag, StrFormat("a tween's setter threw: {0}; the tween ends", e.what()));
            } catch (...) {
                Log::Error(kTag, "a tween's setter threw an unknown exception; the tween ends");
            }
            return false;
        case TweenKind::Sequence: return true;
    }
    return true;
}

bool TweenManager::Impl::StartTween(TweenData& t) {
    // From also sets `started`, which keeps the values it has swapped from being read again here.
    if (t.started) return true;
    Value4 current;
    if (!Read(t, current)) return false;
    t.started = true;
    t.start = current;
    // Done once, at the start: a start of 3 and an offset of 5 give an end of 8. It takes
    // precedence over the shortest turn, so a relative rotation by 360 still makes a full turn.
    if (t.relative) {
        for (int i = 0; i < 4; ++i) t.end.v[i] += current.v[i];
    } else if (t.shortestTurn) {
        // The same end angle, moved within half a turn of the start.
        const float turn = std::remainder(t.end.v[0] - current.v[0], 360.f);
        t.end.v[0] = current.v[0] + turn;
    }
    return true;
}

void TweenManager::Impl::Advance(uint32_t index, float dt) {
    // This reference is used again after callbacks that may create tweens, so the pool must keep
    // its records in place when it grows.
    TweenData& t = pool[index];
    // Set even while the delay is still running, which is why SetDelay is refused from the first
    // frame on.
    t.advanced = true;
    if (t.delayLeft > 0) {
        t.delayLeft -= dt;
        if (t.delayLeft > kTimeEpsilon) {
            // Nothing is written while waiting, but a vanished target still ends the tween now.
            if (!TargetAlive(t)) EndRecord(index, EndMode::Quiet);
            return;
        }
        // Time left over from the delay goes into playing: 0.1 s of delay and a 0.25 s frame start
        // the tween 0.15 s in. The max covers a remainder within the epsilon, which would
        // otherwise give a negative step.
        dt = std::max(0.f, -t.delayLeft);
        t.delayLeft = 0;
    }
    if (t.kind == TweenKind::Sequence) {
        if (!TargetAlive(t)) {
            EndRecord(index, EndMode::Quiet);
            return;
        }
        StepSequence(index, dt, kMaxLoopCrossingsPerFrame);
        // A callback inside the step may have asked for completion, which RequestComplete only
        // noted. The step may also have ended the sequence, hence the state check.
        if (t.state == TweenState::Active && t.pendingComplete) CompleteNow(index);
        return;
    }
    if (!StartTween(t)) {
        EndRecord(index, EndMode::Quiet);
        return;
    }
    t.position += dt;
    // Summed frame times can fall a hair short of the full length; the epsilon lets the tween end
    // now instead of one frame later.
    if (t.position + kTimeEpsilon >= FullDuration(t)) {
        // If the setter itself kills the tween, EndRecord finds it already ended and returns
        // without calling anything twice.
        if (Write(t, FinalValue(t)))
            EndRecord(index, EndMode::Completed);
        else
            EndRecord(index, EndMode::Quiet);
        return;
    }
    // An endless tween keeps its playhead small (two loops keep the yoyo's direction).
    if (t.loops < 0 && t.duration > 0 && t.position >= 2 * t.duration) t.position = std::fmod(t.position, 2 * t.duration);
    if (!Write(t, ValueAt(t, t.position))) EndRecord(index, EndMode::Quiet);
}

void TweenManager::Impl::RequestComplete(uint32_t index) {
    TweenData& t = pool[index];
    if (t.state != TweenState::Active) return;
    // A sequence whose callbacks are running finishes its step first, then completes.
    if (t.stepping)
        t.pendingComplete = true;
    else
        CompleteNow(index);
}

// Skips the remaining delay and finishes at once. OnComplete and OnKill run inside this call, so
// callers hold a busy guard.
void TweenManager::Impl::CompleteNow(uint32_t index) {
    TweenData& t = pool[index];
    if (t.state != TweenState::Active) return;
    t.advanced = true;
    t.pendingComplete = false;
    t.delayLeft = 0;
    if (t.kind == TweenKind::Sequence) {
        if (!TargetAlive(t)) {
            EndRecord(index, EndMode::Quiet);
            return;
        }
        if (!t.seq->built) BuildSequence(t);
        // Endless loops become a finite count that ends with the current loop: at loopIndex 2 the
        // count is 3. The infinite step below needs an end to reach.
        if (t.loops < 0) t.loops = t.seq->loopIndex + 1;
        StepSequence(index, std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max());
        return;
    }
    // Needed even for a tween that has not begun: the final value may be the start value, and
    // relative or shortest-turn ends are worked out here.
    if (!StartTween(t)) {
        EndRecord(index, EndMode::Quiet);
        return;
    }
    // At position 2.5 with duration 1 this gives 3 loops. Advance shortens the playhead by whole
    // pairs of loops, so the count may be smaller than the loops really played, but it stays odd
    // or even as before, and that decides where a yoyo ends.
    if (t.loops < 0) t.loops = t.duration > 0 ? static_cast<int>(std::floor(t.position / t.duration)) + 1 : 1;
    if (Write(t, FinalValue(t)))
        EndRecord(index, EndMode::Completed);
    else
        EndRecord(index, EndMode::Quiet);
}

// ---- handles -------------------------------------------------------------------------------

namespace {
// The result of one lookup, for use within one call. `impl` can be set while `tween` is null, so
// the test looks at `tween`.
struct Located {
    TweenManager::Impl* impl = nullptr;
    TweenData* tween = nullptr;
    explicit operator bool() const { return tween != nullptr; }
};

Located Locate(const TweenRef& ref) {
    Located l;
    l.impl = TweenAccess::Of(ref);
    if (l.impl) l.tween = l.impl->Find(ref);
    return l;
}

// Timing of a tween inside a sequence is part of the sequence's timeline, fixed when added.
bool TimingEditable(const TweenData& t, std::string_view what) {
    if (t.nested) {
        Log::Warning(kTag, StrFormat("{0} ignored: the tween is inside a sequence; set it before adding it", what));
        return false;
    }
    return true;
}
}  // namespace

bool TweenHandleBase::IsActive() const { return static_cast<bool>(Locate(m_Ref)); }

bool TweenHandleBase::IsNested() const {
    const Located l = Locate(m_Ref);
    return l && l.tween->nested;
}

float TweenHandleBase::Duration(bool includeLoops) const {
    const Located l = Locate(m_Ref);
    if (!l) return 0;
    if (!includeLoops) return l.tween->kind == TweenKind::Sequence ? l.tween->seq->duration : l.tween->duration;
    // Internally an endless tween lasts infinity, but callers are promised -1, so that case is
    // taken out first.
    return l.tween->loops < 0 ? -1.f : l.impl->FullDuration(*l.tween);
}

void TweenHandleBase::Kill(bool complete) const {
    const Located l = Locate(m_Ref);
    if (!l) return;
    if (l.tween->nested) {
        Log::Warning(kTag, "Kill ignored: the tween is inside a sequence; kill the sequence");
        return;
    }
    {
        // Callbacks run inside this block. The guard keeps the record from being freed while
        // EndRecord is still using it.
        TweenBusy busy(*l.impl);
        if (complete)
            l.impl->RequestComplete(m_Ref.index);
        else
            l.impl->EndRecord(m_Ref.index, EndMode::Killed);
    }
    if (!l.impl->updating) l.impl->Compact();
}

void TweenHandleBase::Complete() const {
    const Located l = Locate(m_Ref);
    if (!l) return;
    if (l.tween->nested) {
        Log::Warning(kTag, "Complete ignored: the tween is inside a sequence; complete the sequence");
        return;
    }
    {
        TweenBusy busy(*l.impl);
        l.impl->RequestComplete(m_Ref.index);
    }
    if (!l.impl->updating) l.impl->Compact();
}

void TweenHandleBase::DoSetDelay(float seconds) const {
    const Located l = Locate(m_Ref);
    if (!l || !TimingEditable(*l.tween, "SetDelay")) return;
    if (l.tween->advanced) {
        Log::Warning(kTag, "SetDelay ignored: the tween has already begun");
        return;
    }
    const float delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.f;
    // Advance counts `delayLeft` down, while `delay` keeps the full length.
    l.tween->delay = delay;
    l.tween->delayLeft = delay;
}

// Setting an id on a nested tween stores it, but searches by id skip nested tweens and so do not
// find it.
void TweenHandleBase::DoSetId(std::string id) const {
    const Located l = Locate(m_Ref);
    if (!l) return;
    l.tween->stringId = std::move(id);
    l.tween->hasStringId = true;
    l.tween->hasIntId = false;
}

void TweenHandleBase::DoSetId(int id) const {
    const Located l = Locate(m_Ref);
    if (!l) return;
    l.tween->intId = id;
    l.tween->hasIntId = true;
    l.tween->hasStringId = false;
    l.tween->stringId.clear();
}

void TweenHandleBase::DoSetLoops(int count, LoopType type) const {
    const Located l = Locate(m_Ref);
    if (!l || !TimingEditable(*l.tween, "SetLoops")) return;
    // Stores -1 for any negative count and 1 for 0, so the rest of the code can go by the sign. A
    // single tween that is already playing follows the new count from its next Advance.
    l.tween->loops = count < 0 ? -1 : (count == 0 ? 1 : count);
    l.tween->loopType = type;
}

void TweenHandleBase::DoSetUpdate(bool unscaledTime) const {
    const Located l = Locate(m_Ref);
    if (!l || !TimingEditable(*l.tween, "SetUpdate")) return;
    l.tween->unscaled = unscaledTime;
}

void TweenHandleBase::DoSetTarget(const Object* target) const {
    const Located l = Locate(m_Ref);
    if (!l) return;
    TweenData& t = *l.tween;
    // Scene tweens cast the linked object to a fixed type or use an interface pointer that lives
    // as long as it does. Another target would break both.
    if (!IsPlainKind(t.kind) && t.kind != TweenKind::Sequence) {
        Log::Warning(kTag, "SetTarget ignored: a tween of a scene object keeps the object it was made for");
        return;
    }
    // A null target removes the link, and the tween no longer ends with any object.
    t.linked = target != nullptr;
    t.target = target;
}

void TweenHandleBase::DoOnComplete(std::function<void()> callback) const {
    if (const Located l = Locate(m_Ref)) l.tween->onComplete = std::move(callback);
}

void TweenHandleBase::DoOnKill(std::function<void()> callback) const {
    if (const Located l = Locate(m_Ref)) l.tween->onKill = std::move(callback);
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (const Located l = Locate(m_Ref)) l.tween->ease = ease;
    return *this;
}

TweenHandle TweenHandle::SetRelative(bool relative) const {
    const Located l = Locate(m_Ref);
    if (!l) return *this;
    // By then the end value has already been made absolute, so the flag would come too late.
    if (l.tween->started) {
        Log::Warning(kTag, "SetRelative ignored: the tween has already read its start value");
        return *this;
    }
    l.tween->relative = relative;
    return *this;
}

TweenHandle TweenHandle::From(bool relative) const {
    const Located l = Locate(m_Ref);
    if (!l) return *this;
    TweenData& t = *l.tween;
    if (t.kind == TweenKind::Sequence) return *this;
    if (t.started) {
        Log::Warning(kTag, "From ignored: the tween has already read its start value");
        return *this;
    }
    Value4 current;
    if (!l.impl->Read(t, current)) return *this;
    // Until the tween starts, `end` still holds the value the caller gave. With a current value of
    // 10 and an end of 3, the tween runs from 3 to 10; when relative, it runs from 13 to 10.
    Value4 from = t.end;
    if (relative)
        for (int i = 0; i < 4; ++i) from.v[i] += current.v[i];
    t.start = from;
    t.end = current;
    // Keeps StartTween from replacing the start value with whatever the target holds when a delay
    // is over.
    t.started = true;
    t.relative = false;
    // Written now rather than in the first frame, so the target does not show its old value while
    // it waits for its first update or a delay.
    l.impl->Write(t, from);
    return *this;
}

// ---- creation ------------------------------------------------------------------------------

namespace {
// The common path of all single tweens. `target` is the object whose life the tween follows and
// may be null for plain values; `iface` is used only by the alpha and colour kinds.
TweenHandle CreateTween(TweenKind kind, const Object* target, const Value4& end, float duration,
                        std::unique_ptr<ValueAccess> access = nullptr, void* iface = nullptr) {
    TweenManager::Impl* m = TweenAccess::CurrentImpl();
    if (!m) {
        Log::Error(kTag, "no runtime is running: the tween is not created");
        return {};
    }
    const uint32_t index = m->Create(kind);
    TweenData& t = m->pool[index];
    t.end = end;
    t.duration = SanitizedDuration(duration);
    t.invDuration = t.duration > 0 ? 1.f / t.duration : 0.f;
    if (target) {
        t.linked = true;
        t.target = target;
    }
    t.access = std::move(access);
    t.iface.alpha = nullptr;
    // A void pointer must be cast back to exactly the type it came from. Fade and ColorTo
    // therefore pass the interface pointer, not the component pointer, whose address may differ.
    if (kind == TweenKind::Alpha) t.iface.alpha = static_cast<IAlphaTarget*>(iface);
    if (kind == TweenKind::Color) t.iface.color = static_cast<IColorTarget*>(iface);
    return TweenHandle(m->RefOf(index));
}

TweenHandle TransformTween(TweenKind kind, GameObject* target, const Value4& end, float duration, const char* name) {
    if (!target) {
        Log::Warning(kTag, StrFormat("Tweens::{0} needs a target object; no tween is made", name));
        return {};
    }
    return CreateTween(kind, target, end, duration);
}

template <class T>
TweenHandle PlainTween(TweenKind kind, std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    // Refused here because calling an empty std::function throws, which would otherwise show up
    // only once the tween plays.
    if (!getter || !setter) {
        Log::Warning(kTag, "Tweens::To needs both a getter and a setter; no tween is made");
        return {};
    }
    return CreateTween(kind, nullptr, Pack(end), duration,
                       std::make_unique<TypedAccess<T>>(std::move(getter), std::move(setter)));
}
}  // namespace

namespace Tweens {

TweenHandle LocalMove(GameObject* target, Vec3 end, float duration) {
    return TransformTween(TweenKind::LocalPosition, target, Pack(end), duration, "LocalMove");
}
TweenHandle Move(GameObject* target, Vec3 end, float duration) {
    return TransformTween(TweenKind::Position, target, Pack(end), duration, "Move");
}

namespace {
// `axis` is 0, 1 or 2 and picks both the lane of the end value and the mask bit: axis 1 gives mask
// 2, which WithAxes reads as y. The mask is set before the caller gets the handle, so a From
// chained to it already leaves the other axes alone.
TweenHandle OneAxisMove(TweenKind kind, GameObject* target, int axis, float end, float duration, const char* name) {
    Value4 v;
    v.v[axis] = end;
    const TweenHandle h = TransformTween(kind, target, v, duration, name);
    // An empty handle from a failed creation has manager 0, so Of returns null and nothing is
    // changed.
    if (TweenManager::Impl* m = TweenAccess::Of(h.Ref()))
        if (TweenData* t = m->Find(h.Ref())) t->axes = static_cast<uint8_t>(1u << axis);
    return h;
}
}  // namespace

TweenHandle LocalMoveX(GameObject* target, float end, float duration) {
    return OneAxisMove(TweenKind::LocalPosition, target, 0, end, duration, "LocalMoveX");
}
TweenHandle LocalMoveY(GameObject* target, float end, float duration) {
    return OneAxisMove(TweenKind::LocalPosition, target, 1, end, duration, "LocalMoveY");
}
TweenHandle MoveX(GameObject* target, float end, float duration) {
    return OneAxisMove(TweenKind::Position, target, 0, end, duration, "MoveX");
}
TweenHandle MoveY(GameObject* target, float end, float duration) {
    return OneAxisMove(TweenKind::Position, target, 1, end, duration, "MoveY");
}
TweenHandle Scale(GameObject* target, Vec3 end, float duration) {
    return TransformTween(TweenKind::Scale, target, Pack(end), duration, "Scale");
}
TweenHandle Scale(GameObject* target, float end, float duration) { return Scale(target, Vec3{end, end, end}, duration); }
TweenHandle RotateZ(GameObject* target, float endDegrees, float duration, RotateMode mode) {
    // The end angle stays as given here; StartTween shortens the turn once it knows the start
    // angle. With Literal, 0 to 360 makes a full turn.
    const TweenHandle h = TransformTween(TweenKind::RotationZ, target, Pack(endDegrees), duration, "RotateZ");
    if (TweenManager::Impl* m = TweenAccess::Of(h.Ref()))
        if (TweenData* t = m->Find(h.Ref())) t->shortestTurn = mode == RotateMode::Shortest;
    return h;
}

TweenHandle Fade(Component* target, float endAlpha, float duration) {
    // A null component and one without the interface both give null, so one test covers both and
    // only the message differs.
    auto* alpha = dynamic_cast<IAlphaTarget*>(target);
    if (!alpha) {
        Log::Warning(kTag, target ? "Tweens::Fade: the component has no opacity (it does not implement IAlphaTarget)"
                                  : "Tweens::Fade needs a target component; no tween is made");
        return {};
    }
    // Linked to the component rather than its GameObject, so the tween ends when the component
    // goes; Kill on the GameObject still finds it through MatchesTarget.
    return CreateTween(TweenKind::Alpha, target, Pack(endAlpha), duration, nullptr, alpha);
}

TweenHandle ColorTo(Component* target, Color end, float duration) {
    auto* color = dynamic_cast<IColorTarget*>(target);
    if (!color) {
        Log::Warning(kTag, target ? "Tweens::ColorTo: the component has no colour (it does not implement IColorTarget)"
                                  : "Tweens::ColorTo needs a target component; no tween is made");
        return {};
    }
    return CreateTween(TweenKind::Color, target, Pack(end), duration, nullptr, color);
}

TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    return PlainTween<float>(TweenKind::Float, std::move(getter), std::move(setter), end, duration);
}
TweenHandle To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration) {
    return PlainTween<Vec2>(TweenKind::Vec2, std::move(getter), std::move(setter), end, duration);
}
TweenHandle To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration) {
    return PlainTween<Vec3>(TweenKind::Vec3, std::move(getter), std::move(setter), end, duration);
}
TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration) {
    return PlainTween<Color>(TweenKind::ColorValue, std::move(getter), std::move(setter), end, duration);
}

SequenceHandle Sequence() {
    TweenManager::Impl* m = TweenAccess::CurrentImpl();
    if (!m) {
        Log::Error(kTag, "no runtime is running: the sequence is not created");
        return {};
    }
    // Starts with no elements; its length comes from its timeline, not from the `duration` field
    // that single tweens use.
    return SequenceHandle(m->RefOf(m->Create(TweenKind::Sequence)));
}

SequenceHandle DelayedCall(float seconds, std::function<void()> callback, bool unscaledTime) {
    // The pause moves the end of the timeline to `seconds`, and the callback is placed at that
    // end. Killing the returned handle before then cancels the call.
    return Sequence().AppendInterval(seconds).AppendCallback(std::move(callback)).SetUpdate(unscaledTime);
}

}  // namespace Tweens
}  // namespace eng

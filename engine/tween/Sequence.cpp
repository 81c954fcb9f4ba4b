// Sequences: building the timeline and playing it forwards and backwards.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenData.h"

namespace eng {
namespace {
constexpr const char* kTag = "Tween";

// Negative, infinite and NaN times become 0. A NaN that got into the timeline would break the
// strict ordering std::sort needs in BuildSequence.
float SanitizedTime(float seconds, const char* what) {
    if (std::isfinite(seconds) && seconds >= 0) return seconds;
    Log::Warning(kTag, StrFormat("Sequence::{0}: a time must be 0 or more seconds, not {1}; 0 is used", what, seconds));
    return 0;
}

// Calls a callback stored in the sequence. It is moved out while it runs so that the callback may
// replace itself; it goes back unless it did.
void RunStored(std::function<void()>& slot, std::string_view what) {
    if (!slot) return;
    std::function<void()> fn = std::move(slot);
    // A moved-from std::function may still hold something, so it is emptied explicitly; the test
    // after the call relies on that to tell whether the callback stored a new one.
    slot = nullptr;
    InvokeTweenCallback(fn, what);
    if (!slot) slot = std::move(fn);
}
}  // namespace

// Gate for the building calls. A stale reference or a plain tween gives nullptr silently; only a
// sequence that has begun to play is logged.
TweenData* TweenManager::Impl::EditableSequence(const TweenRef& ref) {
    TweenData* s = Find(ref);
    if (!s || s->kind != TweenKind::Sequence) return nullptr;
    if (s->advanced) {
        Log::Warning(kTag, "a sequence cannot be changed once it has begun to play; the change is ignored");
        return nullptr;
    }
    return s;
}

// All checks come before the first change to the sequence, so a refused tween leaves it as it was.
// `at` counts only when neither flag is set. Example: appending a 2 s tween to an empty sequence
// places it at 0..2; joining a 3 s one places it at 0..3, and the next append starts at 3.
bool TweenManager::Impl::AddToSequence(const TweenRef& seqRef, float at, const TweenRef& childRef, bool isJoin,
                                       bool isAppend) {
    TweenData* s = EditableSequence(seqRef);
    if (!s) return false;
    TweenData* c = Find(childRef);
    if (!c) {
        Log::Warning(kTag, "Sequence: the tween to add has ended or was never made; nothing is added");
        return false;
    }
    if (c->kind == TweenKind::Sequence) {
        Log::Error(kTag, "Sequence: a sequence cannot hold another sequence; nothing is added");
        return false;
    }
    if (c->nested) {
        Log::Warning(kTag, "Sequence: the tween already belongs to a sequence; nothing is added");
        return false;
    }
    if (c->advanced) {
        Log::Warning(kTag, "Sequence: the tween is already playing; add tweens in the step that makes them");
        return false;
    }
    // An endless child has no end to put on the timeline, and a negative count would place its end
    // before its start.
    if (c->loops < 0) {
        Log::Warning(kTag, "Sequence: a tween with infinite loops plays once inside a sequence");
        c->loops = 1;
    }
    SequenceData& q = *s->seq;
    if (isAppend) at = q.duration;
    if (isJoin) at = q.lastInsert;
    c->nested = true;
    c->parent = seqRef.index;
    needsCompact = true;  // the child leaves the running list
    SeqItem item;
    item.child = childRef.index;
    // The child's delay moves its start but not `lastInsert`, so a later Join counts from the
    // undelayed point. With at = 1, delay 0.5, duration 2 and 3 loops, the child spans 1.5 to 7.5.
    item.start = at + c->delay;
    item.end = item.start + c->duration * static_cast<float>(c->loops);
    q.duration = std::max(q.duration, item.end);
    q.lastInsert = at;
    q.items.push_back(std::move(item));
    return true;
}

// Flattens the items into one time-sorted event list, which MoveSequence walks in either direction
// with a cursor. A callback gives one event, a tween two.
void TweenManager::Impl::BuildSequence(TweenData& s) {
    SequenceData& q = *s.seq;
    q.built = true;
    q.events.clear();
    q.events.reserve(q.items.size() * 2);
    for (uint32_t i = 0; i < q.items.size(); ++i) {
        const SeqItem& item = q.items[i];
        if (item.child == kNoTween) {
            q.events.push_back({item.start, i, SeqEventKind::Call});
        } else {
            q.events.push_back({item.start, i, SeqEventKind::Start});
            q.events.push_back({item.end, i, SeqEventKind::End});
        }
    }
    // At one instant: tweens that end there first (what comes after them reads their end
    // values), then starts and callbacks in the order they were added. A tween of no length
    // starts before it ends.
    auto key = [&q](const SeqEvent& e) {
        const SeqItem& item = q.items[e.item];
        const int rank = e.kind == SeqEventKind::End && item.end > item.start ? 0 : 1;
        // The last field puts a zero-length tween's start before its end. No two events share a
        // key, so it does not matter that std::sort is unstable.
        return std::make_tuple(e.time, rank, e.item, e.kind == SeqEventKind::End ? 1 : 0);
    };
    std::sort(q.events.begin(), q.events.end(), [&key](const SeqEvent& a, const SeqEvent& b) { return key(a) < key(b); });
    if (q.duration <= 0 && s.loops < 0) Log::Warning(kTag, "a sequence of no length cannot loop forever; it plays once");
}

// Spends dt in stretches, each up to the next end of the timeline. Example: duration 2, playhead
// at 1.5, dt 1, Restart with 2 loops: 0.5 is spent reaching 2, the sequence rewinds, and the other
// 0.5 moves it to 0.5.
void TweenManager::Impl::StepSequence(uint32_t index, float dt, int maxLoopCrossings) {
    TweenData& s = pool[index];
    SequenceData& q = *s.seq;
    if (!q.built) BuildSequence(s);
    // Loops of no length would spin without end (SetLoops may come after the build).
    if (q.duration <= 0) s.loops = 1;
    s.stepping = true;
    int crossings = 0;
    // The state is read again on each pass because callbacks fired by the move may have ended the
    // sequence.
    while (s.state == TweenState::Active) {
        const bool forward = s.loopType != LoopType::Yoyo || q.loopIndex % 2 == 0;
        const float left = forward ? q.duration - q.pos : q.pos;
        if (dt + kTimeEpsilon < left) {
            MoveSequence(index, forward ? q.pos + dt : q.pos - dt);
            break;
        }
        // The epsilon above lets a step slightly short of the edge count as reaching it, so the
        // difference can be just below zero.
        dt = std::max(0.f, dt - left);
        if (!MoveSequence(index, forward ? q.duration : 0.f)) break;
        ++q.loopIndex;
        if (s.loops >= 0 && q.loopIndex >= s.loops) {
            EndRecord(index, EndMode::Completed);
            break;
        }
        // The counter then runs 1, 0, 1, 0 and cannot overflow however long the sequence plays.
        if (s.loops < 0 && q.loopIndex >= 2) q.loopIndex -= 2;  // only the yoyo's direction matters
        if (s.loopType == LoopType::Restart) {
            if (!Rewind(index)) break;
        } else {
            q.turned = true;
        }
        // Bounds the work of a long frame on a very short sequence; the rest of dt is dropped.
        if (++crossings >= maxLoopCrossings) break;
    }
    s.stepping = false;
}

// Fires the events between the old and new playhead, then updates the tweens still running. The
// cursor splits events passed from events ahead, and moves before an event fires. With events at
// 0, 1, 1 and 3, going from 0.5 to 2 takes it from 1 to 3. False means the sequence is no longer
// active.
bool TweenManager::Impl::MoveSequence(uint32_t index, float to) {
    TweenData& s = pool[index];
    SequenceData& q = *s.seq;
    const float from = q.pos;
    // A callback at a yoyo's turning point ran as the playhead arrived; leaving it does not
    // call it again.
    const bool turned = q.turned;
    // A move of no length keeps the mark, so the next real move still skips the callback.
    if (to != from) q.turned = false;
    auto skip = [&](const SeqEvent& e) { return turned && e.kind == SeqEventKind::Call && e.time == from; };
    if (to >= from) {
        while (q.cursor < q.events.size() && q.events[q.cursor].time <= to + kTimeEpsilon) {
            const SeqEvent e = q.events[q.cursor++];
            if (!skip(e) && !FireEvent(index, e, true)) return false;
        }
    } else {
        while (q.cursor > 0 && q.events[q.cursor - 1].time + kTimeEpsilon >= to) {
            const SeqEvent e = q.events[--q.cursor];
            if (!skip(e) && !FireEvent(index, e, false)) return false;
        }
    }
    q.pos = to;
    return ApplyRunning(index, to);
}

// Forwards a child goes Waiting, Running, Done; backwards it retraces those states. Breaking out
// of the switch means a write or start failed and ends the sequence.
bool TweenManager::Impl::FireEvent(uint32_t index, const SeqEvent& e, bool forward) {
    TweenData& s = pool[index];
    SeqItem& item = s.seq->items[e.item];
    switch (e.kind) {
        case SeqEventKind::Call:
            RunStored(item.callback, "sequence");
            return s.state == TweenState::Active;
        case SeqEventKind::Start: {
            TweenData& c = pool[item.child];
            if (forward) {
                if (item.state != ChildState::Waiting) return true;
                // The start value is read here, when the playhead first reaches the tween.
                if (!StartTween(c)) break;
                item.state = ChildState::Running;
            } else {
                if (item.state == ChildState::Waiting) return true;
                item.state = ChildState::Waiting;
                // Going back past the start restores the value the target had before this tween.
                if (!Write(c, c.start)) break;
            }
            return true;
        }
        case SeqEventKind::End: {
            TweenData& c = pool[item.child];
            if (!forward) {
                // No write is needed here: ApplyRunning sets the value at the end of the same
                // move, unless the move also passes the child's start.
                if (item.state == ChildState::Done) item.state = ChildState::Running;
                return true;
            }
            if (item.state != ChildState::Running) return true;
            item.state = ChildState::Done;
            // One step can jump over a whole tween, and ApplyRunning skips children that are Done,
            // so the final value has to be written here.
            if (!Write(c, FinalValue(c))) break;
            RunStored(c.onComplete, "OnComplete");
            return s.state == TweenState::Active;
        }
    }
    // A tween of the sequence lost its target: the whole sequence ends quietly.
    EndRecord(index, EndMode::Quiet);
    return false;
}

bool TweenManager::Impl::ApplyRunning(uint32_t index, float at) {
    SequenceData& q = *pool[index].seq;
    for (const SeqItem& item : q.items) {
        if (item.state != ChildState::Running) continue;
        TweenData& c = pool[item.child];
        // Time within the child, across all its loops: for a span of 1.5 to 7.5 and the playhead
        // at 4 it is 2.5. The clamp covers events fired an epsilon early, when `at` is still just
        // before the start.
        const float local = std::clamp(at - item.start, 0.f, item.end - item.start);
        if (!Write(c, ValueAt(c, local))) {
            EndRecord(index, EndMode::Quiet);
            return false;
        }
    }
    return true;
}

// Jumps back to the beginning without firing events, so no callback runs, unlike a backward
// MoveSequence. If one tween takes a value from 0 to 1 and the next from 1 to 5, it writes 1, then
// 0.
bool TweenManager::Impl::Rewind(uint32_t index) {
    SequenceData& q = *pool[index].seq;
    // Latest first, so that the earliest tween's start value is what a shared target keeps.
    for (size_t i = q.items.size(); i-- > 0;) {
        SeqItem& item = q.items[i];
        if (item.child == kNoTween || item.state == ChildState::Waiting) continue;
        item.state = ChildState::Waiting;
        TweenData& c = pool[item.child];
        if (!Write(c, c.start)) {
            EndRecord(index, EndMode::Quiet);
            return false;
        }
    }
    q.cursor = 0;
    q.pos = 0;
    return true;
}

// ---- the handle ----------------------------------------------------------------------------

SequenceHandle SequenceHandle::Append(const TweenHandle& tween) const {
    if (auto* m = TweenAccess::Of(m_Ref)) m->AddToSequence(m_Ref, 0, tween.Ref(), false, true);
    return *this;
}

// Starts alongside the last thing added, which may also be a callback or an interval.
SequenceHandle SequenceHandle::Join(const TweenHandle& tween) const {
    if (auto* m = TweenAccess::Of(m_Ref)) m->AddToSequence(m_Ref, 0, tween.Ref(), true, false);
    return *this;
}

SequenceHandle SequenceHandle::Insert(float atSeconds, const TweenHandle& tween) const {
    if (auto* m = TweenAccess::Of(m_Ref)) m->AddToSequence(m_Ref, SanitizedTime(atSeconds, "Insert"), tween.Ref(), false, false);
    return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) const {
    auto* m = TweenAccess::Of(m_Ref);
    TweenData* s = m ? m->EditableSequence(m_Ref) : nullptr;
    if (!s) return *this;
    SequenceData& q = *s->seq;
    // Taken before the duration grows: with duration 2 and an interval of 1, a Join starts at 2
    // and an Append at 3.
    q.lastInsert = q.duration;
    q.duration += SanitizedTime(seconds, "AppendInterval");
    return *this;
}

SequenceHandle SequenceHandle::PrependInterval(float seconds) const {
    auto* m = TweenAccess::Of(m_Ref);
    TweenData* s = m ? m->EditableSequence(m_Ref) : nullptr;
    if (!s) return *this;
    const float shift = SanitizedTime(seconds, "PrependInterval");
    SequenceData& q = *s->seq;
    for (SeqItem& item : q.items) {
        item.start += shift;
        item.end += shift;
    }
    q.duration += shift;
    // Shifted with the items, so a following Join still lines up with the same one.
    q.lastInsert += shift;
    return *this;
}

SequenceHandle SequenceHandle::AppendCallback(std::function<void()> callback) const {
    auto* m = TweenAccess::Of(m_Ref);
    TweenData* s = m ? m->EditableSequence(m_Ref) : nullptr;
    if (!s) return *this;
    return InsertCallback(s->seq->duration, std::move(callback));
}

SequenceHandle SequenceHandle::InsertCallback(float atSeconds, std::function<void()> callback) const {
    auto* m = TweenAccess::Of(m_Ref);
    TweenData* s = m ? m->EditableSequence(m_Ref) : nullptr;
    if (!s) return *this;
    if (!callback) {
        Log::Warning(kTag, "Sequence: an empty callback is not added");
        return *this;
    }
    SequenceData& q = *s->seq;
    SeqItem item;
    item.start = item.end = SanitizedTime(atSeconds, "InsertCallback");
    item.callback = std::move(callback);
    // A callback past the end lengthens the sequence so that the playhead reaches it: at 3 in a 2
    // s sequence, the duration becomes 3.
    q.duration = std::max(q.duration, item.start);
    q.lastInsert = item.start;
    q.items.push_back(std::move(item));
    return *this;
}

}  // namespace eng

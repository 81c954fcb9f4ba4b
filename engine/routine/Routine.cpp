/*
 * Drives coroutines frame by frame: awaiters store a wait in the suspended routine's promise, and
 * the scheduler resumes the routine once that wait is over. An entry owns the root of a chain of
 * nested routines, while waiting and resuming concern the innermost one. Stop and StopAllFor mark
 * entries, and the sweep that destroys them is put off while a tick or resume is on the stack, so
 * a routine can stop itself. An owner's m_RunningRoutines goes up in Start and comes down in
 * Finish or StopAllFor.
 */
#include "engine/routine/Routine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {
namespace {
RoutineScheduler* g_current = nullptr;

// Follows the child links to the innermost routine, the one whose wait counts: a root awaiting A,
// which awaits B, gives B.
Routine::Handle Leaf(Routine::Handle h) {
    while (h && h.promise().child) h = h.promise().child;
    return h;
}
}  // namespace

void Routine::promise_type::unhandled_exception() {
    // Exceptions never leave a routine: it ends here, with a line in the log.
    try {
        // Rethrows the exception being handled so that its type can be told apart; this is valid
        // only while a handler is active, as it is when the coroutine calls this function.
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine", StrFormat("a routine ended with an exception: {0}", e.what()));
    } catch (...) {
        Log::Error("Routine", "a routine ended with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The old frame is destroyed before the new one is taken over, and the source is emptied
        // below so that two objects never destroy the same frame. A self-move would destroy the
        // frame being kept, hence the test above.
        if (m_Handle) m_Handle.destroy();
        m_Handle = o.m_Handle;
        m_Parent = o.m_Parent;
        o.m_Handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_Handle) m_Handle.destroy();
}

void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
    // Taken when the routine suspends, not when the awaiter was made, so frames are counted from
    // the actual suspension.
    wait.startFrame = Time::frameCount();
    h.promise().wait = std::move(wait);
}

WaitAwaiter WaitForSeconds(float seconds) {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::Seconds;
    // The deadline is fixed by this call, not by the later co_await. Zero or a negative value
    // gives a deadline of now, yet Ready still holds the routine until a later frame.
    a.wait.until = Time::Current().time + (seconds > 0 ? seconds : 0);
    return a;
}

WaitAwaiter WaitForSecondsRealtime(float seconds) {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::RealSeconds;
    a.wait.until = Time::Current().unscaledTime + (seconds > 0 ? seconds : 0);
    return a;
}

WaitAwaiter NextFrame(int frames) {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::Frames;
    a.wait.frames = frames < 1 ? 1 : frames;
    return a;
}

WaitAwaiter WaitForEndOfFrame() {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::EndOfFrame;
    return a;
}

WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::Until;
    a.wait.predicate = std::move(predicate);
    return a;
}

WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

// --- scheduler -------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    // Runs while g_current may still point here, so locals destroyed with their frames can still
    // reach this scheduler through StopCoroutine.
    StopAll();
    if (g_current == this) g_current = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() { return g_current; }
void RoutineScheduler::SetCurrent(RoutineScheduler* scheduler) { g_current = scheduler; }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.Valid() || routine.Done()) return {};
    if (owner && (!owner->gameObject().activeInHierarchy() || owner->IsDestroying())) {
        Log::Warning("Routine", StrFormat("routine not started: object {0} is not active",
                                          owner->gameObject().GetName()));
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = m_NextId++;
    entry->root = routine.Release();
    entry->owner = Handle<Component>(owner);
    entry->ownerRaw = owner;
    entry->hasOwner = owner != nullptr;
    if (owner) ++owner->m_RunningRoutines;
    // Stays valid if the routine starts others and m_Entries reallocates, since the vector holds
    // pointers to the entries.
    Entry* raw = entry.get();
    const RoutineHandle handle{raw->id};
    m_Entries.push_back(std::move(entry));
    // The routine runs up to its first wait before Start returns. If it finishes at once, the
    // sweep below destroys the entry, which is why the handle was copied beforehand.
    Resume(*raw);
    if (m_TickDepth == 0) Sweep();
    return handle;
}

void RoutineScheduler::Resume(Entry& entry) {
    if (entry.stopped) return;
    Routine::Handle leaf = Leaf(entry.root);
    // Saved because a running routine may start another, which nests one Resume inside the other.
    Entry* previous = m_Running;
    m_Running = &entry;
    // Holds off Sweep, so a routine that stops itself does not have its frame destroyed while it
    // is executing.
    ++m_TickDepth;
    leaf.resume();
    --m_TickDepth;
    m_Running = previous;
    // Only the root's end stops the entry; a nested routine that finishes leaves it alive.
    if (entry.root.promise().done) entry.stopped = true;
}

bool RoutineScheduler::Ready(const Entry& entry, bool endOfFrame) const {
    const RoutineWait& w = Leaf(entry.root).promise().wait;
    const Clock& clock = Time::Current();
    using K = RoutineWait::Kind;
    if (endOfFrame) return w.kind == K::EndOfFrame;
    switch (w.kind) {
        case K::None: return true;
        // A wait of 2 frames begun in frame 10 is ready in frame 12.
        case K::Frames: return clock.frameCount - w.startFrame >= w.frames;
        // Requiring a later frame keeps a zero wait from resuming in the frame it began.
        case K::Seconds: return clock.frameCount > w.startFrame && clock.time >= w.until;
        case K::RealSeconds: return clock.frameCount > w.startFrame && clock.unscaledTime >= w.until;
        case K::EndOfFrame: return false;
        case K::Until: return clock.frameCount > w.startFrame && (!w.predicate || w.predicate());
    }
    return false;
}

void RoutineScheduler::Tick() {
    ++m_TickDepth;
    // Routines started during the loop land past this count; Start has already run them to their
    // first wait, so their first check comes with the next tick.
    const size_t count = m_Entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = *m_Entries[i];
        if (e.stopped) continue;
        if (e.hasOwner && !e.owner) { e.stopped = true; continue; }
        if (Ready(e, false)) Resume(e);
    }
    --m_TickDepth;
    Sweep();
}

void RoutineScheduler::TickEndOfFrame() {
    ++m_TickDepth;
    // Ids are collected first, so a routine that waits for the end of frame again is not resumed
    // twice in one pass. Each is looked up again because an earlier routine may have stopped it or
    // added entries.
    std::vector<uint64_t> due;
    for (const auto& e : m_Entries)
        if (!e->stopped && Ready(*e, true)) due.push_back(e->id);
    for (uint64_t id : due) {
        for (const auto& e : m_Entries) {
            if (e->id != id) continue;
            if (!e->stopped && !(e->hasOwner && !e->owner)) Resume(*e);
            // Leaving at once is required: Resume may have grown m_Entries and invalidated this
            // loop's iterators.
            break;
        }
    }
    --m_TickDepth;
    Sweep();
}

void RoutineScheduler::Finish(Entry& entry) {
    if (entry.hasOwner) {
        // Get() gives null once the owner is gone, and then there is no count to lower.
        if (Component* owner = entry.owner.Get()) --owner->m_RunningRoutines;
    }
    if (entry.root) entry.root.destroy();
    entry.root = {};
}

void RoutineScheduler::Sweep() {
    if (m_TickDepth > 0) return;
    // Finishing destroys coroutine frames, whose locals may stop other routines: collect first.
    std::vector<std::unique_ptr<Entry>> finished;
    // The stable partition keeps surviving routines in start order, which is the order Tick
    // resumes them in. Finished entries leave m_Entries before any frame is destroyed, so a Stop
    // made from there walks a consistent list.
    auto it = std::stable_partition(m_Entries.begin(), m_Entries.end(), [](const auto& e) { return !e->stopped; });
    for (auto f = it; f != m_Entries.end(); ++f) finished.push_back(std::move(*f));
    m_Entries.erase(it, m_Entries.end());
    for (auto& e : finished) Finish(*e);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& e : m_Entries) {
        if (e->id == handle.id) {
            e->stopped = true;
            break;
        }
    }
    if (m_TickDepth == 0) Sweep();
}

// Matches by address without dereferencing the raw pointer. The owner's count drops here at once,
// even if the sweep has to wait.
void RoutineScheduler::StopAllFor(const Component* owner) {
    for (auto& e : m_Entries)
        if (e->hasOwner && e->ownerRaw == owner && !e->stopped) {
            e->stopped = true;
            if (Component* o = e->owner.Get()) {
                --o->m_RunningRoutines;
                e->hasOwner = false;  // the count is settled; Finish must not touch it again
            }
        }
    if (m_TickDepth == 0) Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& e : m_Entries)
        if (e->id == handle.id) return !e->stopped;
    return false;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (const auto& e : m_Entries) n += e->stopped ? 0 : 1;
    return n;
}

void RoutineScheduler::StopAll() {
    for (auto& e : m_Entries) e->stopped = true;
    const int depth = m_TickDepth;
    m_TickDepth = 0;
    Sweep();
    m_TickDepth = depth;
}

RoutineHandle StartCoroutine(Component* owner, Routine routine) {
    RoutineScheduler* s = RoutineScheduler::Current();
    // Returning here destroys the routine parameter and its frame with it.
    if (!s) {
        Log::Error("Routine", "no runtime is running; routine not started");
        return {};
    }
    return s->Start(std::move(routine), owner);
}

void StopCoroutine(RoutineHandle handle) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->Stop(handle);
}

void StopAllCoroutines(Component* owner) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopAllFor(owner);
}

}  // namespace eng

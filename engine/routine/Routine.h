#pragma once
// Waiting routines as C++20 coroutines, run by the main loop.
//
//   Routine Blink(Image* img) {
//       for (int i = 0; i < 3; ++i) { img->SetAlpha(0); co_await WaitForSeconds(0.2f); ... }
//   }
//   StartCoroutine(this, Blink(img));
//
// GCC 12 destroys a temporary lambda inside a co_await expression twice. A lambda that captures
// only references is harmless; one that captures objects with destructors (shared_ptr, strings)
// must be named before the co_await: `auto ready = [p] {...}; co_await WaitUntil(ready);`.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

class Component;
class RoutineScheduler;

/// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind : uint8_t { None, Frames, Seconds, RealSeconds, EndOfFrame, Until };
    Kind kind = Kind::None;
    int startFrame = 0;     ///< frame in which the wait began; nothing resumes in that frame
    int frames = 1;         ///< Frames: how many frames to wait
    double until = 0;       ///< Seconds / RealSeconds: clock value to reach
    std::function<bool()> predicate;  ///< Until: resume once it returns true
};

/// A coroutine that runs on the main loop. Move-only; it owns its frame until handed to a
/// scheduler (StartCoroutine) or awaited by another routine.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::coroutine_handle<promise_type> child;   ///< innermost routine being awaited
        std::coroutine_handle<> continuation;       ///< parent to resume when this one ends
        bool done = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                h.promise().done = true;
                if (auto next = h.promise().continuation) return next;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_Handle(h) {}
    Routine(Routine&& o) noexcept : m_Handle(o.m_Handle) { o.m_Handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    [[nodiscard]] bool Valid() const { return static_cast<bool>(m_Handle); }
    [[nodiscard]] bool Done() const { return !m_Handle || m_Handle.promise().done; }
    /// Gives up ownership of the coroutine frame.
    Handle Release() { Handle h = m_Handle; m_Handle = {}; return h; }

    /// Awaiting a routine starts it at once and runs it to its end inside the awaiting one.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        m_Parent = parent;
        m_Handle.promise().continuation = parent;
        parent.promise().child = m_Handle;
        return m_Handle;
    }
    void await_resume() const noexcept {
        if (m_Parent) m_Parent.promise().child = {};
    }

private:
    Handle m_Handle;
    Handle m_Parent;
};

/// Base of the waits below: records the wait on the awaiting routine's promise.
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of scaled game time; always at least to the next frame.
WaitAwaiter WaitForSeconds(float seconds);
/// Waits `seconds` of real time (not affected by the time scale); at least to the next frame.
WaitAwaiter WaitForSecondsRealtime(float seconds);
/// Waits to the routine step of the next frame (or `frames` frames).
WaitAwaiter NextFrame(int frames = 1);
/// Waits to the end of the current frame, after drawing.
WaitAwaiter WaitForEndOfFrame();
/// Waits until `predicate` returns true, checked once per frame from the next frame on.
WaitAwaiter WaitUntil(std::function<bool()> predicate);
WaitAwaiter WaitWhile(std::function<bool()> predicate);

/// Identifies a started routine; stale once it ends or is stopped.
struct RoutineHandle {
    uint64_t id = 0;
    [[nodiscard]] explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// Runs started routines: their first step at once, the rest as their waits end.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;

    /// The scheduler of the running runtime, or nullptr.
    [[nodiscard]] static RoutineScheduler* Current();
    static void SetCurrent(RoutineScheduler* scheduler);

    /// Starts `routine`, owned by `owner` (may be nullptr: it then ends only by itself or Stop).
    /// Runs it up to its first wait before returning. An owner that is not active gets nothing
    /// started (logged), as a routine could never run on it.
    RoutineHandle Start(Routine routine, Component* owner);
    /// Stops a routine; its frame (and what it awaits) is destroyed. Safe from inside it.
    void Stop(RoutineHandle handle);
    void StopAllFor(const Component* owner);
    [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
    [[nodiscard]] size_t Count() const;

    /// Resumes every routine whose wait is over (frame step 4).
    void Tick();
    /// Resumes routines waiting for the end of the frame (frame step 6).
    void TickEndOfFrame();
    void StopAll();

private:
    struct Entry {
        uint64_t id;
        Routine::Handle root;
        Handle<Component> owner;
        Component* ownerRaw;  ///< for the owner's routine count; valid while owner resolves
        bool hasOwner;
        bool stopped = false;
    };
    void Resume(Entry& entry);
    bool Ready(const Entry& entry, bool endOfFrame) const;
    void Finish(Entry& entry);
    void Sweep();

    std::vector<std::unique_ptr<Entry>> m_Entries;
    uint64_t m_NextId = 1;
    Entry* m_Running = nullptr;
    int m_TickDepth = 0;
};

/// Starts a routine on a component (its lifetime bounds the routine).
RoutineHandle StartCoroutine(Component* owner, Routine routine);
void StopCoroutine(RoutineHandle handle);
void StopAllCoroutines(Component* owner);

}  // namespace eng

#pragma once
// Inside the tween manager: the pooled tween records and the manager's state. Private to
// engine/tween.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace eng {

inline constexpr uint32_t kNoTween = 0xffffffffu;
inline constexpr uint8_t kAllAxes = 7;
/// Seconds by which a playhead may fall short of a point and still count as there: frame deltas
/// such as 1/70 s do not add up exactly, and a 0.2 s tween must end on its 14th such frame.
inline constexpr float kTimeEpsilon = 1e-5f;

enum class TweenKind : uint8_t {
    LocalPosition, Position, Scale, RotationZ,  // a GameObject's transform
    Alpha, Color,                               // a component's IAlphaTarget / IColorTarget
    Float, Vec2, Vec3, ColorValue,              // plain values through getter and setter
    Sequence,
};

enum class TweenState : uint8_t {
    Free,    ///< slot on the free list
    Active,  ///< playing or waiting for its delay
    Ended,   ///< completed or killed; freed by the next compaction
};

/// Every tweened value as up to four floats (x y z / r g b a).
struct Value4 {
    float v[4] = {0, 0, 0, 0};
};

/// Reads and writes a plain value through the caller's getter and setter.
struct ValueAccess {
    virtual ~ValueAccess() = default;
    virtual Value4 Get() const = 0;
    virtual void Set(const Value4& value) = 0;
};

enum class ChildState : uint8_t { Waiting, Running, Done };

/// One element of a sequence's timeline: a tween (child) or a callback.
struct SeqItem {
    float start = 0;  ///< seconds from the sequence's start (a child's own delay included)
    float end = 0;    ///< start plus the child's loops
    uint32_t child = kNoTween;
    std::function<void()> callback;
    ChildState state = ChildState::Waiting;
};

enum class SeqEventKind : uint8_t { Start, End, Call };

/// A point of the timeline where something happens, sorted once when the sequence starts.
struct SeqEvent {
    float time = 0;
    uint32_t item = 0;
    SeqEventKind kind = SeqEventKind::Call;
};

struct SequenceData {
    std::vector<SeqItem> items;
    std::vector<SeqEvent> events;
    float duration = 0;    ///< one loop, seconds
    float lastInsert = 0;  ///< start of the element added last (for Join)
    float pos = 0;         ///< playhead within the current loop
    size_t cursor = 0;     ///< events before it have been passed going forwards
    int loopIndex = 0;
    bool built = false;
    bool turned = false;   ///< a yoyo just turned: the callbacks at the turning point have run
};

struct TweenData {
    // Read every frame.
    TweenState state = TweenState::Free;
    TweenKind kind = TweenKind::Float;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool linked = false;    ///< has a target object whose end ends the tween
    bool started = false;   ///< start value read
    bool nested = false;    ///< owned by a sequence
    bool advanced = false;  ///< the manager has begun to play it (settings are then locked)
    bool relative = false;
    bool stepping = false;  ///< a sequence inside its own step (its callbacks are running)
    bool pendingComplete = false;
    bool shortestTurn = false;  ///< a rotation that takes the shorter way round
    uint8_t axes = kAllAxes;    ///< position axes written (x 1, y 2, z 4); the others are left as they are
    int loops = 1;          ///< -1: infinite
    float delayLeft = 0;
    float duration = 0;
    float invDuration = 0;  ///< 1 / duration, 0 for a tween of no length
    float position = 0;     ///< seconds played since the delay ended
    Value4 start, end;
    Handle<Object> target;  ///< what the tween drives or is linked to (when `linked`)
    union {
        IAlphaTarget* alpha;
        IColorTarget* color;
    } iface{nullptr};

    // Rarely touched.
    uint32_t generation = 1;
    float delay = 0;
    uint32_t parent = kNoTween;
    std::unique_ptr<ValueAccess> access;
    std::unique_ptr<SequenceData> seq;
    std::function<void()> onComplete;
    std::function<void()> onKill;
    std::string stringId;
    int intId = 0;
    bool hasStringId = false;
    bool hasIntId = false;
};

enum class EndMode : uint8_t { Quiet, Killed, Completed };

/// Tween records in fixed blocks, so that a record keeps its address while callbacks add tweens.
class TweenPool {
public:
    TweenData& operator[](uint32_t i) { return m_Blocks[i >> kShift][i & kMask]; }
    const TweenData& operator[](uint32_t i) const { return m_Blocks[i >> kShift][i & kMask]; }
    [[nodiscard]] uint32_t size() const { return m_Size; }
    /// A new default record at the end; returns its index.
    uint32_t Add() {
        if ((m_Size & kMask) == 0) m_Blocks.push_back(std::make_unique<TweenData[]>(kBlock));
        return m_Size++;
    }

private:
    static constexpr uint32_t kShift = 6;
    static constexpr uint32_t kBlock = 1u << kShift;
    static constexpr uint32_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<TweenData[]>> m_Blocks;
    uint32_t m_Size = 0;
};

struct TweenManager::Impl {
    uint32_t serial = 0;
    TweenPool pool;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> running;  ///< top-level records (and new ones not yet nested), creation order
    std::vector<uint32_t> toFree;   ///< scratch of Compact
    bool updating = false;
    bool needsCompact = false;      ///< a record ended or was nested since the last compaction
    int busy = 0;                   ///< > 0 while user code may run; slots are freed only at 0

    // Tween.cpp
    [[nodiscard]] TweenData* Find(const TweenRef& ref);
    [[nodiscard]] TweenRef RefOf(uint32_t index) const { return {serial, index, pool[index].generation}; }
    uint32_t Create(TweenKind kind);
    void Advance(uint32_t index, float dt);
    bool StartTween(TweenData& t);
    bool Read(TweenData& t, Value4& out);
    bool Write(TweenData& t, const Value4& value);
    [[nodiscard]] Value4 ValueAt(const TweenData& t, float position) const;
    [[nodiscard]] Value4 FinalValue(const TweenData& t) const;
    [[nodiscard]] float FullDuration(const TweenData& t) const;
    [[nodiscard]] bool TargetAlive(const TweenData& t) const;
    [[nodiscard]] bool MatchesTarget(const TweenData& t, const Object* target) const;
    void EndRecord(uint32_t index, EndMode mode);
    void CompleteNow(uint32_t index);
    void RequestComplete(uint32_t index);
    void FreeRecord(uint32_t index);
    void Compact();

    // Sequence.cpp
    void BuildSequence(TweenData& s);
    void StepSequence(uint32_t index, float dt, int maxLoopCrossings);
    bool MoveSequence(uint32_t index, float to);
    bool FireEvent(uint32_t index, const SeqEvent& event, bool forward);
    bool ApplyRunning(uint32_t index, float at);
    bool Rewind(uint32_t index);
    bool AddToSequence(const TweenRef& seq, float at, const TweenRef& child, bool isJoin, bool isAppend);
    TweenData* EditableSequence(const TweenRef& seq);
};

/// The Tween*.cpp files' way into the manager.
struct TweenAccess {
    static TweenManager::Impl* Of(const TweenRef& ref);
    static TweenManager::Impl* CurrentImpl();
};

/// Scope that holds off slot freeing while user code may run.
struct TweenBusy {
    explicit TweenBusy(TweenManager::Impl& impl) : m_Impl(impl) { ++m_Impl.busy; }
    ~TweenBusy() { --m_Impl.busy; }
    TweenBusy(const TweenBusy&) = delete;
    TweenBusy& operator=(const TweenBusy&) = delete;
    TweenManager::Impl& m_Impl;
};

/// Calls a user callback; an exception ends there, with a line in the log.
void InvokeTweenCallback(const std::function<void()>& fn, std::string_view what);

}  // namespace eng

#pragma once
// A list of callbacks that a notification calls in turn: the game's static event holders are built
// from it (score and knife changes, language changes).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Lifetime.h"

/// Names one subscription of an Event; 0 is "none".
using EventToken = uint64_t;

/// Callbacks with the arguments Args, called synchronously in subscription order. Main thread only.
///
/// Safe against changes from inside a callback: a callback removed while the event is being
/// raised is not called any more (even if its turn has not come yet), one added while it is being
/// raised is first called the next time, and a callback may raise the event again.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    /// With `clearAtShutdown` every subscriber is dropped when the runtime shuts down, so each run
    /// (and each test) starts with none. Only for events that outlive the runtime (statics).
    explicit Event(bool clearAtShutdown = false) : m_ClearAtShutdown(clearAtShutdown) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds `handler` at the end; returns the token that removes it (0 for an empty handler, which
    /// is not added).
    EventToken Subscribe(Handler handler) {
        if (!handler) return 0;
        ArmShutdownClear();
        auto slot = std::make_shared<Slot>();
        slot->token = m_NextToken++;
        slot->handler = std::move(handler);
        m_Slots.push_back(slot);
        return slot->token;
    }

    /// Removes the subscription; false when the token is 0, unknown or already removed.
    bool Unsubscribe(EventToken token) {
        if (token == 0) return false;
        auto it = std::find_if(m_Slots.begin(), m_Slots.end(), [token](const auto& s) { return s->token == token; });
        if (it == m_Slots.end()) return false;
        (*it)->alive = false;
        m_Slots.erase(it);
        return true;
    }

    /// Calls every subscriber with `args`; nothing happens without subscribers.
    template <class... A>
    void Invoke(A&&... args) {
        if (m_Slots.empty()) return;
        // The copy keeps each callback alive while it runs, even if it removes itself.
        const std::vector<std::shared_ptr<Slot>> snapshot = m_Slots;
        for (const auto& slot : snapshot) {
            if (slot->alive) slot->handler(args...);
        }
    }

    /// Removes every subscription.
    void Clear() {
        for (const auto& slot : m_Slots) slot->alive = false;
        m_Slots.clear();
    }

    [[nodiscard]] size_t Count() const { return m_Slots.size(); }

private:
    struct Slot {
        EventToken token = 0;
        Handler handler;
        bool alive = true;
    };

    void ArmShutdownClear() {
        if (!m_ClearAtShutdown || m_ShutdownArmed) return;
        m_ShutdownArmed = true;
        eng::Lifetime::AtShutdown([this] {
            Clear();
            m_ShutdownArmed = false;
        });
    }

    std::vector<std::shared_ptr<Slot>> m_Slots;
    EventToken m_NextToken = 1;
    bool m_ClearAtShutdown;
    bool m_ShutdownArmed = false;
};

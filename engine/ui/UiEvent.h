#pragma once
// A list of listeners that a widget calls (a button's click, an input field's edits).
#include <functional>
#include <memory>
#include <vector>

namespace eng {

/// Listeners are called in the order they were added. A listener may add or remove listeners
/// while the event runs: removed ones are not called again, added ones wait for the next Invoke.
/// Listeners belong to one widget: a copy of the widget (Instantiate) starts with none.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    /// Adds `fn`; returns the id that removes it.
    int AddListener(Listener fn) {
        auto entry = std::make_shared<Entry>(Entry{++m_NextId, std::move(fn), true});
        m_Entries.push_back(entry);
        return entry->id;
    }
    /// False when no listener has that id.
    bool RemoveListener(int id) {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if ((*it)->id == id) {
                (*it)->alive = false;
                m_Entries.erase(it);
                return true;
            }
        return false;
    }
    void RemoveAllListeners() {
        for (auto& e : m_Entries) e->alive = false;
        m_Entries.clear();
    }
    [[nodiscard]] int listenerCount() const { return static_cast<int>(m_Entries.size()); }

    void Invoke(Args... args) const {
        const std::vector<std::shared_ptr<Entry>> snapshot = m_Entries;
        for (const auto& e : snapshot)
            if (e->alive && e->fn) e->fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> m_Entries;
    int m_NextId = 0;
};

}  // namespace eng

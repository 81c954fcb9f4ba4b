#pragma once
// A small state machine keyed by state values, with an enter action per state.
#include <functional>
#include <map>
#include <memory>

#include "engine/core/Log.h"

template <class T>
class LiteFSM {
public:
    virtual ~LiteFSM() = default;

    /// Must run before the other operations.
    virtual void Init() {
        isInit = true;
        stateDic = std::make_unique<std::map<T, std::function<void()>>>();
    }

    /// Adds the enter action of a state; a state that exists keeps its first action.
    void AddState(T stateName, std::function<void()> state) {
        if (!CheckInit()) return;
        if (stateDic->count(stateName)) {
            eng::Log::Error("LiteFSM", "stateName is already exist");
            return;
        }
        stateDic->emplace(stateName, std::move(state));
    }

    void RemoveState(T stateName) {
        if (!CheckInit()) return;
        if (!stateDic->erase(stateName)) eng::Log::Error("LiteFSM", "stateName is not exist");
    }

    /// Runs the state's enter action (again, if it is the current state), then makes it current.
    void ChangeState(T stateName) {
        if (!CheckInit()) return;
        auto it = stateDic->find(stateName);
        if (it == stateDic->end()) {
            eng::Log::Error("LiteFSM", "stateName is not exist");
            return;
        }
        // Copy: the action may replace its own entry.
        auto action = it->second;
        if (action) action();
        nowState = stateName;
    }

    T nowState{};
    bool isInit = false;

protected:
    std::unique_ptr<std::map<T, std::function<void()>>> stateDic;

private:
    bool CheckInit() {
        if (isInit && stateDic) return true;
        eng::Log::Error("LiteFSM", "LiteFSM未初始化");
        return false;
    }
};

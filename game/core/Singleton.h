#pragma once
// Base of the plain (non-scene) managers: created on first use, initialised once.
#include <memory>
#include <mutex>

#include "engine/core/Lifetime.h"

template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    /// The one instance, created and initialised on first use. Creation is locked; a read of an
    /// existing instance is not.
    static T& Instance() {
        T* existing = _instance.get();
        if (existing) return *existing;
        std::lock_guard lock(_lock);
        if (!_instance) {
            _instance = std::make_unique<T>();
            // The runtime drops plain singletons when it shuts down, so every run (and every test)
            // starts with fresh managers.
            eng::Lifetime::AtShutdown([] { _instance.reset(); });
            _instance->Init();
        }
        return *_instance;
    }

    /// The current instance or nullptr; never creates one.
    static T* InstanceNotAutoCreate() { return _instance.get(); }

    /// Runs OnInit the first time only.
    void Init() {
        if (_IsSingletonInit) return;
        _IsSingletonInit = true;
        OnInit();
    }

    [[nodiscard]] bool IsSingletonInit() const { return _IsSingletonInit; }

protected:
    virtual void OnInit() {}

private:
    static inline std::unique_ptr<T> _instance;
    static inline std::mutex _lock;
    bool _IsSingletonInit = false;
};

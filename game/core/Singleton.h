#pragma once
// Base of the plain (non-scene) managers: created on first use, initialised once.
#include <atomic>
#include <memory>
#include <mutex>

#include "engine/core/Lifetime.h"

template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    /// The one instance, created and initialised on first use. Creation is locked; a read of an
    /// existing instance is one acquire load. Other threads see the instance only once its
    /// initialisation is done; OnInit itself may use Instance() (the lock is recursive).
    static T& Instance() {
        if (T* existing = _instance.load(std::memory_order_acquire)) return *existing;
        std::lock_guard lock(_lock);
        if (!_owned) {
            _owned = std::make_unique<T>();
            // The runtime drops plain singletons when it shuts down, so every run (and every test)
            // starts with fresh managers.
            eng::Lifetime::AtShutdown([] {
                std::lock_guard dropLock(_lock);
                _instance.store(nullptr, std::memory_order_release);
                _owned.reset();
            });
            _owned->Init();
            _instance.store(_owned.get(), std::memory_order_release);
        }
        return *_owned;
    }

    /// The current instance or nullptr; never creates one. Inside OnInit (same thread) it is the
    /// instance being initialised, as Instance() is; other threads wait for that initialisation.
    static T* InstanceNotAutoCreate() {
        if (T* existing = _instance.load(std::memory_order_acquire)) return existing;
        std::lock_guard lock(_lock);
        return _owned.get();
    }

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
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::unique_ptr<T> _owned;  // written under _lock only
    static inline std::recursive_mutex _lock;
    bool _IsSingletonInit = false;
};

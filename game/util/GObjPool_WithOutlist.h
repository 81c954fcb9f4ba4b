#pragma once
// A pool of copies of an interface element that remembers which copies it handed out.
#include <algorithm>
#include <stack>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Template.h"

/// Copies made on demand (not from the pool) get Init() when they implement this.
class IObjInit {
public:
    virtual ~IObjInit() = default;
    virtual void Init() = 0;
};

template <class T>
class GObjPool_WithOutlist {
public:
    /// Makes the private prototype (a copy of `spawnObj` under `holder`, named "...prototype")
    /// and `num` idle copies of it; the prototype stays inactive.
    GObjPool_WithOutlist(eng::GameObject* holder, T* spawnObj, int num) : parent(holder) {
        if (!spawnObj) {
            eng::Log::Warning("GObjPool", "no object to copy; the pool stays empty");
            return;
        }
        eng::GameObject* copy = eng::Instantiate(spawnObj->gameObject(), parent);
        if (!copy) return;
        copy->SetName(copy->GetName() + "prototype");
        prototype = copy->template GetComponent<T>();
        Produce(num);
        copy->SetActive(false);
    }
    virtual ~GObjPool_WithOutlist() = default;

    /// The top idle copy, or a new one; activated and recorded as handed out.
    T* GetObj() {
        T* obj = nullptr;
        while (!pool.empty() && !obj) {
            obj = pool.top().Get();  // a copy destroyed behind the pool's back is skipped
            pool.pop();
        }
        if (!obj) {
            obj = MakeCopy();
            if (!obj) return nullptr;
            if (auto* init = dynamic_cast<IObjInit*>(obj)) init->Init();
        }
        obj->gameObject().SetActive(true);
        Expand_Get(obj);
        outlist.push_back(obj);
        return obj;
    }

    /// Takes a copy back; ignored for the prototype and for copies already idle.
    void RecycleObj(T* obj) {
        if (!obj || obj == GetPrototypeQuiet() || IsIdle(obj)) return;
        if (obj->gameObject().GetParent() != parent) obj->gameObject().SetParent(parent);
        obj->gameObject().SetActive(false);
        Expand_RecycleObj(obj);
        outlist.erase(std::remove(outlist.begin(), outlist.end(), eng::Handle<T>(obj)), outlist.end());
        pool.push(obj);
    }

    /// Recycles every handed-out copy, last handed out first.
    void RecycleOutlist() {
        std::vector<eng::Handle<T>> handed = outlist;
        for (auto it = handed.rbegin(); it != handed.rend(); ++it)
            if (T* obj = it->Get()) RecycleObj(obj);
        outlist.clear();
    }

    /// Adds `num` idle copies.
    void Produce(int num) {
        for (int i = 0; i < num; ++i) {
            T* obj = MakeCopy();
            if (!obj) return;
            obj->gameObject().SetActive(false);
            pool.push(obj);
        }
    }

    [[nodiscard]] std::vector<T*> GetOutlist() const {
        std::vector<T*> out;
        for (const auto& h : outlist)
            if (T* obj = h.Get()) out.push_back(obj);
        return out;
    }

    T* GetPrototype() const {
        T* p = GetPrototypeQuiet();
        if (!p) eng::Log::Warning("GObjPool", "无法获得原型，对象池初始化否？");
        return p;
    }

    [[nodiscard]] size_t IdleCount() const { return pool.size(); }

protected:
    virtual void Expand_Get(T* obj) { (void)obj; }
    virtual void Expand_RecycleObj(T* obj) { (void)obj; }

    std::stack<eng::Handle<T>> pool;
    std::vector<eng::Handle<T>> outlist;
    eng::GameObject* parent;
    eng::Handle<T> prototype;

private:
    T* GetPrototypeQuiet() const { return prototype.Get(); }
    T* MakeCopy() {
        T* proto = GetPrototypeQuiet();
        if (!proto) return nullptr;
        eng::GameObject* copy = eng::Instantiate(proto->gameObject(), parent);
        return copy ? copy->template GetComponent<T>() : nullptr;
    }
    bool IsIdle(T* obj) const {
        // std::stack hides its container; copy it to look (pools are small).
        std::stack<eng::Handle<T>> probe = pool;
        while (!probe.empty()) {
            if (probe.top().Get() == obj) return true;
            probe.pop();
        }
        return false;
    }
};

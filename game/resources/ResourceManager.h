#pragma once
// Loads resources by path and keeps every loaded one for the rest of the run.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeName.h"
#include "engine/io/Resources.h"
#include "engine/io/Template.h"
#include "game/core/SceneSingleton.h"

class ResourceManager : public SceneSingleton<ResourceManager> {
public:
    /// The resource at `path` as kind T, from the cache or loaded now; nullptr when the path is
    /// empty, the resource is missing, or the cached object is of another kind. A failed load is
    /// not cached, so the next call tries again.
    template <class T>
    std::shared_ptr<T> Load(std::string_view path) {
        if (path.empty()) return nullptr;
        const std::string key(path);
        if (auto it = m_AssetsDic.find(key); it != m_AssetsDic.end()) {
            if (it->second && !it->second->IsDestroyed()) return std::dynamic_pointer_cast<T>(it->second);
            m_AssetsDic.erase(it);  // destroyed since: load it again
        }
        // Bundles are never loaded by this game, so the built-in resources are the only route.
        ++m_LoadsFromDisk;
        std::shared_ptr<T> asset = eng::Resources::Load<T>(path);
        if (asset) m_AssetsDic[key] = asset;
        return asset;
    }

    /// A new instance of the template at `path` under `parent`, as the component T on its root;
    /// nullptr (logged) when the template is missing or bad, or its root has no T (then the
    /// instance is destroyed again).
    template <class T>
    T* InstantiateTemplate(std::string_view path, eng::GameObject* parent) {
        auto tmpl = Load<eng::Template>(path);
        if (!tmpl) return nullptr;  // the loader said why
        eng::GameObject* go = eng::Instantiate(*tmpl, parent);
        if (!go) return nullptr;
        T* component = go->GetComponent<T>();
        if (!component) {
            eng::Log::Error("ResourceManager", eng::StrFormat("{0} has no {1} on its root", std::string(path),
                                                              eng::TypeNameOf<T>()));
            eng::DestroyImmediate(go);
        }
        return component;
    }

    /// How many times the cache missed and the resources were read (for tests and profiling).
    [[nodiscard]] int LoadsFromDisk() const { return m_LoadsFromDisk; }

protected:
    void OnInit() override { gameObject().MarkDontDestroyOnLoad(); }

private:
    std::map<std::string, std::shared_ptr<eng::Asset>> m_AssetsDic;
    int m_LoadsFromDisk = 0;
};

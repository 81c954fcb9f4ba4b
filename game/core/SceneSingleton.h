#pragma once
// Base of the managers that live on scene objects: found or created on first use, initialised once.
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeName.h"
#include "engine/io/Template.h"

template <class T>
class SceneSingleton : public eng::Component {
public:
    /// When true the manager's object survives scene loads (a template setting).
    bool DontDes = false;

    /// The manager: an existing component of class T in the scene, else a new object "[T]" with a
    /// fresh T. OnInit runs once, the first time.
    static T& Instance() {
        if (!_instance) {
            eng::Scene* scene = eng::Scene::Active();
            if (T* found = scene ? scene->FindObjectOfType<T>() : nullptr) {
                _instance = found;
                found->Init();
            } else if (scene) {
                // Built by appending: GCC 12 warns falsely about "literal" + std::string here.
                std::string name(1, '[');
                name += eng::TypeNameOf<T>();
                name += ']';
                eng::GameObject* go = scene->CreateGameObject(std::move(name));
                go->AddComponent<T>();  // its creation hook registers and initialises it
            }
        }
        return *_instance;
    }

    /// The current manager or nullptr; never creates one.
    static T* InstanceNotAutoCreate() { return _instance; }

    /// Runs OnInit the first time only.
    void Init() {
        if (_IsSingletonInit) return;
        _IsSingletonInit = true;
        OnInit();
    }
    [[nodiscard]] bool IsSingletonInit() const { return _IsSingletonInit; }

    void Load(const nlohmann::json& props, eng::TemplateContext& context) override {
        eng::Component::Load(props, context);
        DontDes = props.value("DontDes", DontDes);
    }

protected:
    /// Creation hook. A class that overrides it calls this first.
    void Awake() override {
        if (!_instance) {
            _instance = static_cast<T*>(this);
            Init();
        }
        if (DontDes) gameObject().MarkDontDestroyOnLoad();
    }

    /// Destruction hook. A class that overrides it calls this last.
    void OnDestroy() override {
        _IsSingletonInit = false;
        // Only the registered manager clears the slot: a duplicate going away must not orphan it.
        if (_instance == this) _instance = nullptr;
    }

    virtual void OnInit() {}

private:
    static inline T* _instance = nullptr;
    bool _IsSingletonInit = false;
};

#pragma once
// The window manager's machinery: creation, show, hide, destroy, depth and the top window.
#include <functional>
#include <map>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "game/core/SceneSingleton.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class Template;
}

/// Builds the component of a window class on a fresh instance (or finds it in the template).
using WindowAttach = std::function<BaseWindow*(eng::GameObject*)>;

struct WindowRootInfo {
    eng::Handle<eng::GameObject> root;  ///< the layer's node, created on first use
    int startDepth = 0;
};

/// Window operations keyed by window class. At most one window per class.
class WindowRegistry {
public:
    using WindowId = std::type_index;

    template <class W>
    static WindowId IdOf() { return std::type_index(typeid(W)); }
    template <class W>
    static WindowAttach AttachOf() {
        return [](eng::GameObject* go) -> BaseWindow* {
            if (W* w = go->GetComponent<W>()) return w;
            return go->AddComponent<W>();
        };
    }
};

template <class T>
class BaseUIManager : public SceneSingleton<T> {
public:
    using WindowId = std::type_index;
    using ShowCallback = std::function<void(BaseWindow*)>;
    using HideCallback = std::function<void()>;

    // --- the operations the game calls (W is a window class) ---
    template <class W>
    W* ShowWindow(UIWindowContextData* showData = nullptr) { return ShowWindow<W>(true, showData); }
    template <class W>
    W* ShowWindow(bool animate, UIWindowContextData* showData) {
        return static_cast<W*>(Base_ShowWindow(WindowRegistry::IdOf<W>(), WindowRegistry::AttachOf<W>(), animate, nullptr, showData));
    }
    template <class W>
    W* ShowWindow(ShowCallback onComplete, UIWindowContextData* showData) {
        return static_cast<W*>(Base_ShowWindow(WindowRegistry::IdOf<W>(), WindowRegistry::AttachOf<W>(), true,
                                               std::move(onComplete), showData));
    }
    /// Waits `delay` seconds of game time (negative counts as 0), then shows the window.
    template <class W>
    void ShowWindowDelay(float delay, UIWindowContextData* showData) {
        ShowDelayed(delay, [this, showData] { ShowWindow<W>(showData); });
    }
    /// The existing window, shown on request; created and shown when missing only on request.
    template <class W>
    W* GetWindow(bool autoCreateIfNotExist, bool autoShowIfNotShown) {
        BaseWindow* w = Find(WindowRegistry::IdOf<W>());
        if (w) {
            if (!w->IsShown() && autoShowIfNotShown) ShowWindow<W>(nullptr);
            return static_cast<W*>(w);
        }
        return autoCreateIfNotExist ? ShowWindow<W>(nullptr) : nullptr;
    }
    template <class W>
    void HideWindow(bool animate = true, UIWindowContextData* hideData = nullptr) {
        Base_HideWindow(WindowRegistry::IdOf<W>(), animate, nullptr, hideData);
    }
    template <class W>
    void HideWindow(HideCallback onComplete, UIWindowContextData* hideData) {
        Base_HideWindow(WindowRegistry::IdOf<W>(), true, std::move(onComplete), hideData);
    }
    void HideWindow(BaseWindow* window, bool animate, UIWindowContextData* hideData) {
        if (window) Base_HideWindow(std::type_index(typeid(*window)), animate, nullptr, hideData);
    }
    void HideWindow(BaseWindow* window, HideCallback onComplete, UIWindowContextData* hideData) {
        if (window) Base_HideWindow(std::type_index(typeid(*window)), true, std::move(onComplete), hideData);
    }
    /// Hides the window and destroys it one frame after it is hidden.
    template <class W>
    void HideWindowAndDestroy() {
        const WindowId id = WindowRegistry::IdOf<W>();
        Base_HideWindow(id, true, [this, id] { DestroyNextFrame(id); }, nullptr);
    }
    template <class W>
    void DestroyWindow() { Base_DestroyWindow(WindowRegistry::IdOf<W>()); }
    void DestroyWindow(BaseWindow* window) {
        if (window) Base_DestroyWindow(std::type_index(typeid(*window)));
    }
    template <class W>
    [[nodiscard]] bool IsWindowShown() const {
        BaseWindow* w = FindShown(WindowRegistry::IdOf<W>());
        return w != nullptr;
    }
    template <class W>
    void PreLoadWindow() {
        if (!Find(WindowRegistry::IdOf<W>())) CreateWindow(WindowRegistry::IdOf<W>(), WindowRegistry::AttachOf<W>());
    }
    template <class W>
    void ResetWindow() {
        if (BaseWindow* w = Find(WindowRegistry::IdOf<W>())) w->ResetWindow();
    }
    void HideAllWindow(bool includeFixed);
    void DestroyAllWindow();
    [[nodiscard]] std::vector<BaseWindow*> GetAllShownWindows() const;
    BaseWindow* GetCurrentTopWindow() { return Base_GetCurrentTopWindow(); }
    void RefreshAllWindowsLanguage();

    std::vector<std::function<void(BaseWindow*)>> onWindowShowImmediate;
    std::vector<std::function<void(BaseWindow*)>> onWindowHideImmediate;
    std::vector<std::function<void(BaseWindow*)>> onWindowDestroyImmediate;

protected:
    // Supplied by the concrete manager.
    virtual eng::GameObject* GetTargetWindowRoot(UIWindowType windowType) = 0;
    virtual int GetTargetWindowBaseDepth(UIWindowType windowType) = 0;
    virtual std::shared_ptr<eng::Template> LoadPrefab(const std::string& path) = 0;
    virtual void ShowDelayed(float delay, std::function<void()> action) = 0;
    virtual void DestroyNextFrame(WindowId id) = 0;

    BaseWindow* Base_ShowWindow(WindowId id, const WindowAttach& attach, bool animate, ShowCallback onComplete,
                                UIWindowContextData* showData);
    void Base_HideWindow(WindowId id, bool animate, HideCallback onComplete, UIWindowContextData* hideData);
    void Base_DestroyWindow(WindowId id);
    BaseWindow* Base_GetCurrentTopWindow();

    BaseWindow* CreateWindow(WindowId id, const WindowAttach& attach);
    void BeginInitWindow(BaseWindow* window);
    void EndInitWindow(BaseWindow* window, bool isExistOnInit);
    void ApplyShowProperties(BaseWindow* window);
    void AdjustWindowDepth(BaseWindow* window);
    void AddColliderBgForWindow(BaseWindow* window);
    std::string GetPrefabPath(WindowId id);

    [[nodiscard]] BaseWindow* Find(WindowId id) const;
    [[nodiscard]] BaseWindow* FindShown(WindowId id) const;
    void RemoveShown(WindowId id);

    // Insertion-ordered, as the top-window tie rule depends on the order windows were shown.
    std::vector<std::pair<WindowId, eng::Handle<BaseWindow>>> m_AllWindowsDic;
    std::vector<std::pair<WindowId, eng::Handle<BaseWindow>>> m_ShownWindowsDic;
    std::vector<WindowId> m_Dying;  ///< windows playing their close animation before destruction
    bool m_CheckTopWindowFlag = true;
    eng::Handle<BaseWindow> m_TopWindowCache;
};

#include "game/ui/BaseUIManager.inl"

// Implementation of BaseUIManager<T>; included by BaseUIManager.h only.
#include <algorithm>

#include "engine/io/Template.h"
#include "game/ui/WindowWidgets.h"

template <class T>
BaseWindow* BaseUIManager<T>::Find(WindowId id) const {
    for (const auto& [wid, handle] : m_AllWindowsDic)
        if (wid == id) return handle.Get();
    return nullptr;
}

template <class T>
BaseWindow* BaseUIManager<T>::FindShown(WindowId id) const {
    for (const auto& [wid, handle] : m_ShownWindowsDic)
        if (wid == id) return handle.Get();
    return nullptr;
}

template <class T>
void BaseUIManager<T>::RemoveShown(WindowId id) {
    std::erase_if(m_ShownWindowsDic, [&](const auto& p) { return p.first == id; });
}

template <class T>
std::string BaseUIManager<T>::GetPrefabPath(WindowId id) {
    if (const std::string* path = UIResPathAttribute::Find(id)) return *path;
    eng::Log::Error("UIManager", eng::StrFormat("can't get windowPrefabPath from Attribute! windowId = {0}",
                                                eng::ReadableTypeName(id.name())));
    return {};
}

template <class T>
BaseWindow* BaseUIManager<T>::CreateWindow(WindowId id, const WindowAttach& attach) {
    const std::string path = GetPrefabPath(id);
    if (path.empty()) return nullptr;
    std::shared_ptr<eng::Template> prefab = LoadPrefab(path);
    if (!prefab) {
        // The loader's line has named the file and the fault; this is the window's side of it.
        eng::Log::Info("UIManager", eng::StrFormat("Loaded window prefab is null! window = {0}, prefabPath = {1}",
                                                    eng::ReadableTypeName(id.name()), path));
        return nullptr;
    }
    eng::GameObject* instance = eng::Instantiate(*prefab, nullptr);
    if (!instance) return nullptr;
    BaseWindow* window = attach(instance);
    if (!window) {
        eng::DestroyImmediate(instance);
        return nullptr;
    }
    BeginInitWindow(window);
    EndInitWindow(window, false);
    return window;
}

template <class T>
void BaseUIManager<T>::BeginInitWindow(BaseWindow* window) {
    window->MinPanelDepth = 1;
    eng::GameObject& go = window->gameObject();
    window->m_PanelCanvas = window_widgets::CanvasOn(&go);
    if (!window->m_PanelCanvas)
        eng::Log::Warning("UIManager",
                          eng::StrFormat("can not find Canvas on window, window = {0}. you should add Canvas component "
                                         "on window's prefab and enable overrideSorting!",
                                         go.GetName()));
    window->m_PanelRaycaster = window_widgets::EnsureRaycaster(&go);
    window->OnInitProperty(window->m_WindowProperty);
    window->OnInit();
    window->OnRefreshLanguage();
}

template <class T>
void BaseUIManager<T>::EndInitWindow(BaseWindow* window, bool isExistOnInit) {
    eng::GameObject& go = window->gameObject();
    if (eng::GameObject* layer = GetTargetWindowRoot(window->m_WindowProperty.windowType)) {
        go.SetParent(layer, isExistOnInit);
        if (!isExistOnInit) go.transform().ResetLocal();
    }
    const WindowId id(typeid(*window));
    if (!Find(id)) m_AllWindowsDic.emplace_back(id, window);
    window->OnInitEnd();
}

template <class T>
void BaseUIManager<T>::ApplyShowProperties(BaseWindow* window) {
    AdjustWindowDepth(window);
    AddColliderBgForWindow(window);
}

template <class T>
void BaseUIManager<T>::AdjustWindowDepth(BaseWindow* window) {
    const UIWindowType type = window->m_WindowProperty.windowType;
    const int base = GetTargetWindowBaseDepth(type);
    int max = -1;
    if (eng::GameObject* layer = GetTargetWindowRoot(type)) {
        for (eng::Canvas* c : window_widgets::CanvasesUnder(layer, false))
            if (window_widgets::IsDrawing(c)) max = std::max(max, window_widgets::SortingOrder(c));
    }
    const int depth = max + 1 < base ? base : max + 1;
    if (depth == window->MinPanelDepth) return;
    std::vector<eng::Canvas*> canvases = window_widgets::CanvasesUnder(&window->gameObject(), true);
    std::stable_sort(canvases.begin(), canvases.end(), [](const eng::Canvas* a, const eng::Canvas* b) {
        return window_widgets::SortingOrder(a) < window_widgets::SortingOrder(b);
    });
    int order = depth;
    for (eng::Canvas* c : canvases) window_widgets::SetSortingOrder(c, order++);
    window->MinPanelDepth = depth;
}

template <class T>
void BaseUIManager<T>::AddColliderBgForWindow(BaseWindow* window) {
    const UIWindowBgMaskMode mode = window->m_WindowProperty.bgMaskMode;
    if (window->m_BgMaskObj || mode == UIWindowBgMaskMode::None) return;
    eng::GameObject& go = window->gameObject();
    eng::GameObject* mask = go.FindDeep("_WindowBg");
    if (!mask) {
        // Behind everything else: under the lowest canvas, as its first child.
        eng::GameObject* parent = &go;
        std::vector<eng::Canvas*> canvases = window_widgets::CanvasesUnder(&go, true);
        if (!canvases.empty()) {
            eng::Canvas* lowest = *std::min_element(canvases.begin(), canvases.end(), [](const eng::Canvas* a, const eng::Canvas* b) {
                return window_widgets::SortingOrder(a) < window_widgets::SortingOrder(b);
            });
            parent = window_widgets::ObjectOf(lowest);
        }
        mask = go.scene().CreateGameObject("_WindowBg", parent);
        mask->SetLayer(parent->layer());
        mask->SetAsFirstSibling();
        mask->transform().StretchToParent();
        const float alpha = mode == UIWindowBgMaskMode::Black ? window->m_WindowProperty.bgMaskAlpha : 0.f;
        window->m_BgAlphaObj = window_widgets::AddMaskImage(mask, {0, 0, 0, alpha});
    }
    if (!mask) {
        eng::Log::Error("UIManager", eng::StrFormat("AddColliderBgForWindow() failed! window = {0}", go.GetName()));
        return;
    }
    window->m_BgMaskObj = mask;
    eng::Handle<BaseWindow> target(window);
    window_widgets::AddClickRelay(mask, [target] {
        BaseWindow* w = target.Get();
        if (w && !w->IsLock()) w->OnClickBgMask();
    });
    window->OnAddBgMask(mask);
}

template <class T>
BaseWindow* BaseUIManager<T>::Base_ShowWindow(WindowId id, const WindowAttach& attach, bool animate,
                                              ShowCallback onComplete, UIWindowContextData* showData) {
    (void)animate;  // no window of the game has an enter animation of its own
    // 1. Prepare.
    if (BaseWindow* shown = FindShown(id)) return shown;
    BaseWindow* window = Find(id);
    if (window && window->IsLock()) return window;
    if (!window) {
        window = CreateWindow(id, attach);
        if (!window) {
            eng::Log::Info("UIManager", eng::StrFormat("CreateWindow() failed! window = {0}", eng::ReadableTypeName(id.name())));
            return nullptr;
        }
    }
    ApplyShowProperties(window);
    // 2. Before show.
    eng::Handle<BaseWindow> alive(window);
    window->OnBeforeShow(showData);
    if (!alive) return nullptr;
    window->m_IsShown = true;
    window->m_IsLock = true;
    if (eng::GameObject* node = window->_showAnimation.Get()) window->OnInitWithAnimation(node, 0, 0.4f);
    // 3-5. Activate, show, after show.
    window->gameObject().SetActive(true);
    if (!alive) return nullptr;
    window->OnShow(showData);
    if (!alive) return nullptr;
    window->m_IsLock = false;
    window->OnAfterShow(showData);
    if (!alive) return nullptr;
    // 6. Record.
    if (!FindShown(id)) m_ShownWindowsDic.emplace_back(id, window);
    m_CheckTopWindowFlag = true;
    eng::Log::Info("UIManager", "window shown: " + eng::ReadableTypeName(id.name()));
    // 7. Callbacks.
    if (onComplete) onComplete(window);
    for (auto& fn : onWindowShowImmediate) fn(window);
    return alive.Get();
}

template <class T>
void BaseUIManager<T>::Base_HideWindow(WindowId id, bool animate, HideCallback onComplete, UIWindowContextData* hideData) {
    (void)animate;
    BaseWindow* window = FindShown(id);
    if (!window || window->IsLock()) return;
    eng::Handle<BaseWindow> alive(window);
    window->OnBeforeHide(hideData);
    if (!alive) return;
    window->m_IsLock = true;
    window->OnHide(hideData);
    if (!alive) return;
    window->gameObject().SetActive(false);
    window->m_IsShown = false;
    window->m_IsLock = false;
    window->OnAfterHide(hideData);
    RemoveShown(id);
    m_CheckTopWindowFlag = true;
    eng::Log::Info("UIManager", "window hidden: " + eng::ReadableTypeName(id.name()));
    if (onComplete) onComplete();
    if (BaseWindow* w = alive.Get())
        for (auto& fn : onWindowHideImmediate) fn(w);
}

template <class T>
void BaseUIManager<T>::Base_DestroyWindow(WindowId id) {
    BaseWindow* window = Find(id);
    if (!window) {
        eng::Log::Info("UIManager", eng::StrFormat("the window is not exist, can't destroy it! window = {0}", eng::ReadableTypeName(id.name())));
        return;
    }
    if (std::find(m_Dying.begin(), m_Dying.end(), id) != m_Dying.end()) return;  // already on its way out
    auto finish = [this, id] {
        std::erase(m_Dying, id);
        BaseWindow* w = Find(id);
        if (!w) return;
        if (FindShown(id)) eng::Log::Info("UIManager", "window hidden: " + eng::ReadableTypeName(id.name()));
        RemoveShown(id);
        std::erase_if(m_AllWindowsDic, [&](const auto& p) { return p.first == id; });
        m_CheckTopWindowFlag = true;
        for (auto& fn : onWindowDestroyImmediate) fn(w);
        eng::GameObject* go = &w->gameObject();
        go->SetParent(nullptr);
        eng::Destroy(go);
    };
    if (window->_showAnimation) {
        m_Dying.push_back(id);
        window->OnEndWithAnimation(finish);
        return;
    }
    finish();
}

template <class T>
BaseWindow* BaseUIManager<T>::Base_GetCurrentTopWindow() {
    if (!m_CheckTopWindowFlag && m_TopWindowCache) return m_TopWindowCache.Get();
    m_CheckTopWindowFlag = false;
    BaseWindow* top = nullptr;
    for (const auto& [id, handle] : m_ShownWindowsDic) {
        BaseWindow* w = handle.Get();
        if (w && (!top || w->MinPanelDepth > top->MinPanelDepth)) top = w;
    }
    m_TopWindowCache = top;
    return top;
}

template <class T>
void BaseUIManager<T>::HideAllWindow(bool includeFixed) {
    auto shown = m_ShownWindowsDic;
    for (const auto& [id, handle] : shown) {
        BaseWindow* w = handle.Get();
        if (!w) continue;
        if (!includeFixed && w->WindowProperty().windowType == UIWindowType::Fixed) continue;
        Base_HideWindow(id, false, nullptr, nullptr);
    }
}

template <class T>
void BaseUIManager<T>::DestroyAllWindow() {
    auto all = m_AllWindowsDic;
    for (const auto& entry : all) Base_DestroyWindow(entry.first);
}

template <class T>
std::vector<BaseWindow*> BaseUIManager<T>::GetAllShownWindows() const {
    std::vector<BaseWindow*> out;
    for (const auto& [id, handle] : m_ShownWindowsDic)
        if (BaseWindow* w = handle.Get()) out.push_back(w);
    return out;
}

template <class T>
void BaseUIManager<T>::RefreshAllWindowsLanguage() {
    for (const auto& [id, handle] : m_AllWindowsDic)
        if (BaseWindow* w = handle.Get()) w->RefreshLanguage();
}

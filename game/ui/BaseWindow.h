#pragma once
// Base of every screen and popup of the game.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/ui/UIWindowDefine.h"

namespace eng {
class Canvas;
class GraphicRaycaster;
class Image;
}  // namespace eng

class BaseView;

/// The window's drawing layer and pointer hit tester, on its root object.
class BaseWindowComponent : public eng::Component {
public:
    eng::Canvas* m_PanelCanvas = nullptr;
    eng::GraphicRaycaster* m_PanelRaycaster = nullptr;
};

/// Open and close animations live on BaseWindow; this layer adds nothing of its own.
class BaseUITween : public BaseWindowComponent {};

class BaseWindow : public BaseUITween {
public:
    BaseWindow();
    ~BaseWindow() override;

    /// The global click guard: set by a click, cleared 0.1 s of game time later.
    static inline bool touchQuick = false;
    static constexpr float touchDelay = 0.1f;

    bool isPhoneXDesign = false;
    eng::Handle<eng::GameObject> _showAnimation;  ///< part that plays the open and close animation
    std::function<void()> _animation;             ///< called when the open animation ends
    int MinPanelDepth = 1;

    [[nodiscard]] bool IsShown() const { return m_IsShown; }
    [[nodiscard]] bool IsLock() const { return m_IsLock; }
    [[nodiscard]] const UIWindowProperty& WindowProperty() const { return m_WindowProperty; }
    [[nodiscard]] bool HasColliderBg() const { return static_cast<bool>(m_BgMaskObj); }
    [[nodiscard]] eng::GameObject* BgMaskObject() const { return m_BgMaskObj.Get(); }

    void Hide() { Hide(true); }
    void Hide(bool animate);
    void Hide(std::function<void()> onComplete);
    void Close(bool animate);
    void Lock() { m_IsLock = true; }
    void UnLock() { m_IsLock = false; }
    void ResetWindow() { OnResetWindow(); }
    void RefreshLanguage() { OnRefreshLanguage(); }
    /// Sets the mask's image to black with opacity `alpha`, if there is a mask.
    void SetWindowAlpha(float alpha);

    // Hooks, in slot order; empty unless a window overrides them.
    virtual void OnInitProperty(UIWindowProperty& property) = 0;
    virtual void OnInit() {}
    virtual void OnInitEnd() {}
    /// Plays the open animation on `node`: scale (s, s + 0.01, 1) to 1 over `play_time` with out-back.
    virtual void OnInitWithAnimation(eng::GameObject* node, float start_scale, float play_time);
    virtual void OnAddBgMask(eng::GameObject* go) { (void)go; }
    virtual void OnBeforeShow(UIWindowContextData* showData) { (void)showData; }
    virtual void OnShow(UIWindowContextData* showData) { (void)showData; }
    virtual void OnAfterShow(UIWindowContextData* showData) { (void)showData; }
    virtual void OnBeforeHide(UIWindowContextData* hideData) { (void)hideData; }
    virtual void OnHide(UIWindowContextData* hideData) { (void)hideData; }
    virtual void OnAfterHide(UIWindowContextData* hideData) { (void)hideData; }
    /// A button of the window was clicked; windows tell buttons apart by the object's name.
    virtual void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) {
        (void)button, (void)args;
    }
    virtual void OnClickBgMask() {}
    virtual void OnResetWindow() {}
    virtual void OnRefreshLanguage() {}
    virtual void OnInputKeyUpdate() {}
    /// The back key: presses the window's close or back button when one can be pressed now.
    virtual void OnAndroidBackDown();
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDestroyWindow() {}

    /// The back key route, called each frame by the manager on the top window.
    void InputKeyUpdate();
    /// Plays the close animation, then calls `done`.
    void OnEndWithAnimation(std::function<void()> done);

protected:
    void Awake() override { OnAwake(); }
    void Start() override;
    void Update() override { OnUpdate(); }
    void LateUpdate() override { OnLateUpdate(); }
    void OnDestroy() override { OnDestroyWindow(); }

    UIWindowProperty m_WindowProperty;
    bool m_IsShown = false;
    bool m_IsLock = false;
    eng::Handle<eng::GameObject> m_BgMaskObj;
    eng::Image* m_BgAlphaObj = nullptr;
    std::vector<BaseView*> m_ViewList;

private:
    template <class T>
    friend class BaseUIManager;
    friend class UIManager;

    void RegisterButtonListeners();
    void HandleButtonClick(eng::GameObject* button);
};

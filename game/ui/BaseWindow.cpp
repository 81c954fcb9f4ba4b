/*
 * Passes a window's hide and close requests to UIManager, plays its scale animations and funnels
 * its button clicks into one hook. Start wires the buttons, each click then goes through
 * HandleButtonClick, and the back key presses a button by name. Callbacks that need the window
 * later hold a handle, so one destroyed meanwhile is skipped.
 */
#include "game/ui/BaseWindow.h"

#include "engine/tween/Ease.h"
#include "game/core/CoroutineController.h"
#include "game/ui/PadFocus.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowWidgets.h"

BaseWindow::BaseWindow() = default;
BaseWindow::~BaseWindow() = default;

void BaseWindow::Hide(bool animate) {
    if (UIManager* manager = UIManager::InstanceNotAutoCreate()) manager->HideWindow(this, animate, nullptr);
}

void BaseWindow::Hide(std::function<void()> onComplete) {
    if (UIManager* manager = UIManager::InstanceNotAutoCreate()) manager->HideWindow(this, std::move(onComplete), nullptr);
}

void BaseWindow::Close(bool animate) {
    UIManager* manager = UIManager::InstanceNotAutoCreate();
    if (!manager) return;
    // Without animation the window is destroyed at once; otherwise destruction waits in the hide
    // callback, so hiding ends first.
    if (!animate) {
        manager->DestroyWindow(this);
        return;
    }
    eng::Handle<BaseWindow> self(this);
    manager->HideWindow(this, [self] {
        if (UIManager* m = UIManager::InstanceNotAutoCreate())
            if (BaseWindow* w = self.Get()) m->DestroyWindow(w);
    }, nullptr);
}

void BaseWindow::SetWindowAlpha(float alpha) {
    if (!m_BgMaskObj) return;
    if (!m_BgAlphaObj) m_BgAlphaObj = window_widgets::ImageOn(m_BgMaskObj.Get());
    if (m_BgAlphaObj) window_widgets::SetImageColor(m_BgAlphaObj, {0, 0, 0, alpha});
}

void BaseWindow::OnInitWithAnimation(eng::GameObject* node, float start_scale, float play_time) {
    if (!node) return;
    node->transform().SetLocalScale({start_scale, start_scale + 0.01f, 1});
    eng::Handle<BaseWindow> self(this);
    window_widgets::ScaleTo(node, {1, 1, 1}, play_time, static_cast<int>(eng::Ease::OutBack), [self] {
        if (BaseWindow* w = self.Get(); w && w->_animation) w->_animation();
    });
}

void BaseWindow::OnEndWithAnimation(std::function<void()> done) {
    eng::GameObject* node = _showAnimation.Get();
    if (!node) {
        // With nothing to animate, done still runs, so a caller waiting for the end is not left
        // hanging.
        if (done) done();
        return;
    }
    window_widgets::FadeGraphicsUnder(node, 0, 0.3f, static_cast<int>(eng::Ease::InBack));
    // The fade lasts 0.3 s and the scaling 0.4 s, so done hangs on the scaling, the later to end.
    window_widgets::ScaleTo(node, {0, 0, 0}, 0.4f, static_cast<int>(eng::Ease::InBack), std::move(done));
}

void BaseWindow::OnAndroidBackDown() { PadFocus::PressBack(gameObject(), PadFocus::BackNames()); }

void BaseWindow::InputKeyUpdate() {
    if (window_widgets::BackKeyDown()) OnAndroidBackDown();
    OnInputKeyUpdate();
}

void BaseWindow::Start() {
    // Wired before OnStart, so buttons that OnStart creates get no listener from this pass.
    RegisterButtonListeners();
    OnStart();
}

void BaseWindow::RegisterButtonListeners() {
    eng::Handle<BaseWindow> self(this);
    for (eng::GameObject* button : window_widgets::ButtonsUnder(&gameObject())) {
        eng::Handle<eng::GameObject> target(button);
        window_widgets::AddButtonListener(button, [self, target] {
            BaseWindow* w = self.Get();
            eng::GameObject* b = target.Get();
            if (w && b) w->HandleButtonClick(b);
        });
    }
}

void BaseWindow::HandleButtonClick(eng::GameObject* button) {
    // Every click schedules its own reset, whether it went through or not.
    // Real time: while game time is held (a pause, a reward break) the guard must still lift.
    CoroutineController::Instance().DelayDoAction(touchDelay, true, [] { touchQuick = false; });
    if (!m_IsLock && !touchQuick) OnClickCollider(button, {});
    // Set even after a refused click. The flag is static, so a click in one window also holds back
    // clicks in the others until a reset runs.
    touchQuick = true;
}

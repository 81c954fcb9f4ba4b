#include "game/ui/PadFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/EventSystem.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"

namespace {
bool CentreOf(const eng::Button& b, eng::Vec2& out) {
    eng::Affine2 m;
    if (!eng::LocalToScreenMatrix(b.transform(), m)) return false;
    out = m.Apply(b.transform().rect().Center());
    return true;
}
}  // namespace

std::vector<eng::Button*> PadFocus::Reachable() {
    std::vector<eng::Button*> out;
    eng::Scene* scene = eng::Scene::Active();
    const eng::EventSystem* events = eng::EventSystem::current();
    if (!scene || !events) return out;
    for (eng::Button* b : scene->FindObjectsOfType<eng::Button>()) {
        if (!b->isActiveAndEnabled() || !b->IsInteractable()) continue;
        eng::Vec2 centre;
        if (!CentreOf(*b, centre)) continue;
        const std::vector<eng::RaycastResult> hits = events->RaycastThisFrame(centre);
        if (hits.empty()) continue;
        // Topmost there: a button under an overlay or another window is out of reach.
        for (const eng::GameObject* go = hits.front().gameObject.Get(); go; go = go->GetParent())
            if (go == &b->gameObject()) {
                out.push_back(b);
                break;
            }
    }
    return out;
}

eng::Button* PadFocus::Neighbour(const std::vector<eng::Button*>& buttons, const eng::Button* from, eng::Vec2 dir) {
    eng::Vec2 origin;
    if (!from || !CentreOf(*from, origin)) return nullptr;
    eng::Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (eng::Button* b : buttons) {
        eng::Vec2 c;
        if (b == from || !CentreOf(*b, c)) continue;
        const eng::Vec2 d = c - origin;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Straight ahead beats nearer but off to the side.
        const float score = along + 2 * across;
        if (score < bestScore) bestScore = score, best = b;
    }
    return best;
}

void PadFocus::Route(eng::PadButton button, eng::Key key) {
    if (!eng::Input::GetPadButtonDown(button)) return;
    eng::Input::QueueKey(key, true);
    for (eng::Key& k : m_Released)
        if (k == eng::Key::Unknown) {
            k = key;
            break;
        }
}

eng::Vec2 PadFocus::Direction() {
    using eng::Input;
    using eng::PadButton;
    eng::Vec2 dir;
    if (Input::GetPadButton(PadButton::DpadLeft)) dir.x -= 1;
    if (Input::GetPadButton(PadButton::DpadRight)) dir.x += 1;
    if (Input::GetPadButton(PadButton::DpadUp)) dir.y += 1;
    if (Input::GetPadButton(PadButton::DpadDown)) dir.y -= 1;
    if (dir == eng::Vec2{}) {
        const float x = Input::GetPadAxis(eng::PadAxis::LeftX), y = -Input::GetPadAxis(eng::PadAxis::LeftY);
        if (std::max(std::fabs(x), std::fabs(y)) >= kStickPush) dir = std::fabs(x) >= std::fabs(y) ? eng::Vec2{x > 0 ? 1.f : -1.f, 0} : eng::Vec2{0, y > 0 ? 1.f : -1.f};
    }
    if (dir.x != 0 && dir.y != 0) dir.y = 0;  // one way at a time
    // A push counts once, then repeats while held.
    const float dt = eng::Time::unscaledDeltaTime();
    if (dir == eng::Vec2{}) {
        m_HeldDir = {};
        return {};
    }
    if (!(dir == m_HeldDir)) {
        m_HeldDir = dir;
        m_HeldFor = 0;
        m_NextRepeat = kRepeatDelay;
        return dir;
    }
    m_HeldFor += dt;
    if (m_HeldFor < m_NextRepeat) return {};
    m_NextRepeat += kRepeatEvery;
    return dir;
}

void PadFocus::Focus(eng::Button* button) {
    if (button == m_Focused.Get()) return;
    Unfocus();
    if (!button) return;
    m_Focused = button;
    m_FocusedScale = button->transform().localScale();
    m_Pulse = 0;
}

void PadFocus::Unfocus() {
    if (eng::Button* b = m_Focused.Get()) b->transform().SetLocalScale(m_FocusedScale);
    m_Focused = {};
}

void PadFocus::Update() {
    for (eng::Key& k : m_Released)
        if (k != eng::Key::Unknown) {
            eng::Input::QueueKey(k, false);
            k = eng::Key::Unknown;
        }
    Route(eng::PadButton::X, eng::Key::K);
    Route(eng::PadButton::B, eng::Key::Escape);

    const GlobalDataManager* data = GlobalDataManager::InstanceNotAutoCreate();
    const Panel_MainGame* game = data ? data->mainGame.Get() : nullptr;
    const eng::Vec2 dir = Direction();
    if (eng::Input::padCount() == 0 || (game && game->PlayOpen())) {
        Unfocus();
        return;
    }
    const std::vector<eng::Button*> buttons = Reachable();
    eng::Button* current = m_Focused.Get();
    if (current && std::find(buttons.begin(), buttons.end(), current) == buttons.end()) {
        Unfocus();
        current = nullptr;
    }
    if (!current && !buttons.empty()) {
        // First the button highest up the middle of the screen (the window's main action), else
        // the one nearest the middle.
        eng::Button* pick = nullptr;
        float bestY = -std::numeric_limits<float>::infinity(), bestD = std::numeric_limits<float>::infinity();
        eng::Button* nearest = nullptr;
        const float midX = static_cast<float>(eng::Screen::width()) * 0.5f;
        const float midY = static_cast<float>(eng::Screen::height()) * 0.5f;
        for (eng::Button* b : buttons) {
            eng::Vec2 c;
            if (!CentreOf(*b, c)) continue;
            if (std::fabs(c.x - midX) < eng::Screen::width() * 0.2f && c.y > bestY && c.y < eng::Screen::height() * 0.85f)
                bestY = c.y, pick = b;
            const float d = std::hypot(c.x - midX, c.y - midY);
            if (d < bestD) bestD = d, nearest = b;
        }
        Focus(pick ? pick : nearest);
        current = m_Focused.Get();
    }
    if (!current) return;
    if (!(dir == eng::Vec2{}))
        if (eng::Button* next = Neighbour(buttons, current, dir)) {
            Focus(next);
            current = next;
        }
    if (eng::Input::GetPadButtonDown(eng::PadButton::A)) {
        current->Click();
        return;
    }
    // The focus shows as a slow pulse of the button's size.
    m_Pulse += eng::Time::unscaledDeltaTime();
    const float k = 1 + (kFocusScale - 1) * (0.5f + 0.5f * std::sin(m_Pulse * 6.f));
    current->transform().SetLocalScale({m_FocusedScale.x * k, m_FocusedScale.y * k, m_FocusedScale.z});
}

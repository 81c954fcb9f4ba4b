// Steering the dropper and the game's own keys and pad buttons: the mouse follow, key steps that
// glide and speed up when held, the pad's stick, drop and pause.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Replay.h"

using namespace maingame_detail;

namespace {
bool LeftHeld() {
    return eng::Input::GetKey(eng::Key::LeftArrow) || eng::Input::GetKey(eng::Key::A) ||
           eng::Input::GetPadButton(eng::PadButton::DpadLeft);
}
bool RightHeld() {
    return eng::Input::GetKey(eng::Key::RightArrow) || eng::Input::GetKey(eng::Key::D) ||
           eng::Input::GetPadButton(eng::PadButton::DpadRight);
}
/// A tap shorter than a frame still counts: the key went down this frame.
int TapDirection() {
    const bool left = eng::Input::GetKeyDown(eng::Key::LeftArrow) || eng::Input::GetKeyDown(eng::Key::A) ||
                      eng::Input::GetPadButtonDown(eng::PadButton::DpadLeft);
    const bool right = eng::Input::GetKeyDown(eng::Key::RightArrow) || eng::Input::GetKeyDown(eng::Key::D) ||
                       eng::Input::GetPadButtonDown(eng::PadButton::DpadRight);
    return left == right ? 0 : (left ? -1 : 1);
}
}  // namespace

// --- Cloud ------------------------------------------------------------------------------------

void Cloud::MoveTo(float localX) {
    eng::Transform& t = transform();
    const eng::Transform* parent = t.parent();
    const eng::Vec3 p = t.localPosition();
    // The bounds are given as objects anywhere in the window: read them in the dropper's space.
    auto boundX = [&](const eng::Handle<eng::GameObject>& h, float fallback) {
        const eng::GameObject* go = h.Get();
        if (!go) return fallback;
        const eng::Vec2 world = go->transform().position().XY();
        return parent ? parent->InverseTransformPoint(world).x : world.x;
    };
    float lo = boundX(cloud_Left, -1e9f), hi = boundX(cloud_Right, 1e9f);
    if (lo > hi) std::swap(lo, hi);
    t.SetLocalPosition({std::clamp(localX, lo, hi), p.y, p.z});
}

void Cloud::PlaceAt(float x) {
    const eng::Vec2 p = transform().anchoredPosition();
    transform().SetAnchoredPosition({x, p.y});
    m_Pending = 0;
}

float Cloud::Place() const { return transform().anchoredPosition().x; }

void Cloud::FollowPointer() {
    if (!followMouse || replay::Recorder::Instance().Playing()) return;
    const eng::EventSystem* events = eng::EventSystem::current();
    const eng::PointerEventData* mouse = events ? events->GetPointer(-1) : nullptr;
    if (!mouse || mouse->position == m_LastPointer) return;
    m_LastPointer = mouse->position;
    if (isHeld && isHeld()) return;
    if (isOverField && !isOverField(mouse->position)) return;
    const eng::Transform* parent = transform().parent();
    eng::Vec2 local;
    if (!parent || !eng::ScreenToLocalPoint(*parent, mouse->position, local)) return;
    m_Pending = 0;
    MoveTo(local.x);
}

bool Cloud::Idle() const {
    if (m_Pending != 0 || m_HeldDir != 0 || LeftHeld() || RightHeld() || TapDirection() != 0) return false;
    if (eng::Input::GetPadAxis(eng::PadAxis::LeftX) != 0) return false;
    if (floatingJoystick_Watermelon && floatingJoystick_Watermelon->Horizontal() != 0) return false;
    const eng::EventSystem* events = eng::EventSystem::current();
    const eng::PointerEventData* mouse = followMouse && events ? events->GetPointer(-1) : nullptr;
    return !mouse || mouse->position == m_LastPointer;
}

void Cloud::Move() {
    if (floatingJoystick_Watermelon) floatingJoystick_Watermelon->acceptMouse = !followMouse;
    // A replay being played puts the dropper where it stood, tick by tick.
    if (replay::Recorder::Instance().Playing()) return;
    // Nothing asks to move it: whether play is open (a raycast) does not matter then.
    if (Idle()) {
        MoveTo(transform().localPosition().x);
        return;
    }
    if (isHeld && isHeld()) {
        // Nothing steers behind an overlay, and what the keys or the pointer did there is not
        // replayed once it closes.
        m_Pending = 0;
        m_HeldFor = 0;
        m_HeldDir = LeftHeld() == RightHeld() ? 0 : (LeftHeld() ? -1 : 1);
        if (const eng::EventSystem* events = eng::EventSystem::current())
            if (const eng::PointerEventData* mouse = events->GetPointer(-1)) m_LastPointer = mouse->position;
        return;
    }
    const float dt = eng::Time::deltaTime();
    float x = transform().localPosition().x;
    if (floatingJoystick_Watermelon) x += floatingJoystick_Watermelon->Horizontal() * moveSpeed * dt;
    x += eng::Input::GetPadAxis(eng::PadAxis::LeftX) * kStickSpeed * dt;

    // A tap moves one step (covered quickly, not in one jump); holding glides, faster and faster.
    if (const int tap = TapDirection(); tap != 0) {
        m_Pending = (m_Pending * tap > 0 ? m_Pending : 0) + tap * kKeyStep;
        m_Pending = std::clamp(m_Pending, -2 * kKeyStep, 2 * kKeyStep);
    }
    const bool left = LeftHeld(), right = RightHeld();
    const int dir = left == right ? 0 : (left ? -1 : 1);
    if (dir != m_HeldDir) {
        m_HeldDir = dir;
        m_HeldFor = 0;
    } else if (dir != 0) {
        m_HeldFor += dt;
    }
    if (m_Pending != 0) {
        const float d = std::min(std::fabs(m_Pending), kStepSpeed * dt);
        x += std::copysign(d, m_Pending);
        m_Pending -= std::copysign(d, m_Pending);
    }
    if (dir != 0 && m_HeldFor > kHoldDelay) {
        const float speed = std::min(kHoldMaxSpeed, kHoldSpeed + kHoldAcceleration * (m_HeldFor - kHoldDelay));
        x += dir * speed * dt;
    }
    MoveTo(x);
    // At a bound the rest of a step is dropped: it would push back from there later.
    const float now = transform().localPosition().x;
    if (m_Pending != 0 && std::fabs(now - x) > 1e-3f) m_Pending = 0;
    FollowPointer();
}

// --- Panel_MainGame ---------------------------------------------------------------------------

void Panel_MainGame::SetUpSteering() {
    if (!cloud) return;
    const std::string mode = Settings::Get("steering");
    if (!mode.empty() && mode != "follow" && mode != "joystick")
        eng::Log::Warning(kTag, eng::StrFormat("the steering setting \"{0}\" is neither \"follow\" nor \"joystick\"; "
                                               "the dropper follows the mouse", mode));
    cloud->followMouse = mode != "joystick";
    eng::Handle<Panel_MainGame> self(this);
    cloud->isHeld = [self] {
        const Panel_MainGame* game = self.Get();
        return !game || !game->PlayOpen();
    };
    cloud->isOverField = [self](eng::Vec2 screen) {
        const Panel_MainGame* game = self.Get();
        return game && game->OverField(screen);
    };
}

bool Panel_MainGame::AnyOverlayShown() const {
    for (const auto& overlay : {tra_pause, tra_lose, tra_stepLose, tra_challengeLose, m_Finale, m_StartCard})
        if (const eng::GameObject* go = overlay.Get(); go && go->activeSelf()) return true;
    return false;
}

bool Panel_MainGame::OverField(eng::Vec2 screen) const {
    const eng::EventSystem* events = eng::EventSystem::current();
    if (!events) return false;
    const std::vector<eng::RaycastResult> hits = events->RaycastThisFrame(screen);
    if (hits.empty()) return false;
    for (const eng::GameObject* go = hits.front().gameObject.Get(); go; go = go->GetParent()) {
        if (go == &gameObject()) return true;
        if (go->GetComponent<eng::Button>() || go->GetName() == "tra_top") return false;
        for (const auto& overlay : {tra_pause, tra_lose, tra_stepLose, tra_challengeLose, m_Finale, m_StartCard})
            if (go == overlay.Get()) return false;
    }
    return false;  // another window
}

bool Panel_MainGame::PlayOpen() const {
    if (AnyOverlayShown() || !input_Button_Fire) return false;
    // Another window (the lose window, the name popup) lies over the field's centre.
    eng::Affine2 m;
    const eng::Transform& area = input_Button_Fire->transform();
    if (!eng::LocalToScreenMatrix(area, m)) return false;
    return OverField(m.Apply(area.rect().Center()));
}

void Panel_MainGame::TogglePause() {
    eng::GameObject* pause = tra_pause.Get();
    if (!pause) return;
    if (OfferOpen(pause)) {
        // A lost game cannot be resumed: its pause overlay offers only the restart and home.
        if (!GlobalDataManager::Instance().islose)
            if (eng::GameObject* resume = pause->FindDeep("btn_close")) OnClickCollider(resume, {});
        return;
    }
    if (AnyOverlayShown()) return;  // the offers and the card are answered first
    if (eng::GameObject* button = gameObject().FindDeep("btn_pause")) OnClickCollider(button, {});
}

void Panel_MainGame::DesktopInput() {
    using eng::Input;
    using eng::Key;
    // The keys first: whether play is open costs a raycast.
    if ((Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) ||
         Input::GetPadButtonDown(eng::PadButton::A)) &&
        PlayOpen())
        Fire();
    const bool pauseKey = Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::P) ||
                          Input::GetPadButtonDown(eng::PadButton::Start);
    // A question over the game takes its own Escape, and so does the demonstration it skips.
    if (!pauseKey || Panel_Confirm::Asking() || Panel_Guide::SkippedByKeyThisFrame()) return;
    // Only when this window is the one in front (its own overlays count as in front).
    const eng::GameObject* pause = tra_pause.Get();
    if (OfferOpen(pause) || PlayOpen()) TogglePause();
}

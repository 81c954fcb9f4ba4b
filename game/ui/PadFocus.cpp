/*
 * Lets a gamepad or the keyboard work the game's buttons: one button holds the focus, shown by a
 * ring and a pulse, and a press clicks it. Update turns pad and key input into a direction, a tab
 * step or a press, drops a focus that can no longer be reached, then moves or clicks. While play
 * is open the focus is given up and only the routed pad keys go on working. Pointer use hides the
 * ring but keeps the focused button, so the next push shows it there again.
 */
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
#include "engine/ui/Image.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/resources/SpTools.h"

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
        if (!b->isActiveAndEnabled() || !b->IsInteractable() || b->gameObject().GetComponent<NoFocus>()) continue;
        eng::Vec2 centre;
        if (!CentreOf(*b, centre)) continue;
        // Reach is tested at the centre alone: the first hit must be the button or something
        // inside it, such as a label, which the walk up the parents finds.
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
        // With dir a unit step along one axis, along is the distance that way and across the
        // sideways offset. For {1, 0}, a button at (100, 40) from the origin scores 100 + 2 * 40 =
        // 180 and loses to one at (150, 0), which scores 150.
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
    // The matching key-up is parked in a free slot of m_Released and sent by the next Update, so
    // the key reads as held in between.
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
    // The stick counts only when the D-pad gives nothing, opposite directions cancelling out
    // included. Its y is negated because up is positive here; the larger axis wins, x on a tie.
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
    // Counted from the last threshold, not from m_HeldFor, so a late frame does not shift the
    // rhythm. One call yields one step at most.
    m_NextRepeat += kRepeatEvery;
    return dir;
}

eng::Button* PadFocus::Next(const std::vector<eng::Button*>& buttons, const eng::Button* from, bool back) {
    struct Placed {
        eng::Button* button;
        eng::Vec2 centre;
        float half;  ///< half its height on screen
    };
    std::vector<Placed> placed;
    for (eng::Button* b : buttons) {
        eng::Affine2 m;
        if (!eng::LocalToScreenMatrix(b->transform(), m)) continue;
        const eng::Rect r = b->transform().rect();
        const eng::Vec2 lo = m.Apply(r.Min()), hi = m.Apply(r.Max());
        placed.push_back({b, m.Apply(r.Center()), std::fabs(hi.y - lo.y) * 0.5f});
    }
    if (placed.empty()) return nullptr;
    // Rows first (buttons whose centres lie within half a height of each other share one), then
    // left to right.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        // Screen y grows upward, so the larger y comes first. Centres at 300 and 290 with half
        // heights 40 and 30 differ by 10, within the smaller half, and are ordered by x.
        if (std::fabs(a.centre.y - b.centre.y) > std::min(a.half, b.half)) return a.centre.y > b.centre.y;
        return a.centre.x < b.centre.x;
    });
    const auto it = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.button == from; });
    const auto n = static_cast<std::ptrdiff_t>(placed.size());
    if (it == placed.end()) return back ? placed.back().button : placed.front().button;
    const std::ptrdiff_t i = it - placed.begin();
    // Adding n keeps the index from going negative: stepping back from 0 among 3 gives (-1 % 3 +
    // 3) % 3 = 2, the last button.
    return placed[static_cast<size_t>(((back ? i - 1 : i + 1) % n + n) % n)].button;
}

eng::Button* PadFocus::First(const std::vector<eng::Button*>& buttons) {
    eng::Button* pick = nullptr;
    eng::Button* nearest = nullptr;
    float bestY = -std::numeric_limits<float>::infinity(), bestD = std::numeric_limits<float>::infinity();
    const float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
    for (eng::Button* b : buttons)
        if (b->gameObject().GetComponent<FocusFirst>()) return b;
    for (eng::Button* b : buttons) {
        eng::Vec2 c;
        if (!CentreOf(*b, c)) continue;
        // Prefers the highest button in the middle 40% of the width and below 85% of the height:
        // on a 1000 by 2000 screen, x between 300 and 700 and y under 1700. With none there, the
        // one nearest the centre is taken.
        if (std::fabs(c.x - w * 0.5f) < w * 0.2f && c.y > bestY && c.y < h * 0.85f) bestY = c.y, pick = b;
        const float d = std::hypot(c.x - w * 0.5f, c.y - h * 0.5f);
        if (d < bestD) bestD = d, nearest = b;
    }
    return pick ? pick : nearest;
}

const std::vector<std::string_view>& PadFocus::BackNames() {
    // The order is a ranking: PressBack looks for one name among all reachable buttons before it
    // tries the next.
    static const std::vector<std::string_view> names = {"btn_no", "btn_close", "btn_Back", "btn_closeLose",
                                                        "btn_closeStep", "btn_skip", "btn_main", "btn_home"};
    return names;
}

bool PadFocus::PressBack(const eng::GameObject& root, const std::vector<std::string_view>& names) {
    const std::vector<eng::Button*> buttons = Reachable();
    for (std::string_view name : names)
        for (eng::Button* b : buttons) {
            if (b->gameObject().GetName() != name) continue;
            bool under = false;
            for (const eng::GameObject* go = &b->gameObject(); go && !under; go = go->GetParent()) under = go == &root;
            if (!under) continue;
            b->Click();
            return true;
        }
    return false;
}

eng::Vec2 PadFocus::KeyDirection(int& tab, bool& press) const {
    using eng::Input;
    using eng::Key;
    tab = 0;
    press = Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Space);
    if (Input::GetKeyDown(Key::Tab))
        tab = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift) ? -1 : 1;
    // These are key-down tests, so a held arrow does not repeat here as a held pad direction does.
    if (Input::GetKeyDown(Key::LeftArrow)) return {-1, 0};
    if (Input::GetKeyDown(Key::RightArrow)) return {1, 0};
    if (Input::GetKeyDown(Key::UpArrow)) return {0, 1};
    if (Input::GetKeyDown(Key::DownArrow)) return {0, -1};
    return {};
}

bool PadFocus::PointerMoved() {
    const eng::Vec2 p = eng::Input::mousePosition();
    // The first call only records the position, so the pointer's starting place does not count as
    // a move.
    const bool moved = m_PointerSeen && !(p == m_LastPointer);
    m_PointerSeen = true;
    m_LastPointer = p;
    return moved || eng::Input::GetMouseButtonDown(0) || eng::Input::touchCount() > 0;
}

void PadFocus::Focus(eng::Button* button) {
    if (button == m_Focused.Get()) return;
    // Must come before the new scale is saved: it gives the old button its size back from
    // m_FocusedScale.
    Unfocus();
    if (!button) return;
    m_Focused = button;
    m_FocusedScale = button->transform().localScale();
    m_Pulse = 0;
    ShowRing(m_Active);
}

void PadFocus::Unfocus() {
    if (eng::Button* b = m_Focused.Get()) b->transform().SetLocalScale(m_FocusedScale);
    m_Focused = {};
    if (eng::GameObject* ring = m_Ring.Get()) eng::Destroy(ring);
    m_Ring = {};
}

void PadFocus::ShowRing(bool shown) {
    eng::Button* b = m_Focused.Get();
    eng::GameObject* ring = m_Ring.Get();
    // Hiding keeps both the focus and the ring object. The button returns to its saved size, or it
    // would stay frozen in mid-pulse.
    if (!shown || !b) {
        if (ring) ring->SetActive(false);
        if (b) b->transform().SetLocalScale(m_FocusedScale);
        return;
    }
    if (!ring) {
        // Over the button's own pictures, taking no touches.
        ring = b->gameObject().scene().CreateGameObject(kRingName, &b->gameObject());
        ring->SetLayer(b->gameObject().layer());
        ring->transform().ResetLocal();
        ring->transform().StretchToParent(-kRingMargin, -kRingMargin, -kRingMargin, -kRingMargin);
        auto* image = ring->AddComponent<eng::Image>();
        image->sprite = SpTools::GetSprite("focus_ring", "UI");
        image->type = eng::Image::Type::Sliced;
        image->raycastTarget = false;
        if (!image->sprite) image->color = eng::Color{1, 1, 1, 0.35f};
        m_Ring = ring;
    }
    ring->SetActive(true);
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
    eng::Vec2 dir = Direction();
    const bool padPress = eng::Input::GetPadButtonDown(eng::PadButton::A);
    const bool padUsed = padPress || !(dir == eng::Vec2{});
    // Keys typed into a text field (and the Return that ended the edit) are the field's.
    const bool typing = eng::Input::IsTextInputActive() || m_Typing;
    // Stored only after typing is worked out, which needs the previous frame's state.
    m_Typing = eng::Input::IsTextInputActive();
    int tab = 0;
    bool keyPress = false;
    const eng::Vec2 keyDir = typing ? eng::Vec2{} : KeyDirection(tab, keyPress);
    if (typing) keyPress = false;
    const bool keyUsed = keyPress || tab != 0 || !(keyDir == eng::Vec2{});
    if (dir == eng::Vec2{}) dir = keyDir;

    if (game && game->PlayOpen()) {
        Unfocus();
        m_PlayWasOpen = true;
        // Overwritten each frame of play, so it ends up telling whether a pause key went down in
        // the last one. If so, the closing of play does not start the press guard.
        m_PausedByKey = eng::Input::GetKeyDown(eng::Key::Escape) || eng::Input::GetKeyDown(eng::Key::P) ||
                        eng::Input::GetPadButtonDown(eng::PadButton::Start);
        return;
    }
    const float now = eng::Time::unscaledTime();
    // Starts the guard: for kAfterPlayGuard seconds a press does not click, so one meant for play
    // does not hit a button that has just appeared.
    if (m_PlayWasOpen && !m_PausedByKey) m_PlayClosedAt = now;
    m_PlayWasOpen = false;
    const bool pressGuarded = now - m_PlayClosedAt < kAfterPlayGuard;
    if (PointerMoved() && m_Active) {
        m_Active = false;
        ShowRing(false);
    }
    const bool woke = (keyUsed || padUsed) && !m_Active;
    if (keyUsed || padUsed) m_Active = true;
    // Idle with no controller and the ring hidden: nothing to look at until a key comes.
    if (!m_Active || (eng::Input::padCount() == 0 && !keyUsed && !m_Focused)) return;

    const std::vector<eng::Button*> buttons = Reachable();
    eng::Button* current = m_Focused.Get();
    // The focused button may have been disabled or covered since the last frame; the focus then
    // starts over with First.
    if (current && std::find(buttons.begin(), buttons.end(), current) == buttons.end()) {
        Unfocus();
        current = nullptr;
    }
    const bool fresh = !current;
    if (!current) {
        Focus(First(buttons));
        current = m_Focused.Get();
    }
    if (!current) return;
    if (woke) ShowRing(true);
    // The first push after the ring came back (or onto a new window) shows where the focus is.
    if (!fresh && !woke) {
        eng::Button* next = nullptr;
        if (tab != 0)
            next = Next(buttons, current, tab < 0);
        else if (!(dir == eng::Vec2{}))
            next = Neighbour(buttons, current, dir);
        if (next) {
            Focus(next);
            current = next;
        }
    }
    // A press also counts in the frame that wakes the ring or sets a fresh focus. After Click the
    // method returns, so current is not used again, whatever the click did to it.
    if ((padPress || keyPress) && !pressGuarded) {
        current->Click();
        return;
    }
    // The focus shows as the ring and a slow pulse of the button's size.
    m_Pulse += eng::Time::unscaledDeltaTime();
    // k swings between 1 (sine at -1) and kFocusScale (sine at 1), at 6 radians a second, about
    // 1.05 s a cycle. It multiplies the saved size, not the current one, so the pulse does not
    // build up from frame to frame.
    const float k = 1 + (kFocusScale - 1) * (0.5f + 0.5f * std::sin(m_Pulse * 6.f));
    current->transform().SetLocalScale({m_FocusedScale.x * k, m_FocusedScale.y * k, m_FocusedScale.z});
}

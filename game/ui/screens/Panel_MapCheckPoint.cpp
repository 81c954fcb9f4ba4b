/*
 * Builds a scrolling map of check points and starts the one the player picks. OnInit reads the
 * progress, then BuildMap clones one page template as often as needed and names each slot after
 * its number. OnClickCollider turns that name back into a number through SlotNumber, checks it
 * against the progress and calls OpenCheckPoint. BuildMap also records the current and the last
 * slot, on which scrolling, the hand and the first focus rest, so it must run before
 * ScrollToCurrent. OnUpdate then switches pages by visibility, follows the pad focus and shows the
 * buttons that lead back to the current slot.
 */
#include "game/ui/screens/Panel_MapCheckPoint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/core/Time.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/resources/SpTools.h"
#include "game/ui/PadFocus.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "game/util/SceneUtility.h"

namespace {
constexpr const char* kTag = "Panel_MapCheckPoint";
constexpr const char* kAtlas = "Map";
// The ground of each stretch of the map: meadow, autumn wood, beach, snow.
constexpr eng::Color kSceneGround[Panel_MapCheckPoint::kScenes] = {
    {0.74f, 0.91f, 0.66f, 1}, {0.96f, 0.84f, 0.62f, 1}, {0.99f, 0.91f, 0.70f, 1}, {0.88f, 0.94f, 0.99f, 1}};

// A slot without the named child is passed over.
void Show(eng::GameObject* slot, const char* child, bool on) {
    if (eng::GameObject* go = slot->Find(child)) go->SetActive(on);
}
}  // namespace

std::optional<int> Panel_MapCheckPoint::SlotNumber(std::string_view name, int maxCP) {
    // At most nine digits, so the value fits a 32-bit int. A leading zero is refused because
    // BuildMap never writes one.
    if (name.empty() || name.size() > 9 || name.front() == '0') return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    // The whole name must be the number and lie in 1 to maxCP. With maxCP 45, "12" gives 12, while
    // "12a", "-5", "46" and "btn_close" give nothing.
    if (ec != std::errc() || end != name.data() + name.size() || value < 1 || value > maxCP) return std::nullopt;
    return value;
}

const std::vector<std::string_view>& Panel_MapCheckPoint::LookedUpNames() {
    static const std::vector<std::string_view> names = {"srv_map", "srv_cont", "tra_map", "pane_levemap/tra_lvl",
                                                        "img_hand", "btn_buttom", "btn_top", "btn_close"};
    return names;
}

void Panel_MapCheckPoint::OnInitProperty(UIWindowProperty& property) { property.windowType = UIWindowType::Popup; }

void Panel_MapCheckPoint::OnInit() {
    const eng::GameObject& root = gameObject();
    eng::GameObject* view = root.FindDeep("srv_map");
    srv_map = view ? view->GetComponent<eng::ScrollRect>() : nullptr;
    srv_cont = root.FindDeep("srv_cont");
    btn_buttom = root.FindDeep("btn_buttom");
    btn_top = root.FindDeep("btn_top");
    img_hand = root.FindDeep("img_hand");
    if (!srv_map || !srv_cont) eng::Log::Error(kTag, "the template lacks the scroll view \"srv_map\" or its content \"srv_cont\"");
    GlobalDataManager& data = GlobalDataManager::Instance();
    const int stored = data.passCP();
    // passCP is the number of the check point to play next: lower ones are passed, higher ones
    // locked. A value above maxCP means that all are passed.
    passCP = stored;
    if (passCP < 1) {
        eng::Log::Warning(kTag, eng::StrFormat("the stored progress {0} is below 1: the map shows check point 1 as current", stored));
        passCP = 1;
    }
    // At least one check point, so the map has at least one page.
    maxCP = std::max(1, data.maxCP);
    BuildMap();
    _screenRealSize = SceneUtility::Instance().GetScreenRealSize();
    // Both stay hidden until OnUpdate finds the current slot out of view.
    for (const auto& b : {btn_buttom, btn_top})
        if (eng::GameObject* go = b.Get()) go->SetActive(false);
    ScrollToCurrent();
}

void Panel_MapCheckPoint::BuildMap() {
    eng::GameObject* content = srv_cont.Get();
    eng::GameObject* page = content ? content->Find("tra_map") : nullptr;
    if (!page) {
        eng::Log::Error(kTag, "the map has no page template \"tra_map\": nothing to show");
        return;
    }
    // The page in the template serves as the pattern for the copies and is not shown itself.
    page->SetActive(false);
    // Rounded up, so a part-filled page still counts: 45 check points at, say, 20 a page give
    // 2.25, hence 3 pages.
    const int pages = static_cast<int>(std::ceil(static_cast<double>(maxCP) / static_cast<double>(_showCPCount)));
    content->transform().SetSizeDelta(
        {content->transform().sizeDelta().x, static_cast<float>(pages) * kPageHeight - kContentTrim});
    tra_passCP = {};
    auto doneSprite = SpTools::GetSprite("slot_done", kAtlas);
    auto lockedSprite = SpTools::GetSprite("slot_locked", kAtlas);
    for (int i = 1; i <= pages; ++i) {
        eng::GameObject* copy = eng::Instantiate(*page, content);
        if (!copy) continue;
        // Named after the last number the page has room for: at 20 a page, page 2 is "tra_map40".
        copy->SetName("tra_map" + std::to_string(i * _showCPCount));
        m_Pages.emplace_back(copy);
        // Pages are stacked upwards, page 1 at offset 0, so the numbers rise with the height.
        copy->transform().SetAnchoredPosition({0, static_cast<float>(i - 1) * kPageHeight});
        // Scenes change after kPagesPerScene pages and start over after the last one. With 2 pages
        // a scene and 4 scenes, page 9 gives (8 / 2) % 4 = 0, the first scene again.
        const int scene = ((i - 1) / kPagesPerScene) % kScenes;
        for (int s = 0; s < kScenes; ++s)
            if (s != scene)
                if (eng::GameObject* other = copy->Find("tra_scene" + std::to_string(s))) eng::DestroyImmediate(other);
        if (auto* ground = copy->GetComponent<eng::Image>()) ground->color = kSceneGround[scene];
        // The copy comes from an inactive template, so it has to be switched on.
        copy->SetActive(true);
        eng::GameObject* slots = copy->Find("pane_levemap/tra_lvl");
        if (!slots) {
            eng::Log::Error(kTag, "a map page has no \"pane_levemap/tra_lvl\"");
            continue;
        }
        // On the last page the path ends at the last check point.
        const int onPage = std::min(_showCPCount, maxCP - (i - 1) * _showCPCount);
        if (eng::GameObject* path = copy->Find("tra_path"); path && onPage < _showCPCount) {
            const std::vector<eng::GameObject*> stones = path->Children();
            // The stones come in equal runs after each slot (the last run leads on to the next page).
            const size_t perGap = stones.size() / static_cast<size_t>(std::max(1, _showCPCount));
            // Keeps the runs between the slots in use and hides the rest. With 5 slots used, 20
            // slots a page and 60 stones, perGap is 3 and hiding starts at stone (5 - 1) * 3 = 12,
            // which leaves the four gaps between the five slots.
            for (size_t s = static_cast<size_t>(std::max(0, onPage - 1)) * perGap; s < stones.size(); ++s)
                stones[s]->SetActive(false);
        }
        int k = 0;
        for (eng::GameObject* slot : slots->Children()) {
            // Child order decides the number: at 20 a page, the first slot of page 2 is 21. The
            // template page must therefore hold _showCPCount slots in path order; more of them
            // would repeat numbers of the next page.
            const int b = (i - 1) * _showCPCount + k + 1;
            ++k;
            // The name is what OnClickCollider reads to learn which check point was pressed.
            slot->SetName(std::to_string(b));
            if (b > maxCP) {
                slot->SetActive(false);
                continue;
            }
            // Exactly one of the three holds. With passCP 7, slots 1 to 6 are passed, 7 is current
            // and 8 onwards are locked.
            const bool passed = b < passCP, current = b == passCP, locked = b > passCP;
            Show(slot, "img_finish", passed);
            Show(slot, "img_curCP", current);
            Show(slot, "img_lock", locked);
            if (eng::GameObject* label = slot->Find("txt_lvl")) {
                label->SetActive(!locked);
                if (auto* t = label->GetComponent<eng::Text>()) t->text = std::to_string(b);
            }
            if (auto* disc = slot->GetComponent<eng::Image>()) {
                // The current slot keeps the template's picture, as does a slot whose sprite could
                // not be loaded.
                if (passed && doneSprite) disc->sprite = doneSprite;
                if (locked && lockedSprite) disc->sprite = lockedSprite;
            }
            if (current) tra_passCP = slot;
            // Stands in for the current slot in focus and scrolling when there is none.
            if (b == maxCP) m_LastSlot = slot;
            // The keys and the pad move between the slots that can be played.
            if (locked && !slot->GetComponent<NoFocus>()) slot->AddComponent<NoFocus>();
        }
    }
    m_Built = true;
    // The keys start on the check point to play (the last one once every one is passed).
    if (eng::GameObject* start = tra_passCP ? tra_passCP.Get() : m_LastSlot.Get())
        if (!start->GetComponent<FocusFirst>()) start->AddComponent<FocusFirst>();
    eng::GameObject* hand = img_hand.Get();
    if (!hand) return;
    if (eng::GameObject* slot = tra_passCP.Get()) {
        hand->SetParent(slot, false);
        // Near the right edge the hand points from the left, so it is never cut off.
        const float x = transform().InverseTransformPoint(slot->transform().position().XY()).x;
        // Space from the slot to the window's right edge, with x measured from the centre. In a
        // window 1000 wide a slot at 400 has 100 left; a hand 60 wide at offset 80 needs 80 + 30 =
        // 110, so it goes to the left. Only x matters here, so the later vertical scroll does not
        // change the choice.
        const float room = transform().rect().width * 0.5f - x;
        m_HandSide = room < kHandX + hand->transform().rect().width * 0.5f ? -1.f : 1.f;
        hand->transform().SetLocalPosition({kHandX * m_HandSide, kHandY, 0});
        hand->SetActive(true);
        Pulse();
    } else {
        // Every check point passed: nothing to point at.
        hand->SetActive(false);
        if (eng::GameObject* done = gameObject().FindDeep("txt_allPassed")) done->SetActive(true);
    }
}

void Panel_MapCheckPoint::Pulse() {
    eng::GameObject* hand = img_hand.Get();
    if (!hand) return;
    eng::Handle<Panel_MapCheckPoint> self(this);
    // Shrinks or grows to 0.8, then to 0.7, half a second each, and calls Pulse again, so one call
    // keeps the hand beating. A negative m_HandSide mirrors the picture when it stands on the
    // left. The handle ends the chain once the window is gone.
    eng::Tweens::Scale(hand, eng::Vec3{0.8f * m_HandSide, 0.8f, 0}, 0.5f).OnComplete([self] {
        Panel_MapCheckPoint* map = self.Get();
        eng::GameObject* h = map ? map->img_hand.Get() : nullptr;
        if (!h) return;
        eng::Tweens::Scale(h, eng::Vec3{0.7f * map->m_HandSide, 0.7f, 0}, 0.5f).OnComplete([self] {
            if (Panel_MapCheckPoint* m = self.Get()) m->Pulse();
        });
    });
}

float Panel_MapCheckPoint::CurrentScrollPosition() const {
    eng::GameObject* content = srv_cont.Get();
    // With every check point passed the map opens on the last ones.
    eng::GameObject* slot = tra_passCP ? tra_passCP.Get() : m_LastSlot.Get();
    if (!slot || !content || !srv_map) return 1.f;
    const eng::Transform& ct = content->transform();
    const float contentHeight = ct.rect().height;
    const float viewHeight = srv_map->transform().rect().height;
    if (contentHeight <= viewHeight) return 0.f;
    // Height of the slot above the content's bottom edge.
    const float y = ct.InverseTransformPoint(slot->transform().position().XY()).y - ct.rect().y;
    // Puts the slot in the middle of the view, 0 being the bottom and 1 the top. With content 3000
    // high, a view of 1000 and a slot at 1500, it is (1500 - 500) / 2000 = 0.5. Slots near either
    // end are clamped, so the map never scrolls past its edge.
    return std::clamp((y - viewHeight * 0.5f) / (contentHeight - viewHeight), 0.f, 1.f);
}

void Panel_MapCheckPoint::ScrollToCurrent() {
    if (srv_map) srv_map->SetVerticalNormalizedPosition(CurrentScrollPosition());
}

void Panel_MapCheckPoint::ShowPagesInView() {
    const float h = _screenRealSize.y;
    for (const auto& handle : m_Pages) {
        eng::GameObject* page = handle.Get();
        if (!page) continue;
        const float bottom = transform().InverseTransformPoint(page->transform().position().XY()).y;
        // Keeps a margin of half a page above and below the view, so a page is switched on before
        // it scrolls in. With h 1000 and pages 800 high, a page is on while its bottom is below
        // 900 and its top above -900.
        const bool near = bottom < h / 2 + kPageHeight * 0.5f && bottom + kPageHeight > -h / 2 - kPageHeight * 0.5f;
        if (page->activeSelf() != near) page->SetActive(near);
    }
}

void Panel_MapCheckPoint::OnUpdate() {
    const eng::Vec2 size = SceneUtility::Instance().GetScreenRealSize();
    if (size.x != _screenRealSize.x || size.y != _screenRealSize.y) {
        eng::Log::Info(kTag, eng::StrFormat("the window is now {0} x {1} canvas units; the map follows it", size.x, size.y));
        // Stored before the calls below, which measure the view with it.
        _screenRealSize = size;
    }
    ShowPagesInView();
    FollowFocus();
    eng::GameObject* slot = tra_passCP.Get();
    // With everything passed there is no current slot, and the two buttons stay hidden.
    if (!slot) return;
    const float y = transform().InverseTransformPoint(slot->transform().position().XY()).y;
    const float h = _screenRealSize.y;
    // y is measured from the window's centre: at a height of 1000, a slot at -600 is below the
    // view and shows btn_buttom, one at 600 shows btn_top.
    if (eng::GameObject* b = btn_buttom.Get()) b->SetActive(y < -h / 2);
    if (eng::GameObject* t = btn_top.Get()) t->SetActive(y > h / 2);
}

void Panel_MapCheckPoint::FollowFocus() {
    // A slot the keys or the pad moved to near the edge of the view: the map scrolls it in, so
    // the next one along the path comes into reach.
    const PadFocus* focus = PadFocus::Current();
    // Acts only while the focus ring is shown; otherwise the map stays where the player scrolled
    // it.
    const eng::Button* button = focus && focus->ringShown() ? focus->focused() : nullptr;
    eng::GameObject* content = srv_cont.Get();
    if (!button || !content || !srv_map) return;
    bool onMap = false;
    // Walks up the parents to leave out focused buttons that are not part of the map, such as
    // btn_close.
    for (const eng::GameObject* go = &button->gameObject(); go && !onMap; go = go->GetParent()) onMap = go == content;
    if (!onMap) return;
    const float y = transform().InverseTransformPoint(button->transform().position().XY()).y;
    const float h = _screenRealSize.y;
    // The middle 60% of the height is left alone: at 1000 high, nothing moves while the slot is
    // within 300 of the centre.
    if (std::fabs(y) < h * 0.3f) return;
    const eng::Transform& ct = content->transform();
    const float contentHeight = ct.rect().height, viewHeight = srv_map->transform().rect().height;
    if (contentHeight <= viewHeight) return;
    const float at = ct.InverseTransformPoint(button->transform().position().XY()).y - ct.rect().y;
    const float target = std::clamp((at - viewHeight * 0.5f) / (contentHeight - viewHeight), 0.f, 1.f);
    const float now = srv_map->verticalNormalizedPosition();
    // Covers a share of the remaining way per frame, about 13% at 60 frames a second. The cap of 1
    // lands on the target after a long frame of 0.125 s or more instead of overshooting.
    srv_map->SetVerticalNormalizedPosition(now + (target - now) * std::min(1.f, 8.f * eng::Time::unscaledDeltaTime()));
}

void Panel_MapCheckPoint::ShakeLocked(eng::GameObject* slot) {
    if (!slot) return;
    // A shake still running from an earlier click is stopped and the slot set upright, so that
    // quick clicks do not start from a tilted angle.
    eng::TweenManager::Current()->Kill(slot);
    slot->transform().SetLocalRotation(0);
    const eng::Handle<eng::GameObject> shaken(slot);
    // Four yoyo loops are out, back, out, back, so the slot ends where it began; the callback then
    // sets the angle to exactly 0.
    eng::Tweens::RotateZ(slot, kLockedShakeDegrees, kLockedShakeTime).SetLoops(4, eng::LoopType::Yoyo).OnComplete([shaken] {
        if (eng::GameObject* go = shaken.Get()) go->transform().SetLocalRotation(0);
    });
    if (SoundManager* sound = SoundManager::InstanceNotAutoCreate()) sound->PlaySound2D(SoundDefine::drop, 1.f);
}

void Panel_MapCheckPoint::OnAndroidBackDown() { UIManager::Instance().DestroyWindow(this); }

void Panel_MapCheckPoint::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    UIManager& ui = UIManager::Instance();
    if (name == "btn_buttom" || name == "btn_top") {
        ScrollToCurrent();
        return;
    }
    if (name == "btn_close") {
        ui.DestroyWindow(this);
        return;
    }
    const std::optional<int> number = SlotNumber(name, maxCP);
    if (!number) return;
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Read again: the progress may have moved since the map was built.
    if (*number > std::max(1, data.passCP())) {
        ShakeLocked(button);  // locked: it answers, but opens nothing
        return;
    }
    // The map closes only after the game window has opened; on failure it stays, and the player
    // can pick again.
    if (!OpenCheckPoint(*number)) return;
    ui.DestroyWindow(this);
}

bool Panel_MapCheckPoint::OpenCheckPoint(int n) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Checked before any state changes, so a number missing from the table leaves the current
    // check point as it was.
    if (!data.GetLevelInfo(n)) {
        eng::Log::Error(kTag, eng::StrFormat("the level table has no check point {0}; it cannot be played", n));
        return false;
    }
    // Set before the game window is shown, so the choice is in place while that window opens.
    data.curCheckPoint = n;
    data.GameStartEvent();
    UIManager& ui = UIManager::Instance();
    UIWindowContextData context("cp", false);
    if (!ui.ShowWindow<Panel_MainGame>(&context)) {
        eng::Log::Warning(kTag, "the game window did not open");
        return false;
    }
    // The welcome window goes only once the game window is up, and only if there is one.
    if (ui.GetWindow<Panel_Welcome>(false, false)) ui.DestroyWindow<Panel_Welcome>();
    return true;
}

// One window at a time and the feedback of play: the achievement card shows once per fruit level
// per game and a loss waits for it; the watermelon's finale; "+N" where a merge scored; the
// seconds left on the revival ring.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/Template.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

using namespace maingame_detail;

namespace {
constexpr int kUiLayer = 5;

eng::GameObject* Child(eng::GameObject* parent, const char* name, eng::Vec2 size, eng::Vec2 pos = {}) {
    eng::GameObject* go = parent->scene().CreateGameObject(name, parent);
    go->SetLayer(kUiLayer);
    go->transform().SetSize(size);
    go->transform().SetAnchoredPosition(pos);
    return go;
}

/// A bold label with the soft shadow the game's titles have (a darker copy just below it).
eng::Text* Label(eng::GameObject* parent, const char* name, const std::string& text, int size, eng::Color color,
                 eng::Vec2 box, eng::Vec2 pos) {
    eng::GameObject* shadowGo = Child(parent, (std::string(name) + "_shadow").c_str(), box, {pos.x + 3, pos.y - 4});
    eng::GameObject* go = Child(parent, name, box, pos);
    for (eng::GameObject* g : {shadowGo, go}) {
        auto* t = g->AddComponent<eng::Text>();
        t->text = text;
        t->fontSize = size;
        t->fontStyle = eng::FontStyle::Bold;
        t->alignment = eng::TextAnchor::MiddleCenter;
        t->horizontalOverflow = eng::HorizontalWrapMode::Overflow;
        t->raycastTarget = false;
        t->color = g == go ? color : eng::Color{1, 0.97f, 0.9f, 0.9f * color.a};
    }
    return go->GetComponent<eng::Text>();
}
}  // namespace

bool Panel_MainGame::CardShowing() const {
    const eng::GameObject* card = tra_challengeLose.Get();
    return (card && card->activeSelf()) || m_Finale.Get() != nullptr;
}

eng::Routine Panel_MainGame::_AfterCard(std::function<void()> then) {
    while (CardShowing()) co_await eng::NextFrame();
    m_AfterCard = {};
    then();
}

void Panel_MainGame::ContinueAfterCard(std::function<void()> then) {
    eng::StopCoroutine(m_AfterCard);
    m_AfterCard = {};
    if (!CardShowing()) {
        then();
        return;
    }
    m_AfterCard = eng::StartCoroutine(this, _AfterCard(std::move(then)));
}

bool Panel_MainGame::CardDue(int level) const { return !m_CardLevels.count(level); }

void Panel_MainGame::ResetCelebrations() {
    m_CardLevels.clear();
    eng::StopCoroutine(m_AfterCard);
    m_AfterCard = {};
    if (eng::GameObject* finale = m_Finale.Get()) eng::Destroy(finale);
    m_Finale = {};
}

// --- the watermelon's finale --------------------------------------------------------------------

void Panel_MainGame::ShowFinale() {
    if (m_Finale) return;
    m_CardLevels.insert(GlobalDataManager::Instance().maxLevel);
    eng::GameObject* f = Child(&gameObject(), "tra_finale", {});
    f->transform().SetAnchorMin({0, 0});
    f->transform().SetAnchorMax({1, 1});
    f->transform().SetSizeDelta({0, 0});
    auto* dim = f->AddComponent<eng::Image>();
    dim->color = {0.16f, 0.07f, 0.02f, 0.45f};  // also takes the taps: nothing behind it answers
    eng::GameObject* anim = Child(f, "tra_animation", {700, 800}, {0, 40});
    auto* group = anim->AddComponent<eng::CanvasGroup>();
    eng::GameObject* rays = Child(anim, "img_rays", {760, 760}, {0, 40});
    auto* raysImg = rays->AddComponent<eng::Image>();
    raysImg->sprite = SpTools::GetSprite("bg_rays", "UI");
    raysImg->color = {1, 0.93f, 0.6f, 0.9f};
    raysImg->raycastTarget = false;
    eng::GameObject* fruit = Child(anim, "img_watermelon", {430, 430}, {0, 40});
    auto* fruitImg = fruit->AddComponent<eng::Image>();
    fruitImg->sprite = SpTools::GetWatermelonSprite(std::to_string(GlobalDataManager::Instance().maxLevel), "1");
    fruitImg->raycastTarget = false;
    Label(anim, "txt_finale", LocalizationMgr::GetString("Watermelon!").value_or("Watermelon!"), 96,
          {1, 0.6f, 0.16f, 1}, {700, 130}, {0, 330});
    f->SetAsLastSibling();
    m_Finale = f;
    _canTouch.Hold(play::NoDrop::Finale);

    // A bigger burst than any merge: the watermelon's own, several times over, twice the size.
    if (eng::GameObject* holder = tra_part.Get())
        if (auto effect = ResourceManager::Instance().Load<eng::Template>("Art/eff/Particle_011"))
            for (const eng::Vec2 at : {eng::Vec2{0, 80}, eng::Vec2{-220, 260}, eng::Vec2{220, 260}, eng::Vec2{-180, -140},
                                       eng::Vec2{180, -140}})
                if (eng::GameObject* burst = eng::Instantiate(*effect, holder)) {
                    const eng::Vec2 p = BurstPoint(at);
                    burst->transform().SetLocalPosition({p.x, p.y, 0});
                    burst->transform().SetLocalScale({2, 2, 1});
                }
    anim->transform().SetLocalScale({0, 0, 1});
    group->alpha = 0;
    eng::Tweens::Fade(group, 1.f, 0.3f);
    eng::Tweens::Scale(anim, eng::Vec3{1, 1, 1}, 0.6f).SetEase(eng::Ease::OutBack);
    eng::Tweens::RotateZ(rays, -40.f, kFinaleTime, eng::RotateMode::Literal);
    eng::StartCoroutine(this, _Finale());
}

eng::Routine Panel_MainGame::_Finale() {
    co_await eng::WaitForSeconds(kFinaleTime);
    eng::GameObject* f = m_Finale.Get();
    if (!f) co_return;
    eng::GameObject* anim = f->Find("tra_animation");
    auto* group = anim ? anim->GetComponent<eng::CanvasGroup>() : nullptr;
    if (group) eng::Tweens::Fade(group, 0.f, 0.4f);
    if (auto* dim = f->GetComponent<eng::Image>()) eng::Tweens::Fade(dim, 0.f, 0.4f);
    co_await eng::WaitForSeconds(0.4f);
    if (eng::GameObject* still = m_Finale.Get()) eng::Destroy(still);
    m_Finale = {};
    _canTouch.Release(play::NoDrop::Finale);
}

// --- "+N" and the revival's seconds --------------------------------------------------------------

void Panel_MainGame::ShowScoreGain(eng::Vec2 pos, int points) {
    eng::GameObject* holder = tra_part.Get();
    if (!holder || points <= 0) return;
    pos = BurstPoint(pos);
    eng::GameObject* go = Child(holder, "txt_gain", {240, 80});
    go->transform().SetLocalPosition({pos.x, pos.y + 20, 0});
    auto* group = go->AddComponent<eng::CanvasGroup>();
    std::string gain(1, '+');
    gain += std::to_string(points);
    Label(go, "txt", gain, points >= 21 ? 64 : 48, {0.93f, 0.42f, 0.12f, 1}, {240, 80}, {});
    eng::Tweens::LocalMoveY(go, pos.y + 130, 0.9f).SetEase(eng::Ease::OutCubic);
    eng::Handle<eng::GameObject> target(go);
    eng::Tweens::Fade(group, 0.f, 0.35f).SetDelay(0.55f).OnComplete([target] {
        if (eng::GameObject* g = target.Get()) eng::Destroy(g);
    });
}

void Panel_MainGame::ShowSecondsLeft(eng::Image* ring, float seconds) {
    if (!ring) return;
    eng::GameObject* holder = ring->gameObject().GetParent();
    if (!holder) return;
    eng::GameObject* label = holder->Find("txt_secondsLeft");
    if (!label) {
        // Over the ring's top edge, in a round badge, so it reads at a glance beside the button.
        eng::GameObject* badge = Child(holder, "txt_secondsLeft", {84, 84}, {88, 88});
        auto* disc = badge->AddComponent<eng::Image>();
        disc->sprite = SpTools::GetSprite("btn_round_orange", "UI");
        disc->raycastTarget = false;
        Label(badge, "txt", "", 48, {1, 1, 1, 1}, {84, 84}, {0, 2});
        label = badge;
    }
    label->SetAsLastSibling();
    if (eng::GameObject* t = label->Find("txt"))
        if (auto* text = t->GetComponent<eng::Text>()) {
            const std::string shown = std::to_string(static_cast<int>(std::ceil(std::max(0.f, seconds) - 1e-4f)));
            text->text = shown;
            if (eng::GameObject* s = label->Find("txt_shadow"))
                if (auto* shadow = s->GetComponent<eng::Text>()) shadow->text = shown;
        }
}

// --- the play field's look ---------------------------------------------------------------------

eng::Vec2 Panel_MainGame::BurstPoint(eng::Vec2 pilePos) {
    eng::GameObject* holder = tra_part.Get();
    const eng::GameObject* pile = tra_wm.Get();
    const eng::GameObject* inside = bg_Cube.Get();
    if (!holder || !pile) return pilePos;
    // Bursts are clipped to the container's inside (open upwards, where fruits hang and fly).
    if (inside) {
        constexpr float kOpenTop = 800;
        const eng::Vec2 size = inside->transform().rect().Size();
        const eng::Vec3 at = inside->transform().localPosition();
        eng::Transform& t = holder->transform();
        t.SetAnchorMin({0.5f, 0.5f});
        t.SetAnchorMax({0.5f, 0.5f});
        t.SetPivot({0.5f, 0.5f});
        t.SetSize({size.x, size.y + kOpenTop});
        t.SetLocalPosition({at.x, at.y + kOpenTop * 0.5f, 0});
        if (!holder->GetComponent<eng::RectMask2D>()) holder->AddComponent<eng::RectMask2D>();
    }
    return holder->transform().InverseTransformPoint(pile->transform().TransformPoint(pilePos));
}

void Panel_MainGame::StyleLosingLine() {
    eng::GameObject* line = Collider_lose.Get();
    if (!line || line->Find("img_dashes")) return;
    // The line itself is a soft dashed line; its own bar stays for the collider's size only.
    if (auto* bar = line->GetComponent<eng::Image>()) bar->color.a = 0;
    const float width = line->transform().rect().width;
    eng::GameObject* dashes = Child(line, "img_dashes", {width, 6});
    constexpr float kDash = 22, kGap = 14;
    const int count = static_cast<int>((width + kGap) / (kDash + kGap));
    const float start = -(count * (kDash + kGap) - kGap) * 0.5f + kDash * 0.5f;
    for (int i = 0; i < count; ++i) {
        eng::GameObject* d = Child(dashes, "dash", {kDash, 5}, {start + i * (kDash + kGap), 0});
        auto* img = d->AddComponent<eng::Image>();
        img->sprite = SpTools::GetSprite("btn_round_orange", "UI");
        img->color = {0.75f, 0.4f, 0.11f, 0.42f};
        img->raycastTarget = false;
    }
    // The warning is a warm glowing band, not a flat red bar.
    if (eng::GameObject* warn = img_lose.Get()) {
        warn->transform().SetSize({width + 10, 22});
        if (auto* img = warn->GetComponent<eng::Image>()) {
            img->sprite = SpTools::GetSprite("btn_pink", "UI");
            img->type = eng::Image::Type::Sliced;
            img->color = kWarnColor;
        }
        warn->SetAsLastSibling();
    }
}

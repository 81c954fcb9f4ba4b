// One window at a time and the feedback of play: the achievement card shows once per fruit level
// per game and a loss waits for it; the watermelon's finale; "+N" where a merge scored; the
// seconds left on the revival ring; the card of a check point's goals and drops at its start.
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
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/Table.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Replay.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

using namespace maingame_detail;

namespace {
constexpr int kUiLayer = 5;

// Layer, size and position are set here so that callers need to add only components. The size
// suits a fixed box; a caller that wants to cover the whole window passes {} and stretches the
// anchors afterwards.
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
    // The shadow is created before the text, so it comes earlier among the siblings and is drawn
    // behind it. Its name is the label's plus "_shadow", and ShowSecondsLeft finds "txt_shadow" by
    // that rule, so the suffix must not change alone.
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
        // The shadow's opacity follows the label's: a label at alpha 1 gets a shadow at 0.9, one
        // at 0.5 gets 0.45.
        t->color = g == go ? color : eng::Color{1, 0.97f, 0.9f, 0.9f * color.a};
    }
    return go->GetComponent<eng::Text>();
}
}  // namespace

// Two things count as a card: the tra_challengeLose object while it is active, and the finale for
// as long as its object lives, its fading out included.
bool Panel_MainGame::CardShowing() const {
    const eng::GameObject* card = tra_challengeLose.Get();
    return (card && card->activeSelf()) || m_Finale.Get() != nullptr;
}

// Looks again once a frame until no card is showing. If one card gives way to another between two
// looks, the wait simply goes on.
eng::Routine Panel_MainGame::_AfterCard(std::function<void()> then) {
    while (CardShowing()) co_await eng::NextFrame();
    // The handle is emptied before the callback runs, because the callback may call
    // ContinueAfterCard again, which would otherwise stop the very coroutine it is running in.
    m_AfterCard = {};
    then();
}

// At most one continuation waits at a time: a new call replaces the older one, whose callback then
// never runs. With no card up the callback runs at once, before this returns, so callers must be
// ready for both timings.
void Panel_MainGame::ContinueAfterCard(std::function<void()> then) {
    eng::StopCoroutine(m_AfterCard);
    m_AfterCard = {};
    if (!CardShowing()) {
        then();
        return;
    }
    m_AfterCard = eng::StartCoroutine(this, _AfterCard(std::move(then)));
}

// A level is due until it is in m_CardLevels; ResetCelebrations empties the set, which makes each
// level due again.
bool Panel_MainGame::CardDue(int level) const { return !m_CardLevels.count(level); }

// Brings the celebrations back to the state of a fresh game. A waiting continuation is dropped
// without being run, so that a callback from the former game cannot fire in the next one.
void Panel_MainGame::ResetCelebrations() {
    m_CardLevels.clear();
    eng::StopCoroutine(m_AfterCard);
    m_AfterCard = {};
    if (eng::GameObject* finale = m_Finale.Get()) eng::Destroy(finale);
    m_Finale = {};
}

// --- the watermelon's finale --------------------------------------------------------------------

void Panel_MainGame::ShowFinale() {
    // A finale already on screen is left to run its course; a second call neither restarts nor
    // stacks it.
    if (m_Finale) return;
    // The top level is marked as shown, so CardDue refuses it from now on and the finale stands in
    // for its card.
    m_CardLevels.insert(GlobalDataManager::Instance().maxLevel);
    eng::GameObject* f = Child(&gameObject(), "tra_finale", {});
    // Anchors at the two opposite corners with a zero size delta make the object as large as the
    // window, whatever size that is.
    f->transform().SetAnchorMin({0, 0});
    f->transform().SetAnchorMax({1, 1});
    f->transform().SetSizeDelta({0, 0});
    auto* dim = f->AddComponent<eng::Image>();
    dim->color = {0.16f, 0.07f, 0.02f, 0.45f};  // also takes the taps: nothing behind it answers
    // The moving part is a child of its own, so the scaling and the group's fade leave the dim
    // backdrop at full size. _Finale finds it again by this name.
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
    // A missing translation falls back to the English words, so the title is never blank for want
    // of a table entry.
    Label(anim, "txt_finale", LocalizationMgr::GetString("Watermelon!").value_or("Watermelon!"), 96,
          {1, 0.6f, 0.16f, 1}, {700, 130}, {0, 330});
    f->SetAsLastSibling();
    m_Finale = f;
    // Drops are held under the finale's own reason, and _Finale releases the same one at its end.
    _canTouch.Hold(play::NoDrop::Finale);

    // A bigger burst than any merge: the watermelon's own, several times over, twice the size.
    if (eng::GameObject* holder = tra_part.Get())
        if (auto effect = ResourceManager::Instance().Load<eng::Template>("Art/eff/Particle_011"))
            for (const eng::Vec2 at : {eng::Vec2{0, 80}, eng::Vec2{-220, 260}, eng::Vec2{220, 260}, eng::Vec2{-180, -140},
                                       eng::Vec2{180, -140}})
                if (eng::GameObject* burst = eng::Instantiate(*effect, holder)) {
                    // The five points are given in the pile's coordinates, while the bursts are
                    // children of tra_part, so each has to be converted.
                    const eng::Vec2 p = BurstPoint(at);
                    burst->transform().SetLocalPosition({p.x, p.y, 0});
                    burst->transform().SetLocalScale({2, 2, 1});
                }
    // The starting pose has to be set before the tweens are made: they bring the scale from 0 to 1
    // in 0.6 s, a little past it on the way because of OutBack, and the opacity to full in 0.3 s.
    anim->transform().SetLocalScale({0, 0, 1});
    group->alpha = 0;
    eng::Tweens::Fade(group, 1.f, 0.3f);
    eng::Tweens::Scale(anim, eng::Vec3{1, 1, 1}, 0.6f).SetEase(eng::Ease::OutBack);
    // The turn lasts exactly as long as _Finale waits, so the rays keep moving until the fade out
    // begins.
    eng::Tweens::RotateZ(rays, -40.f, kFinaleTime, eng::RotateMode::Literal);
    eng::StartCoroutine(this, _Finale());
}

eng::Routine Panel_MainGame::_Finale() {
    co_await eng::WaitForSeconds(kFinaleTime);
    // The handle is read anew after each wait, since ResetCelebrations may have destroyed the
    // finale in the meantime.
    eng::GameObject* f = m_Finale.Get();
    if (!f) co_return;
    eng::GameObject* anim = f->Find("tra_animation");
    auto* group = anim ? anim->GetComponent<eng::CanvasGroup>() : nullptr;
    if (group) eng::Tweens::Fade(group, 0.f, 0.4f);
    if (auto* dim = f->GetComponent<eng::Image>()) eng::Tweens::Fade(dim, 0.f, 0.4f);
    // As long as the two fades above; a shorter wait would cut them off.
    co_await eng::WaitForSeconds(0.4f);
    if (eng::GameObject* still = m_Finale.Get()) eng::Destroy(still);
    m_Finale = {};
    _canTouch.Release(play::NoDrop::Finale);
}

// --- "+N" and the revival's seconds --------------------------------------------------------------

void Panel_MainGame::ShowScoreGain(eng::Vec2 pos, int points) {
    // Without a holder for effects, or for a gain of zero or less, nothing is shown.
    eng::GameObject* holder = tra_part.Get();
    if (!holder || points <= 0) return;
    pos = BurstPoint(pos);
    eng::GameObject* go = Child(holder, "txt_gain", {240, 80});
    go->transform().SetLocalPosition({pos.x, pos.y + 20, 0});
    auto* group = go->AddComponent<eng::CanvasGroup>();
    std::string gain(1, '+');
    gain += std::to_string(points);
    // Gains from 21 points up get the larger type: 20 is drawn at 48, 21 at 64.
    Label(go, "txt", gain, points >= 21 ? 64 : 48, {0.93f, 0.42f, 0.12f, 1}, {240, 80}, {});
    // The label starts 20 above the merge and ends 130 above it, so it climbs 110 units in 0.9 s.
    eng::Tweens::LocalMoveY(go, pos.y + 130, 0.9f).SetEase(eng::Ease::OutCubic);
    eng::Handle<eng::GameObject> target(go);
    // The delay of 0.55 s and the fade of 0.35 s add up to the 0.9 s of the climb, so both end
    // together. The callback holds a handle, not a pointer, because the label may be gone by then.
    eng::Tweens::Fade(group, 0.f, 0.35f).SetDelay(0.55f).OnComplete([target] {
        if (eng::GameObject* g = target.Get()) eng::Destroy(g);
    });
}

// The badge hangs on the ring's parent and is built at the first call; later calls find it by name
// and change only its digits.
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
        Label(badge, "txt", "", 44, {1, 1, 1, 1}, {84, 84}, {0, 2});
        label = badge;
    }
    label->SetAsLastSibling();
    if (eng::GameObject* t = label->Find("txt"))
        if (auto* text = t->GetComponent<eng::Text>()) {
            // Rounds up, so 4.2 s reads as 5 and 0 appears only when the time is out. The small
            // amount taken off absorbs float error: 3.00005 still reads as 3, not 4. Negative
            // times count as 0.
            const std::string shown = std::to_string(static_cast<int>(std::ceil(std::max(0.f, seconds) - 1e-4f)));
            text->text = shown;
            // The shadow is a separate text, so it needs the same digits or the old ones would
            // show through behind the new.
            if (eng::GameObject* s = label->Find("txt_shadow"))
                if (auto* shadow = s->GetComponent<eng::Text>()) shadow->text = shown;
        }
}

// --- the play field's look ---------------------------------------------------------------------

eng::Vec2 Panel_MainGame::BurstPoint(eng::Vec2 pilePos) {
    // Goes from the pile's space to world space and from there into the holder's. If either object
    // is missing the point comes back unconverted.
    eng::GameObject* holder = tra_part.Get();
    const eng::GameObject* pile = tra_wm.Get();
    const eng::GameObject* inside = bg_Cube.Get();
    if (!holder || !pile) return pilePos;
    // Bursts are clipped to the container's inside (open upwards, where fruits hang and fly).
    if (inside) {
        // The extra height is added at the top only: the rect grows by 800 and its centre rises by
        // 400. An inside 900 high centred at 0 gives a clip 1700 high centred at 400, from -450 to
        // 1250, so the bottom edge stays put.
        constexpr float kOpenTop = 800;
        const eng::Vec2 size = inside->transform().rect().Size();
        const eng::Vec3 at = inside->transform().localPosition();
        eng::Transform& t = holder->transform();
        // Anchors and pivot come first because the size and position set below are measured from
        // them.
        t.SetAnchorMin({0.5f, 0.5f});
        t.SetAnchorMax({0.5f, 0.5f});
        t.SetPivot({0.5f, 0.5f});
        t.SetSize({size.x, size.y + kOpenTop});
        t.SetLocalPosition({at.x, at.y + kOpenTop * 0.5f, 0});
        if (!holder->GetComponent<eng::RectMask2D>()) holder->AddComponent<eng::RectMask2D>();
    }
    // Must come after the holder has been placed, as the result depends on where the holder
    // stands.
    return holder->transform().InverseTransformPoint(pile->transform().TransformPoint(pilePos));
}

void Panel_MainGame::StyleLosingLine() {
    eng::GameObject* line = Collider_lose.Get();
    // The "img_dashes" child doubles as the mark that the line is styled already, so repeated
    // calls change nothing.
    if (!line || line->Find("img_dashes")) return;
    // The line itself is a soft dashed line; its own bar stays for the collider's size only.
    if (auto* bar = line->GetComponent<eng::Image>()) bar->color.a = 0;
    const float width = line->transform().rect().width;
    eng::GameObject* dashes = Child(line, "img_dashes", {width, 6});
    constexpr float kDash = 22, kGap = 14;
    // n dashes take n * 36 - 14 units, as the last one needs no gap after it. A width of 700 gives
    // 714 / 36, cut to 19 dashes that span 670.
    const int count = static_cast<int>((width + kGap) / (kDash + kGap));
    // The centre of the first dash, chosen so that the row is centred on the line: for 19 dashes
    // -335 + 11 = -324, and the last one lands at 324.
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

// --- a check point's start card ----------------------------------------------------------------

void Panel_MainGame::ShowStartCard() {
    // An older card goes first, even when the check below then decides that no new one is wanted.
    CloseStartCard();
    if (!showStartCard || isChallenge) return;
    const LevelDataDefine* row = GlobalDataManager::Instance().GetLevelInfo(m_PlayedCP);
    eng::GameObject* f = Child(&gameObject(), "tra_startCard", {});
    f->transform().SetAnchorMin({0, 0});
    f->transform().SetAnchorMax({1, 1});
    f->transform().SetSizeDelta({0, 0});
    auto* dim = f->AddComponent<eng::Image>();
    dim->color = {0.16f, 0.07f, 0.02f, 0.35f};  // takes the taps: the one that closes it drops nothing
    eng::GameObject* card = Child(f, "img_card", {600, 440}, {0, 60});
    auto* group = card->AddComponent<eng::CanvasGroup>();
    auto* panel = card->AddComponent<eng::Image>();
    panel->sprite = SpTools::GetSprite("panel", "UI");
    panel->type = eng::Image::Type::Sliced;
    panel->raycastTarget = false;
    const eng::Color brown{0.45f, 0.24f, 0.09f, 1};
    Label(card, "txt_level", LevelTitle(m_PlayedCP), 60, {1, 0.6f, 0.16f, 1}, {560, 70}, {0, 140});
    Label(card, "txt_make", LocalizationMgr::GetString("Make these fruits").value_or("Make these fruits"), 40, brown,
          {560, 60}, {0, 78});
    constexpr float kSpacing = 170;
    // Centres the row of goals: three stand at -170, 0 and 170. The test for an empty list matters
    // because size() is unsigned and 0 - 1 would wrap to a huge number.
    const float first = -0.5f * kSpacing * static_cast<float>(m_Goals.empty() ? 0 : m_Goals.size() - 1);
    for (size_t i = 0; i < m_Goals.size(); ++i) {
        const float x = first + kSpacing * static_cast<float>(i);
        eng::GameObject* goal = Child(card, std::to_string(m_Goals[i].level).c_str(), {160, 120}, {x, -22});
        eng::GameObject* icon = Child(goal, "img", {104, 104}, {-24, 0});
        auto* img = icon->AddComponent<eng::Image>();
        img->sprite = SpTools::GetSprite(std::to_string(m_Goals[i].level), "Target");
        img->preserveAspect = true;
        img->raycastTarget = false;
        Label(goal, "txt_num", "\u00d7" + std::to_string(m_Goals[i].left), 44, brown, {80, 60}, {54, -24});
    }
    // Without a table row the window's own step count is shown instead.
    const int drops = row ? row->Level_step : _step;
    Label(card, "txt_drops",
          eng::StrFormat(LocalizationMgr::GetString("in {0} drops").value_or("in {0} drops"), drops), 40, brown,
          {560, 60}, {0, -125});
    f->SetAsLastSibling();
    m_StartCard = f;
    card->transform().SetLocalScale({0.8f, 0.8f, 1});
    group->alpha = 0;
    eng::Tweens::Fade(group, 1.f, 0.2f);
    eng::Tweens::Scale(card, eng::Vec3{1, 1, 1}, 0.3f).SetEase(eng::Ease::OutBack);
    // Only StartCardFrame advances this time, so it has to start from zero with each new card.
    m_StartCardShown = 0;
}

void Panel_MainGame::StartCardFrame() {
    eng::GameObject* card = m_StartCard.Get();
    if (!card) return;
    // A first game's demonstration comes first: the card waits behind it, its time not running.
    const bool behind = GuideShowing();
    // Equal values mean the card is in the wrong state: active while the guide shows, or hidden
    // while it does not. SetActive is therefore called only when something changes.
    if (card->activeSelf() == behind) card->SetActive(!behind);
    if (behind) return;
    m_StartCardShown += eng::Time::deltaTime();
    if (m_StartCardShown >= kStartCardTime) CloseStartCard();
}

void Panel_MainGame::CloseStartCard() {
    if (eng::GameObject* card = m_StartCard.Get()) {
        // Hidden at once, so the card is out of the way no matter when the destruction takes
        // effect.
        card->SetActive(false);
        eng::Destroy(card);
    }
    // With the handle empty, StartCardFrame and StartCardInput both do nothing until the next
    // card.
    m_StartCard = {};
}

// Returns true when a press was spent on closing the card, so the caller can keep it from doing
// anything else. During a replay it leaves live input alone and returns false.
bool Panel_MainGame::StartCardInput() {
    replay::Recorder& recorder = replay::Recorder::Instance();
    const eng::GameObject* card = m_StartCard.Get();
    // The Escape that skipped the demonstration is not also the card's.
    if (!card || !card->activeSelf() || recorder.Playing() || Panel_Guide::SkippedByKeyThisFrame()) return false;
    if (!eng::Input::anyKeyDown() && !eng::Input::GetMouseButtonDown(0) &&
        !eng::Input::GetPadButtonDown(eng::PadButton::A) && !eng::Input::GetPadButtonDown(eng::PadButton::B) &&
        !eng::Input::GetPadButtonDown(eng::PadButton::Start))
        return false;
    // Drops may follow at once: a replay closes it on the same tick.
    recorder.Add(replay::Kind::CardClosed);
    CloseStartCard();
    return true;
}

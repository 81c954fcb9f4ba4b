#include "game/play/Panel_MainGame.h"

#include <algorithm>
#include <random>
#include <string>
#include <nlohmann/json.hpp>
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/io/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"
#include "game/ads/WMSDKManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/Table.h"
#include "game/data/UpdataManager.h"
#include "game/leaderboard/EndGameScorePost.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "game/util/SceneUtility.h"
#include "game/play/Panel_MainGame_Internal.h"

using namespace maingame_detail;

// Compares what the handles resolve to, so a null object would match a dead handle. Callers check
// for null first.
bool Panel_MainGame::InList(const std::vector<eng::Handle<eng::GameObject>>& list, const eng::GameObject* go) {
    return std::any_of(list.begin(), list.end(), [go](const auto& h) { return h.Get() == go; });
}

void Panel_MainGame::ShowTransAnimation(eng::GameObject* overlay, std::function<void()> done) {
    if (!overlay || InList(curShowTrans, overlay)) return;
    // Shown and not on its way out: showing it again would hold a second block that no hide frees.
    if (overlay->activeSelf() && !InList(curHideTrans, overlay)) return;
    eng::GameObject* anim = overlay->Find("tra_animation");
    // A show that overtakes a hide ends the hide first, as if it had run out: its block is freed
    // and its callback runs (a revival's hide unlocks the revive button).
    if (anim && InList(curHideTrans, overlay)) {
        if (auto* group = anim->GetComponent<eng::CanvasGroup>()) eng::TweenManager::Current()->Kill(group, true);
        eng::TweenManager::Current()->Kill(anim, true);
    }
    curShowTrans.emplace_back(overlay);
    _canTouch.Hold(play::NoDrop::Overlay);
    eng::Handle<Panel_MainGame> self(this);
    eng::Handle<eng::GameObject> target(overlay);
    auto finish = [self, target, done = std::move(done)] {
        if (done) done();
        if (Panel_MainGame* game = self.Get()) std::erase_if(game->curShowTrans, [&](const auto& h) { return h == target || !h; });
    };
    if (!anim) {
        overlay->SetActive(true);
        finish();
        return;
    }
    eng::TweenManager::Current()->Kill(anim);
    auto* group = anim->GetComponent<eng::CanvasGroup>();
    if (!group) group = anim->AddComponent<eng::CanvasGroup>();
    eng::TweenManager::Current()->Kill(group);
    anim->transform().SetLocalScale({0, 0, 1});
    overlay->SetActive(true);
    group->alpha = 0;
    // Real time: the pause overlay holds game time while it shows, and still has to pop in and out.
    eng::Tweens::Fade(group, 1.f, 0.3f).SetUpdate(true);
    eng::Tweens::Scale(anim, eng::Vec3{1, 1, 1}, 0.4f).SetEase(eng::Ease::OutBack).SetUpdate(true).OnComplete(std::move(finish));
}

void Panel_MainGame::HideTransAnimation(eng::GameObject* overlay, std::function<void()> done) {
    if (!overlay || InList(curHideTrans, overlay) || !overlay->activeSelf()) return;
    curHideTrans.emplace_back(overlay);
    eng::Handle<Panel_MainGame> self(this);
    eng::Handle<eng::GameObject> target(overlay);
    auto finish = [self, target, done = std::move(done)] {
        Panel_MainGame* game = self.Get();
        if (eng::GameObject* go = target.Get()) go->SetActive(false);
        if (game) game->_canTouch.Release(play::NoDrop::Overlay);
        if (done) done();
        if (game) std::erase_if(game->curHideTrans, [&](const auto& h) { return h == target || !h; });
    };
    eng::GameObject* anim = overlay->Find("tra_animation");
    if (!anim) {
        finish();
        return;
    }
    // A hide that overtakes a show ends the show's animation; the show's block is the one freed here.
    eng::TweenManager::Current()->Kill(anim);
    std::erase_if(curShowTrans, [&](const auto& h) { return h == target || !h; });
    auto* group = anim->GetComponent<eng::CanvasGroup>();
    if (!group) group = anim->AddComponent<eng::CanvasGroup>();
    eng::TweenManager::Current()->Kill(group);
    group->alpha = 1;
    eng::Tweens::Fade(group, 0.f, 0.3f).SetUpdate(true);
    eng::Tweens::Scale(anim, eng::Vec3{0, 0, 0}, 0.3f).SetEase(eng::Ease::InBack).SetUpdate(true).OnComplete(std::move(finish));
}

bool Panel_MainGame::OfferOpen(const eng::GameObject* overlay) const {
    // Still popping in: a tap now was aimed at what showed before.
    return overlay && overlay->activeSelf() && !InList(curHideTrans, overlay) && !InList(curShowTrans, overlay);
}

// Takes an overlay away at once, without animation. No callback runs and _canTouch is left as it
// is, so any block the overlay held is the caller's to settle.
void Panel_MainGame::DropOverlay(eng::GameObject* overlay) {
    if (!overlay) return;
    if (eng::GameObject* anim = overlay->Find("tra_animation")) {
        eng::TweenManager::Current()->Kill(anim);
        if (auto* group = anim->GetComponent<eng::CanvasGroup>()) eng::TweenManager::Current()->Kill(group);
    }
    std::erase_if(curShowTrans, [&](const auto& h) { return h.Get() == overlay || !h; });
    std::erase_if(curHideTrans, [&](const auto& h) { return h.Get() == overlay || !h; });
    overlay->SetActive(false);
}

// --- the shake --------------------------------------------------------------------------------

namespace {
/// The shake's own draws: a cosmetic jitter must not move the game's seeded fruit sequence.
std::minstd_rand& ShakeRandom() {
    // One generator with a fixed seed serves all shakes, so the sequence of draws is the same in
    // each run.
    static std::minstd_rand gen(20261222u);
    return gen;
}
}  // namespace

namespace {
/// From -reach to reach, spelled out (the standard's distributions differ between C++ libraries,
/// and the shake moves the walls).
float ShakeOffset(float reach) {
    const double unit = static_cast<double>(ShakeRandom()() - std::minstd_rand::min()) /
                        static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float>((2 * unit - 1) * static_cast<double>(reach));
}
}  // namespace

void Panel_MainGame::SeedShake(uint64_t seed) { ShakeRandom().seed(static_cast<std::minstd_rand::result_type>(seed % 2147483646u + 1)); }

float Panel_MainGame::GetX(float change_x) const {
    return transform().localPosition().x + ShakeOffset(change_x);
}

float Panel_MainGame::GetY(float change_y) const {
    return transform().localPosition().y + ShakeOffset(change_y);
}

void Panel_MainGame::ShakeScreen() { eng::StartCoroutine(this, _ShakeScreen()); }

eng::Routine Panel_MainGame::_ShakeScreen() {
    // A jitter still running is stopped first, so that two never move the window together.
    eng::StopCoroutine(_shakeScreen);
    _shakeScreen = eng::StartCoroutine(this, ShowComboAction());
    co_await eng::WaitForSeconds(0.6f);
    transform().SetLocalPosition({0, 0, 0});
    eng::StopCoroutine(_shakeScreen);
    _shakeScreen = {};
}

eng::Routine Panel_MainGame::ShowComboAction() {
    constexpr float d = kShakeReach;
    for (;;) {
        // Each jolt is drawn around the window's rest, not added to the last one: a walk of jolts
        // carried the window off its place and showed the black behind its edge.
        transform().SetLocalPosition({0, 0, 0});
        transform().SetLocalPosition({GetX(d), GetY(d), 0});
        co_await eng::WaitForSeconds(0.01f);
    }
}

// --- the achievement overlay ------------------------------------------------------------------

void Panel_MainGame::MergeTip(int level) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (!isChallenge || level < data.challengeGoal || data.islose) return;
    // Counted before the card check, so the number on the card includes merges made while it was
    // waiting.
    ++_mergeSave[level];
    // Each fruit has its card once a game; the watermelon has its finale instead.
    if (!CardDue(level)) return;
    if (level >= data.maxLevel) {
        ShowFinale();
        return;
    }
    // Only the highest waiting level is kept: a 9 followed by a 10 within the wait gives one card,
    // for the 10.
    _chaWaitMax = std::max(_chaWaitMax, level);
    if (eng::GameObject* overlay = tra_challengeLose.Get(); overlay && overlay->activeSelf()) return;
    // Each further merge that gets here starts the wait again, so the card comes only after a
    // pause in such merges.
    eng::StopCoroutine(_chaWaitCor);
    _chaWaitCor = eng::StartCoroutine(this, _ChaWaitCor(static_cast<float>(data.chaWait)));
}

eng::Routine Panel_MainGame::_ChaWaitCor(float second) {
    // Only as long as a chain of merges takes to report its biggest fruit: a card that came
    // seconds later would cut into the aim at the next drop.
    co_await eng::WaitForSeconds(std::min(second, kCardSettle));
    while (m_Finale) co_await eng::NextFrame();
    _chaWaitCor = {};
    if (_chaWaitMax == 0 || !CardDue(_chaWaitMax)) co_return;
    m_CardLevels.insert(_chaWaitMax);
    if (img_chaAchieve) {
        img_chaAchieve->sprite = SpTools::GetWatermelonSprite(std::to_string(_chaWaitMax), "1");
        img_chaAchieve->SetNativeSize();
    }
    if (txt_chaAchieve) txt_chaAchieve->text = std::to_string(_mergeSave[_chaWaitMax]);
    _chaWaitMax = 0;
    if (eng::GameObject* overlay = tra_challengeLose.Get()) {
        overlay->SetAsLastSibling();
        ShowTransAnimation(overlay);
    }
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (data.mergeTop() <= 4) data.mergeTop(data.mergeTop() + 1);
}

void Panel_MainGame::AddParticleByPosAndLevel(eng::Vec2 pos, int level) {
    eng::GameObject* holder = tra_part.Get();
    if (!holder) return;
    // Finished bursts are cleared lazily, when the next one comes.
    for (eng::GameObject* child : holder->Children()) {
        const auto* burst = child->GetComponent<eng::ParticleSystem>();
        if (burst && burst->isStopped() && !child->IsDestroying()) eng::Destroy(child);
    }
    // The zero is part of the fixed text, so level 7 loads "Particle_07" and level 10
    // "Particle_010". A level without such a template simply has no burst.
    auto effect = ResourceManager::Instance().Load<eng::Template>("Art/eff/Particle_0" + std::to_string(level));
    if (!effect) return;
    const eng::Vec2 at = BurstPoint(pos);
    if (eng::GameObject* burst = eng::Instantiate(*effect, holder)) burst->transform().SetLocalPosition({at.x, at.y, 0});
}


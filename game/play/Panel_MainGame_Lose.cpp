#include "game/play/Panel_MainGame.h"
#include "game/play/Replay.h"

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
#include "game/ads/Panel_NoADTip.h"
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
#include "game/services/WatermelonEvent.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "game/util/SceneUtility.h"
#include "game/play/Panel_MainGame_Internal.h"

using namespace maingame_detail;

// --- Lose -------------------------------------------------------------------------------------

void Lose::OnTriggerEnter2D(eng::Collider2D& other) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Only the sweep takes fruits: the line at rest (a revival offer up) leaves them alone.
    if (!data.islose || !eng::TweenManager::Current()->IsTweening(&gameObject())) return;
    eng::GameObject& body = other.gameObject();
    Watermelon* wm = body.GetComponent<Watermelon>();
    // A fruit already on its way out is skipped, so it bursts once even if the line touches it
    // again before it is gone.
    if (!wm || body.IsDestroying()) return;
    if (Panel_MainGame* game = data.mainGame.Get()) game->AddParticleByPosAndLevel(body.transform().localPosition().XY(), wm->cur_level);
    eng::Destroy(&body);
}

// --- losing -----------------------------------------------------------------------------------

void Panel_MainGame::CheckCanDeath(eng::GameObject* wm) {
    if (!wm) return;
    // The warning is the watch's: a fruit passing the line on its way down does not raise it, and
    // one that stays there keeps it pulsing.
    _showLoseImg = true;
    for (const auto& h : canLose)
        if (h.Get() == wm) return;
    canLose.emplace_back(wm);
    eng::StartCoroutine(this, _CheckCanDeath(eng::Handle<eng::GameObject>(wm)));
}

eng::Routine Panel_MainGame::_CheckCanDeath(eng::Handle<eng::GameObject> wm) {
    co_await eng::WaitForSeconds(kLoseCheckDelay);
    _showLoseImg = false;
    eng::GameObject* go = wm.Get();
    auto forget = [&] { std::erase_if(canLose, [&](const auto& h) { return h == wm || !h; }); };
    if (!go || go->IsDestroying()) {
        forget();
        co_return;
    }
    const Watermelon* fruit = go->GetComponent<Watermelon>();
    const float height = fruit && fruit->rectTransform ? fruit->rectTransform->rect().height : go->transform().rect().height;
    // A game already being lost is not lost again by a second fruit's check (that would restart the sweep).
    // Nor is a won level lost by a check that was still running.
    if (!GlobalDataManager::Instance().islose && !IsCheckPointWon() && go->transform().localPosition().y + height > _losePos.y) {
        LoseAction();
        canLose.clear();
    } else {
        forget();
    }
}

void Panel_MainGame::LoseAction() {
    if (IsCheckPointWon()) return;  // a won level is not lost afterwards
    GlobalDataManager::Instance().islose = true;
    // A game being lost celebrates nothing more.
    eng::StopCoroutine(_chaWaitCor);
    _chaWaitCor = {};
    WatermelonEvent::AchievedLevel(GlobalDataManager::Instance().passLevel());
    WatermelonEvent::GameFinish(static_cast<float>(eng::Time::time() - timeStart), aliveNum);
    // One window at a time: a card that shows is answered before the offer comes.
    ContinueAfterCard([this] { LoseAfterCard(); });
}

void Panel_MainGame::LoseAfterCard() {
    // Two revivals at most, or an endless game could go on for ever and the boards would mean nothing.
    if (isChallenge && offerRevival && tra_lose.Get() && revivalsThisGame < kMaxRevivals) {
        Alive();
        return;
    }
    // Levels come straight here, and so do challenge games that have no offer to show or have used
    // up their revivals.
    Lose();
}

void Panel_MainGame::Alive() {
    eng::GameObject* offer = tra_lose.Get();
    if (!offer) {
        Lose();
        return;
    }
    SetOfferState(play::OfferState::Revival);
    offer->SetAsLastSibling();
    ShowTransAnimation(offer);
    const bool free = GlobalDataManager::Instance().isFreeAlive() == 0;
    if (eng::GameObject* b = offer->FindDeep("btn_alive")) {
        if (eng::GameObject* f = b->Find("Free")) f->SetActive(free);
        if (eng::GameObject* n = b->Find("notFree")) n->SetActive(!free);
    }
    eng::StopCoroutine(_alive);
    _alive = eng::StartCoroutine(this, _Alive());
}

eng::Routine Panel_MainGame::_Countdown(eng::Image* ring, std::function<void()> runOut) {
    // 600 steps of at least 0.01 s each: one frame apiece at 70 frames a second.
    float t = 6;
    for (;;) {
        t -= 0.01f;
        // The ring shows the share of time left, so t = 3 gives 0.5; the clamp covers the last
        // step, which can take t slightly below zero.
        if (ring) ring->fillAmount = std::max(0.f, t / 6);
        ShowSecondsLeft(ring, t);
        co_await eng::WaitForSeconds(0.01f);
        // Tested after the wait, so the empty ring is seen for one step before runOut is called.
        if (t <= 0) break;
    }
    runOut();
}

eng::Routine Panel_MainGame::_Alive() {
    auto runOut = [this] {
        // The countdown is over by now, so its handle is dropped before the sweep begins and
        // nothing later tries to stop it.
        _alive = {};
        if (eng::GameObject* offer = tra_lose.Get()) HideTransAnimation(offer);
        Lose();
    };
    co_await _Countdown(img_live, runOut);
}

void Panel_MainGame::Revived() {
    replay::Recorder::Instance().Add(replay::Kind::Revive);
    GlobalDataManager& data = GlobalDataManager::Instance();
    eng::Handle<Panel_MainGame> self(this);
    if (eng::GameObject* offer = tra_lose.Get())
        HideTransAnimation(offer, [self] {
            if (Panel_MainGame* game = self.Get()) game->_lockBtnAlive = false;
        });
    data.islose = false;
    WatermelonEvent::RewardVideo("prop1");
    data.GameStartEvent();
    WatermelonEvent::ReliveClick();
    timeStart = eng::Time::time();
    ++aliveNum;
    ++revivalsThisGame;
    SetOfferState(play::OfferState::None);
    // The checks that ended while the offer showed are dropped with it: a fruit that touches the
    // line again from here on gets a check of its own.
    canLose.clear();
    Live();
    eng::StopCoroutine(_alive);
    _alive = {};
}

eng::Routine Panel_MainGame::_StepCheckLose() {
    co_await eng::WaitForSeconds(4.f);
    _stepCheckLose = {};
    if (IsCheckPointWon()) co_return;
    eng::GameObject* offer = tra_stepLose.Get();
    if (refillsThisGame >= kMaxRefills) eng::Log::Info(kTag, "no refill left in this play: the level is failed");
    if (!offer || refillsThisGame >= kMaxRefills || !SetOfferState(play::OfferState::Refill)) {
        ShowWinOrLose(ResultType::Lose);
        co_return;
    }
    offer->SetAsLastSibling();
    ShowTransAnimation(offer);
    eng::StopCoroutine(_stepAlive);
    _stepAlive = eng::StartCoroutine(this, _StepAlive());
    const bool free = refillsThisGame == 0;
    if (eng::GameObject* b = offer->FindDeep("btn_stepAlive")) {
        if (eng::GameObject* n = b->Find("notFree")) n->SetActive(!free);
        if (eng::GameObject* f = b->Find("Free")) f->SetActive(free);
    }
}

// Differs from _Alive in its end: when the time runs out the result window opens and no line
// sweeps the field.
eng::Routine Panel_MainGame::_StepAlive() {
    auto runOut = [this] {
        _stepAlive = {};
        if (eng::GameObject* offer = tra_stepLose.Get()) HideTransAnimation(offer);
        ShowWinOrLose(ResultType::Lose);
    };
    co_await _Countdown(img_stepLive, runOut);
}

void Panel_MainGame::ClickAlive() {
    if (_lockBtnAlive) return;
    // Taken before either path, so a double click cannot use the free revival and also start a
    // video. It is released when the offer has hidden, by the release callback, or below when no
    // video starts.
    _lockBtnAlive = true;
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (data.isFreeAlive() == 0) {
        data.isFreeAlive(data.isFreeAlive() + 1);
        Revived();
        return;
    }
    eng::Handle<Panel_MainGame> self(this);
    // A video can outlast the game it was started for. The serial lets the reward be matched to
    // this game and its open offer, so a restarted game is not revived by it.
    const int serial = m_GameSerial;
    auto revived = [self, serial] {
        Panel_MainGame* game = self.Get();
        if (game && game->OfferStillOpen(serial, game->tra_lose.Get()))
            game->Revived();
        else
            eng::Log::Info(kTag, "a revival video paid after its offer had gone; nothing is granted");
    };
    auto release = [self] {
        if (Panel_MainGame* game = self.Get()) game->_lockBtnAlive = false;
    };
    if (!WMSDKManager::Instance().ShowRewardAd(revived, "prop1", release)) {
        _lockBtnAlive = false;
        WatermelonEvent::VideoNotReady();
        Panel_NoADTip::Open();
    }
}

void Panel_MainGame::ClickStepAlive() {
    if (_lockBtnStepAlive) return;
    _lockBtnStepAlive = true;
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (refillsThisGame == 0) {
        data.isStepFreeAlive(data.isStepFreeAlive() + 1);  // the stored count of free refills taken
        StepGranted();
        return;
    }
    eng::Handle<Panel_MainGame> self(this);
    const int serial = m_GameSerial;
    auto granted = [self, serial] {
        Panel_MainGame* game = self.Get();
        if (game && game->OfferStillOpen(serial, game->tra_stepLose.Get()))
            game->StepGranted();
        else
            eng::Log::Info(kTag, "a refill video paid after its offer had gone; nothing is granted");
    };
    auto release = [self] {
        if (Panel_MainGame* game = self.Get()) game->_lockBtnStepAlive = false;
        eng::Log::Info(kTag, "<color=#9400D3>视频加载失败,内部原因</color>");
    };
    if (!WMSDKManager::Instance().ShowRewardAd(granted, "prop3", release)) {
        eng::Log::Info(kTag, "<color=#9400D3>视频加载失败,初始化原因</color>");
        _lockBtnStepAlive = false;
        WatermelonEvent::VideoNotReady();
        Panel_NoADTip::Open();
    }
}

void Panel_MainGame::StepGranted() {
    replay::Recorder::Instance().Add(replay::Kind::Refill);
    GlobalDataManager& data = GlobalDataManager::Instance();
    eng::Handle<Panel_MainGame> self(this);
    if (eng::GameObject* offer = tra_stepLose.Get())
        HideTransAnimation(offer, [self] {
            if (Panel_MainGame* game = self.Get()) game->_lockBtnStepAlive = false;
        });
    data.islose = false;
    WatermelonEvent::RewardVideo("prop3");
    data.GameStartEvent();
    WatermelonEvent::ReliveClick();
    timeStart = eng::Time::time();
    ++aliveNum;
    step(_step + 10);
    ++refillsThisGame;
    SetOfferState(play::OfferState::None);
    eng::StopCoroutine(_stepAlive);
    _stepAlive = {};
}

void Panel_MainGame::Lose() {
    SetOfferState(play::OfferState::Lost);
    // The pile as it was lost, before the sweep takes it away.
    m_EndPile = PileNow();
    m_HaveEndPile = true;
    eng::GameObject* line = Collider_lose.Get();
    if (!line) {
        EndLoseAction();
        return;
    }
    eng::TweenManager::Current()->Kill(line);
    line->transform().SetLocalPosition({0, _screenRealSize.y * 0.5f, 0});
    eng::Handle<Panel_MainGame> self(this);
    eng::Tweens::LocalMoveY(line, _screenRealSize.y * -0.5f, kSweepTime).OnComplete([self] {
        Panel_MainGame* game = self.Get();
        if (!game) return;
        if (game->isChallenge) {
            game->EndLoseAction();
            return;
        }
        if (eng::GameObject* l = game->Collider_lose.Get())
            l->transform().SetLocalPosition({game->_losePos.x, game->_losePos.y, 0});
        game->ShowWinOrLose(ResultType::Lose);
    });
}

void Panel_MainGame::EndLoseAction() {
    FinishRecordedGame();
    if (eng::GameObject* line = Collider_lose.Get()) line->transform().SetLocalPosition({_losePos.x, _losePos.y, 0});
    GlobalDataManager& data = GlobalDataManager::Instance();
    const int score = data.score();
    lastGameNewBest = score > 0 && score > data.highest_score();
    data.highest_score(std::max(data.highest_score(), score));
    data.last_Score(score);
    PlayerDataManager::Instance().SaveScore(score);
    RefreshRank();
    if (openLoseWindow) {
        openLoseWindow(*this);
    } else if (!UIManager::Instance().ShowWindow<Panel_Lose>(nullptr)) {
        // Without its window the pause overlay still offers the restart.
        eng::Log::Warning(kTag, "the lose window did not open: the pause overlay offers the restart");
        if (eng::GameObject* pause = tra_pause.Get()) {
            // A lost game cannot be resumed: only the restart and the way home are offered.
            if (eng::GameObject* resume = pause->FindDeep("btn_close")) resume->SetActive(false);
            pause->SetAsLastSibling();
            ShowTransAnimation(pause);
        }
    }
    const EndGamePost post = StartEndGamePost(score);
    if (Panel_Lose* lose = UIManager::Instance().GetWindow<Panel_Lose>(false, false)) lose->FollowPost(post, score);
    // This window's own boards take the new score too, for the next game.
    eng::Handle<Panel_MainGame> self(this);
    post.boards.Then([self](const bool&) {
        if (Panel_MainGame* game = self.Get())
            if (Rank_DragModel* carousel = game->rank.Get()) RefreshWorldPages(*carousel);
    });
    if (txt_HighestScore) txt_HighestScore->text = std::to_string(data.highest_score());
}

void Panel_MainGame::ShowWinOrLose(ResultType resultType) {
    if (resultType == ResultType::Lose) SetOfferState(play::OfferState::Lost);
    if (!isChallenge) FinishRecordedGame();
    UIWindowContextData context("win", resultType);
    if (!isChallenge) {
        // Every failed check point, over the line or out of drops, reports its level and time
        // (read before the result window opens, whatever that does to progress).
        if (resultType == ResultType::Lose)
            WatermelonEvent::LevelFail(PlayedCheckPoint(), static_cast<float>(eng::Time::time() - timeStart));
        // The result window shows the level played and, for a win, the goals reached.
        context.Set(Panel_Result::kCheckPointName, m_PlayedCP);
        std::vector<std::pair<int, int>> goals;
        if (const LevelDataDefine* row = GlobalDataManager::Instance().GetLevelInfo(m_PlayedCP))
            ParseGoals(row->Success_condition, goals, nullptr);
        context.Set(Panel_Result::kGoalsName, goals);
        // A lost level says how close it came: what each goal still missed, in the same order.
        if (resultType == ResultType::Lose && goals.size() == m_Goals.size()) {
            std::vector<int> left;
            for (size_t i = 0; i < goals.size(); ++i)
                left.push_back(m_Goals[i].level == goals[i].first ? m_Goals[i].left : goals[i].second);
            context.Set(Panel_Result::kGoalsLeftName, left);
        }
    }
    if (!UIManager::Instance().ShowWindow<Panel_Result>(&context))
        eng::Log::Warning(kTag, "the result window did not open");
}

void Panel_MainGame::Live() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (eng::GameObject* pile = tra_wm.Get()) {
        for (eng::GameObject* child : pile->Children()) {
            if (child->layer() != Watermelon::kPileLayer || child->IsDestroying()) continue;
            const Watermelon* wm = child->GetComponent<Watermelon>();
            // Only the two highest levels stay: with curMaxLevel at 9, fruits of level 8 and 9
            // remain and those up to 7 are cleared.
            if (!wm || wm->cur_level > data.curMaxLevel - 2) continue;
            AddParticleByPosAndLevel(child->transform().localPosition().XY(), wm->cur_level);
            // A cleared fruit still pays its level in points, so a level 3 fruit adds 3.
            data.score(data.score() + wm->cur_level);
            eng::Destroy(child);
        }
    }
    data.islose = false;
}

// --- the warning ---------------------------------------------------------------------------

eng::Routine Panel_MainGame::_CheckShowImg() {
    for (;;) {
        co_await eng::WaitForSeconds(kWarnWatchStep);
        eng::GameObject* highest = nullptr;
        float top = -1e9f;
        if (eng::GameObject* pile = tra_wm.Get()) {
            for (eng::GameObject* child : pile->Children()) {
                if (child->layer() != Watermelon::kPileLayer || child->IsDestroying()) continue;
                const auto* col = child->GetComponent<eng::CircleCollider2D>();
                if (!col || !col->enabled()) continue;
                const Watermelon* wm = child->GetComponent<Watermelon>();
                const float height = wm && wm->rectTransform ? wm->rectTransform->rect().height : child->transform().rect().height;
                // The pile reaches as high as its highest fruit's top, not its centre.
                const float y = child->transform().localPosition().y + height * 0.5f * child->transform().localScale().y;
                if (y > top) top = y, highest = child;
            }
        }
        const bool danger = highest && !GlobalDataManager::Instance().islose && !IsCheckPointWon() &&
                            top > _losePos.y - loseTipOffset;
        if (danger) {
            MarkDangerFruit(highest);
            if (!runImageLoseAction) {
                runImageLoseAction = true;
                ImageLoseAction();
            }
        } else {
            MarkDangerFruit(nullptr);
            if (eng::GameObject* warn = img_lose.Get()) warn->SetActive(false);
            if (runImageLoseAction) StopImageLoseAction();
        }
    }
}

void Panel_MainGame::MarkDangerFruit(eng::GameObject* fruit) {
    if (m_DangerFruit.Get() == fruit) return;
    if (eng::GameObject* was = m_DangerFruit.Get())
        if (auto* wm = was->GetComponent<Watermelon>(); wm && wm->img_wm) wm->img_wm->color = {1, 1, 1, 1};
    m_DangerFruit = fruit;
    if (fruit)
        if (auto* wm = fruit->GetComponent<Watermelon>(); wm && wm->img_wm) wm->img_wm->color = kDangerFruitTint;
}

void Panel_MainGame::ImageLoseAction() {
    eng::GameObject* warn = img_lose.Get();
    eng::Image* img = warn ? warn->GetComponent<eng::Image>() : nullptr;
    if (!img) return;
    // A loop told to stop leaves the image as the watch set it: showing it again here would keep
    // the warning up after the pile has settled low.
    if (!runImageLoseAction) return;
    warn->SetActive(true);
    img->color = kWarnColor;
    eng::Handle<Panel_MainGame> self(this);
    eng::Tweens::Fade(img, 0.15f, kWarnPulse).SetId("hide").OnComplete([self, img] {
        Panel_MainGame* game = self.Get();
        if (!game) return;
        eng::Tweens::Fade(img, kWarnColor.a, kWarnPulse).SetId("show").OnComplete([self] {
            if (Panel_MainGame* g = self.Get()) g->ImageLoseAction();
        });
    });
}

void Panel_MainGame::StopImageLoseAction() {
    // The watch starts the pulse again while the pile is still high.
    runImageLoseAction = false;
    if (eng::GameObject* warn = img_lose.Get())
        if (eng::Image* img = warn->GetComponent<eng::Image>()) img->color = kWarnColor;
    // Either half may be the one running, so both ids are ended.
    eng::TweenManager::Current()->Kill(std::string_view("hide"));
    eng::TweenManager::Current()->Kill(std::string_view("show"));
}

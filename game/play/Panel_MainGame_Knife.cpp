// The knife of the main game window: the button, the knife waiting under the dropper, its fall
// and the halves of the fruits it cuts.
#include "game/play/Panel_MainGame.h"
#include "game/play/Replay.h"
#include "game/services/WatermelonEvent.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/Template.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/Panel_NoADTip.h"
#include "game/ads/WMSDKManager.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Knife.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"

using namespace maingame_detail;

namespace {
constexpr const char* kKnifeActionPath = "UIPrefabs/Common/KnifeAction";
constexpr float kGuardSeconds = 1.f;     // a second knife press this soon after one is ignored
constexpr float kOffScreenMargin = 400;  // how far below the screen a knife or a half may fall
}  // namespace

void Panel_MainGame::_UpdateKnife() {
    eng::GameObject* button = btn_knife.Get();
    if (!button) return;
    const int n = GlobalDataManager::Instance().knife();
    if (eng::GameObject* free = button->Find("img_free")) {
        free->SetActive(n > 0);
        if (eng::GameObject* count = free->Find("txt_knife"))
            if (auto* text = count->GetComponent<eng::Text>()) {
                // Built by appending: GCC 12 warns falsely about "literal" + std::string here.
                std::string label(1, 'x');
                label += std::to_string(n);
                text->text = std::move(label);
            }
    }
    if (eng::GameObject* spend = button->Find("img_spend")) spend->SetActive(n <= 0);
}

bool Panel_MainGame::CanUseKnife(bool duringBreak) const {
    if (!m_Started || GlobalDataManager::Instance().islose || (eng::Time::held() && !duringBreak)) return false;
    if (!curShowTrans.empty() || !curHideTrans.empty()) return false;
    for (const auto& overlay : {tra_pause, tra_lose, tra_stepLose, tra_challengeLose})
        if (const eng::GameObject* go = overlay.Get(); go && go->activeSelf()) return false;
    // Check-point mode: the last drop is gone, the knife waits for the refill offer.
    return isChallenge || _step > 0;
}

void Panel_MainGame::ClickKnifeButton() {
    if (curClickBtnName == "btn_knife") return;
    if (KnifeHeld()) {
        PutKnifeBack();
    } else {
        if (!CanUseKnife() || _lockBtnKnife) return;  // not accepted: no guard
        _ClickKnife("prop2", false);
    }
    curClickBtnName = "btn_knife";
    // Real time: a reward break holds game time, and the guard must not outlast it.
    eng::Handle<Panel_MainGame> self(this);
    eng::Tweens::DelayedCall(kGuardSeconds, [self] {
        if (Panel_MainGame* game = self.Get()) game->curClickBtnName.clear();
    }, true).SetTarget(&gameObject());
}

void Panel_MainGame::_ClickKnife(const std::string& prop, bool isAccumulate) {
    // A knife earned for later does not care about the one in hand: the overlay that offers it
    // closes either way.
    if (_knife && !isAccumulate) return;
    if (_lockBtnKnife) return;
    // A knife to use now needs a game that can drop it; an earned one only goes into the store.
    if (!isAccumulate && (KnifeHeld() || !CanUseKnife())) return;
    _lockBtnKnife = true;
    GlobalDataManager& data = GlobalDataManager::Instance();
    // A stored knife is taken from the store only when it falls: armed, it can still go back.
    if (!isAccumulate && data.knife() > 0) {
        isReady = true;
        SetKnifeState(play::KnifeState::Granted);
        replay::Recorder::Instance().Add(replay::Kind::Knife);
        _lockBtnKnife = false;
        return;
    }
    eng::Handle<Panel_MainGame> self(this);
    const int serial = m_GameSerial;
    auto reward = [self, serial, isAccumulate, prop] {
        Panel_MainGame* game = self.Get();
        if (!game) return;
        game->_lockBtnKnife = false;
        if (serial != game->m_GameSerial) {
            eng::Log::Info(kTag, "a knife video paid after its game was over; nothing is granted (" + prop + ")");
            return;
        }
        GlobalDataManager& d = GlobalDataManager::Instance();
        // Every knife a video pays goes into the store; one asked for to use now is armed from
        // there, unless it can no longer be used now. The reward comes while the break still
        // holds the game; that hold does not count.
        d.knife(d.knife() + 1);
        game->_UpdateKnife();
        if (isAccumulate || game->KnifeHeld() || !game->CanUseKnife(true)) return;
        game->isReady = true;
        game->SetKnifeState(play::KnifeState::Granted);
        replay::Recorder::Instance().Add(replay::Kind::Knife);
    };
    auto release = [self] {
        if (Panel_MainGame* game = self.Get()) game->_lockBtnKnife = false;
    };
    if (!WMSDKManager::Instance().ShowRewardAd(reward, prop, release)) {
        _lockBtnKnife = false;
        WatermelonEvent::VideoNotReady();
        Panel_NoADTip::Open();
    }
}

eng::Routine Panel_MainGame::_CreateKnife() {
    co_await eng::WaitForSeconds(0.2f);
    m_CreateKnife = {};
    AddKinfe();
}

void Panel_MainGame::AddKinfe() {
    if (m_KnifeState != play::KnifeState::Creating || _knife) return;
    auto tmpl = ResourceManager::Instance().Load<eng::Template>(Knife::kPrefabPath);
    eng::GameObject* pile = tra_wm.Get();
    eng::GameObject* go = tmpl && pile ? eng::Instantiate(*tmpl, pile) : nullptr;
    Knife* knife = go ? go->GetComponent<Knife>() : nullptr;
    if (!knife) {
        eng::Log::Error(kTag, eng::StrFormat("no knife could be made from \"{0}\"; it goes back into the store", Knife::kPrefabPath));
        if (go) eng::Destroy(go);
        ReturnHeldKnife();
        isReady = true;  // the hidden fruit shows again
        return;
    }
    if (auto* body = go->GetComponent<eng::Rigidbody2D>()) {
        body->SetGravityScale(0);
        body->SetVelocity({0, 0});
    }
    if (Watermelon* wm = _watermelon.Get()) wm->gameObject().SetActive(false);
    // Under the dropper's point, at x 0 of the pile: the same place on every window shape.
    float y = _screenRealSize.y * 0.5f - 300;
    if (eng::GameObject* point = cloud ? cloud->trans_GeneratePoint.Get() : nullptr)
        y = pile->transform().InverseTransformPoint(point->transform().position().XY()).y - go->transform().rect().height * 0.5f;
    go->transform().SetLocalPosition({0, y, 0});
    _knife = knife;
    SetKnifeState(play::KnifeState::Waiting);
    // The dropper goes to where the knife waits: that is where it falls.
    if (cloud) {
        const eng::Vec3 c = cloud->transform().position();
        cloud->transform().SetPosition({go->transform().position().x, c.y, c.z});
    }
}

bool Panel_MainGame::DropKnife() {
    Knife* knife = _knife.Get();
    _knife = {};
    if (!knife) return false;
    SetKnifeState(play::KnifeState::None);
    GlobalDataManager& data = GlobalDataManager::Instance();
    data.knife(std::max(0, data.knife() - 1));
    _UpdateKnife();
    const float lowest = -_screenRealSize.y * 0.5f - kOffScreenMargin;
    if (knife->Drop({0, startSpeed}, startgravity, lowest)) {
        SoundManager::Instance().PlaySound2D(SoundDefine::knife_down, 1);
        ShakeScreen();
        ++knivesUsed;
        eng::Log::Info(kTag, "knife dropped");
    } else {
        eng::Log::Warning(kTag, "the knife has no rigid body and cannot fall");
        eng::Destroy(&knife->gameObject());
    }
    // The next step shows the fruit the knife stood in for.
    isReady = true;
    return true;
}

void Panel_MainGame::ReturnHeldKnife() {
    // The knife in hand was never taken from the store: disarming it is all.
    eng::StopCoroutine(m_CreateKnife);
    m_CreateKnife = {};
    if (Knife* knife = _knife.Get()) eng::Destroy(&knife->gameObject());
    _knife = {};
    SetKnifeState(play::KnifeState::None);
}

void Panel_MainGame::PutKnifeBack() {
    if (!KnifeHeld()) return;
    ReturnHeldKnife();
    isReady = false;
    // The fruit the knife stood in for hangs again.
    if (Watermelon* wm = _watermelon.Get()) wm->gameObject().SetActive(true);
    eng::Log::Info(kTag, "knife put back");
}

void Panel_MainGame::AddKnifeAction(eng::GameObject* wm) {
    eng::GameObject* holder = tra_knife.Get();
    if (!wm || !holder) return;
    auto tmpl = ResourceManager::Instance().Load<eng::Template>(kKnifeActionPath);
    if (!tmpl) return;
    eng::GameObject* action = eng::Instantiate(*tmpl, holder);
    if (!action) return;
    action->transform().SetLocalPosition(wm->transform().localPosition());
    const Watermelon* fruit = wm->GetComponent<Watermelon>();
    auto sprite = SpTools::GetWatermelonSprite(std::to_string(fruit ? fruit->cur_level : 1), "h");
    struct Half {
        const char* name;
        eng::Vec2 speed;
        float angle;
    };
    for (const Half& h : {Half{"img_left", {-2, 3}, 120.f}, Half{"img_right", {2, 3}, -300.f}}) {
        eng::GameObject* half = action->Find(h.name);
        if (!half) continue;
        if (auto* img = half->GetComponent<eng::Image>()) {
            img->sprite = sprite;
            img->SetNativeSize();
        }
        if (auto* body = half->GetComponent<eng::Rigidbody2D>()) body->SetVelocity(h.speed);
        eng::Tweens::RotateZ(half, h.angle, 2.f);
    }
}

void Panel_MainGame::SweepKnifeLeftovers() {
    eng::GameObject* holder = tra_knife.Get();
    if (!holder) return;
    const float lowest = -_screenRealSize.y * 0.5f - kOffScreenMargin;
    for (eng::GameObject* action : holder->Children()) {
        if (action->IsDestroying()) continue;
        const float base = action->transform().localPosition().y;
        bool gone = true;
        for (eng::GameObject* half : action->Children())
            if (base + half->transform().localPosition().y >= lowest) gone = false;
        if (gone) eng::Destroy(action);
    }
}

bool Panel_MainGame::OfferStillOpen(int game, const eng::GameObject* overlay) const {
    return game == m_GameSerial && OfferOpen(overlay);
}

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
#include "game/ads/WMSDKManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/Table.h"
#include "game/data/UpdataManager.h"
#include "game/leaderboard/EndGameScorePost.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Knife.h"
#include "game/play/FruitLadder.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"
#include "game/services/WatermelonEvent.h"
#include "game/ui/PadFocus.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "game/util/SceneUtility.h"
#include "game/play/Panel_MainGame_Internal.h"

using namespace maingame_detail;

// --- FloatingJoystick_Watermelon ---------------------------------------------------------------

void FloatingJoystick_Watermelon::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::FloatingJoystick::Load(props, context);
    // The current member values serve as defaults, so a template without these keys keeps 1 and
    // 0.3.
    fade_Show = eng::uijson::Float(props, "fade_Show", fade_Show);
    fade_Hide = eng::uijson::Float(props, "fade_Hide", fade_Hide);
}

void FloatingJoystick_Watermelon::Start() {
    eng::FloatingJoystick::Start();
    // The group is optional: without one the fades are skipped and the stick still works.
    canvasGroup = gameObject().GetComponent<eng::CanvasGroup>();
}

void FloatingJoystick_Watermelon::OnPointerDown(eng::PointerEventData& eventData) {
    // The mouse carries negative pointer ids. With acceptMouse off it steers by its position and
    // must not press the stick as well.
    if (!acceptMouse && eventData.pointerId < 0) return;
    eng::FloatingJoystick::OnPointerDown(eventData);
    // A release fades for a whole second; a press within that time has to stop it, or two tweens
    // would pull the same alpha in opposite directions.
    if (canvasGroup) eng::TweenManager::Current()->Kill(canvasGroup);
    if (eng::GameObject* bg = background.Get()) eng::TweenManager::Current()->Kill(bg);
    Animation_Fade(fade_Show, 0.1f);
    Animation_Scale(0.9f, 0.2f);
}

void FloatingJoystick_Watermelon::OnPointerUp(eng::PointerEventData& eventData) {
    // The same filter as on the press, so the release of a mouse press that was ignored is ignored
    // too.
    if (!acceptMouse && eventData.pointerId < 0) return;
    eng::FloatingJoystick::OnPointerUp(eventData);
    Animation_Fade(fade_Hide, 1.f);
    Animation_Scale(1.f, 0.2f);
}

void FloatingJoystick_Watermelon::Animation_Fade(float value, float time) {
    if (canvasGroup) eng::Tweens::Fade(canvasGroup, value, time);
}

void FloatingJoystick_Watermelon::Animation_Scale(float scale_Value, float time) {
    if (eng::GameObject* bg = background.Get()) eng::Tweens::Scale(bg, scale_Value, time);
}

// --- Input_Button_Fire ------------------------------------------------------------------------

void Input_Button_Fire::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    fade_Show = eng::uijson::Float(props, "fade_Show", fade_Show);
    fade_Hide = eng::uijson::Float(props, "fade_Hide", fade_Hide);
    eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, "trans_Fire", ""),
                             [this](eng::GameObject* n) { trans_Fire = n; });
}

void Input_Button_Fire::Start() {
    rect = &transform();
    canvasGroup = gameObject().GetComponent<eng::CanvasGroup>();
}

void Input_Button_Fire::FollowPointer(const eng::PointerEventData& eventData) {
    // Covers a pointer event that comes before Start has stored the rectangle.
    if (!rect) rect = &transform();
    eng::Vec2 local;
    // When the point cannot be converted, localPoint and the marker stay as they are.
    if (!eng::ScreenToLocalPoint(*rect, eventData.position, local)) return;
    localPoint = local;
    if (eng::GameObject* marker = trans_Fire.Get()) marker->transform().SetLocalPosition({local.x, local.y, 0});
}

void Input_Button_Fire::OnPointerDown(eng::PointerEventData& eventData) {
    // Cleared first, so a press whose point cannot be converted leaves (0, 0) and not the end of
    // the previous touch.
    localPoint = {};
    FollowPointer(eventData);
    if (canvasGroup) eng::TweenManager::Current()->Kill(canvasGroup);
    if (eng::GameObject* marker = trans_Fire.Get()) eng::TweenManager::Current()->Kill(marker);
    Animation_Fade(fade_Show, 0.1f);
    Animation_Scale(0.9f, 0.2f);
}

void Input_Button_Fire::OnDrag(eng::PointerEventData& eventData) { FollowPointer(eventData); }

// The shot comes on release, wherever the finger ends up: Panel_MainGame::OnStart adds a callback
// here that calls Fire. A press alone moves and animates the marker.
void Input_Button_Fire::OnPointerUp(eng::PointerEventData&) {
    // A callback may add or remove callbacks; run the list as it stood.
    const auto callbacks = onTrigger;
    for (const auto& fn : callbacks)
        if (fn) fn();
    Animation_Fade(fade_Hide, 1.f);
    Animation_Scale(1.f, 0.2f);
    // The marker jumps back to the centre at once, while its scale and the fade are still running.
    if (eng::GameObject* marker = trans_Fire.Get()) marker->transform().SetLocalPosition({0, 0, 0});
}

void Input_Button_Fire::Animation_Fade(float value, float time) {
    if (canvasGroup) eng::Tweens::Fade(canvasGroup, value, time);
}

void Input_Button_Fire::Animation_Scale(float scale_Value, float time) {
    if (eng::GameObject* marker = trans_Fire.Get()) eng::Tweens::Scale(marker, scale_Value, time);
}

// --- Cloud ------------------------------------------------------------------------------------

void Cloud::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    moveSpeed = eng::uijson::Float(props, "moveSpeed", moveSpeed);
    if (auto it = props.find("layers"); it != props.end()) {
        if (it->is_array()) {
            for (const auto& name : *it)
                if (name.is_string()) m_LayerNames.push_back(name.get<std::string>());
        } else {
            context.Warn("\"layers\" is not a list of layer names; the aiming ray hits nothing");
        }
    }
    auto resolve = [&](const char* key, eng::Handle<eng::GameObject>& out) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), [&out](eng::GameObject* n) { out = n; });
    };
    resolve("trans_GeneratePoint", trans_GeneratePoint);
    resolve("img_Line", img_Line);
    resolve("line_Start", line_Start);
    resolve("cloud_Left", cloud_Left);
    resolve("cloud_Right", cloud_Right);
    eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, "floatingJoystick_Watermelon", ""),
                             [this](eng::GameObject* n) {
                                 // Without the node, or without the stick on it, the pointer is
                                 // null.
                                 floatingJoystick_Watermelon = n ? n->GetComponent<FloatingJoystick_Watermelon>() : nullptr;
                             });
    // Layer names may be set only when the window opens, so the mask is built then (ShowTargetLine).
}

// Casts a ray straight down from line_Start and stretches the line to the first thing hit. With
// nothing below, the line is hidden, hasHit is false and hitPoint keeps its old value.
void Cloud::ShowTargetLine() {
    eng::GameObject* line = img_Line.Get();
    eng::GameObject* start = line_Start.Get();
    if (!line || !start) return;
    // Built on the first call that finds the mask empty. Each known name sets one bit: layers 8
    // and 9 give 0x100 | 0x200 = 0x300. Unknown names are passed over, except "Default", which
    // then counts as bit 0. While no name resolves, the mask stays 0 and the lookup is tried again
    // on the next call.
    if (layerMask == 0 && !m_LayerNames.empty()) {
        for (const auto& name : m_LayerNames)
            if (int layer = eng::LayerMask::NameToLayer(name); layer >= 0) layerMask |= 1u << layer;
            else if (name == "Default") layerMask |= 1u;
    }
    const eng::Vec2 origin = start->transform().position().XY();
    const eng::RaycastHit2D hit = eng::Physics2D::Raycast(origin, {0, -1}, eng::Physics2D::kInfinity, layerMask);
    hasHit = static_cast<bool>(hit);
    if (!hasHit) {
        line->SetActive(false);
        return;
    }
    hitPoint = hit.point;
    // The hit is brought into the dropper's own space to be compared with the anchored y of
    // line_Start. With the start at -40 and the hit at -640 the line becomes 600 long; a hit above
    // the start would give a negative length and is cut to 0.
    const float d = transform().InverseTransformPoint(hit.point).y;
    eng::Transform& lt = line->transform();
    lt.SetSizeDelta({lt.sizeDelta().x, std::max(0.f, start->transform().anchoredPosition().y - d)});
    lt.SetPosition({origin.x, origin.y, 0});
    line->SetActive(true);
}

// hasHit and hitPoint are not touched; they still describe the last ray.
void Cloud::HideTargetLine() {
    if (eng::GameObject* line = img_Line.Get()) line->SetActive(false);
}

// --- Panel_MainGame: opening ------------------------------------------------------------------

Panel_MainGame::~Panel_MainGame() = default;

void Panel_MainGame::OnInit() {
    EnsureLayerNames();
    const eng::GameObject& root = gameObject();
    cloud = FindComponent<Cloud>(root, "Cloud", kTag);
    tra_wm = FindNode(root, "tra_wm", kTag);
    tra_randWM = FindNode(root, "tra_randWM", kTag);
    bg_Cube = FindNode(root, "bg_Cube", kTag);
    fg_Cube = FindNode(root, "fg_Cube", kTag);
    tra_Colliders = FindNode(root, "tra_Colliders", kTag);
    tra_cpShape = FindNode(root, "tra_cpShape", kTag);
    tra_target = FindNode(root, "tra_target", kTag);
    Collider_lose = FindNode(root, "Collider_lose", kTag);
    tra_pause = FindNode(root, "tra_pause", kTag);
    img_lose = FindNode(root, "img_lose", kTag);
    txt_score = FindComponent<eng::Text>(root, "txt_score", kTag);
    txt_HighestScore = FindComponent<eng::Text>(root, "txt_HighestScore", kTag);
    txt_lvl = FindComponent<eng::Text>(root, "txt_lvl", kTag);
    txt_step = FindComponent<eng::Text>(root, "txt_step", kTag);
    input_Button_Fire = FindComponent<Input_Button_Fire>(root, "tra_touch", kTag);
    tra_part = FindNode(root, "tra_part", kTag);
    btn_knife = FindNode(root, "btn_knife", kTag);
    tra_knife = FindNode(root, "tra_knife", kTag);
    tra_rank = FindNode(root, "tra_rank", kTag);
    if (eng::GameObject* holder = tra_rank.Get())
        rank = Rank_DragModel::InstantiateFromTemplate(Rank_DragModel::kCarouselTemplate, holder);
    tra_lose = FindNode(root, "tra_lose", kTag);
    tra_stepLose = FindNode(root, "tra_stepLose", kTag);
    tra_challengeLose = FindNode(root, "tra_challengeLose", kTag);
    img_live = FindComponent<eng::Image>(root, "img_live", kTag);
    img_stepLive = FindComponent<eng::Image>(root, "img_stepLive", kTag);
    img_chaAchieve = FindComponent<eng::Image>(root, "img_chaAchieve", kTag);
    txt_chaAchieve = FindComponent<eng::Text>(root, "txt_chaAchieve", kTag);
    txt_stepFree = FindComponent<eng::Text>(root, "txt_stepFree", kTag);
    txt_stepNotFree = FindComponent<eng::Text>(root, "txt_stepNotFree", kTag);
    for (const auto& overlay : {tra_pause, tra_lose, tra_stepLose, tra_challengeLose})
        if (eng::GameObject* go = overlay.Get()) go->SetActive(false);
    if (eng::GameObject* warn = img_lose.Get()) warn->SetActive(false);
    // The background reaches past the window's edges, so that a shake never uncovers them.
    if (eng::GameObject* bg = root.Find("img_bg")) {
        const eng::Vec2 size = bg->transform().sizeDelta();
        bg->transform().SetSizeDelta({size.x + 2 * kBackgroundBleed, size.y + 2 * kBackgroundBleed});
    }
}

void Panel_MainGame::OnBeforeShow(UIWindowContextData* showData) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (txt_HighestScore) txt_HighestScore->text = std::to_string(data.highest_score());
    if (!showData) {
        isChallenge = true;
        _mergeSave.clear();
        if (txt_step) txt_step->gameObject().SetActive(false);
        if (txt_lvl) txt_lvl->gameObject().SetActive(false);
        if (eng::GameObject* c = tra_Colliders.Get()) c->SetActive(true);
        LeaveCheckPointMode();
        return;
    }
    isChallenge = false;
    if (txt_step) txt_step->gameObject().SetActive(true);
    if (const bool* highest = std::any_cast<bool>(&showData->data); highest && *highest)
        data.curCheckPoint = std::clamp(data.passCP(), 1, std::max(1, data.maxCP));
    if (txt_lvl) {
        txt_lvl->gameObject().SetActive(true);
        txt_lvl->text = LevelTitle(data.curCheckPoint);
    }
    WatermelonEvent::LevelStart(data.curCheckPoint);
    ShowCheckPointModeLogic();
    ShowStartCard();
}

void Panel_MainGame::OnAfterShow(UIWindowContextData*) { PositionCorrection(); }

void Panel_MainGame::PositionCorrection() {
    // Without the flag, showing the window a second time would push the field down by another 150.
    if (isPositionCorrection) return;
    auto down = [](eng::GameObject* go) {
        if (!go) return;
        eng::Transform& t = go->transform();
        const eng::Vec3 p = t.localPosition();
        t.SetLocalPosition({p.x, p.y - positionCorrection, 0});
    };
    // Dropper, container, walls and losing line move by the same amount, so the distances between
    // them stay as laid out.
    down(cloud ? &cloud->gameObject() : nullptr);
    down(bg_Cube.Get());
    down(fg_Cube.Get());
    down(tra_Colliders.Get());
    down(Collider_lose.Get());
    isPositionCorrection = true;
}

void Panel_MainGame::OnStart() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    timeStart = eng::Time::time();
    data.curMaxLevel = 1;
    canLose.clear();
    _screenRealSize = SceneUtility::Instance().GetScreenRealSize();
    FitFieldToTallScreen();
    if (eng::GameObject* line = Collider_lose.Get()) _losePos = line->transform().localPosition().XY();

    _UpdateScore(data.score());
    if (m_ScoreToken == 0) m_ScoreToken = UpdataManager::UpdateScore.Subscribe([this](int s) { _UpdateScore(s); });
    if (m_KnifeToken == 0) m_KnifeToken = UpdataManager::UpdateKnife.Subscribe([this] { _UpdateKnife(); });
    _UpdateKnife();

    if (eng::GameObject* holder = tra_randWM.Get()) {
        if (eng::GameObject* a = holder->Find("img_wm1")) _bubbleMidPos = a->transform().localPosition();
        if (eng::GameObject* b = holder->Find("img_wm2")) _bubbleStartPos = b->transform().localPosition();
    }
    BeginRecordedGame(true);
    _bubbleNextLvl = _GetWatermelonLevel();
    AddWatermelon();

    _showLoseImg = _lockBtnAlive = _lockBtnKnife = _lockBtnStepAlive = _isFirstStep = false;
    _hasWatermelon = true;
    runImageLoseAction = true;
    ReadLevelStep();
    if (eng::GameObject* line = Collider_lose.Get()) line->transform().SetLocalPosition({_losePos.x, _losePos.y, 0});
    data.mainGame = this;
    eng::StartCoroutine(this, _CheckShowImg());
    _Guide();
    if (!isChallenge) {
        // The first refill is free; the second asks for a reward break, and its caption says so.
        auto caption = [](const char* key) { return eng::StrFormat(LocalizationMgr::GetString(key).value_or(key), 10); };
        if (txt_stepFree) txt_stepFree->text = caption("Get {0} fruits for free");
        if (txt_stepNotFree) txt_stepNotFree->text = caption("Watch a short video for {0} fruits");
    }
    if (Rank_DragModel* carousel = rank.Get()) carousel->Init();
    RefreshRank();
    if (input_Button_Fire) input_Button_Fire->onTrigger.push_back([this] { Fire(); });
    SetUpSteering();
    StyleLosingLine();
    if (!m_Ladder) m_Ladder = FruitLadder::Create(gameObject(), fg_Cube.Get());
    m_Started = true;
}

// Without a table row the step count stays as it was. This runs in endless mode too, where the
// count is neither shown nor spent.
void Panel_MainGame::ReadLevelStep() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (const LevelDataDefine* row = data.GetLevelInfo(data.curCheckPoint))
        step(row->Level_step);
    else
        eng::Log::Warning(kTag, eng::StrFormat("the level table has no row for check point {0}; no step count",
                                               data.curCheckPoint));
}

// Undoes the ties that reach beyond the window: the two subscriptions would otherwise call into a
// destroyed object. The manager's mainGame is emptied only while it still points here, so a newer
// window keeps its place.
void Panel_MainGame::OnDestroyWindow() {
    if (m_ScoreToken != 0) UpdataManager::UpdateScore.Unsubscribe(m_ScoreToken);
    m_ScoreToken = 0;
    if (m_KnifeToken != 0) UpdataManager::UpdateKnife.Unsubscribe(m_KnifeToken);
    m_KnifeToken = 0;
    // Leaving the game with a knife in hand keeps it for the next one.
    ReturnHeldKnife();
    // Never through Instance(): while the scene is torn down that would build a new manager in it.
    if (GlobalDataManager* data = GlobalDataManager::InstanceNotAutoCreate(); data && data->mainGame.Get() == this)
        data->mainGame = {};
}

// Changes to the step count go through here; writing _step directly would leave the text behind.
void Panel_MainGame::step(int value) {
    _step = value;
    UpdateStepShow();
}

void Panel_MainGame::UpdateStepShow() {
    if (txt_step) txt_step->text = std::to_string(_step);
}

void Panel_MainGame::_UpdateScore(int score) {
    if (txt_score) txt_score->text = std::to_string(score);
    // Once passed, the best on the top bar follows an endless game's score. A level's score is
    // never kept: there the bar shows the stored endless best as it stands.
    const int best = GlobalDataManager::Instance().highest_score();
    if (txt_HighestScore) txt_HighestScore->text = std::to_string(isChallenge ? std::max(score, best) : best);
}

Watermelon* Panel_MainGame::GetCurWM() const { return _watermelon.Get(); }

// --- the drop cycle ---------------------------------------------------------------------------

int Panel_MainGame::_GetWatermelonLevel() {
    const GlobalDataManager& data = GlobalDataManager::Instance();
    const std::vector<int>& w = data.EvaluateRand;
    const int n = std::clamp(data.curMaxLevel, 0, static_cast<int>(w.size()));
    int total = 0;
    for (int i = 0; i < n; ++i) total += std::max(0, w[i]);
    if (total <= 0) return 0;
    // A fresh generator per draw, seeded from a new random 128-bit id; the id comes from the
    // game's seeded source, so a --seed run draws the same fruits.
    const uint64_t hi = eng::Random::NextU64();
    const uint64_t lo = eng::Random::NextU64();
    std::seed_seq seq{static_cast<uint32_t>(hi), static_cast<uint32_t>(hi >> 32), static_cast<uint32_t>(lo),
                      static_cast<uint32_t>(lo >> 32)};
    std::mt19937 gen(seq);
    // Drawn by rejection from the generator's 32-bit words rather than with the standard's
    // distribution, whose algorithm each C++ library chooses: the browser build's libc++ and the
    // desktop's libstdc++ then draw the same fruits, and a replay plays the same in both.
    const uint64_t span = static_cast<uint64_t>(total), words = uint64_t{1} << 32;
    const uint64_t limit = words - words % span;
    uint64_t word;
    do word = gen(); while (word >= limit);
    int r = 1 + static_cast<int>(word % span);
    for (int i = 0; i < n; ++i) {
        if (w[i] >= r) return i + 1;
        r -= std::max(0, w[i]);
    }
    return 0;
}

void Panel_MainGame::AddWatermelon() {
    if (_watermelon) return;
    eng::GameObject* point = cloud ? cloud->trans_GeneratePoint.Get() : nullptr;
    if (!point) {
        eng::Log::Error(kTag, "the dropper has no trans_GeneratePoint; no fruit hangs");
        return;
    }
    // Where the new fruit first appears shapes the physics world's bookkeeping of bodies, and so
    // the order it works through contacts in: a replay puts the dropper back where it was.
    replay::Recorder& recorder = replay::Recorder::Instance();
    if (recorder.Playing()) {
        if (const std::optional<float> x = recorder.DueAim()) cloud->PlaceAt(*x);
    } else {
        recorder.Add(replay::Kind::Aim, cloud->Place());
    }
    Watermelon* wm = Watermelon::InstantiateFromTemplate(point);
    if (!wm) return;
    wm->Init();
    if (eng::Rigidbody2D* body = wm->rigidbody()) body->SetGravityScale(0);
    wm->SetWatermelon(std::max(1, _bubbleNextLvl), false);
    eng::Transform& t = wm->transform();
    t.SetPosition(point->transform().position());
    t.SetLocalScale({0, 0, 0});
    _watermelon = wm;
    SetDropState(play::DropState::Growing);
    eng::Handle<Panel_MainGame> self(this);
    const int serial = m_GameSerial;
    // A fruit destroyed while it grows (a restart) ends its tween silently; the restart has
    // emptied the dropper already, and the next game's fruit is not this one.
    eng::Tweens::Scale(&wm->gameObject(), 1.f, kGrowTime).OnKill([self, serial] {
        Panel_MainGame* game = self.Get();
        if (game && game->m_GameSerial == serial && game->m_DropState == play::DropState::Growing)
            game->SetDropState(play::DropState::Hanging);
    });
}

void Panel_MainGame::Fire() {
    // Refused requests are dropped, not queued: a press while a fruit grows does nothing. A
    // replay being watched drops its own fruits.
    if (!CanDrop() || replay::Recorder::Instance().Playing()) return;
    isReady = true;
}

void Panel_MainGame::OnUpdate() {
    if (!m_Started) return;
    // A replayed game that began by a restart in the update step: this window's own game goes.
    if (replay::Recorder::Instance().RestartDue(replay::Start::RestartInUpdate)) RestartGame();
    m_LastUpdateTick = eng::Time::frameCount();
    SweepKnifeLeftovers();
    ApplyReplayInputs(false);
    // The tap or key that closes the start card is the card's: it neither drops nor pauses. The
    // card's frame comes after, so that a card shown from behind the demonstration in this frame
    // does not take the tap or key that skipped it.
    const bool closedCard = StartCardInput();
    StartCardFrame();
    if (!closedCard) {
        DesktopInput();
        // The knife key works only while the field takes play input (no overlay, no break, no pause).
        if (eng::Input::GetKeyDown(eng::Key::K) && !eng::Time::held() && PlayOpen()) ClickKnifeButton();
    }
    if (cloud) {
        if (_knife || KnifeHeld())
            cloud->HideTargetLine();
        else
            cloud->ShowTargetLine();
    }
    replay::Recorder& recorder = replay::Recorder::Instance();
    if (recorder.Playing()) {
        const std::optional<float> x = recorder.DueDrop();
        isReady = x.has_value();
        if (x && cloud) cloud->PlaceAt(*x);
    }
    if (!isReady) return;
    isReady = false;
    // A click drops where the pointer is, even when it came in the frame the dropper last moved.
    if (cloud && !recorder.Playing()) cloud->FollowPointer();
    recorder.Add(replay::Kind::Drop, cloud ? cloud->Place() : 0.f);
    // A knife being made waits for itself; one granted takes the hanging fruit's place for one drop.
    if (m_KnifeState == play::KnifeState::Creating) return;
    if (m_KnifeState != play::KnifeState::Granted) {
        _CreateWatermelonCallBack();
        return;
    }
    if (Watermelon* wm = _watermelon.Get()) wm->gameObject().SetActive(false);
    SetKnifeState(play::KnifeState::Creating);
    eng::StopCoroutine(m_CreateKnife);
    m_CreateKnife = eng::StartCoroutine(this, _CreateKnife());
}

void Panel_MainGame::_CreateWatermelonCallBack() {
    if (DropKnife()) return;
    if (Watermelon* wm = _watermelon.Get(); wm && !wm->gameObject().IsDestroying()) {
        eng::GameObject& go = wm->gameObject();
        if (!go.activeSelf()) {
            go.SetActive(true);
            return;
        }
        // It falls from the dropper's point itself: whatever the frames of hanging there did to
        // its pose in the last bits, so that a replay drops it exactly where the player did.
        if (cloud && go.GetParent() == cloud->trans_GeneratePoint.Get()) {
            go.transform().SetLocalPosition({0, 0, 0});
            go.transform().SetLocalRotation(0);
        }
        go.SetParent(tra_wm.Get(), true);
        // Real fruit never lands dead centre on another: a nudge far too small to see, from the
        // seeded stream, keeps equal fruits dropped at one spot from balancing in a column.
        const eng::Vec3 at = go.transform().position();
        go.transform().SetPosition({at.x + eng::Random::Range(-kDropNudge, kDropNudge), at.y, at.z});
        if (eng::Rigidbody2D* body = wm->rigidbody()) {
            body->SetVelocity({0, startSpeed});
            body->SetGravityScale(startgravity);
        }
        if (wm->_collider) wm->_collider->SetEnabled(true);
        ++m_FruitsDropped;
        if (!isChallenge) {
            if (_isFirstStep)
                _isFirstStep = false;
            else
                step(_step - 1);
            if (_step == 0) {
                SetOfferState(play::OfferState::StepsOut);
                eng::StopCoroutine(_stepCheckLose);
                _stepCheckLose = eng::StartCoroutine(this, _StepCheckLose());
            }
        }
    }
    _watermelon = {};
    SetDropState(play::DropState::Empty);
    _hasWatermelon = false;
    _isStartMove = true;
    eng::StartCoroutine(this, _CreateWatermelon());
}

eng::Routine Panel_MainGame::_CreateWatermelon() {
    co_await eng::WaitForSeconds(GlobalDataManager::Instance().wmCD);
    _UpdatePieline();
}

void Panel_MainGame::_UpdatePieline() {
    // Moves the preview on by one. The new draw goes into the pictures, while the fruit hung now
    // has the level drawn before: with 2 waiting and 3 drawn, a 2 is hung and the preview shows 3.
    const int next = _GetWatermelonLevel();
    if (eng::GameObject* holder = tra_randWM.Get()) {
        eng::GameObject* wm1 = holder->Find("img_wm1");
        eng::GameObject* wm2 = holder->Find("img_wm2");
        auto sprite = SpTools::GetWatermelonSprite(std::to_string(next), "1");
        for (eng::GameObject* go : {wm1, wm2})
            if (eng::Image* img = go ? go->GetComponent<eng::Image>() : nullptr) img->sprite = sprite;
        // The two nodes trade places and names, so the next call finds each again by its role.
        // Both were looked up before the renaming, because a Find in between could return the
        // wrong one.
        if (wm2) {
            const eng::Vec3 p = wm2->transform().localPosition();
            wm2->transform().SetLocalPosition({_bubbleMidPos.x, p.y, p.z});
            wm2->SetName("img_wm1");
        }
        if (wm1) {
            wm1->transform().SetLocalPosition(_bubbleStartPos);
            wm1->SetName("img_wm2");
        }
    }
    // Has to come before _bubbleNextLvl is overwritten, since it hangs the old value.
    AddWatermelon();
    _bubbleNextLvl = next;
    // A knife asked for keeps the new fruit hidden until it has fallen.
    if (_isKnife)
        if (Watermelon* wm = _watermelon.Get()) wm->gameObject().SetActive(false);
}

void Panel_MainGame::RestartGame() {
    // A level won while its last goal fruit still flies to its icon: the restart shows the win
    // first (its window restarts or moves on from there).
    if (IsCheckPointWon() && !m_CPWinShown) {
        eng::Log::Info(kTag, "restart asked while the win was on its way: the win shows");
        ShowCheckPointWin();
        return;
    }
    GlobalDataManager& data = GlobalDataManager::Instance();
    data.score(0);
    data.curMaxLevel = 1;
    data.GameStartEvent();
    data.islose = false;
    if (!isChallenge) {
        ShowCheckPointModeLogic();
        ReadLevelStep();
        _isFirstStep = true;
        if (txt_lvl) txt_lvl->text = LevelTitle(data.curCheckPoint);
        // A retry and "Next" start a level as much as the level map does.
        WatermelonEvent::LevelStart(data.curCheckPoint);
    }
    timeStart = eng::Time::time();
    ResetPlayStates();
    // Whatever the last game left running or showing goes with it.
    for (eng::RoutineHandle* r : {&_alive, &_stepAlive, &_stepCheckLose, &_chaWaitCor}) {
        eng::StopCoroutine(*r);
        *r = {};
    }
    for (const auto& overlay : {tra_lose, tra_stepLose, tra_challengeLose}) DropOverlay(overlay.Get());
    _lockBtnAlive = _lockBtnStepAlive = _lockBtnKnife = false;
    _chaWaitMax = 0;
    ++m_GameSerial;
    revivalsThisGame = 0;
    refillsThisGame = 0;
    knivesUsed = 0;
    ReturnHeldKnife();
    // A knife still falling would cut the new game's first fruits.
    if (eng::GameObject* pile = tra_wm.Get())
        for (eng::GameObject* child : pile->Children())
            if (child->GetComponent<Knife>()) eng::Destroy(child);
    ResetCelebrations();
    if (Watermelon* wm = _watermelon.Get()) eng::Destroy(&wm->gameObject());
    if (eng::GameObject* pile = tra_wm.Get())
        for (eng::GameObject* child : pile->Children())
            if (child->layer() == Watermelon::kPileLayer || child->GetComponent<Watermelon>()) eng::Destroy(child);
    canLose.clear();
    if (eng::GameObject* line = Collider_lose.Get()) {
        eng::TweenManager::Current()->Kill(line);
        line->transform().SetLocalPosition({_losePos.x, _losePos.y, 0});
    }
    isReady = true;
    BeginRecordedGame(false);
    _bubbleNextLvl = _GetWatermelonLevel();
    AddWatermelon();
    // After the recording has begun: a tap that closes the card lands in the new game's replay.
    if (!isChallenge) ShowStartCard();
}

void Panel_MainGame::NextCP() {
    // The restart builds the new check point's goals and shape.
    RestartGame();
}

void Panel_MainGame::RefreshRank() {
    if (Rank_DragModel* carousel = rank.Get()) StartRankFill(*carousel);
}

// Called on every late update, but the layout is worked out again only when the window width has
// changed.
void Panel_MainGame::LayoutRankStrip() {
    eng::GameObject* holder = tra_rank.Get();
    Rank_DragModel* carousel = rank.Get();
    if (!holder || !carousel) return;
    // A lost game's boards are on the lose window: not twice.
    const bool lost = GlobalDataManager::Instance().islose;
    if (lost) {
        holder->SetActive(false);
        // Forgetting the width makes the first call after a restart lay the boards out again, even
        // though the window kept its size.
        m_RankLayoutWidth = -1;
        return;
    }
    const float width = transform().rect().width;
    if (width == m_RankLayoutWidth) return;
    m_RankLayoutWidth = width;
    // The room left of the container; a tall window has none, and there the boards wait for the
    // end of the game.
    const eng::GameObject* frame = fg_Cube.Get();
    const float field = frame ? frame->transform().rect().width : 728.f;
    const float side = (width - field) * 0.5f;
    const eng::Vec2 size = carousel->transform().rect().Size();
    constexpr float kMargin = 30, kMinScale = 0.6f;
    // In a window 1600 wide with a field of 728, each side has 436; a carousel 400 wide gets 376 /
    // 400 = 0.94 and shows. At 750 a side has 11, the scale turns negative and the boards are
    // hidden. A carousel without width gets 0 and is hidden as well.
    const float scale = size.x > 0 ? std::min(1.f, (side - 2 * kMargin) / size.x) : 0.f;
    if (scale < kMinScale) {
        holder->SetActive(false);
        return;
    }
    holder->SetActive(true);
    holder->transform().SetLocalScale({scale, scale, 1});
    holder->transform().SetAnchoredPosition({side * 0.5f, -25});
}

// --- buttons ----------------------------------------------------------------------------------

void Panel_MainGame::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    if (name == "btn_Fire") {
        Fire();
    } else if (name == "btn_pause") {
        if (eng::GameObject* pause = tra_pause.Get()) {
            if (eng::GameObject* resume = pause->FindDeep("btn_close")) resume->SetActive(!GlobalDataManager::Instance().islose);
            pause->SetAsLastSibling();
            ShowTransAnimation(pause);
        }
    } else if (name == "btn_close" || name == "btn_continue") {
        if (eng::GameObject* pause = tra_pause.Get()) HideTransAnimation(pause);
    } else if (name == "btn_restart") {
        WatermelonEvent::RetryClick(0);
        RestartGame();
        // The restart let go of every hold, the pause overlay's too; its hide gives that one back.
        _canTouch.Hold(play::NoDrop::Overlay);
        if (eng::GameObject* pause = tra_pause.Get()) HideTransAnimation(pause);
    } else if ((name == "btn_alive" || name == "btn_closeLose") && !OfferOpen(tra_lose.Get())) {
        // A second tap while the offer pops out (after "Free", say) must not take it again.
    } else if ((name == "btn_stepAlive" || name == "btn_closeStep") && !OfferOpen(tra_stepLose.Get())) {
    } else if (name == "btn_alive") {
        ClickAlive();
    } else if (name == "btn_closeLose") {
        DeclineRevival();
    } else if (name == "btn_stepAlive") {
        ClickStepAlive();
    } else if (name == "btn_closeStep") {
        DeclineRefill();
    } else if (name == "btn_knife") {
        ClickKnifeButton();
    } else if ((name == "btn_chaKnife" || name == "btn_chaInterAds") && OfferOpen(tra_challengeLose.Get())) {
        if (name == "btn_chaKnife") _ClickKnife("prop5", true);
        replay::Recorder::Instance().Add(replay::Kind::CardClosed);
        if (eng::GameObject* overlay = tra_challengeLose.Get()) HideTransAnimation(overlay);
    } else if (name == "btn_main") {
        if (!GameInProgress()) {
            GoHome();
            return;
        }
        const eng::Handle<Panel_MainGame> self(this);
        Panel_Confirm::Ask({"Leave this game?", "Your score is not kept", "Leave", "Keep playing", [self] {
                                if (Panel_MainGame* game = self.Get()) game->GoHome();
                            }});
    }
}

bool Panel_MainGame::GameInProgress() const {
    const GlobalDataManager& data = GlobalDataManager::Instance();
    if (data.islose) return false;
    const eng::GameObject* pile = tra_wm.Get();
    return data.score() > 0 || (pile && !pile->Children().empty());
}

void Panel_MainGame::GoHome() {
    WatermelonEvent::ReturnClick();
    GlobalDataManager::Instance().score(0);
    UIManager& ui = UIManager::Instance();
    if (!ui.ShowWindow<Panel_Welcome>(nullptr)) {
        eng::Log::Warning(kTag, "the welcome window did not open; the game stays");
        return;
    }
    ui.DestroyWindow(this);
}

void Panel_MainGame::OnAndroidBackDown() {
    for (const auto& [overlay, decline] : {std::pair{tra_lose, "btn_closeLose"}, std::pair{tra_stepLose, "btn_closeStep"}})
        if (const eng::GameObject* go = overlay.Get(); go && OfferOpen(go) && PadFocus::PressBack(*go, {decline})) return;
}

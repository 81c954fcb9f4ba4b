/*
 * Drives two-state switches whose state is the look that is active, and lets two of them control
 * music and sound effects. Load turns node paths into handles, Awake appends the look changes to
 * the callback lists, and Start on the overlay appends the callbacks that lead to ApplyMusicSwitch
 * or ApplyEffectSwitch. A click goes through Trigger, which runs one of the two lists. Enabling
 * the overlay takes a hold on game time and disabling it gives the hold back.
 */
#include "game/play/Tra_pause.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiJson.h"
#include "game/audio/SoundSwitches.h"
#include "game/data/GlobalDataManager.h"

namespace {
// Empty functions are skipped, so AddListeners can store what it is given without a test. A
// callback added during the run is first called on the next run.
void RunAll(const std::vector<std::function<void()>>& list) {
    // A copy: a callback may add to the list.
    const auto calls = list;
    for (const auto& fn : calls)
        if (fn) fn();
}
}  // namespace

void GSwitchButon::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    auto resolve = [&](const char* key, auto fn) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), fn);
    };
    resolve("obj_TurnOn", [this](eng::GameObject* n) { obj_TurnOn = n; });
    resolve("obj_TurnOff", [this](eng::GameObject* n) { obj_TurnOff = n; });
    resolve("Button", [this](eng::GameObject* n) { Button = n ? n->GetComponent<eng::Button>() : nullptr; });
}

void GSwitchButon::Awake() {
    eng::Button* button = Button.Get();
    if (!button) {
        eng::Log::Error("GSwitchButon", "GButton缺少按钮");
        return;
    }
    button->onClick.AddListener([this] { Trigger(); });
    ClickTrunOn.push_back([this] { SetTurnOnStyle(); });
    ClickTrunOff.push_back([this] { SetTurnOffStyle(); });
}

void GSwitchButon::AddListeners(std::function<void()> _ClickTurnOn, std::function<void()> _ClickTurnOff, bool initState) {
    ClickTrunOn.push_back(std::move(_ClickTurnOn));
    ClickTrunOff.push_back(std::move(_ClickTurnOff));
    // This runs the whole list, including the look change from Awake and the callbacks of earlier
    // AddListeners calls, not just the new one.
    if (initState) TriggerTrunOn();
    else TriggerTrunOff();
}

void GSwitchButon::Trigger() {
    eng::GameObject* on = obj_TurnOn.Get();
    if (on && on->activeSelf()) TriggerTrunOff();
    else TriggerTrunOn();
}

void GSwitchButon::TriggerTrunOn() { RunAll(ClickTrunOn); }
void GSwitchButon::TriggerTrunOff() { RunAll(ClickTrunOff); }

void GSwitchButon::SetState(bool isTurnOn) {
    if (isTurnOn) SetTurnOnStyle();
    else SetTurnOffStyle();
}

void GSwitchButon::SetTurnOnStyle() {
    if (eng::GameObject* on = obj_TurnOn.Get()) on->SetActive(true);
    if (eng::GameObject* off = obj_TurnOff.Get()) off->SetActive(false);
}

void GSwitchButon::SetTurnOffStyle() {
    if (eng::GameObject* on = obj_TurnOn.Get()) on->SetActive(false);
    if (eng::GameObject* off = obj_TurnOff.Get()) off->SetActive(true);
}

void Tra_pause::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    auto resolve = [&](const char* key, eng::Handle<GSwitchButon>& out) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""),
                                 [&out](eng::GameObject* n) { out = n ? n->GetComponent<GSwitchButon>() : nullptr; });
    };
    resolve("switcher_Music", switcher_Music);
    resolve("switcher_Sound", switcher_Sound);
}

void Tra_pause::OnEnable() {
    // m_Holding pairs each AddHold with one ReleaseHold, so a repeated enable or disable cannot
    // take or release a second hold.
    if (m_Holding) return;
    m_Holding = true;
    eng::Time::AddHold();
}

void Tra_pause::OnDisable() {
    if (!m_Holding) return;
    m_Holding = false;
    eng::Time::ReleaseHold();
}

void Tra_pause::Start() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Both settings are read before AddListeners runs the first callbacks, so nothing those
    // callbacks do changes the values used below.
    const bool music = data.bgMusic();
    const bool effects = data.effectMusic();
    if (GSwitchButon* s = switcher_Music.Get()) {
        s->AddListeners([this] { TurnOnSwitcher_Music(); }, [this] { TurnOffSwitcher_Music(); }, music);
        // Sets the look directly: a switch without a button returns from Awake before its look
        // callbacks are added, and AddListeners alone would leave its look as it was.
        s->SetState(music);
    }
    if (GSwitchButon* s = switcher_Sound.Get()) {
        s->AddListeners([this] { TurnOnSwitcher_Sound(); }, [this] { TurnOffSwitcher_Sound(); }, effects);
        s->SetState(effects);
    }
}

void Tra_pause::TurnOnSwitcher_Music() { ApplyMusicSwitch(true); }
void Tra_pause::TurnOffSwitcher_Music() { ApplyMusicSwitch(false); }
void Tra_pause::TurnOnSwitcher_Sound() { ApplyEffectSwitch(true); }
void Tra_pause::TurnOffSwitcher_Sound() { ApplyEffectSwitch(false); }

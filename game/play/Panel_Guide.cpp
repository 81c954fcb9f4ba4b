/*
 * Plays the demonstration as a chain of coroutines. OnInit finds the nodes, takes gravity off the
 * two waiting fruits and starts _Drop for the first. _Drop lets its fruit go and arms a timeout; a
 * merge reaches ShowNext, which disarms it and starts either the second drop or the closing delay.
 * That delay, the timeout and a skip meet in Finish, where m_Finished lets only the first one
 * through.
 */
#include "game/play/Panel_Guide.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/io/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "game/data/GlobalDataManager.h"
#include "game/localization/LocalizationText.h"
#include "game/play/GuideWM.h"
#include "game/play/Replay.h"
#include "game/resources/ResourceManager.h"
#include "game/ui/PadFocus.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_Guide";

/// Puts every body of the demonstration on its own layer, so the game behind never meets it.
void IsolateBodies(eng::GameObject& node, int layer) {
    if (node.GetComponent<eng::Collider2D>() || node.GetComponent<eng::Rigidbody2D>()) node.SetLayer(layer);
    for (eng::GameObject* child : node.Children()) IsolateBodies(*child, layer);
}

// Hands every fruit the level it already holds, so this sets the fruits up without changing what
// they are. OnInit zeroes gravity after this call, so the waiting fruits end up with none whatever
// the setup does to their bodies.
void SetUpFruits(eng::GameObject& node) {
    if (GuideWM* wm = node.GetComponent<GuideWM>()) wm->SetWatermelon(wm->cur_level, true);
    for (eng::GameObject* child : node.Children()) SetUpFruits(*child);
}
}  // namespace

const std::vector<std::string_view>& Panel_Guide::LookedUpNames() {
    // OnInit spells these names out again instead of reading this list, so a node added there has
    // to be added here too.
    static const std::vector<std::string_view> names = {"tra_guideWM1", "tra_guideWM2", "tra_wm1", "tra_wm2", "tra_part",
                                                        "btn_skip"};
    return names;
}

void Panel_Guide::OnInitProperty(UIWindowProperty& property) { property.windowType = UIWindowType::Popup; }

void Panel_Guide::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    const eng::GameObject& root = gameObject();
    for (auto [field, name] : {std::pair{&tra_guideWM1, "tra_guideWM1"}, std::pair{&tra_guideWM2, "tra_guideWM2"},
                               std::pair{&tra_wm1, "tra_wm1"}, std::pair{&tra_wm2, "tra_wm2"},
                               std::pair{&tra_part, "tra_part"}}) {
        *field = root.FindDeep(name);
        // A missing node is no reason to stop: its handle stays empty, and the code that uses it
        // tests Get() first.
        if (!*field) eng::Log::Warning(kTag, eng::StrFormat("the template has no \"{0}\"", name));
    }
    if (const int layer = GuideWM::Layer(); layer >= 0) IsolateBodies(gameObject(), layer);
    // The skip area covers the screen: a tap skips, and so does Escape, but not Space or Return,
    // which a keyboard player presses to drop.
    if (eng::GameObject* skip = root.FindDeep("btn_skip")) skip->AddComponent<NoFocus>();
    SetUpFruits(gameObject());
    for (const auto& waiting : {tra_wm1, tra_wm2})
        if (eng::GameObject* go = waiting.Get())
            if (auto* body = go->GetComponent<eng::Rigidbody2D>()) body->SetGravityScale(0);
    if (eng::GameObject* first = tra_guideWM1.Get()) first->SetActive(true);
    // The hidden state matters beyond looks: ShowNext reads it to tell whether the second hint has
    // come yet.
    if (eng::GameObject* second = tra_guideWM2.Get()) second->SetActive(false);
    eng::StartCoroutine(this, _Drop(tra_wm1));
}

void Panel_Guide::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (button && button->GetName() == "btn_skip") Skip();
}

void Panel_Guide::OnUpdate() {
    if (eng::Input::GetKeyDown(eng::Key::Escape)) {
        s_KeySkipFrame = eng::Time::frameCount();
        Skip();
        return;
    }
    ShowHintsFor(eng::Input::lastDevice());
}

const std::pair<const char*, const char*>& Panel_Guide::HintKeys(eng::InputDevice device) {
    static const std::pair<const char*, const char*> kMouse{"Move to aim", "Click to drop. Two equal fruits merge into a bigger one!"};
    static const std::pair<const char*, const char*> kTouch{"Drag to move the fruit", "Let go to drop it. Two equal fruits merge into a bigger one!"};
    static const std::pair<const char*, const char*> kKeys{"Press the arrow keys to move the fruit", "Press Space to drop it. Two equal fruits merge into a bigger one!"};
    static const std::pair<const char*, const char*> kPad{"Push the stick to move the fruit", "Press A to drop it. Two equal fruits merge into a bigger one!"};
    switch (device) {
        case eng::InputDevice::Touch: return kTouch;
        case eng::InputDevice::Keyboard: return kKeys;
        case eng::InputDevice::Controller: return kPad;
        // The mouse shares the final return, which also covers a value outside the enum. Without a
        // default label, a compiler can warn when a device is added and not handled here.
        case eng::InputDevice::Mouse: break;
    }
    return kMouse;
}

void Panel_Guide::ShowHintsFor(eng::InputDevice device) {
    // m_HintDevice starts as Mouse, so without m_HintsShown a player who begins with the mouse
    // would never get the first fill.
    if (m_HintsShown && device == m_HintDevice) return;
    m_HintsShown = true;
    m_HintDevice = device;
    // Both holders get their text now, though the second may still be hidden, so _Drop only has to
    // swap them.
    const auto& [steer, drop] = HintKeys(device);
    // Each hint is a label and its shadow: every localized label under the hint's holder.
    for (auto [holder, key] : {std::pair{tra_guideWM1, steer}, std::pair{tra_guideWM2, drop}})
        if (eng::GameObject* go = holder.Get())
            for (LocalizationText* label : go->GetComponentsInChildren<LocalizationText>(true))
                label->keyString(key);
}

// The first fruit falls 1 s after OnInit; the second falls 1.5 s after the first merge, 1 s until
// the hints swap and 0.5 s more.
eng::Routine Panel_Guide::_Drop(eng::Handle<eng::GameObject> trans) {
    const bool second = trans == tra_wm2;
    co_await eng::WaitForSeconds(second ? kHintSwapDelay : kFirstDropDelay);
    if (second) {
        if (eng::GameObject* g1 = tra_guideWM1.Get()) g1->SetActive(false);
        if (eng::GameObject* g2 = tra_guideWM2.Get()) g2->SetActive(true);
        co_await eng::WaitForSeconds(kSecondDropDelay);
    }
    // Looked up only after the waits: the fruit may be destroyed during them, and a raw pointer
    // kept across co_await would dangle.
    eng::GameObject* fruit = trans.Get();
    auto* body = fruit ? fruit->GetComponent<eng::Rigidbody2D>() : nullptr;
    if (body)
        body->SetGravityScale(1);
    else
        eng::Log::Warning(kTag, "a demonstration fruit is missing; the demonstration ends without its merge");
    // Armed even when no fruit could fall: with no merge to report, the timeout is what closes the
    // window.
    StartMergeWatch();
}

void Panel_Guide::StartMergeWatch() {
    // At most one watch runs, so an older one can't cut the new drop's 5 s short.
    eng::StopCoroutine(m_Watch);
    m_Watch = eng::StartCoroutine(this, _MergeWatch());
}

eng::Routine Panel_Guide::_MergeWatch() {
    co_await eng::WaitForSeconds(kMergeTimeout);
    m_Watch = {};
    eng::Log::Warning(kTag, eng::StrFormat("a demonstration fruit fell without merging for {0} s; the demonstration ends",
                                           kMergeTimeout));
    Finish();
}

void Panel_Guide::ShowNext() {
    if (m_Finished) return;
    ++m_Merges;
    eng::StopCoroutine(m_Watch);
    m_Watch = {};
    eng::GameObject* second = tra_guideWM2.Get();
    // Say the first merge comes at 0 s: the second hint is hidden, so the second drop starts. A
    // chain merge at 0.4 s finds m_SecondStarted set and the hint still hidden, and takes neither
    // branch. A merge at 2 s finds the hint showing and begins the end. A missing second fruit or
    // hint also leads straight to the end.
    if (!m_SecondStarted && tra_wm2 && second && !second->activeSelf()) {
        m_SecondStarted = true;
        eng::StartCoroutine(this, _Drop(tra_wm2));
    } else if (!m_SecondStarted || !second || second->activeSelf()) {
        _GuideDestory();
    }
    // Otherwise the first merge's fruit merged again before the second hint came: the second drop
    // is on its way already.
}

void Panel_Guide::_GuideDestory() {
    if (m_Finished) return;
    // Restarting the delay keeps the last merge on view: merges at 0 s and 1 s end the
    // demonstration at 2.5 s, not 1.5 s.
    eng::StopCoroutine(m_End);
    m_End = eng::StartCoroutine(this, _EndAfter(kEndDelay));
}

eng::Routine Panel_Guide::_EndAfter(float seconds) {
    co_await eng::WaitForSeconds(seconds);
    m_End = {};
    Finish();
}

// Comparing frame numbers makes the answer lapse by itself on the next frame, with nothing to
// reset.
bool Panel_Guide::SkippedByKeyThisFrame() { return s_KeySkipFrame == eng::Time::frameCount(); }

void Panel_Guide::Skip() {
    // A replay being played skips where its player did, whatever is pressed while it is watched.
    replay::Recorder& recorder = replay::Recorder::Instance();
    // Tested before the recording below, so a demonstration that has already ended adds no skip to
    // the replay.
    if (recorder.Playing() || m_Finished) return;
    recorder.Add(replay::Kind::GuideSkipped);
    Finish();
}

void Panel_Guide::Finish() {
    if (m_Finished) return;
    // Set before the counter and the window are touched, so a call that arrives during those steps
    // returns at once.
    m_Finished = true;
    GlobalDataManager& data = GlobalDataManager::Instance();
    data.isNeedGuide(data.isNeedGuide() + 1);
    UIManager::Instance().DestroyWindow(this);
}

void Panel_Guide::AddParticleByPosAndLevel(eng::Vec2 pos, int level) {
    eng::GameObject* holder = tra_part.Get();
    if (!holder) return;
    for (eng::GameObject* child : holder->Children()) {
        const auto* burst = child->GetComponent<eng::ParticleSystem>();
        // Spent bursts are cleared only when a new one is asked for; those still playing finish
        // undisturbed.
        if (burst && burst->isStopped() && !child->IsDestroying()) eng::Destroy(child);
    }
    // The zero is a fixed part of the name, not padding: level 3 loads "Particle_03" and level 10
    // "Particle_010". A level without an effect simply shows none.
    auto effect = ResourceManager::Instance().Load<eng::Template>("Art/eff/Particle_0" + std::to_string(level));
    if (!effect) return;
    if (eng::GameObject* burst = eng::Instantiate(*effect, holder)) burst->transform().SetLocalPosition({pos.x, pos.y, 0});
}

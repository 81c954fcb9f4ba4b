/*
 * Runs a radio button: a click deselects the group's last button and selects this one, while
 * pointer events drive a hover mask and a short press animation. Selection travels through the
 * onExit and onSelected events, which Init connects to SetExit and SetSelected, so Init has to run
 * before a click can change the look.
 */
#include "game/ui/leaderboard/GRadioButton.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UiJson.h"

namespace {
void Show(const eng::Handle<eng::GameObject>& node, bool on) {
    if (eng::GameObject* n = node.Get()) n->SetActive(on);
}
}  // namespace

void GRadioButton::Awake() {
    if (isAwakeInit) Init();
}

void GRadioButton::Init() {
    // A second call would subscribe the handlers twice. When isAwakeInit is false, Awake does not
    // get here and Init has to be called from outside.
    if (m_Initialised) return;
    m_Initialised = true;
    onSelected.Subscribe([this] { SetSelected(); });
    onExit.Subscribe([this] { SetExit(); });
    Show(disTrans, true);
    Show(clickTrans, false);
}

void GRadioButton::Click() {
    if (GRadioButtonLoader* group = gRadioButtonLoader.Get()) {
        // The group's current button ignores further clicks. Without a group there is no such
        // check, and each click raises onSelected again.
        if (group->last.Get() == this) return;
        if (GRadioButton* previous = group->last.Get()) previous->onExit.Invoke();
        // Set before onSelected is raised, so its handlers already find this button as the group's
        // last.
        group->last = this;
    }
    onSelected.Invoke();
}

void GRadioButton::SetSelected() {
    Show(disTrans, false);
    Show(clickTrans, true);
    isSelected = true;
}

void GRadioButton::SetExit() {
    Show(disTrans, true);
    Show(clickTrans, false);
    isSelected = false;
}

void GRadioButton::OnPointerEnter(eng::PointerEventData&) {
    if (interactable) Show(grayMask, true);
}

void GRadioButton::OnPointerExit(eng::PointerEventData&) {
    if (interactable) Show(grayMask, false);
}

void GRadioButton::OnPointerDown(eng::PointerEventData&) {
    if (interactable && isAni) StartScaleSteps(1.f, -kPressStep);
}

void GRadioButton::OnPointerUp(eng::PointerEventData&) {
    // Starts from the fully pressed scale even if the press steps are still running, so a release
    // takes the same number of frames each time.
    if (interactable && isAni) StartScaleSteps(1.f - kPressFrames * kPressStep, kPressStep);
}

void GRadioButton::OnPointerClick(eng::PointerEventData&) {
    if (interactable) Click();
}

void GRadioButton::StartScaleSteps(float from, float step) {
    // A new press or release replaces whatever step is still under way.
    transform().SetLocalScale({from, from, 1});
    m_ScaleStep = step;
    m_ScaleFramesLeft = kPressFrames;
}

void GRadioButton::Update() {
    // Steps are counted in frames, not seconds, so the animation's length follows the frame rate.
    if (m_ScaleFramesLeft <= 0) return;
    --m_ScaleFramesLeft;
    const float s = transform().localScale().x + m_ScaleStep;
    // The last step lands exactly on 0.9 or 1, whatever the float sums say.
    const float end = m_ScaleStep < 0 ? 1.f - kPressFrames * kPressStep : 1.f;
    const float next = m_ScaleFramesLeft == 0 ? end : s;
    transform().SetLocalScale({next, next, 1});
}

void GRadioButton::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    // Each field's current value is its own default, so a property missing from the JSON leaves it
    // unchanged.
    interactable = props.value("interactable", interactable);
    isAni = props.value("isAni", isAni);
    isAwakeInit = props.value("isAwakeInit", isAwakeInit);
    auto resolve = [&](const char* key, auto fn) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), fn);
    };
    resolve("gRadioButtonLoader", [this](eng::GameObject* n) {
        // A node without the loader component leaves the handle empty, and Click then treats the
        // button as having no group.
        gRadioButtonLoader = n ? n->GetComponent<GRadioButtonLoader>() : nullptr;
        if (n && !gRadioButtonLoader) eng::Log::Warning("GRadioButton", "\"gRadioButtonLoader\" names a node without a GRadioButtonLoader");
    });
    resolve("clickTrans", [this](eng::GameObject* n) { clickTrans = n; });
    resolve("disTrans", [this](eng::GameObject* n) { disTrans = n; });
    resolve("grayMask", [this](eng::GameObject* n) { grayMask = n; });
}

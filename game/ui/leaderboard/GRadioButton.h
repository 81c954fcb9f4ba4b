#pragma once
// Radio-style tab buttons: of the buttons that share a group, one at a time is the selection. A
// selected button shows its "click" look, the others their "dis" look; a highlight follows the
// pointer, and a press shrinks the button a little for as long as it is held.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventData.h"
#include "game/data/Event.h"

class GRadioButton;

/// A group of radio buttons: remembers which one is selected.
class GRadioButtonLoader : public eng::Component {
public:
    eng::Handle<GRadioButton> last;  ///< the selected button of the group, or none
};

class GRadioButton : public eng::Component,
                     public eng::IPointerEnterHandler,
                     public eng::IPointerExitHandler,
                     public eng::IPointerDownHandler,
                     public eng::IPointerUpHandler,
                     public eng::IPointerClickHandler {
public:
    /// Frames of the press (and of the release) animation, and the scale lost or gained per frame.
    static constexpr int kPressFrames = 5;
    static constexpr float kPressStep = 0.02f;

    Event<> onSelected;  ///< the button became the selection (its own look first, then the window's handlers)
    Event<> onExit;      ///< another button of its group took the selection

    eng::Handle<GRadioButtonLoader> gRadioButtonLoader;  ///< its group, or none
    eng::Handle<eng::GameObject> clickTrans;             ///< the look while selected
    eng::Handle<eng::GameObject> disTrans;               ///< the look while not selected
    eng::Handle<eng::GameObject> grayMask;               ///< shown while the pointer is over the button
    bool interactable = true;  ///< whether pointer input is handled
    bool isAni = false;        ///< whether a press plays the press animation
    bool isSelected = false;
    bool isAwakeInit = false;  ///< initialise itself when created

    /// Hooks its own look to onSelected / onExit and shows the unselected look. Once per button;
    /// a second call does nothing.
    void Init();
    /// Makes the button its group's selection: nothing at all when it already is; otherwise the
    /// previous selection raises onExit, then this one raises onSelected. Without a group every
    /// click raises onSelected.
    void Click();
    void SetSelected();
    void SetExit();

    void OnPointerEnter(eng::PointerEventData& eventData) override;
    void OnPointerExit(eng::PointerEventData& eventData) override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void OnPointerClick(eng::PointerEventData& eventData) override;

    /// Template settings: node paths "gRadioButtonLoader" (a node with a GRadioButtonLoader),
    /// "clickTrans", "disTrans", "grayMask"; booleans "interactable", "isAni", "isAwakeInit".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void StartScaleSteps(float from, float step);

    bool m_Initialised = false;
    int m_ScaleFramesLeft = 0;
    float m_ScaleStep = 0;
};

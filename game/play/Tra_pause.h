#pragma once
// The pause overlay's two-state switches: music and sound effects.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class GameObject;
}  // namespace eng

/// A two-state switch: the shown look (obj_TurnOn or obj_TurnOff) is its state; a click flips it.
class GSwitchButon : public eng::Component {
public:
    eng::Handle<eng::GameObject> obj_TurnOn;   ///< the look of the on state
    eng::Handle<eng::GameObject> obj_TurnOff;  ///< the look of the off state
    eng::Handle<eng::Button> Button;           ///< the clickable control; without it the switch is inert
    std::vector<std::function<void()>> ClickTrunOn;   ///< run when the switch turns on
    std::vector<std::function<void()>> ClickTrunOff;  ///< run when the switch turns off

    /// Appends the two callbacks, then runs the list of `initState` at once.
    void AddListeners(std::function<void()> _ClickTurnOn, std::function<void()> _ClickTurnOff, bool initState);
    /// The click: runs the off list when the on look shows, else the on list.
    void Trigger();
    void TriggerTrunOn();
    void TriggerTrunOff();
    void SetState(bool isTurnOn);
    void SetTurnOnStyle();
    void SetTurnOffStyle();
    /// Template settings: node paths "obj_TurnOn", "obj_TurnOff", "Button" (a node with a Button).
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Awake() override;
};

/// On the pause overlay: wires the music and sound switches the first time it is shown, and holds
/// game time (the pile, the losing checks, every countdown) while the overlay shows.
class Tra_pause : public eng::Component {
public:
    eng::Handle<GSwitchButon> switcher_Music;
    eng::Handle<GSwitchButon> switcher_Sound;

    void TurnOnSwitcher_Music();
    void TurnOffSwitcher_Music();
    void TurnOnSwitcher_Sound();
    void TurnOffSwitcher_Sound();
    /// Template settings: node paths "switcher_Music", "switcher_Sound" (nodes with a GSwitchButon).
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_Holding = false;
};

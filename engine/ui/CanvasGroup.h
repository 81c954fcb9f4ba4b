#pragma once
// A group setting over a subtree: opacity, interaction and pointer blocking.
#include "engine/core/Component.h"
#include "engine/tween/TweenTargets.h"

namespace eng {

/// Multiplies the opacity of everything under its object (nested groups multiply; a group that
/// ignores parent groups starts afresh), and can switch off interaction (buttons, input fields)
/// or pointer hits for the subtree. A group at alpha 0 still takes hits unless blocksRaycasts is off.
class CanvasGroup : public Component, public IAlphaTarget {
public:
    float alpha = 1;                ///< 0..1
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    [[nodiscard]] float GetAlpha() const override { return alpha; }
    void SetAlpha(float a) override { alpha = Clamp01(a); }

    void Load(const nlohmann::json& props, TemplateContext& context) override;
};

/// The combined settings of the enabled groups on `object` and its ancestors.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    /// Applies one group below the ones already combined.
    void Apply(const CanvasGroup& group);
};
[[nodiscard]] GroupState GroupStateOf(const GameObject& object);

}  // namespace eng

/*
 * Folds the enabled groups on an object and its ancestors into one opacity and two switches,
 * outermost group first, so that a nested group can restart the result.
 */
#include "engine/ui/CanvasGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/UiJson.h"

namespace eng {

void CanvasGroup::Load(const nlohmann::json& props, TemplateContext&) {
    alpha = Clamp01(uijson::Float(props, "alpha", alpha));
    interactable = uijson::Bool(props, "interactable", interactable);
    blocksRaycasts = uijson::Bool(props, "blocksRaycasts", blocksRaycasts);
    ignoreParentGroups = uijson::Bool(props, "ignoreParentGroups", ignoreParentGroups);
}

void GroupState::Apply(const CanvasGroup& group) {
    // The reset drops what came from above: nested alphas 0.5 and 0.5 give 0.25, but 0.5 if the
    // inner group ignores its parents.
    if (group.ignoreParentGroups) *this = GroupState{};
    // Clamped again because `alpha` is a public field that can be written without SetAlpha.
    alpha *= Clamp01(group.alpha);
    interactable = interactable && group.interactable;
    blocksRaycasts = blocksRaycasts && group.blocksRaycasts;
}

GroupState GroupStateOf(const GameObject& object) {
    // Collect bottom-up, stopping at a group that ignores its parents, then combine top-down.
    std::vector<const CanvasGroup*> groups;
    for (const GameObject* o = &object; o; o = o->GetParent()) {
        const CanvasGroup* g = o->GetComponent<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        groups.push_back(g);
        if (g->ignoreParentGroups) break;
    }
    GroupState state;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) state.Apply(**it);
    return state;
}

}  // namespace eng

/*
 * Ties a component's flags to its scene, which does the actual enabling, disabling and unlisting
 * when the component changes state or goes away.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace eng {

Component::~Component() {
    if (m_Owner && (m_UpdateIndex >= 0 || m_LateUpdateIndex >= 0)) m_Owner->scene().UnlistUpdatable(this);
}

Transform& Component::transform() const { return m_Owner->transform(); }

bool Component::isActiveAndEnabled() const { return m_Enabled && m_Owner && m_Owner->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    // On an inactive object only the flag changes; the object's activation calls WakeAndEnable
    // later.
    if (!m_Owner || !m_Owner->activeInHierarchy() || m_Dying) return;
    if (enabled)
        m_Owner->scene().WakeAndEnable(this);
    else
        m_Owner->scene().DisableComponent(this, false);
}

void Component::Load(const nlohmann::json&, TemplateContext&) {}

}  // namespace eng

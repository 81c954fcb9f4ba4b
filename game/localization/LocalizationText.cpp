/*
 * Ties a key to the eng::Text beside it. The key comes from the template, from the label's own
 * text or from the setter, and Refresh writes its translation into the label. While enabled, the
 * component listens to OnLocalLize and refreshes when it is raised.
 */
#include "game/localization/LocalizationText.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/localization/KeyTrim.h"
#include "game/localization/LocalizationMgr.h"

std::string LocalizationText::Trim(std::string_view text) { return keytrim::Trim(text); }

// The subscribed callback holds a bare this, so it must not outlive the object.
LocalizationText::~LocalizationText() { LocalizationMgr::OnLocalLize.Unsubscribe(m_Subscription); }

void LocalizationText::keyString(std::string_view key) {
    m_KeyString = Trim(key);
    Refresh();
}

std::string LocalizationText::text() const {
    // GetString logs an error for a missing text, so each refresh of an untranslated key logs
    // again.
    if (std::optional<std::string> found = LocalizationMgr::GetString(m_KeyString)) return *found;
    return m_KeyString;
}

void LocalizationText::Refresh() {
    if (eng::Text* label = Label()) label->text = text();
}

void LocalizationText::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    if (!props.is_object()) return;
    for (const char* name : {"m_KeyString", "key"}) {
        auto it = props.find(name);
        if (it == props.end()) continue;
        if (it->is_string()) {
            m_KeyString = it->get<std::string>();
        } else {
            eng::Log::Warning("LocalizationText", eng::StrFormat("\"{0}\" must be a text; the label's text is its key", name));
        }
        // The first name present decides, even with a wrong type: "key" is not read when
        // "m_KeyString" exists.
        break;
    }
}

void LocalizationText::OnEnable() {
    eng::Text* label = Label();
    if (!label) {
        eng::Log::Warning("LocalizationText",
                          eng::StrFormat("\"{0}\" has no Text beside it; its key \"{1}\" is shown nowhere",
                                         gameObject().GetName(), m_KeyString));
    } else if (m_KeyString.empty()) {
        // A label placed without a key takes the text it was given as its key.
        m_KeyString = label->text;
    }
    // The key must be taken before Refresh overwrites the label with a translation. On a later
    // enable the key is already set, so the translated text is not mistaken for one.
    m_KeyString = Trim(m_KeyString);
    if (m_Subscription == 0) m_Subscription = LocalizationMgr::OnLocalLize.Subscribe([this] { Refresh(); });
    Refresh();
}

void LocalizationText::OnDisable() {
    LocalizationMgr::OnLocalLize.Unsubscribe(m_Subscription);
    // Zero marks the label as unsubscribed, so the next OnEnable subscribes again and its Refresh
    // catches up on changes missed meanwhile.
    m_Subscription = 0;
}

eng::Text* LocalizationText::Label() const { return gameObject().GetComponent<eng::Text>(); }

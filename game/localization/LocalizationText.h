#pragma once
// A text label that always shows the current language's text of its key. It sits beside the
// eng::Text it fills; the label's text in the template is its key.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "game/data/Event.h"

namespace eng {
class Text;
}

class LocalizationText : public eng::Component {
public:
    LocalizationText() = default;
    /// Copies the key only (a copy subscribes for itself when it becomes active).
    LocalizationText(const LocalizationText& other) : eng::Component(other), m_KeyString(other.m_KeyString) {}
    ~LocalizationText() override;

    /// The key (already trimmed once the label has been active).
    [[nodiscard]] const std::string& keyString() const { return m_KeyString; }
    /// Trims `key`, stores it and shows its text at once.
    void keyString(std::string_view key);

    /// What the label shows: the text of the key, or the key itself when there is none.
    [[nodiscard]] std::string text() const;

    /// Shows text() on the eng::Text of this object (nothing when there is none).
    void Refresh();

    /// Template settings: "m_KeyString" (or "key"); without one the key is the label's text.
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

    /// Spaces (ASCII white space, no-break and ideographic spaces) cut from both ends.
    [[nodiscard]] static std::string Trim(std::string_view text);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    [[nodiscard]] eng::Text* Label() const;

    std::string m_KeyString;
    EventToken m_Subscription = 0;
};

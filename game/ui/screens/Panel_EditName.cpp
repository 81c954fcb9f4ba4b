#include "game/ui/screens/Panel_EditName.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "game/data/GlobalDataManager.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_EditName";
}  // namespace

const std::vector<std::string_view>& Panel_EditName::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "btn_Ensure", "inputField"};
    return names;
}

void Panel_EditName::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    // Opens and closes at once: only the settings window and the check-point popup animate.
}

void Panel_EditName::OnInit() {
    btn_Ensure = gameObject().FindDeep("btn_Ensure");
    eng::GameObject* field = gameObject().FindDeep("inputField");
    inputField = field ? field->GetComponent<eng::InputField>() : nullptr;
    if (!btn_Ensure || !inputField) eng::Log::Warning(kTag, "the template lacks \"btn_Ensure\" or the input field \"inputField\"");
}

void Panel_EditName::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button || button->GetName() != "btn_Ensure") return;
    eng::InputField* field = inputField.Get();
    if (!field || field->text().empty()) return;
    GlobalDataManager::Instance().UserName(field->text());
    UIManager::Instance().HideWindow(this, true, nullptr);
}

#include "game/ui/screens/Panel_EditName.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/NameRules.h"
#include "engine/ui/InputField.h"
#include "game/data/GlobalDataManager.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_EditName";
}  // namespace

const std::vector<std::string_view>& Panel_EditName::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "btn_Ensure", "btn_close", "inputField", "txt_nameTip"};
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
    txt_nameTip = gameObject().FindDeep("txt_nameTip");
    if (eng::InputField* f = inputField.Get()) {
        // No longer than the service keeps a name.
        f->characterLimit = static_cast<int>(eng::kMaxNameCodePoints);
        // Enter confirms as the button does; typing again takes the hint away.
        const eng::Handle<Panel_EditName> self(this);
        f->onSubmit.AddListener([self](const std::string&) {
            if (Panel_EditName* w = self.Get()) w->Confirm();
        });
        f->onValueChanged.AddListener([self](const std::string&) {
            if (Panel_EditName* w = self.Get(); w && w->txt_nameTip) w->txt_nameTip->SetActive(false);
        });
    }
}

void Panel_EditName::OnAfterShow(UIWindowContextData*) {
    if (eng::InputField* f = inputField.Get()) f->ActivateInputField();
}

void Panel_EditName::OnBeforeShow(UIWindowContextData*) {
    eng::InputField* field = inputField.Get();
    const std::string& stored = GlobalDataManager::Instance().UserName();
    // Fills only an empty field, so text still in it from an earlier show is not overwritten by
    // the stored name.
    if (field && field->text().empty() && !stored.empty()) field->SetText(stored);
}

void Panel_EditName::Confirm() {
    eng::InputField* field = inputField.Get();
    if (!field) return;
    // Only a text of length zero is refused; one made of spaces counts as a name.
    if (field->text().empty()) {
        // Say why nothing happens, and give the field the keyboard back.
        if (eng::GameObject* tip = txt_nameTip.Get()) tip->SetActive(true);
        field->ActivateInputField();
        return;
    }
    // The name is stored before the window hides, so whatever reacts to the hiding already reads
    // the new one.
    GlobalDataManager::Instance().UserName(field->text());
    UIManager::Instance().HideWindow(this, true, nullptr);
}

void Panel_EditName::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    if (button->GetName() == "btn_Ensure") Confirm();
    if (button->GetName() == "btn_close") Dismiss();
}

void Panel_EditName::Dismiss() {
    // No name: nothing is stored, so the next start asks again and no score goes out meanwhile.
    eng::Log::Info(kTag, "the name popup was closed without a name");
    if (eng::InputField* f = inputField.Get()) f->DeactivateInputField();
    UIManager::Instance().HideWindow(this, true, nullptr);
}

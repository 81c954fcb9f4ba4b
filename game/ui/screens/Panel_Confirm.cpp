/*
 * Shows a yes/no question and runs the caller's callback after a yes. Ask opens the window and
 * hands it the question, whose keys Set turns into text on the template's nodes. A click or the
 * back key ends in Answer, which notes the frame, destroys the window and then runs the callback.
 * Asking reads the noted frame, so it stays true until that frame is over.
 */
#include "game/ui/screens/Panel_Confirm.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_Confirm";
}  // namespace

const std::vector<std::string_view>& Panel_Confirm::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "txt_title", "txt_body", "btn_yes", "btn_no"};
    return names;
}

void Panel_Confirm::OnInitProperty(UIWindowProperty& property) { property.windowType = UIWindowType::Popup2; }

void Panel_Confirm::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
}

bool Panel_Confirm::Ask(Question question) {
    UIManager& ui = UIManager::Instance();
    Panel_Confirm* window = ui.ShowWindow<Panel_Confirm>(nullptr);
    if (!window) {
        eng::Log::Warning(kTag, "the question \"" + question.text + "\" could not be asked; nothing was done");
        return false;
    }
    window->m_Question = std::move(question);
    window->Set("txt_title", window->m_Question.title);
    window->Set("txt_body", window->m_Question.text);
    window->Set("btn_yes", window->m_Question.yes);
    window->Set("btn_no", window->m_Question.no);
    return true;
}

bool Panel_Confirm::Asking() {
    if (s_AnsweredFrame == eng::Time::frameCount()) return true;
    // Looks the manager up without creating it: with no manager there can be no question on
    // screen.
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    return ui && ui->IsWindowShown<Panel_Confirm>();
}

void Panel_Confirm::Set(std::string_view node, const std::string& key) {
    eng::GameObject* go = gameObject().FindDeep(node);
    if (!go) return;
    // A key without a translation is shown as it stands.
    const std::string text = LocalizationMgr::GetString(key).value_or(key);
    // A label and its shadow: every text on the node or right below it.
    if (auto* t = go->GetComponent<eng::Text>()) t->text = text;
    for (eng::GameObject* child : go->Children())
        if (auto* t = child->GetComponent<eng::Text>()) t->text = text;
}

void Panel_Confirm::Answer(bool yes) {
    // The callback is moved into a local because the window that owns it is destroyed before it
    // runs; no member may be touched after DestroyWindow. A no leaves it empty, so nothing runs.
    std::function<void()> then = yes ? std::move(m_Question.onYes) : nullptr;
    m_Question = {};
    s_AnsweredFrame = eng::Time::frameCount();
    UIManager::Instance().DestroyWindow(this);
    if (then) then();
}

void Panel_Confirm::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    if (button->GetName() == "btn_yes") Answer(true);
    if (button->GetName() == "btn_no") Answer(false);
}

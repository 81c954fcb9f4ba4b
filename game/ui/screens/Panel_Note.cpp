/*
 * Keeps one note window on show: Say fills it and restarts a real-time countdown, and when that
 * runs out the coroutine destroys the window.
 */
#include "game/ui/screens/Panel_Note.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_Note";
}

void Panel_Note::Say(std::string_view text) {
    eng::Log::Info(kTag, std::string(text));
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    if (!ui || !ui->IsReady()) return;
    if (Panel_Note* note = ui->ShowWindow<Panel_Note>(nullptr)) note->SetText(text);
}

std::string Panel_Note::Showing() {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    const Panel_Note* note = ui ? ui->GetWindow<Panel_Note>(false, false) : nullptr;
    // A missing window, a hidden one and one without its label all read as empty.
    return note && note->IsShown() && note->m_Text ? note->m_Text->text : std::string();
}

void Panel_Note::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    eng::GameObject* label = gameObject().FindDeep("txt_note");
    m_Text = label ? label->GetComponent<eng::Text>() : nullptr;
    if (!m_Text) eng::Log::Warning(kTag, "the template has no \"txt_note\" text");
}

void Panel_Note::SetText(std::string_view text) {
    if (m_Text) m_Text->text = std::string(text);
    // The earlier countdown is stopped first; otherwise it would close the window too soon under
    // the new text.
    eng::StopCoroutine(m_Close);
    m_Close = eng::StartCoroutine(this, _Close());
}

eng::Routine Panel_Note::_Close() {
    // Real time: a note shown while the game is held still goes.
    co_await eng::WaitForSecondsRealtime(kShowTime);
    // Cleared before the window goes, since the routine it names is this one, now ending.
    m_Close = {};
    UIManager::Instance().DestroyWindow(this);
}

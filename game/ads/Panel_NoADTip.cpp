/*
 * Puts up a popup tip and takes it down again. Open asks UIManager to show the window and logs a
 * warning if none comes back; a tap on either known button and the back key all end in the same
 * call, which hides and destroys it.
 */
#include "game/ads/Panel_NoADTip.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_NoADTip";
}  // namespace

const std::vector<std::string_view>& Panel_NoADTip::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "btn_watchAds", "btn_close"};
    return names;
}

void Panel_NoADTip::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    _showAnimation = gameObject().FindDeep("tra_animation");
}

void Panel_NoADTip::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
}

void Panel_NoADTip::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    // The match is exact and case-sensitive, so renaming a button in the template without changing
    // it here leaves that button dead.
    if (name != "btn_watchAds" && name != "btn_close") return;
    UIManager::Instance().HideWindowAndDestroy<Panel_NoADTip>();
}

void Panel_NoADTip::OnAndroidBackDown() { UIManager::Instance().HideWindowAndDestroy<Panel_NoADTip>(); }

void Panel_NoADTip::Open() {
    if (!UIManager::Instance().ShowWindow<Panel_NoADTip>(nullptr))
        eng::Log::Warning(kTag, "the no-video tip did not open");
}

/*
 * Drives the settings popup: finds its buttons, keeps the switch images in step with the settings
 * and turns taps into actions. OnInit looks up the two switch buttons first, because the image
 * refresh that follows works on those handles, and lays out the link buttons in between. After
 * that, taps arrive in OnClickCollider, which toggles a setting, opens a window or link, or closes
 * the popup. The settings live in GlobalDataManager; the window keeps no copy and reads them again
 * after a change. The player's name is polled in OnUpdate instead of being pushed.
 */
#include "game/ui/screens/Panel_Setting.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundSwitches.h"
#include "game/core/Settings.h"
#include "game/services/EmailManager.h"
#include "game/services/ShareScript.h"
#include "game/data/GlobalDataManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_EditName.h"

namespace {
constexpr const char* kTag = "Panel_Setting";
}  // namespace

const std::vector<std::string_view>& Panel_Setting::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "btn_bgMusic", "btn_musicEffect", "btn_close",
                                                        "btn_rate", "btn_feedback", "btn_share",
                                                        kOpenImage, kCloseImage};
    return names;
}

void Panel_Setting::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    _showAnimation = gameObject().FindDeep("tra_animation");
}

void Panel_Setting::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    for (auto [field, name] : {std::pair{&btn_bgMusic, "btn_bgMusic"}, std::pair{&btn_musicEffect, "btn_musicEffect"}}) {
        *field = gameObject().FindDeep(name);
        // A missing button costs only its own switch: the handle stays empty and RefreshSwitch
        // returns at once on null.
        if (!*field) eng::Log::Warning(kTag, eng::StrFormat("the template has no \"{0}\"", name));
    }
    ShowLinkButtons();
    GlobalDataManager& data = GlobalDataManager::Instance();
    RefreshSwitch(btn_bgMusic.Get(), data.bgMusic());
    RefreshSwitch(btn_musicEffect.Get(), data.effectMusic());
}

void Panel_Setting::ShowLinkButtons() {
    // Rate us and Feedback only where the installation has a store page and a feedback address;
    // the buttons left share the row evenly.
    const std::pair<const char*, bool> row[] = {{"btn_rate", EmailManager::ConfiguredStorePage().has_value()},
                                                {"btn_feedback", EmailManager::ConfiguredFeedbackAddress().has_value()},
                                                {"btn_share", true}};
    std::vector<eng::GameObject*> shown;
    for (const auto& [name, show] : row)
        if (eng::GameObject* button = gameObject().FindDeep(name)) {
            button->SetActive(show);
            if (show) shown.push_back(button);
        }
    constexpr float kSpacing = 196;  // between two buttons' centres, as the template places three
    for (size_t i = 0; i < shown.size(); ++i) {
        eng::Transform& t = shown[i]->transform();
        // Positions spread evenly about 0, in the order of the table above: three buttons get
        // -196, 0 and 196, two get -98 and 98, a single one gets 0. The template's y is kept.
        const float x = (static_cast<float>(i) - static_cast<float>(shown.size() - 1) / 2.f) * kSpacing;
        t.SetAnchoredPosition({x, t.anchoredPosition().y});
    }
}

void Panel_Setting::OnAndroidBackDown() { UIManager::Instance().DestroyWindow(this); }

void Panel_Setting::OnUpdate() {
    // The name as the popup over this window leaves it.
    if (!txt_name) {
        // Searched again on each update until a Text is found; after that the handle is reused.
        eng::GameObject* node = gameObject().FindDeep("txt_name");
        txt_name = node ? node->GetComponent<eng::Text>() : nullptr;
    }
    if (eng::Text* t = txt_name.Get()) {
        const std::string& shown = GlobalDataManager::Instance().UserName();
        // Written only when it differs, so an unchanged name leaves the Text untouched.
        if (t->text != shown) t->text = shown;
    }
}

void Panel_Setting::RefreshSwitch(eng::GameObject* button, bool on) {
    if (!button) return;
    // Both switches use the same two image names, so the search starts at the button; from the
    // window's root the names would not tell the switches apart.
    if (eng::GameObject* open = button->FindDeep(kOpenImage)) open->SetActive(on);
    if (eng::GameObject* close = button->FindDeep(kCloseImage)) close->SetActive(!on);
}

// Buttons are told apart by their object name alone, so a node renamed in the template stops
// answering without any message.
void Panel_Setting::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    if (name == "btn_bgMusic") {
        ToggleMusic();
    } else if (name == "btn_musicEffect") {
        ToggleEffects();
    } else if (name == "btn_close") {
        UIManager::Instance().DestroyWindow(this);
    } else if (name == "btn_rate") {
        EmailManager::OpenOrTell(EmailManager::ConfiguredStorePage(), EmailManager::kNoStorePageKey);
    } else if (name == "btn_feedback") {
        const std::optional<std::string> address = EmailManager::ConfiguredFeedbackAddress();
        // The mail link is built only from an existing address; without one, nothing is passed on,
        // together with the key for that case.
        EmailManager::OpenOrTell(address ? EmailManager::FeedbackMailUrl(*address) : std::nullopt,
                                 EmailManager::kNoFeedbackKey);
    } else if (name == "btn_share") {
        // Away from a game: the best the player has made.
        ShareScript::ShareBtnPress(GlobalDataManager::Instance().highest_score());
    } else if (name == "btn_name") {
        UIManager::Instance().ShowWindow<Panel_EditName>(nullptr);
    }
    // "btn_watchAds" and the rest: nothing.
}

// Reads the setting, applies its opposite, then reads it back for the image: with music on, false
// is applied and the close image appears. The image thus follows the stored value and not the
// requested one.
void Panel_Setting::ToggleMusic() {
    ApplyMusicSwitch(!GlobalDataManager::Instance().bgMusic());
    RefreshSwitch(btn_bgMusic.Get(), GlobalDataManager::Instance().bgMusic());
}

void Panel_Setting::ToggleEffects() {
    ApplyEffectSwitch(!GlobalDataManager::Instance().effectMusic());
    RefreshSwitch(btn_musicEffect.Get(), GlobalDataManager::Instance().effectMusic());
}

#pragma once
// The settings popup: the music switch and the sound-effects switch, stored at each tap, and the
// player's name with the way to change it.
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class Panel_Setting : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Setting/Panel_Setting";
    /// Children of each switch button: shown when the setting is on, and when it is off.
    static constexpr const char* kOpenImage = "img_musicOpen";
    static constexpr const char* kCloseImage = "img_musicClose";

    // The template's switch buttons, found when the window is built.
    eng::Handle<eng::GameObject> btn_bgMusic;
    eng::Handle<eng::GameObject> btn_musicEffect;
    eng::Handle<eng::Text> txt_name;  ///< the stored name, kept up to date while the window shows

    /// The names the window looks up in its template: the switches, their images and the buttons
    /// it answers.
    static const std::vector<std::string_view>& LookedUpNames();

    /// Shows the switch's open image exactly when `on` and its close image exactly when not.
    /// Nothing for a missing button; a missing image is skipped.
    static void RefreshSwitch(eng::GameObject* button, bool on);

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    /// "btn_name" opens the name popup over this window.
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnUpdate() override;
    /// The back key (Escape, a pad's B) closes the window as its close button does.
    void OnAndroidBackDown() override;

private:
    /// Rate us, Feedback (each where it is set up) and Share, centred in their row.
    void ShowLinkButtons();
    void ToggleMusic();
    void ToggleEffects();
};

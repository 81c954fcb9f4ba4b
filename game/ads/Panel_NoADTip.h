#pragma once
// The popup that says no video is ready just now. Both of its buttons close it; neither starts a video.
#include <string_view>
#include <vector>

#include "game/ui/BaseWindow.h"

class Panel_NoADTip : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/NoAds/Panel_NoADTip";

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    /// "btn_watchAds" and "btn_close" hide and destroy the window; anything else is ignored.
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnAndroidBackDown() override;

    /// Opens the tip (every asker does this when its video request was refused).
    static void Open();
};

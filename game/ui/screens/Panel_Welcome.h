#pragma once
// The opening screen: the best score, the check-point progress, and the way into the endless
// game, the level map, the leaderboards and the settings.
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/data/Event.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class Text;
}  // namespace eng

class Panel_Welcome : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Welcome/Panel_Welcome";

    // The template's nodes of the same names, found when the window is built.
    eng::Handle<eng::GameObject> img_logo_JP;       ///< shown when the device speaks Japanese
    eng::Handle<eng::GameObject> img_logo_English;  ///< shown otherwise
    eng::Handle<eng::Text> txt_highest;             ///< the best score
    eng::Handle<eng::Text> txt_passLvl;             ///< "Level N": the highest unlocked check point
    eng::Handle<eng::Text> txt_challenge;           ///< the level map's label; its own localized text
    eng::Handle<eng::GameObject> btn_rank;          ///< the leaderboard button

    /// The names the window looks up in its template: the fields above and the buttons it answers.
    static const std::vector<std::string_view>& LookedUpNames();

    /// Shows the stored "PassCP" after the text of "Level".
    void UpdatePassLvl();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnRefreshLanguage() override { UpdatePassLvl(); }
    void OnAfterShow(UIWindowContextData* showData) override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnUpdate() override;
    void OnDestroyWindow() override;
    /// Escape asks whether to quit (where the program can end itself).
    void OnAndroidBackDown() override { AskQuit(); }

private:
    void AskQuit();
    /// Asks the player for a leaderboard name, over the welcome screen.
    void OpenEditName();
    void StartEndlessGame();

    EventToken m_PassLvlSubscription = 0;
    eng::Handle<eng::GameObject> m_Rays;  ///< the light behind the logo, turning slowly
};

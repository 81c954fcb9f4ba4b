#pragma once
// The window after a lost endless game: the score, the best score, the share of the world's
// players beaten, the player's name, the six-page board carousel, and the restart.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class Text;
}  // namespace eng

class Rank_DragModel;

class Panel_Lose : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Lose/Panel_Lose";
    /// The node under which the carousel template is built.
    static constexpr const char* kRankHolder = "tra_rank";
    /// Text key of the percentage line; its word gaps are no-break spaces.
    static constexpr const char* kTipKey = "Defeated\u00A0{0}\u00A0players\u00A0all\u00A0over\u00A0the\u00A0world!";

    // The template's nodes of the same names, found when the window is built.
    eng::Handle<eng::Text> txt_score;    ///< this game's score
    eng::Handle<eng::Text> txt_highest;  ///< the best score
    eng::Handle<eng::Text> txt_tip;      ///< the share of the world's players beaten
    eng::Handle<eng::Text> txt_Nmae;     ///< the stored player name
    eng::Handle<Rank_DragModel> rank;    ///< the carousel built under kRankHolder

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    /// The share of players a score beats, as shown: score / 100 up to 10000, 99 above, in the
    /// shortest decimal form (up to seven significant digits), followed by "%": 1234 -> "12.34%".
    [[nodiscard]] static std::string PercentText(int score);

    /// Fills the carousel (returns at once; the pages arrive as their data do).
    void RefreshRank();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnAfterShow(UIWindowContextData* showData) override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;

private:
    void Restart();
    /// Home from a lost game: the welcome screen, the game window closed.
    void Home();
    /// A game that beat the best shows "New best!" in place of the best's label.
    void ShowNewBest();
};

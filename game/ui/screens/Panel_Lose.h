#pragma once
// The window after a lost endless game: the score, the best score, the share of the world's
// players beaten (once the service has told it), the player's name, the six-page board carousel, and the restart.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/leaderboard/EndGameScorePost.h"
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

    /// The share of players beaten (0 to 100) as the language writes it, to two decimals:
    /// 51.23 -> "51.23%" in English, "51,23 %" in French; 50 -> "50%".
    [[nodiscard]] static std::string PercentText(double percent);

    /// Follows the end-of-game post of `score`: once it has landed the service is asked the share
    /// of players the score beat, shown when it comes (the line stays hidden otherwise), and once
    /// the boards fetched after it are in, the world pages show them.
    void FollowPost(const EndGamePost& post, int score);
    /// Shows the percentage line with `percent` (the service's decimal number, "51.23").
    void ShowPercent(std::string_view percent);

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

#pragma once
// The body of the leaderboard window: the personal and the world list with their tabs, the
// player's own row and the last game's score.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/leaderboard/GameRank.h"

namespace eng {
class Text;
}  // namespace eng

class GRadioButton;
class RankText;

class Rank_MainRank : public eng::Component {
public:
    /// Logged when SetData gets a board that is not there.
    static constexpr const char* kMissingBoardWarning = "有参数为空，请检查网络";

    eng::Handle<eng::Text> txt_LastScore;                 ///< the last game's score
    eng::Handle<eng::GameObject> parent_Texts_Personal;   ///< holds the personal rows
    eng::Handle<GRadioButton> btn_GRadioButton_Personal;  ///< shows the personal list
    std::vector<eng::Handle<RankText>> texts_Personal;    ///< the personal rows, row 1 first
    eng::Handle<eng::GameObject> parent_Texts_Server;     ///< holds the world rows
    eng::Handle<GRadioButton> btn_GRadioButton_Server;    ///< shows the world list
    std::vector<eng::Handle<RankText>> texts_Server;      ///< the world rows
    eng::Handle<RankText> rankText_Me;                    ///< the player's own row
    eng::Handle<eng::Text> txt_Title_Personal;            ///< the personal board's title (may be none)
    eng::Handle<eng::Text> txt_Title_Server;              ///< the world board's title (may be none)
    GameRank::RankData rankDatas_Personal;                ///< the boards shown last
    GameRank::RankData rankDatas_Server;

    /// Initialises the two tabs (Personal shows its list and hides the other, Server the reverse)
    /// and collects the rows: the children of each list container that carry a RankText, in
    /// child order. Once per body; a second call does nothing.
    void Init();
    /// Fills both lists and the own row. A missing board (nullptr) logs kMissingBoardWarning and
    /// leaves its list as it was. The own place shows empty for "0" (outside the service's list).
    void SetData(const GameRank::RankData* personal, const GameRank::RankData* server, const std::string& userRank,
                 const std::string& userName, const std::string& userScore);
    /// Writes the last score in decimal.
    void SetLastScore(int lastScore);

    /// Template settings: node paths "txt_LastScore", "parent_Texts_Personal",
    /// "btn_GRadioButton_Personal", "parent_Texts_Server", "btn_GRadioButton_Server",
    /// "rankText_Me", "txt_Title_Personal", "txt_Title_Server".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

private:
    bool m_Initialised = false;
};

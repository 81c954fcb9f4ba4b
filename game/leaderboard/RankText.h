#pragma once
// One row of a board: its place (or medal) text, the player's name and the score.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Text;
}  // namespace eng

class RankText : public eng::Component {
public:
    eng::Handle<eng::Text> text_Medal;        ///< place or medal text (may be none)
    eng::Handle<eng::Text> text_PlayerName;   ///< the player's name (may be none)
    eng::Handle<eng::Text> text_PlayerScore;  ///< the score (may be none)

    /// Writes the name and the score; a missing text is skipped.
    void SetRow(const std::string& playerName, const std::string& playerScore);

    /// Template settings: the node paths "text_Medal", "text_PlayerName", "text_PlayerScore".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;
};

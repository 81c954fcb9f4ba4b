#pragma once
// One row of a board: its place (or medal) text, the player's name and the score.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {
class Text;
}  // namespace eng

class RankText : public eng::Component {
public:
    static constexpr const char* kPlaceholderNameKey = "Player";

    eng::Handle<eng::Text> text_Medal;        ///< place or medal text (may be none)
    eng::Handle<eng::Text> text_PlayerName;   ///< the player's name (may be none)
    eng::Handle<eng::Text> text_PlayerScore;  ///< the score (may be none)

    /// Writes the name (as ShownName gives it, ending in "…" when too long for the row) and the
    /// score; a missing text is skipped.
    void SetRow(const std::string& playerName, const std::string& playerScore);
    /// Writes `status` (why the board has no rows) in the name's place, on one line shrunk to
    /// fit, with no score: the line runs on over the empty score's place.
    void SetStatus(const std::string& status);

    /// A name from another player (or the service) as the boards show it: cleaned by the shared
    /// name rules; a name that shows nothing reads "Player" in the language. Empty stays empty.
    [[nodiscard]] static std::string ShownName(const std::string& name);

    /// Template settings: the node paths "text_Medal", "text_PlayerName", "text_PlayerScore".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

private:
    /// Lets the name label (left-pivoted) reach the score label's right edge.
    void WidenOverScore(eng::Text& name) const;

    static constexpr int kStatusMinSize = 16;
    bool m_StatusShown = false;
    // The name label's own best-fit settings, kept while a status shows.
    bool m_NameBestFit = false;
    int m_NameFitSizes[2] = {0, 0};
    // The name label's own size, kept while a status runs on over the score's place.
    eng::Vec2 m_NameSize{};
};

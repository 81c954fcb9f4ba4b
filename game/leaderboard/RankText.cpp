/*
 * Shows one leaderboard row, either as a name with its score or as a status line that takes the
 * whole width. Both forms share the name label, so SetStatus saves the label's size and fit
 * settings before changing them, and the next SetRow puts them back. m_StatusShown tells whether
 * those saved values are valid. Load connects the labels by node path, and a label that is missing
 * is skipped.
 */
#include "game/leaderboard/RankText.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/NameRules.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"
#include "game/localization/LocalizationMgr.h"

// The visibility test looks at the cleaned name, so what the cleaning removes cannot make a name
// count as visible.
std::string RankText::ShownName(const std::string& name) {
    if (name.empty()) return name;
    std::string shown = eng::CleanName(name);
    if (eng::IsInvisibleName(shown)) shown = LocalizationMgr::GetString(kPlaceholderNameKey).value_or(kPlaceholderNameKey);
    return shown;
}

void RankText::SetRow(const std::string& playerName, const std::string& playerScore) {
    if (eng::Text* name = text_PlayerName.Get()) {
        name->text = ShownName(playerName);
        name->ellipsize = true;
        // The saved values mean something only after a status; restoring them without one would
        // give the label a zero size.
        if (m_StatusShown) {
            name->gameObject().transform().SetSize(m_NameSize);
            name->resizeTextForBestFit = m_NameBestFit;
            name->resizeTextMinSize = m_NameFitSizes[0];
            name->resizeTextMaxSize = m_NameFitSizes[1];
        }
        m_StatusShown = false;
    }
    if (eng::Text* score = text_PlayerScore.Get()) score->text = playerScore;
}

void RankText::WidenOverScore(eng::Text& name) const {
    const eng::Text* score = text_PlayerScore.Get();
    eng::Transform& t = name.gameObject().transform();
    // The edges below can be compared only in one parent's space. The pivot must be at the left
    // because resizing works around it, and the label's left edge has to stay in place.
    if (!score || score->gameObject().GetParent() != name.gameObject().GetParent() || t.pivot().x != 0) return;
    const eng::Transform& s = score->gameObject().transform();
    const eng::Rect nameRect = t.rect();
    const eng::Rect scoreRect = s.rect();
    const float left = t.LocalMatrix().Apply(nameRect.Min()).x;
    const float right = s.LocalMatrix().Apply(scoreRect.Max()).x;
    // With the name's left edge at 100, its width 300 and the score ending at 520, the new width
    // is 420. The label is never made narrower.
    if (right > left + nameRect.width) t.SetSize({right - left, nameRect.height});
}

void RankText::SetStatus(const std::string& status) {
    if (eng::Text* name = text_PlayerName.Get()) {
        // One line across the row, as small as it takes (down to a size that still reads).
        if (!m_StatusShown) {
            // Saved only on the first of several statuses in a row; when "loading" turns into
            // "unreachable", the label already has the widened size, and saving that would lose
            // its own. For the same reason the size is read before the widening.
            m_NameBestFit = name->resizeTextForBestFit;
            m_NameFitSizes[0] = name->resizeTextMinSize;
            m_NameFitSizes[1] = name->resizeTextMaxSize;
            m_NameSize = name->gameObject().transform().rect().Size();
            WidenOverScore(*name);
        }
        m_StatusShown = true;
        name->text = status;
        name->ellipsize = true;
        name->resizeTextForBestFit = true;
        name->resizeTextMaxSize = name->fontSize;
        // Taking the smaller value keeps the minimum from exceeding the maximum: font size 30
        // gives a range of 16 to 30, font size 12 gives 12 to 12.
        name->resizeTextMinSize = std::min(name->fontSize, kStatusMinSize);
    }
    if (eng::Text* score = text_PlayerScore.Get()) score->text.clear();
}

void RankText::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    auto resolve = [&](const char* key, eng::Handle<eng::Text>& out) {
        // Capturing out by reference reaches the member handle itself, not the helper's parameter,
        // so the callback may run after the helper has returned.
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), [&out, key](eng::GameObject* n) {
            out = n ? n->GetComponent<eng::Text>() : nullptr;
            if (n && !out) eng::Log::Warning("RankText", eng::StrFormat("\"{0}\" names a node without a Text", key));
        });
    };
    resolve("text_Medal", text_Medal);
    resolve("text_PlayerName", text_PlayerName);
    resolve("text_PlayerScore", text_PlayerScore);
}

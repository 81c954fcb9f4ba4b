/*
 * Binds one board row to the text nodes named in its template settings and writes a player's name
 * and score into them, leaving the medal text as it is.
 */
#include "game/leaderboard/RankText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"

void RankText::SetRow(const std::string& playerName, const std::string& playerScore) {
    if (eng::Text* name = text_PlayerName.Get()) name->text = playerName;
    if (eng::Text* score = text_PlayerScore.Get()) score->text = playerScore;
}

void RankText::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    // The callback writes straight into the member handle, so this component must still exist when
    // the node is resolved.
    auto resolve = [&](const char* key, eng::Handle<eng::Text>& out) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), [&out, key](eng::GameObject* n) {
            out = n ? n->GetComponent<eng::Text>() : nullptr;
            // A node that was not found just leaves the handle empty here; the warning is for a
            // node that exists but has no Text.
            if (n && !out) eng::Log::Warning("RankText", eng::StrFormat("\"{0}\" names a node without a Text", key));
        });
    };
    resolve("text_Medal", text_Medal);
    resolve("text_PlayerName", text_PlayerName);
    resolve("text_PlayerScore", text_PlayerScore);
}

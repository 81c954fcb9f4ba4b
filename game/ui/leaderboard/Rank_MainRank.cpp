/*
 * Shows the two boards it is handed and lets its two tabs decide which list is visible. Load binds
 * the handles from the template, Init then hooks the tabs and collects the rows, and SetData
 * writes into those rows, so the order is Load, Init, SetData. Filling and visibility are
 * independent: SetData writes both lists, the hidden one too, so a tab click only has to switch
 * containers.
 */
#include "game/ui/leaderboard/Rank_MainRank.h"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/RankText.h"
#include "game/ui/leaderboard/GRadioButton.h"

namespace {
constexpr const char* kTag = "Rank_MainRank";

// Starts from an empty list, and a missing parent leaves it empty. Children without a RankText are
// skipped and take no index: a header followed by two rows gives two entries, the first row at
// index 0.
void Collect(const eng::Handle<eng::GameObject>& parent, std::vector<eng::Handle<RankText>>& rows) {
    rows.clear();
    eng::GameObject* p = parent.Get();
    if (!p) return;
    for (size_t i = 0; i < p->ChildCount(); ++i)
        if (RankText* row = p->GetChild(i)->GetComponent<RankText>()) rows.emplace_back(row);
}

void Write(const eng::Handle<eng::Text>& text, const std::string& value) {
    if (eng::Text* t = text.Get()) t->text = value;
}
}  // namespace

void Rank_MainRank::Init() {
    // A second pass would subscribe each tab handler again.
    if (m_Initialised) return;
    m_Initialised = true;
    eng::Handle<Rank_MainRank> self(this);
    // Sets both containers on every call, so one is shown and the other hidden whatever their
    // state was before. Both tab handlers hold a copy of this lambda, and with it a handle that is
    // tested before use.
    auto showList = [self](bool personal) {
        Rank_MainRank* body = self.Get();
        if (!body) return;
        if (eng::GameObject* p = body->parent_Texts_Personal.Get()) p->SetActive(personal);
        if (eng::GameObject* s = body->parent_Texts_Server.Get()) s->SetActive(!personal);
    };
    if (GRadioButton* tab = btn_GRadioButton_Personal.Get()) {
        tab->Init();
        tab->onSelected.Subscribe([showList] { showList(true); });
    }
    if (GRadioButton* tab = btn_GRadioButton_Server.Get()) {
        tab->Init();
        tab->onSelected.Subscribe([showList] { showList(false); });
    }
    // The rows are read once, here: both containers must be bound by now, and rows added to them
    // later are not filled.
    Collect(parent_Texts_Personal, texts_Personal);
    Collect(parent_Texts_Server, texts_Server);
}

void Rank_MainRank::SetData(const GameRank::RankData* personal, const GameRank::RankData* server,
                            const std::string& userRank, const std::string& userName, const std::string& userScore) {
    if (!personal || !server) eng::Log::Warning(kTag, kMissingBoardWarning);
    if (personal) {
        // Keeps a copy, so the caller may change or refill its board afterwards without touching
        // what is recorded as shown.
        rankDatas_Personal = *personal;
        FillRankRows(texts_Personal, *personal);
        Write(txt_Title_Personal, personal->name);
    }
    if (server) {
        rankDatas_Server = *server;
        FillRankRows(texts_Server, *server);
        Write(txt_Title_Server, server->name);
    }
    if (RankText* me = rankText_Me.Get()) {
        if (eng::Text* place = me->text_Medal.Get()) place->text = userRank == "0" ? std::string() : userRank;
        me->SetRow(userName, userScore);
    }
}

void Rank_MainRank::SetLastScore(int lastScore) { Write(txt_LastScore, std::to_string(lastScore)); }

void Rank_MainRank::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    auto node = [&](const char* key, eng::Handle<eng::GameObject>& out) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""),
                                 [&out](eng::GameObject* n) { out = n; });
    };
    // Target is the component type the given handle points to, deduced from the handle, so one
    // lambda serves the texts, the tabs and the own row.
    auto component = [&](const char* key, auto& out) {
        using Target = std::remove_reference_t<decltype(*out.Get())>;
        // The callback captures just the member handle and the key literal, nothing local to Load.
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), [&out, key](eng::GameObject* n) {
            // A null node clears the handle without a warning here; the warning is for a node that
            // exists but has the wrong components.
            out = n ? n->GetComponent<Target>() : nullptr;
            if (n && !out) eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" names a node without the component it needs", key));
        });
    };
    component("txt_LastScore", txt_LastScore);
    node("parent_Texts_Personal", parent_Texts_Personal);
    component("btn_GRadioButton_Personal", btn_GRadioButton_Personal);
    node("parent_Texts_Server", parent_Texts_Server);
    component("btn_GRadioButton_Server", btn_GRadioButton_Server);
    component("rankText_Me", rankText_Me);
    component("txt_Title_Personal", txt_Title_Personal);
    component("txt_Title_Server", txt_Title_Server);
}

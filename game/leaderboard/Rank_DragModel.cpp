/*
 * Keeps a list of leaderboard pages and shows one at a time, turned by arrow buttons or by a
 * swipe. AddData appends a page and returns the view to the first; SetPageBoard and SetPageOwnRow
 * change a stored page and redraw it if it is the current one. The drawing itself goes through
 * SetSingleData, which writes the rows, the own row, the arrows, the dots and the title. Move
 * animates a turn and changes nowIndex halfway through, so until then the outgoing page remains
 * the current one.
 */
#include "game/leaderboard/Rank_DragModel.h"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"
#include "game/leaderboard/PageIndicator.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/RankText.h"
#include "game/resources/ResourceManager.h"

namespace {
constexpr const char* kTag = "Rank_DragModel";

void Write(const eng::Handle<eng::Text>& text, const std::string& value) {
    if (eng::Text* t = text.Get()) t->text = value;
}
}  // namespace

// Gives null without a holder, so the caller must check the result before filling it.
Rank_DragModel* Rank_DragModel::InstantiateFromTemplate(const char* path, eng::GameObject* holder) {
    if (!holder) {
        eng::Log::Warning(kTag, eng::StrFormat("no holder for {0}; the window shows no boards", path));
        return nullptr;
    }
    return ResourceManager::Instance().InstantiateTemplate<Rank_DragModel>(path, holder);
}

void Rank_DragModel::Init() {
    // The buttons' listeners hold a handle, not this, so a click after the carousel is gone does
    // nothing.
    eng::Handle<Rank_DragModel> self(this);
    auto hook = [&self](const eng::Handle<eng::Button>& button, int& listener, int direction) {
        eng::Button* b = button.Get();
        if (!b) return;
        // A listener id of 0 means none is registered yet. Removing the earlier one lets Init run
        // again without a click asking for two moves.
        if (listener != 0) b->onClick.RemoveListener(listener);
        listener = b->onClick.AddListener([self, direction] {
            if (Rank_DragModel* carousel = self.Get()) carousel->Move(direction);
        });
    };
    hook(btn_Left, m_LeftListener, -1);
    hook(btn_Right, m_RightListener, +1);
    if (PageIndicator* dots = pageIndicator.Get()) dots->Init();
}

// Changes only the data; what is on screen stays until the next AddData draws.
void Rank_DragModel::CleanData() {
    rankDatas.clear();
    nowIndex = 0;
}

// The new id makes boards still on their way for an earlier fill recognizable as stale.
int Rank_DragModel::BeginFill() {
    CleanData();
    return ++m_FillId;
}

// An index outside the list is ignored. Only the board is replaced, so the page's own place, name
// and score survive, and a page not on show is drawn when the player turns to it.
void Rank_DragModel::SetPageBoard(int index, GameRank::RankData board) {
    if (index < 0 || index >= static_cast<int>(rankDatas.size())) return;
    rankDatas[index].rankData = std::move(board);
    // Mid-turn nowIndex is already the page coming in once the old one has slid out.
    if (index == nowIndex) SetSingleData(rankDatas[index], index);
}

// The page's user name stays as AddData set it.
void Rank_DragModel::SetPageOwnRow(int index, std::string userRank, std::string userScore) {
    if (index < 0 || index >= static_cast<int>(rankDatas.size())) return;
    rankDatas[index].userRank = std::move(userRank);
    rankDatas[index].userScore = std::move(userScore);
    if (index == nowIndex) SetSingleData(rankDatas[index], index);
}

// Each call redraws the first page, because its right arrow depends on the page count: it is
// hidden after the first call and appears with the second.
void Rank_DragModel::AddData(const GameRank::RankData& rank, const std::string& userRank, const std::string& userName,
                             const std::string& scoreRank) {
    rankDatas.emplace_back(rank, userRank, userName, scoreRank);
    // A turn still playing would land on its own page afterwards; the new page set starts at the first.
    if (sequence_play.IsActive()) sequence_play.Kill();
    sequence_play = {};
    // A turn stopped midway can leave the block faded and off to one side, so its alpha and x are
    // reset; y is kept because turns move it only sideways.
    if (eng::CanvasGroup* block = rankTextCanvasGroup.Get()) {
        block->SetAlpha(1);
        eng::Transform& t = block->transform();
        const eng::Vec3 p = t.localPosition();
        t.SetLocalPosition({0, p.y, 0});
    }
    nowIndex = 0;
    if (PageIndicator* dots = pageIndicator.Get()) dots->SetData(static_cast<int>(rankDatas.size()));
    SetSingleData(rankDatas[0], 0);
}

// index must be the page's position in rankDatas, since the arrows and the dots are set from it
// and not from nowIndex.
void Rank_DragModel::SetSingleData(const Rank_DragModelData& page, int index) {
    const GameRank::RankData& board = page.rankData;
    FillRankRows(rankTextList, board);

    // "0" is the service's mark for a place outside its list.
    Write(txt_Rank, page.userRank == "0" ? std::string() : page.userRank);
    Write(txt_User, RankText::ShownName(page.userName));
    if (eng::Text* user = txt_User.Get()) user->ellipsize = true;
    Write(txt_myScore, page.userScore);

    // With six pages last is 5, so page 0 hides the left arrow and page 5 the right one.
    const int last = static_cast<int>(rankDatas.size()) - 1;
    if (eng::Button* left = btn_Left.Get()) left->gameObject().SetActive(index > 0);
    // With a single page neither arrow leads anywhere.
    if (eng::Button* right = btn_Right.Get()) right->gameObject().SetActive(index < last);

    if (PageIndicator* dots = pageIndicator.Get()) dots->SetPage(index);
    Write(title, board.name);
}

// Pages don't wrap around: a step past either end is ignored, as is any request while a turn is
// playing, so quick clicks don't queue up.
void Rank_DragModel::Move(int direction) {
    if (direction != -1 && direction != 1) return;
    if (sequence_play.IsActive()) return;
    // Used for the range check and the unanimated change; an animated turn leaves nowIndex alone
    // until the old page has slid out, so a board arriving before then still redraws the page
    // being seen.
    const int target = nowIndex + direction;
    if (target < 0 || target >= static_cast<int>(rankDatas.size())) return;
    eng::CanvasGroup* group = rankTextCanvasGroup.Get();
    if (!group) {
        // Without the block to animate the page simply changes.
        nowIndex = target;
        SetSingleData(rankDatas[nowIndex], nowIndex);
        return;
    }
    if (eng::TweenManager* tweens = eng::TweenManager::Current()) tweens->Kill(transform());

    eng::GameObject* block = &group->gameObject();
    // The tween's callback can come after the carousel or its block has been destroyed, so it
    // holds handles and checks both.
    eng::Handle<Rank_DragModel> self(this);
    eng::Handle<eng::GameObject> blockHandle(block);
    const float d = static_cast<float>(direction);
    // For direction +1 and a moveDis of 800, the block slides from 0 to -800, is put at +800 with
    // the next page's content, and slides back to 0. Direction -1 mirrors this.
    auto slideOut = eng::Tweens::LocalMoveX(block, -moveDis * d, kTurnHalf).OnComplete([self, blockHandle, direction] {
        Rank_DragModel* carousel = self.Get();
        eng::GameObject* b = blockHandle.Get();
        if (!carousel || !b) return;
        const eng::Vec3 p = b->transform().localPosition();
        b->transform().SetLocalPosition({carousel->moveDis * static_cast<float>(direction), p.y, 0});
        carousel->nowIndex += direction;
        // CleanData may have emptied the list since the turn began, so the new index is checked
        // again before it is used.
        if (carousel->nowIndex >= 0 && carousel->nowIndex < static_cast<int>(carousel->rankDatas.size()))
            carousel->SetSingleData(carousel->rankDatas[carousel->nowIndex], carousel->nowIndex);
    });
    // The fade and the slide share each half, so the block is faded out when it changes sides and
    // content. Keeping the sequence lets Move refuse a second turn and AddData stop this one.
    sequence_play = eng::Tweens::Sequence()
                        .Insert(0, eng::Tweens::Fade(group, 0, kTurnHalf))
                        .Insert(0, slideOut)
                        .Insert(kTurnHalf, eng::Tweens::Fade(group, 1, kTurnHalf))
                        .Insert(kTurnHalf, eng::Tweens::LocalMoveX(block, 0, kTurnHalf))
                        .SetTarget(this);
}

void Rank_DragModel::OnBeginDrag(eng::PointerEventData& eventData) { TriggerValue_Start = eventData.position.x; }

// Only the horizontal distance between start and end counts, and it must exceed the threshold.
// With a threshold of 50, a drag from x 300 to 380 gives +80 and goes back a page, 300 to 220 goes
// forward, and 300 to 340 does nothing.
void Rank_DragModel::OnEndDrag(eng::PointerEventData& eventData) {
    TriggerValue_End = eventData.position.x;
    const float delta = TriggerValue_End - TriggerValue_Start;
    // The content follows the finger: a swipe to the right brings the previous page.
    if (delta > MoveTriggerValue_pixel)
        Move(-1);
    else if (-delta > MoveTriggerValue_pixel)
        Move(+1);
}

void Rank_DragModel::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    // The current value is passed as the default, so a template without the key keeps it.
    MoveTriggerValue_pixel = eng::uijson::Float(props, "MoveTriggerValue_pixel", MoveTriggerValue_pixel);
    moveDis = eng::uijson::Float(props, "moveDis", moveDis);
    using eng::uijson::ResolveNode;
    using eng::uijson::String;
    // The component type to look for comes from the handle passed in, so one helper serves texts,
    // buttons, the indicator and the canvas group. A node without that component leaves the handle
    // empty, and the methods above skip it.
    auto component = [&](const char* key, auto& out) {
        using Target = std::remove_reference_t<decltype(*out.Get())>;
        ResolveNode(context, *this, String(props, key, ""), [&out, key](eng::GameObject* n) {
            out = n ? n->GetComponent<Target>() : nullptr;
            if (n && !out) eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" names a node without the component it needs", key));
        });
    };
    component("txt_Rank", txt_Rank);
    component("txt_User", txt_User);
    component("txt_myScore", txt_myScore);
    component("title", title);
    component("btn_Left", btn_Left);
    component("btn_Right", btn_Right);
    component("pageIndicator", pageIndicator);
    component("rankTextCanvasGroup", rankTextCanvasGroup);
    if (auto it = props.find("rankTextList"); it != props.end()) {
        if (!it->is_array()) {
            context.Warn("\"rankTextList\" is not a list of node paths; the carousel has no rows");
        } else {
            // The list gets its full size before any path is resolved, so each callback has a slot
            // to write to. An entry that fails stays empty in its place, and the rows after it
            // keep their numbers: board entry i still belongs to row i.
            rankTextList.assign(it->size(), {});
            for (size_t i = 0; i < it->size(); ++i) {
                const auto& path = (*it)[i];
                if (!path.is_string()) {
                    context.Warn(eng::StrFormat("row {0} of \"rankTextList\" is not a node path", i + 1));
                    continue;
                }
                // Captures the index instead of a reference to the slot, so it looks the slot up
                // when it runs.
                ResolveNode(context, *this, path.get<std::string>(), [this, i](eng::GameObject* n) {
                    rankTextList[i] = n ? n->GetComponent<RankText>() : nullptr;
                    if (n && !rankTextList[i])
                        eng::Log::Warning(kTag, eng::StrFormat("row {0} of \"rankTextList\" has no RankText", i + 1));
                });
            }
        }
    }
}

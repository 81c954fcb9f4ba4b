#pragma once
// The board carousel: pages of boards (today / this month / all time, world-wide and personal)
// turned by its two arrows or a horizontal swipe, with page dots and the player's own row.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"
#include "game/leaderboard/GameRank.h"

namespace eng {
class Button;
class GameObject;
class CanvasGroup;
class Text;
}  // namespace eng

class PageIndicator;
class RankText;

/// One carousel page: the board and the player's own place, name and score on it.
struct Rank_DragModelData {
    GameRank::RankData rankData;
    std::string userRank;   ///< the player's place on this board; "0" or empty: not placed
    std::string userName;
    std::string userScore;

    Rank_DragModelData() = default;
    Rank_DragModelData(GameRank::RankData board, std::string place, std::string name, std::string score)
        : rankData(std::move(board)), userRank(std::move(place)), userName(std::move(name)), userScore(std::move(score)) {}
};

class Rank_DragModel : public eng::Component,
                       public eng::IBeginDragHandler,
                       public eng::IDragHandler,
                       public eng::IEndDragHandler {
public:
    /// Text of a row without an entry, and its score.
    static constexpr const char* kEmptyName = "---------";
    static constexpr const char* kEmptyScore = "0";
    /// Seconds of each half of a page turn (out, then in).
    static constexpr float kTurnHalf = 0.3f;
    /// The carousel templates: the big one of the lose window (five rows) and the compact strip of
    /// the main game window (three rows, about 700 x 150 canvas units).
    static constexpr const char* kCarouselTemplate = "UIPrefabs/Common/RankCarousel";
    static constexpr const char* kStripTemplate = "UIPrefabs/Common/RankStrip";

    /// Builds the carousel template at `path` under `holder` (nullptr: logged, nothing built) and
    /// returns its root's carousel; nullptr (logged) when the template is missing or its root has
    /// none. The caller still calls Init.
    static Rank_DragModel* InstantiateFromTemplate(const char* path, eng::GameObject* holder);

    float MoveTriggerValue_pixel = 10;  ///< screen pixels a swipe must exceed to turn a page
    float TriggerValue_Start = 0;       ///< pointer x (screen pixels) at the start of the last swipe
    float TriggerValue_End = 0;         ///< and at its end
    eng::Handle<eng::Text> txt_Rank, txt_User, txt_myScore;  ///< the player's own row (each may be none)
    eng::Handle<eng::Text> title;                           ///< the page title (may be none)
    eng::Handle<eng::Button> btn_Left, btn_Right;           ///< previous / next page
    float moveDis = 8;                                      ///< local units the rows slide in a turn
    eng::Handle<PageIndicator> pageIndicator;
    eng::Handle<eng::CanvasGroup> rankTextCanvasGroup;       ///< the block of rows that fades and slides
    std::vector<eng::Handle<RankText>> rankTextList;        ///< the rows, row 1 first
    std::vector<Rank_DragModelData> rankDatas;              ///< the pages
    int32_t nowIndex = 0;                                   ///< the page shown
    eng::SequenceHandle sequence_play;                      ///< the page turn playing, if any

    /// Hooks the arrows up (left: previous, right: next) and makes the page dots. Called once by
    /// the owning window; again later it does not hook the arrows twice.
    void Init();
    /// Drops every page; the view keeps what it shows until the next AddData.
    void CleanData();
    /// CleanData for a new fill, and a new fill number: a fill that is not the latest any more
    /// drops what it still receives.
    int BeginFill();
    /// The number of the latest fill.
    [[nodiscard]] int FillId() const { return m_FillId; }
    /// Replaces the board of page `index` (ignored when there is no such page); the view shows it
    /// at once when that page is on show.
    void SetPageBoard(int index, GameRank::RankData board);
    /// Replaces the player's own place and score on page `index`, as SetPageBoard does the board.
    void SetPageOwnRow(int index, std::string userRank, std::string userScore);
    /// Appends a page, rebuilds the dots and shows the first page. A page turn in progress is
    /// cut short, so the view always lands on the first page.
    void AddData(const GameRank::RankData& rank, const std::string& userRank, const std::string& userName,
                 const std::string& scoreRank);
    /// Shows `page` as page number `index` (rows, own row, arrows, dot, title).
    void SetSingleData(const Rank_DragModelData& page, int index);
    /// An animated turn to the previous (-1) or next (+1) page; ignored while a turn plays and
    /// beyond either end.
    void Move(int direction);

    void OnBeginDrag(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override { (void)eventData; }
    void OnEndDrag(eng::PointerEventData& eventData) override;

    /// Template settings: "MoveTriggerValue_pixel", "moveDis", the node paths "txt_Rank",
    /// "txt_User", "txt_myScore", "title", "btn_Left", "btn_Right", "pageIndicator",
    /// "rankTextCanvasGroup", and "rankTextList" (a list of node paths, row 1 first).
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

private:
    int m_LeftListener = 0, m_RightListener = 0;
    int m_FillId = 0;
};

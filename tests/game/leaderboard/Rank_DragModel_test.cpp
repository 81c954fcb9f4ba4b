// The board carousel built from its real template: what a page shows, the arrows and dots, the
// swipe threshold and the page turn.
#include "game/leaderboard/Rank_DragModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/io/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/core/GameComponents.h"
#include "game/leaderboard/PageIndicator.h"
#include "game/leaderboard/RankText.h"

namespace {

constexpr float kFrame = 1.f / 70;

/// A board page titled `title` with `entries` rows: "P1" scoring 1000, "P2" 990, ...
GameRank::RankData Board(const std::string& title, int entries) {
    std::vector<std::string> scores;
    std::vector<UserCommonRankData> data;
    for (int i = 0; i < entries; ++i) {
        scores.push_back(std::to_string(1000 - 10 * i));
        // Appended, not "P" + ...: GCC 12 warns wrongly (-Wrestrict) on that form here.
        std::string id = "id", name = "P";
        id += std::to_string(i);
        name += std::to_string(i + 1);
        data.push_back({id, name, "English"});
    }
    return GameRank::RankData(title, std::move(scores), std::move(data));
}

class Carousel : public ::testing::Test {
protected:
    void SetUp() override {
        m_OldRoot = eng::Resources::Root();
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        runtime = std::make_unique<eng::Runtime>();
        eng::GameObject* canvas = runtime->GetScene().CreateGameObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        carousel = Rank_DragModel::InstantiateFromTemplate(Rank_DragModel::kCarouselTemplate, canvas);
        ASSERT_NE(carousel, nullptr);
        carousel->Init();
        Frames(1);
    }
    void TearDown() override {
        runtime.reset();
        eng::Resources::SetRoot(m_OldRoot);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(kFrame);
    }
    /// Long enough for a whole page turn.
    void PastTurn() { Frames(static_cast<int>(2 * Rank_DragModel::kTurnHalf / kFrame) + 3); }
    void AddPages(int count) {
        for (int i = 0; i < count; ++i) carousel->AddData(Board("Board " + std::to_string(i), i + 1), "", "Me", "5");
    }
    static std::string Shown(const eng::Handle<eng::Text>& t) { return t ? t->text : std::string("<none>"); }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const auto& row : carousel->rankTextList) rows.push_back(Shown(row->text_PlayerName) + "/" + Shown(row->text_PlayerScore));
        return rows;
    }
    bool ArrowShown(const eng::Handle<eng::Button>& b) const { return b && b->gameObject().activeSelf(); }
    int HighlightedDot() const {
        PageIndicator* dots = carousel->pageIndicator.Get();
        return dots && dots->pageIndicator_HightLight ? dots->pageIndicator_HightLight->gameObject().GetSiblingIndex() : -1;
    }
    void Swipe(float fromX, float toX) {
        eng::PointerEventData e;
        e.position = {fromX, 300};
        carousel->OnBeginDrag(e);
        e.position = {toX, 300};
        carousel->OnEndDrag(e);
    }

    std::unique_ptr<eng::Runtime> runtime;
    Rank_DragModel* carousel = nullptr;

private:
    std::filesystem::path m_OldRoot;
};

}  // namespace

TEST_F(Carousel, APageShowsItsFirstEntriesThenPlaceholdersAndThePlayersOwnRow) {
    ASSERT_EQ(carousel->rankTextList.size(), 5u);
    struct Case {
        int entries;
        const char* userRank;
        const char* shownRank;
        std::vector<std::string> rows;
    };
    const std::string empty = std::string(Rank_DragModel::kEmptyName) + "/0";
    const Case cases[] = {
        {7, "12", "12", {"P1/1000", "P2/990", "P3/980", "P4/970", "P5/960"}},  // more entries than rows
        {2, "0", "", {"P1/1000", "P2/990", empty, empty, empty}},               // fewer; "0" is no place
        {0, "", "", {empty, empty, empty, empty, empty}},                        // an empty board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const Rank_DragModelData page(Board("Today", c.entries), c.userRank, "Kiwi", "321");
        carousel->SetSingleData(page, 0);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Shown(carousel->txt_Rank), c.shownRank);
        EXPECT_EQ(Shown(carousel->txt_User), "Kiwi");
        EXPECT_EQ(Shown(carousel->txt_myScore), "321");
        EXPECT_EQ(Shown(carousel->title), "Today");
    }

    // Scores without their entries (or the reverse) count only as far as both go.
    GameRank::RankData lopsided = Board("Odd", 3);
    lopsided.data.resize(1);
    carousel->SetSingleData(Rank_DragModelData(lopsided, "", "", ""), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"P1/1000", empty, empty, empty, empty}));
}

TEST_F(Carousel, ArrowsAndDotsFollowThePageAndEveryAddReturnsToTheFirst) {
    carousel->AddData(Board("Only", 1), "", "Me", "5");
    // A single page has nowhere to go.
    EXPECT_FALSE(ArrowShown(carousel->btn_Left));
    EXPECT_FALSE(ArrowShown(carousel->btn_Right));
    carousel->CleanData();
    AddPages(6);
    ASSERT_EQ(carousel->pageIndicator->ShownDots().size(), 6u);

    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(carousel->nowIndex, page);
        EXPECT_EQ(Shown(carousel->title), "Board " + std::to_string(page));
        EXPECT_EQ(ArrowShown(carousel->btn_Left), page > 0);
        EXPECT_EQ(ArrowShown(carousel->btn_Right), page < 5);
        EXPECT_EQ(HighlightedDot(), page);
        carousel->Move(+1);
        PastTurn();
    }
    // Past the last page nothing moves.
    EXPECT_EQ(carousel->nowIndex, 5);
    EXPECT_FALSE(carousel->sequence_play.IsActive());

    // A new page, even in the middle of a turn, brings the view back to the first page.
    carousel->Move(-1);
    Frames(5);
    carousel->AddData(Board("Seventh", 1), "", "Me", "5");
    PastTurn();
    EXPECT_EQ(carousel->nowIndex, 0);
    EXPECT_EQ(Shown(carousel->title), "Board 0");
    EXPECT_EQ(HighlightedDot(), 0);
    EXPECT_EQ(carousel->pageIndicator->ShownDots().size(), 7u);
    EXPECT_FLOAT_EQ(carousel->rankTextCanvasGroup->alpha, 1.f);
    EXPECT_FLOAT_EQ(carousel->rankTextCanvasGroup->transform().localPosition().x, 0.f);
}

TEST_F(Carousel, ASwipeMustExceedTheThresholdAndNeverPassesEitherEnd) {
    AddPages(3);
    ASSERT_FLOAT_EQ(carousel->MoveTriggerValue_pixel, 10.f);
    const float threshold = carousel->MoveTriggerValue_pixel;
    struct Step {
        float delta;    // pointer x at the end minus at the start, screen pixels
        int pageAfter;
    };
    const Step steps[] = {
        {threshold, 0},       // exactly the threshold: nothing
        {-threshold, 0},
        {threshold + 1, 0},   // to the right on the first page: there is no previous one
        {-threshold - 1, 1},  // to the left: the next page
        {-40, 2},
        {-40, 2},             // the last page stays
        {threshold + 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        Swipe(200, 200 + s.delta);
        EXPECT_FLOAT_EQ(carousel->TriggerValue_End - carousel->TriggerValue_Start, s.delta);
        PastTurn();
        EXPECT_EQ(carousel->nowIndex, s.pageAfter);
    }
}

TEST_F(Carousel, APageTurnSlidesOutAndInAndTwoQuickTapsTurnOnePage) {
    AddPages(6);
    eng::CanvasGroup* block = carousel->rankTextCanvasGroup.Get();
    ASSERT_NE(block, nullptr);
    const float dis = carousel->moveDis;

    carousel->btn_Right->Click();
    Frames(3);
    carousel->btn_Right->Click();  // inside the turn: ignored
    // Halfway the old page has left to the left, faded out.
    Frames(static_cast<int>(Rank_DragModel::kTurnHalf / kFrame) - 4);
    EXPECT_LT(block->transform().localPosition().x, -0.8f * dis);
    EXPECT_LT(block->alpha, 0.2f);
    EXPECT_EQ(carousel->nowIndex, 0);
    Frames(3);
    // The new page comes in from the right.
    EXPECT_EQ(carousel->nowIndex, 1);
    EXPECT_GT(block->transform().localPosition().x, 0.5f * dis);
    PastTurn();
    EXPECT_EQ(carousel->nowIndex, 1);
    EXPECT_EQ(Shown(carousel->title), "Board 1");
    EXPECT_FLOAT_EQ(block->transform().localPosition().x, 0.f);
    EXPECT_FLOAT_EQ(block->alpha, 1.f);

    // Gone in the middle of a turn: the turn ends quietly.
    carousel->btn_Left->Click();
    Frames(5);
    eng::DestroyImmediate(&carousel->gameObject());
    PastTurn();
}

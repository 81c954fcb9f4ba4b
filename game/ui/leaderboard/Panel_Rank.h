#pragma once
// The leaderboard window: for today, this month or all time, the player's own best scores and the
// world's, the player's row, the last game's score and the countdowns to the next daily and
// monthly reset of the personal boards.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/data/Event.h"
#include "game/leaderboard/GameRank.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "protocol/RankRecords.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class Image;
class Sprite;
class Text;
}  // namespace eng

class GRadioButton;
class Rank_MainRank;

class Panel_Rank : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Panel_Rank/Panel_Rank";

    // The template's nodes of the same names, found when the window is built.
    eng::Handle<eng::GameObject> btn_Back;
    eng::Handle<Rank_MainRank> rank_MainRank;
    eng::Handle<GRadioButton> btn_GRadioButton_Day, btn_GRadioButton_Mon, btn_GRadioButton_All;
    eng::Handle<eng::Text> txt_RemainingTime_Day_1, txt_RemainingTime_Day_2;
    eng::Handle<eng::Text> txt_RemainingTime_Month_1, txt_RemainingTime_Month_2;
    eng::Handle<eng::Image> bg;
    /// The backgrounds of the three periods: the pictures of the template's hidden images of the
    /// same names.
    std::shared_ptr<eng::Sprite> sprite_Day, sprite_Month, sprite_All;

    // What the latest fill built. The world boards are their titled empty pages until they arrive.
    GameRank::RankData data_Daily_Server, data_Month_Server, data_All_Server;
    PersonalAllRankData data_UserRankData_Server;
    GameRank::RankData data_Daily_Personal, data_Month_Personal, data_All_Personal;

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    static constexpr const char* kDayCountdownKey = "Today's board resets in {0}";
    static constexpr const char* kMonthCountdownKey = "This month's board resets in {0}";
    /// The line of the daily (or `monthly`) countdown: its label with `remaining` in words of the
    /// language, to the minute ("Today's board resets in 4 hr, 28 min"); a negative time counts as none.
    [[nodiscard]] static std::string CountdownText(std::chrono::system_clock::duration remaining, bool monthly);

    /// Starts the fill (the personal lists at once, each world board as it arrives) and writes
    /// the stored last score.
    void RefreshRank();
    /// Writes the daily and the monthly countdown, once each.
    void RefreshTime();

    /// The period on show, once a period tab has been chosen.
    [[nodiscard]] RankPeriod ShownPeriod() const { return m_Shown; }

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    void OnAfterShow(UIWindowContextData* showData) override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;
    void OnAndroidBackDown() override;
    void OnDestroyWindow() override;

private:
    /// The period handler: the period's boards into the body, its background.
    void ShowPeriod(RankPeriod period);
    /// Makes `period` the shown one: its tab's Click, or the handler itself when the tab is the
    /// selection already (a Click would do nothing, and the rows must be this fill's).
    void SelectPeriod(RankPeriod period);
    [[nodiscard]] GRadioButton* Tab(RankPeriod period) const;
    GameRank::RankData& WorldData(RankPeriod period);
    GameRank::RankData& PersonalData(RankPeriod period);

    EventToken m_RefreshTimeSubscription = 0;
    RankPeriod m_Shown = RankPeriod::Day;
    int m_Fill = 0;  ///< number of the latest fill; boards of earlier ones are dropped
};

#pragma once
// The window that ends a check-point game, won or lost: on to the next check point, again, or
// home; a won game moves the progress on.
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

class Panel_Result : public BaseWindow {
public:
    /// Template resource of the window.
    static constexpr const char* kPrefabPath = "UIPrefabs/Result/Panel_Result";
    /// Name of the show data that carries the result (a ResultType).
    static constexpr const char* kResultName = "win";
    /// Show data entries: the check point played (int) and its goals (pairs of level and count).
    static constexpr const char* kCheckPointName = "cp";
    static constexpr const char* kGoalsName = "goals";
    /// For a lost game: how many of each goal's fruits were still missing (ints, in goal order).
    static constexpr const char* kGoalsLeftName = "goalsLeft";

    eng::Handle<eng::GameObject> tra_win;   ///< shown for a won game
    eng::Handle<eng::GameObject> tra_lose;  ///< shown for a lost one
    bool _isWin = false;

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    /// Reads the result from `showData` (named "win", data a ResultType or its int), shows its
    /// variant, the level number and a won level's goals, and for a win records it (RecordWin)
    /// for the check point in "cp", else for curCheckPoint.
    void OnBeforeShow(UIWindowContextData* showData) override;
    /// Check point `won` is won: curCheckPoint moves to the next one (when there is one), and
    /// "PassCP" rises by one when `won` was the current one (so past 300 once the last is won).
    /// Calling it again for the same win changes nothing.
    static void RecordWin(int won);
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;

private:
    void GoHome();
    /// The goal strip `holder` filled with `goals`; with `left` (a lost game) each shows how many
    /// were made of how many, with a tick when it was reached.
    void ShowGoals(eng::GameObject* holder, const std::vector<std::pair<int, int>>* goals,
                   const std::vector<int>* left = nullptr);
    /// The lost variant shows how close the game came: the goals reached of the goals.
    void ShowHowClose(const std::vector<std::pair<int, int>>* goals, const std::vector<int>* left);
    /// The last check point won: the window says every level is passed and offers no next one.
    void ShowEveryLevelPassed();
};

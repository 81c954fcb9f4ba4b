#pragma once
// The rating window, offered once after winning a given check point: five stars, a question that
// follows them, and three ways out. Five stars lead to the store page, fewer to the feedback mail;
// "cancle_btn" and "reward_btn" store that the offer was answered, "btn_close" leaves it due.
// Whichever way it closes, the win result opens next.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/BaseWindow.h"

class LocalizationText;

class Panel_Rating : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Rating/Panel_Rating";
    static constexpr float kScaleInTime = 0.5f;  ///< seconds the dialog body grows in

    eng::Handle<eng::GameObject> bg;         ///< the dialog body ("DiBan")
    LocalizationText* text = nullptr;        ///< the question ("DiBan/Text")
    eng::Handle<eng::GameObject> startlist;  ///< parent of the stars "0" .. "4"
    int currentStar = 5;                     ///< stars chosen, 1 .. 5
    std::string fourStar = "Would you tell us any comments, suggestions or issues you may have?";
    std::string fiveStar = "How do you like our game?";
    std::string emailaddres;                 ///< the feedback address (setting "feedback_address")

    /// Opens the window instead of the win result when `checkPoint` is the rating check point and
    /// the offer is still due and the installation has a store page. True when it opened: the
    /// caller then leaves the win result to it.
    static bool OfferAfterWin(int checkPoint);
    /// Opens the win result; by default the main game window's. Tests stand their own in here.
    static inline std::function<void()> openWinResult;

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override { property.windowType = UIWindowType::Top; }
    void OnInit() override;
    void OnBeforeShow(UIWindowContextData* showData) override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;

    /// Lights every star and asks the question that goes with currentStar.
    void Show();
    /// `stars` (1 .. 5) chosen: stars below it lit, the others dark, the question to match.
    void SetStars(int stars);
    /// The question key that goes with `stars`.
    [[nodiscard]] std::string QuestionKey(int stars) const { return stars < 4 ? fourStar : fiveStar; }
    /// The store page / the feedback mail; true when it opened (else a note says why).
    bool openAPPinMarket();
    bool SendEmail_OP();

private:
    void CloseToWin();
    bool m_Closing = false;
};

/*
 * Shows the outcome of a played check point and, for a win, moves the stored progress on.
 * OnBeforeShow does most of the work: it reads result, check point and goals from the show data,
 * switches between the win and lose halves, and fills the goal strip through ShowGoals, on a loss
 * by way of ShowHowClose. RecordWin runs from there, so progress is stored as the window opens,
 * before a button is pressed. The buttons then destroy the window and hand over to the game or the
 * welcome screen, or share or open a link and leave it up.
 */
#include "game/ui/screens/Panel_Result.h"

#include <algorithm>
#include <any>
#include <optional>
#include <string>

#include "engine/app/Platform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationMgr.h"
#include "game/resources/SpTools.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/services/ShareScript.h"
#include "game/services/WatermelonEvent.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {
constexpr const char* kTag = "Panel_Result";

/// The result carried by the show data, or nothing for data of another form.
std::optional<ResultType> ResultOf(const UIWindowContextData* showData) {
    if (!showData) return std::nullopt;
    // The result may be the data's own value or an entry looked up by name. The value is used
    // directly only when the data bears the result's name and is not empty; entry is declared out
    // here so that the pointer to it stays valid for the casts below.
    const std::any* value = &showData->data;
    std::any entry;
    if (showData->name != Panel_Result::kResultName || !value->has_value()) {
        entry = showData->Get(Panel_Result::kResultName);
        value = &entry;
    }
    if (const auto* r = std::any_cast<ResultType>(value)) return *r;
    // A plain int is accepted too, but only 0 or 1; a 2, like a value of another type, counts as
    // no result.
    if (const auto* i = std::any_cast<int>(value); i && (*i == 0 || *i == 1)) return static_cast<ResultType>(*i);
    return std::nullopt;
}
}  // namespace

const std::vector<std::string_view>& Panel_Result::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "tra_win",    "tra_lose",
                                                        "btn_next",      "btn_main",   "btn_restart", "btn_wrif",
                                                        "btn_share"};
    return names;
}

void Panel_Result::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    // Opens and closes at once: only the settings window and the check-point popup animate.
}

void Panel_Result::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    tra_win = gameObject().FindDeep("tra_win");
    tra_lose = gameObject().FindDeep("tra_lose");
    if (!tra_win || !tra_lose) eng::Log::Warning(kTag, "the template lacks \"tra_win\" or \"tra_lose\"");
}

void Panel_Result::OnBeforeShow(UIWindowContextData* showData) {
    const std::optional<ResultType> result = ResultOf(showData);
    if (!result)
        // Without a readable result the progress must not move: show the lost variant.
        eng::Log::Warning(kTag, "opened without a \"win\" result; shown as lost, progress unchanged");
    // An empty optional compares unequal to Win, so an unreadable result takes the lost path and
    // never reaches RecordWin.
    _isWin = result == ResultType::Win;
    if (eng::GameObject* win = tra_win.Get()) win->SetActive(_isWin);
    if (eng::GameObject* lose = tra_lose.Get()) lose->SetActive(!_isWin);
    // "More Games" only where the installation has a page to show.
    if (eng::GameObject* more = gameObject().FindDeep("btn_wrif")) more->SetActive(!Settings::PromotionUrl().empty());

    GlobalDataManager& data = GlobalDataManager::Instance();
    const int* played = showData ? showData->GetAs<int>(kCheckPointName) : nullptr;
    // Copied before RecordWin moves curCheckPoint: after a win on 12 the label and the last-level
    // test must still use 12, although curCheckPoint is 13 by then.
    const int cp = played ? *played : data.curCheckPoint;
    if (eng::GameObject* node = gameObject().FindDeep("txt_lvl"))
        if (auto* text = node->GetComponent<eng::Text>())
            text->text = LocalizationMgr::GetString("Level").value_or("Level") + " " + std::to_string(cp);
    const auto* goals = showData ? showData->GetAs<std::vector<std::pair<int, int>>>(kGoalsName) : nullptr;
    // On a loss the null goals only clear old entries from the win strip.
    ShowGoals(tra_win ? tra_win->FindDeep("tra_goals") : nullptr, _isWin ? goals : nullptr);
    if (!_isWin) ShowHowClose(goals, showData ? showData->GetAs<std::vector<int>>(kGoalsLeftName) : nullptr);
    if (_isWin) RecordWin(cp);
    if (_isWin && !data.GetLevelInfo(cp + 1)) ShowEveryLevelPassed();
}

void Panel_Result::ShowHowClose(const std::vector<std::pair<int, int>>* goals, const std::vector<int>* left) {
    eng::GameObject* lose = tra_lose.Get();
    if (!lose) return;
    // Both lists are matched by index, so lists of different length, or empty ones, are treated as
    // unknown and the picture is shown instead.
    const bool known = goals && left && left->size() == goals->size() && !goals->empty();
    // The strip takes the picture's place; without the goals the picture stays.
    if (eng::GameObject* fruit = lose->Find("img_fruit")) fruit->SetActive(!known);
    eng::GameObject* strip = lose->Find("tra_goals");
    if (!strip && known)
        if (eng::GameObject* model = tra_win ? tra_win->FindDeep("tra_goals") : nullptr) {
            strip = eng::Instantiate(*model, lose);
            // The name lets the next call find this strip instead of building a second one with a
            // second caption.
            strip->SetName("tra_goals");
            strip->transform().SetAnchoredPosition({0, -330});
            eng::GameObject* caption = lose->scene().CreateGameObject("txt_reached", lose);
            caption->SetLayer(lose->layer());
            caption->transform().SetAnchorMin({0.5f, 1});
            caption->transform().SetAnchorMax({0.5f, 1});
            caption->transform().SetSize({560, 56});
            caption->transform().SetAnchoredPosition({0, -240});  // below the share button in the corner
            auto* text = caption->AddComponent<eng::Text>();
            text->fontSize = 40;
            text->fontStyle = eng::FontStyle::Bold;
            text->alignment = eng::TextAnchor::MiddleCenter;
            text->color = {0.55f, 0.3f, 0.12f, 1};
            text->raycastTarget = false;
        }
    if (eng::GameObject* caption = lose->Find("txt_reached")) caption->SetActive(known);
    if (!strip) return;
    strip->SetActive(known);
    if (!known) return;
    ShowGoals(strip, goals, left);
    int reached = 0;
    // A goal counts as reached when nothing is left of it, overshoot included: left values 0, 3
    // and -1 give 2 of 3.
    for (int l : *left) reached += l <= 0;
    if (eng::GameObject* caption = lose->Find("txt_reached"))
        if (auto* text = caption->GetComponent<eng::Text>())
            text->text = eng::StrFormat(
                LocalizationMgr::GetString("Goals reached: {0} of {1}").value_or("Goals reached: {0} of {1}"), reached,
                static_cast<int>(goals->size()));
}

// Reached only after a win with no level info for the following check point. Both the title and
// its shadow get the text, since they are separate nodes that must read the same.
void Panel_Result::ShowEveryLevelPassed() {
    eng::GameObject* win = tra_win.Get();
    if (!win) return;
    const std::string title = LocalizationMgr::GetString("Every level passed!").value_or("Every level passed!");
    for (const char* name : {"txt_title", "txt_title_shadow"})
        if (eng::GameObject* node = win->FindDeep(name))
            if (auto* text = node->GetComponent<eng::Text>()) {
                text->text = title;
                text->horizontalOverflow = eng::HorizontalWrapMode::Overflow;
            }
    // Nothing comes after the last check point: no "next", which would only play it again.
    if (eng::GameObject* next = win->FindDeep("btn_next")) next->SetActive(false);
}

// Moves two values by different rules. curCheckPoint follows any win that has a successor, while
// passCP advances only when the won check point equals it. With passCP at 12, winning 12 gives 13
// for both; replaying 5 sets curCheckPoint to 6 and leaves passCP at 12. Winning the last one
// still raises passCP past it.
void Panel_Result::RecordWin(int won) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (data.GetLevelInfo(won + 1))
        data.curCheckPoint = won + 1;
    else
        // The last check point: there is no next one to move to, so it stays the current one.
        eng::Log::Info(kTag, eng::StrFormat("check point {0} is the last one", won));
    // Only the current check point unlocks the next; a replayed or out-of-order one moves nothing.
    if (data.passCP() == won) data.passCP(won + 1);
}

// Rebuilds the strip from its "goal" child, which is kept as the model while other children are
// destroyed. Null goals therefore leave the strip cleared. Without left the entries show the
// amounts asked for; with it they show progress and a tick.
void Panel_Result::ShowGoals(eng::GameObject* holder, const std::vector<std::pair<int, int>>* goals,
                             const std::vector<int>* left) {
    if (!holder) return;
    for (eng::GameObject* child : holder->Children())
        if (child->GetName() != "goal") eng::DestroyImmediate(child);
    eng::GameObject* tmpl = holder->Find("goal");
    if (!goals || !tmpl) return;
    constexpr float kSpacing = 130;
    // Centres the row on the holder: three goals stand at -130, 0 and 130. The empty case is
    // handled apart because size() - 1 would wrap around on an unsigned zero.
    const float first = -0.5f * kSpacing * static_cast<float>(goals->empty() ? 0 : goals->size() - 1);
    for (size_t i = 0; i < goals->size(); ++i) {
        const auto [level, count] = (*goals)[i];
        eng::GameObject* entry = eng::Instantiate(*tmpl, holder);
        if (!entry) continue;
        // Any name but "goal" marks the entry for removal by the next call.
        entry->SetName(std::to_string(level));
        entry->transform().SetLocalPosition({first + kSpacing * static_cast<float>(i), 0, 0});
        if (eng::GameObject* img = entry->Find("img"))
            if (auto* image = img->GetComponent<eng::Image>()) image->sprite = SpTools::GetSprite(std::to_string(level), "Target");
        // Clamping keeps the text between 0 and the count: for a count of 10, 3 left reads "7/10",
        // and -2 left reads "10/10" with the tick on. std::clamp needs a count that is not
        // negative.
        const int missing = left && i < left->size() ? std::clamp((*left)[i], 0, count) : 0;
        if (eng::GameObject* num = entry->Find("txt_num"))
            if (auto* text = num->GetComponent<eng::Text>())
                text->text = left ? eng::StrFormat("{0}/{1}", count - missing, count) : eng::StrFormat("x{0}", count);
        if (eng::GameObject* tick = entry->Find("img_zero"); tick && left) tick->SetActive(missing == 0);
        // Switched on last, when its picture and text are set, whatever state the model was in.
        entry->SetActive(true);
    }
}

void Panel_Result::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    UIManager& ui = UIManager::Instance();
    // Null when no game window exists; "btn_next" and "btn_restart" then lead to the welcome
    // screen instead.
    Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get();
    if (name == "btn_next" || name == "btn_restart") {
        ui.DestroyWindow(this);
        if (!game) {
            eng::Log::Warning(kTag, "no game window to play in; back to the welcome screen");
            ui.ShowWindow<Panel_Welcome>(nullptr);
        } else if (name == "btn_next") {
            game->NextCP();
        } else {
            game->RestartGame();
        }
    } else if (name == "btn_main") {
        WatermelonEvent::ReturnClick();
        ui.DestroyWindow(this);
        GoHome();
    } else if (name == "btn_share") {
        ShareScript::ShareBtnPress(GlobalDataManager::Instance().score());
    } else if (name == "btn_wrif") {
        const std::string url = Settings::PromotionUrl();
        if (!url.empty() && !eng::OpenUrl(url))
            eng::Log::Warning(kTag, eng::StrFormat("the promotion link {0} did not open", url));
    }
}

// Closes the game window, if there is one, before the welcome screen opens. Keep it free of this
// window's members: "btn_main" calls it after DestroyWindow(this).
void Panel_Result::GoHome() {
    UIManager& ui = UIManager::Instance();
    if (GlobalDataManager::Instance().mainGame) ui.DestroyWindow<Panel_MainGame>();
    ui.ShowWindow<Panel_Welcome>(nullptr);
}

/*
 * Shows the leaderboard window, with a tab each for the day, month and all-time boards. OnInit
 * gathers the nodes and connects the tabs, and each refill then puts the device's own data in
 * place at once while the world boards are fetched. Tab presses and arriving boards both end in
 * ShowPeriod, which hands the data of the chosen period to the body and changes the background.
 * The countdown texts run separately, on an event subscribed in OnInit and dropped in
 * OnDestroyWindow.
 */
#include "game/ui/leaderboard/Panel_Rank.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocaleFormat.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/TemplateNodes.h"
#include "game/ui/UIManager.h"
#include "game/ui/leaderboard/GRadioButton.h"
#include "game/ui/leaderboard/Rank_MainRank.h"

namespace {
constexpr const char* kTag = "Panel_Rank";

// The named node only serves as a store for its sprite. The shared pointer keeps the picture, and
// null, after a warning, means the template has none.
std::shared_ptr<eng::Sprite> PictureOf(const eng::GameObject& root, std::string_view name) {
    eng::Image* image = FindComponent<eng::Image>(root, name, kTag);
    return image ? image->sprite : nullptr;
}

void Write(const eng::Handle<eng::Text>& text, const std::string& value) {
    if (eng::Text* t = text.Get()) t->text = value;
}
}  // namespace

// These are the names that OnInitProperty and OnInit look up; a change there has to be made here
// too.
const std::vector<std::string_view>& Panel_Rank::LookedUpNames() {
    static const std::vector<std::string_view> names = {
        "tra_animation",           "btn_Back",
        "rank_MainRank",           "btn_GRadioButton_Day",
        "btn_GRadioButton_Mon",    "btn_GRadioButton_All",
        "txt_RemainingTime_Day_1", "txt_RemainingTime_Day_2",
        "txt_RemainingTime_Month_1", "txt_RemainingTime_Month_2",
        "bg",                      "sprite_Day",
        "sprite_Month",            "sprite_All"};
    return names;
}

// The translated line is the format pattern, and a missing translation leaves the key in its
// place. The cast to seconds drops the fraction, so 90.7 seconds are formatted as 90.
std::string Panel_Rank::CountdownText(std::chrono::system_clock::duration remaining, bool monthly) {
    const char* key = monthly ? kMonthCountdownKey : kDayCountdownKey;
    const std::string line = LocalizationMgr::GetString(key).value_or(key);
    return eng::StrFormat(line, eng::FormatCountdown(std::chrono::duration_cast<std::chrono::seconds>(remaining)));
}

void Panel_Rank::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    // Looked up directly and not through FindNode, so a template without this node gives no
    // warning.
    _showAnimation = gameObject().FindDeep("tra_animation");
}

void Panel_Rank::OnInit() {
    const eng::GameObject& root = gameObject();
    btn_Back = FindNode(root, "btn_Back", kTag);
    rank_MainRank = FindComponent<Rank_MainRank>(root, "rank_MainRank", kTag);
    btn_GRadioButton_Day = FindComponent<GRadioButton>(root, "btn_GRadioButton_Day", kTag);
    btn_GRadioButton_Mon = FindComponent<GRadioButton>(root, "btn_GRadioButton_Mon", kTag);
    btn_GRadioButton_All = FindComponent<GRadioButton>(root, "btn_GRadioButton_All", kTag);
    // The keyboard and the pad reach the tabs as they reach buttons: each tab gets a plain button
    // (no look of its own) whose press selects it.
    for (GRadioButton* tab : root.GetComponentsInChildren<GRadioButton>(true))
        if (!tab->gameObject().GetComponent<eng::Button>()) tab->gameObject().AddComponent<eng::Button>()->transition = eng::Button::Transition::None;
    txt_RemainingTime_Day_1 = FindComponent<eng::Text>(root, "txt_RemainingTime_Day_1", kTag);
    txt_RemainingTime_Day_2 = FindComponent<eng::Text>(root, "txt_RemainingTime_Day_2", kTag);
    txt_RemainingTime_Month_1 = FindComponent<eng::Text>(root, "txt_RemainingTime_Month_1", kTag);
    txt_RemainingTime_Month_2 = FindComponent<eng::Text>(root, "txt_RemainingTime_Month_2", kTag);
    bg = FindComponent<eng::Image>(root, "bg", kTag);
    sprite_Day = PictureOf(root, "sprite_Day");
    sprite_Month = PictureOf(root, "sprite_Month");
    sprite_All = PictureOf(root, "sprite_All");

    if (Rank_MainRank* body = rank_MainRank.Get()) {
        // The body has to be initialised before its buttons and lists are read below.
        body->Init();
        // The layout shows one list before any tab is chosen; its tab is marked to match, so the
        // player sees which list it is.
        GRadioButton* personal = body->btn_GRadioButton_Personal.Get();
        GRadioButton* server = body->btn_GRadioButton_Server.Get();
        eng::GameObject* personalList = body->parent_Texts_Personal.Get();
        // Nothing is clicked if a tab is missing or one is already selected. The server tab is
        // chosen only when the personal list exists and is switched off; a missing list counts as
        // personal.
        if (personal && server && !personal->isSelected && !server->isSelected)
            (personalList && !personalList->activeSelf() ? server : personal)->Click();
    }
    // The tabs' handlers hold a handle, so a call after the window is gone does nothing.
    eng::Handle<Panel_Rank> self(this);
    for (RankPeriod period : kRankPeriods) {
        if (GRadioButton* tab = Tab(period)) {
            // Init comes before Subscribe so that the tab's own look changes first and the
            // window's handler runs after it.
            tab->Init();
            tab->onSelected.Subscribe([self, period] {
                if (Panel_Rank* window = self.Get()) window->ShowPeriod(period);
            });
        }
    }
    // Zero stands for no subscription, which keeps a repeated OnInit from subscribing twice. The
    // handler captures a plain `this`, so OnDestroyWindow must remove it before the window goes.
    if (m_RefreshTimeSubscription == 0)
        m_RefreshTimeSubscription = PlayerDataManager::Instance().onRefreshTime.Subscribe([this] { RefreshTime(); });
    // Fills the countdowns now, without waiting for the first event.
    RefreshTime();
}

void Panel_Rank::OnAfterShow(UIWindowContextData*) { RefreshRank(); }

void Panel_Rank::RefreshRank() {
    // Each refill takes a new number, and its fetch remembers it. If the window is filled again as
    // number 2 while fetch 1 is still running, the check given to fetch 1 turns false and its
    // boards no longer belong here.
    const int fill = ++m_Fill;
    // Everything the device knows is there at once; the world pages start empty.
    for (RankPeriod period : kRankPeriods) {
        WorldData(period) = EmptyWorldBoard(period);
        PersonalData(period) = PersonalBoard(period);
    }
    data_UserRankData_Server = PersonalAllRankData{};
    data_UserRankData_Server.Rank = OwnWorldRanks();
    // Must follow the assignments above, because selecting a period draws from that data straight
    // away.
    SelectPeriod(RankPeriod::Day);

    eng::Handle<Panel_Rank> self(this);
    // The second function uses the handle untested, so it may run only when the first has just
    // returned true.
    FetchWorldBoards([self, fill] { return self && self->m_Fill == fill; },
                     [self](RankPeriod period, GameRank::RankData board) {
                         self->WorldData(period) = std::move(board);
                         // A board for another period is only stored; it is drawn when its tab is
                         // chosen.
                         if (self->m_Shown == period) self->ShowPeriod(period);
                     });

    if (Rank_MainRank* body = rank_MainRank.Get()) body->SetLastScore(GlobalDataManager::Instance().last_Score());
}

// Clicking a tab that is already selected raises no event, as when the window opens again with the
// day tab still chosen. In that case, or with no tab at all, the period is drawn directly.
void Panel_Rank::SelectPeriod(RankPeriod period) {
    GRadioButton* tab = Tab(period);
    if (tab && !tab->isSelected) tab->Click();
    else ShowPeriod(period);
}

void Panel_Rank::ShowPeriod(RankPeriod period) {
    m_Shown = period;
    // Without world ranks for the player, a default-constructed record stands in.
    const ServerUserRankData own = data_UserRankData_Server.Rank.value_or(ServerUserRankData{});
    if (Rank_MainRank* body = rank_MainRank.Get())
        body->SetData(&PersonalData(period), &WorldData(period), OwnRank(own, period),
                      GlobalDataManager::Instance().UserName(), OwnScore(own, period));
    const std::shared_ptr<eng::Sprite>& picture =
        period == RankPeriod::Day ? sprite_Day : period == RankPeriod::Month ? sprite_Month : sprite_All;
    // A period without a picture keeps the background that was there before.
    if (eng::Image* image = bg.Get(); image && picture) image->sprite = picture;
}

// Runs once from OnInit and then on each onRefreshTime event.
void Panel_Rank::RefreshTime() {
    PlayerDataManager& manager = PlayerDataManager::Instance();
    // Each countdown once, saying which board it counts down to; the second places stay empty.
    Write(txt_RemainingTime_Day_1, CountdownText(manager.GetRefeshRankRemainingTime_Daily(), false));
    Write(txt_RemainingTime_Month_1, CountdownText(manager.GetRefeshRankRemainingTime_Month(), true));
    Write(txt_RemainingTime_Day_2, "");
    Write(txt_RemainingTime_Month_2, "");
}

// Buttons are told apart by node name for going back and by component for the tabs; other buttons
// do nothing here.
void Panel_Rank::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    if (button->GetName() == "btn_Back") UIManager::Instance().HideWindow(this, true, nullptr);
    // A tab pressed by a key (a pointer's click has selected it already: selecting again does nothing).
    if (GRadioButton* tab = button->GetComponent<GRadioButton>()) tab->Click();
}

void Panel_Rank::OnAndroidBackDown() { UIManager::Instance().HideWindow(this, true, nullptr); }

void Panel_Rank::OnDestroyWindow() {
    // Asks for the manager without creating it, so that closing the window during shutdown does
    // not build a new one.
    if (PlayerDataManager* manager = PlayerDataManager::InstanceNotAutoCreate())
        manager->onRefreshTime.Unsubscribe(m_RefreshTimeSubscription);
    // Back to zero, so a later OnInit would subscribe again.
    m_RefreshTimeSubscription = 0;
}

// The result is null when the template lacks the tab, so callers test it. The all-time tab is
// returned after the switch, which gives every path a return value.
GRadioButton* Panel_Rank::Tab(RankPeriod period) const {
    switch (period) {
    case RankPeriod::Day: return btn_GRadioButton_Day.Get();
    case RankPeriod::Month: return btn_GRadioButton_Mon.Get();
    case RankPeriod::All: break;
    }
    return btn_GRadioButton_All.Get();
}

// Returns the member itself, not a copy: RefreshRank assigns through the reference and ShowPeriod
// passes its address on. PersonalData works the same way.
GameRank::RankData& Panel_Rank::WorldData(RankPeriod period) {
    return period == RankPeriod::Day ? data_Daily_Server : period == RankPeriod::Month ? data_Month_Server : data_All_Server;
}

GameRank::RankData& Panel_Rank::PersonalData(RankPeriod period) {
    return period == RankPeriod::Day     ? data_Daily_Personal
           : period == RankPeriod::Month ? data_Month_Personal
                                         : data_All_Personal;
}

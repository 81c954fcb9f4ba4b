/*
 * Runs the opening screen, from which the player reaches the game, the level map, the leaderboards
 * and the settings. OnInit fills handles from the template, writes the best score, picks the logo
 * and subscribes to the progress event; OnDestroyWindow ends that subscription. The level label is
 * rewritten by UpdatePassLvl at build, on each progress event and on a language change. Taps are
 * sorted by button name, and starting the endless game is the one path here that destroys the
 * window.
 */
#include "game/ui/screens/Panel_Welcome.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/Platform.h"
#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/UpdataManager.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Panel_MainGame.h"
#include "game/ui/TemplateNodes.h"
#include "game/ui/UIManager.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Setting.h"

namespace {
constexpr const char* kTag = "Panel_Welcome";
// One full turn of the rays takes 60 seconds.
constexpr float kRaysDegreesPerSecond = 6;

// Returns null both for a missing node and for a node without a Text, and logs here only in the
// second case. Callers check the handle before they write to it.
eng::Text* FindText(const eng::GameObject& root, std::string_view name) {
    eng::GameObject* node = FindNode(root, name, kTag);
    eng::Text* text = node ? node->GetComponent<eng::Text>() : nullptr;
    if (node && !text) eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" has no Text", std::string(name)));
    return text;
}
}  // namespace

const std::vector<std::string_view>& Panel_Welcome::LookedUpNames() {
    static const std::vector<std::string_view> names = {"img_logo_JP", "img_logo_English", "txt_highest", "txt_passLvl",
                                                        "txt_challenge", "btn_rank",       "btn_start",   "btn_lvl",
                                                        "btn_setting", "btn_quit"};
    return names;
}

void Panel_Welcome::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Normal;
    property.bgMaskMode = UIWindowBgMaskMode::Black;
}

void Panel_Welcome::OnInit() {
    const eng::GameObject& root = gameObject();
    img_logo_JP = FindNode(root, "img_logo_JP", kTag);
    img_logo_English = FindNode(root, "img_logo_English", kTag);
    txt_highest = FindText(root, "txt_highest");
    txt_passLvl = FindText(root, "txt_passLvl");
    txt_challenge = FindText(root, "txt_challenge");
    btn_rank = FindNode(root, "btn_rank", kTag);
    // Looked up without the warning tag: the rays are decoration, and OnUpdate skips them when
    // they are absent.
    m_Rays = root.FindDeep("img_rays");

    GlobalDataManager& data = GlobalDataManager::Instance();
    if (eng::Text* best = txt_highest.Get()) best->text = std::to_string(data.highest_score());
    UpdatePassLvl();
    // Token 0 stands for "not subscribed", so a repeated OnInit does not add a second callback.
    // The callback captures this window, which is why it must be removed before the window goes
    // away.
    if (m_PassLvlSubscription == 0)
        m_PassLvlSubscription = UpdataManager::UpdatePassLvl.Subscribe([this] { UpdatePassLvl(); });

    // Both logos go off first, so that whatever state the template left them in, at most one is
    // visible afterwards.
    if (eng::GameObject* jp = img_logo_JP.Get()) jp->SetActive(false);
    if (eng::GameObject* en = img_logo_English.Get()) en->SetActive(false);
    const bool japanese = LocalizationMgr::DeviceLanguage() == "Japanese";
    if (eng::GameObject* logo = (japanese ? img_logo_JP : img_logo_English).Get()) logo->SetActive(true);
    // The browser's page cannot be closed from inside it.
    if (eng::GameObject* quit = root.FindDeep("btn_quit")) quit->SetActive(eng::CanQuit());
}

void Panel_Welcome::UpdatePassLvl() {
    eng::Text* label = txt_passLvl.Get();
    if (!label) return;
    // Without the table's text the key itself reads well enough.
    const std::string level = LocalizationMgr::GetString("Level").value_or("Level");
    // Once every check point is passed the progress reads one past the last: show the last.
    const GlobalDataManager& data = GlobalDataManager::Instance();
    // Progress 301 with 300 check points shows 300, and progress 0 shows 1. The inner max keeps
    // the upper bound at 1 or more, because std::clamp requires that the lower bound does not
    // exceed the upper.
    label->text = level + " " + std::to_string(std::clamp(data.passCP(), 1, std::max(1, data.maxCP)));
}

void Panel_Welcome::OnAfterShow(UIWindowContextData*) {
    // An empty stored name is the sign that none was given yet, so the question returns at each
    // showing until one is stored.
    if (GlobalDataManager::Instance().UserName().empty()) OpenEditName();
}

void Panel_Welcome::OpenEditName() {
    eng::Log::Info(kTag, "the player has no name yet; asking for one");
    UIManager::Instance().ShowWindow<Panel_EditName>(nullptr);
}

void Panel_Welcome::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    const std::string& name = button->GetName();
    if (name == "btn_start") {
        StartEndlessGame();
    } else if (name == "btn_lvl") {
        if (!UIManager::Instance().ShowWindow<Panel_MapCheckPoint>(nullptr))
            eng::Log::Warning(kTag, "the level map did not open; the welcome screen stays");
    } else if (name == "btn_rank") {
        UIManager::Instance().ShowWindow<Panel_Rank>(nullptr);
    } else if (name == "btn_setting") {
        UIManager::Instance().ShowWindow<Panel_Setting>(nullptr);
    } else if (name == "btn_quit") {
        AskQuit();
    }
}

void Panel_Welcome::AskQuit() {
    // The back key also leads here, so hiding the quit button in OnInit is not enough where the
    // program cannot end itself.
    if (!eng::CanQuit()) return;
    Panel_Confirm::Ask({"Quit the game?", "Your progress is saved", "Quit", "Stay", [] {
                            eng::Log::Info(kTag, "the player quit from the welcome screen");
                            // Runs only once the player confirms; the runtime is fetched at that
                            // moment and may be null.
                            if (eng::Runtime* runtime = eng::Runtime::Current()) runtime->RequestQuit(0);
                        }});
}

void Panel_Welcome::StartEndlessGame() {
    GlobalDataManager::Instance().GameStartEvent();
    UIManager& ui = UIManager::Instance();
    if (!ui.ShowWindow<Panel_MainGame>(nullptr)) {
        // The manager has said why; leaving the player on a blank screen would be worse than staying.
        eng::Log::Warning(kTag, "the game window did not open; the welcome screen stays");
        return;
    }
    // Destroyed only after the game window has opened, so a failed opening leaves a usable screen.
    // Keep this last: the window should not touch its own members afterwards.
    ui.DestroyWindow(this);
}

void Panel_Welcome::OnUpdate() {
    if (eng::GameObject* rays = m_Rays.Get()) {
        eng::Transform& t = rays->transform();
        // fmod keeps the angle below a full turn, so it does not grow and lose float precision
        // over a long stay: 359.95 plus a step of 0.1 becomes 0.05.
        t.SetLocalRotation(std::fmod(t.localRotation() + kRaysDegreesPerSecond * eng::Time::deltaTime(), 360.f));
    }
}

void Panel_Welcome::OnDestroyWindow() {
    UpdataManager::UpdatePassLvl.Unsubscribe(m_PassLvlSubscription);
    // Back to 0, so that a later OnInit would subscribe again.
    m_PassLvlSubscription = 0;
}

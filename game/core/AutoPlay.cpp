#include "game/core/AutoPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/io/HttpClient.h"
#include "engine/ui/InputField.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/UpdataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {
constexpr const char* kTag = "AutoPlay";
constexpr int kRetryFrames = 70;     // a click that changed nothing is tried again after this
constexpr int kOverlayFrames = 30;   // lets an overlay finish opening before its buttons are pressed
constexpr int kSteerFrames = 210;    // a fruit that cannot reach its target is dropped where it is
constexpr int kStuckFrames = 2100;   // 30 s without the expected window: the run stops with a message
constexpr float kSampleStep = 8.f;   // pile units between the drop points looked at
constexpr float kBuryPenalty = 150.f;  // landing on a smaller fruit buries it

GlobalDataManager& Gdm() { return GlobalDataManager::Instance(); }

bool IsShown(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}
}  // namespace

AutoPlay::AutoPlay(eng::Runtime& runtime, AutoPlayDef def) : m_Runtime(runtime), m_Def(std::move(def)) {
    m_Def.games = std::max(1, m_Def.games);
    m_Def.maxFramesPerGame = std::max(1, m_Def.maxFramesPerGame);
    // Every merge writes a higher score; the restart writes 0.
    m_ScoreToken = UpdataManager::UpdateScore.Subscribe([this](int score) {
        if (m_Phase == Phase::Playing && score > m_LastScore) ++m_Current.merges;
        m_LastScore = score;
    });
}

AutoPlay::~AutoPlay() { UpdataManager::UpdateScore.Unsubscribe(m_ScoreToken); }

void AutoPlay::Input() {
    const auto now = std::chrono::steady_clock::now();
    // Start to start of the frame: the whole of Runtime::Frame (the headless loop adds nothing).
    if (m_HaveStart) m_FrameUs.push_back(std::chrono::duration<double, std::micro>(now - m_FrameStart).count());
    m_HaveStart = m_Phase == Phase::Playing || m_Phase == Phase::Ending;
    m_FrameStart = now;
}

void AutoPlay::EndFrame() {
    if (m_Phase == Phase::Done) return;
    if (m_SpaceDown) {
        eng::Input::QueueKey(eng::Key::Space, false);
        m_SpaceDown = false;
    }
    if (m_Wait > 0) --m_Wait;
    Panel_MainGame* game = Gdm().mainGame.Get();
    switch (m_Phase) {
        case Phase::Welcome:
            if (game && game->GetCurWM()) {
                m_Phase = Phase::Playing;
                m_Current = {};
                m_GameStart = eng::Time::time();
                m_LastScore = Gdm().score();
                m_Aimed = {};
            } else {
                StepWelcome();
            }
            break;
        case Phase::Playing:
            if (game) StepPlaying(*game);
            break;
        case Phase::Ending:
            if (game) StepEnding(*game);
            break;
        case Phase::Draining:
            StepDraining();
            break;
        case Phase::Done:
            break;
    }
}

void AutoPlay::StepDraining() {
    // A chain of requests leaves a frame or two between one answer and the next request.
    constexpr int kQuietFrames = 20;
    constexpr auto kLongest = std::chrono::seconds(5);
    m_QuietFrames = eng::HttpClient::InFlightCount() == 0 ? m_QuietFrames + 1 : 0;
    if (m_QuietFrames >= kQuietFrames || std::chrono::steady_clock::now() - m_DrainStart > kLongest) Finish();
}

void AutoPlay::StepWelcome() {
    if (++m_Stuck > kStuckFrames) {
        m_ReportError = "the bot found no way into a game (no start button on the welcome window)";
        Finish();
        return;
    }
    if (m_Wait > 0) return;
    // A first start asks for a leaderboard name over the welcome screen: the bot gives one.
    if (auto* popup = m_Runtime.GetScene().FindObjectOfType<Panel_EditName>(); popup && popup->IsShown()) {
        if (eng::InputField* field = popup->inputField.Get(); field && field->text().empty()) field->SetText(m_Def.botName);
        ClickNode(popup->btn_Ensure.Get());
        m_Wait = kRetryFrames;
        return;
    }
    auto* welcome = m_Runtime.GetScene().FindObjectOfType<Panel_Welcome>();
    eng::GameObject* start = welcome ? welcome->gameObject().FindDeep("btn_start") : nullptr;
    if (!IsShown(start)) return;
    ClickNode(start);
    m_Wait = kRetryFrames;
}

void AutoPlay::StepPlaying(Panel_MainGame& game) {
    ++m_Current.frames;
    eng::GameObject* pileRoot = game.tra_wm.Get();
    if (!pileRoot || !game.cloud) return;

    std::vector<PileFruit> pile;
    for (eng::GameObject* child : pileRoot->Children()) {
        auto* wm = child->GetComponent<Watermelon>();
        if (!wm || child->IsDestroying()) continue;
        const eng::Vec3 p = child->transform().localPosition();
        const float width = wm->rectTransform ? wm->rectTransform->rect().width : 0.f;
        pile.push_back({{p.x, p.y}, width * 0.5f * child->transform().localScale().x, wm->cur_level});
        m_Current.max_level = std::max(m_Current.max_level, wm->cur_level);
    }

    if (Gdm().islose || m_Current.frames >= m_Def.maxFramesPerGame) {
        HoldKey(eng::Key::Unknown);
        m_Current.capped = !Gdm().islose;
        m_Phase = Phase::Ending;
        m_Stuck = 0;
        m_Wait = 0;
        m_PressedRestart = false;
        return;
    }

    // The achievement overlay waits for a tap; the bot closes it.
    if (eng::GameObject* cheer = game.tra_challengeLose.Get(); IsShown(cheer)) {
        HoldKey(eng::Key::Unknown);
        if (m_Wait == 0) {
            ClickNode(cheer->FindDeep("btn_chaInterAds"));
            m_Wait = kRetryFrames;
        }
        return;
    }

    Watermelon* hanging = game.GetCurWM();
    if (m_Aimed.Get() != hanging) {
        // The fruit aimed at before left the dropper: dropped if it now lies in the pile.
        if (Watermelon* was = m_Aimed.Get(); was && was->gameObject().GetParent() == pileRoot) ++m_Current.drops;
        m_Aimed = hanging;
        m_Reached = false;
        m_Fired = false;
        m_Wait = 0;
        if (hanging) {
            m_Current.max_level = std::max(m_Current.max_level, hanging->cur_level);
            const float width = hanging->rectTransform ? hanging->rectTransform->rect().width : 0.f;
            const eng::Transform& space = pileRoot->transform();
            const float y = game.cloud->transform().position().y;
            float minX = -1e4f, maxX = 1e4f;
            if (eng::GameObject* l = game.cloud->cloud_Left.Get())
                minX = space.InverseTransformPoint({l->transform().position().x, y}).x;
            if (eng::GameObject* r = game.cloud->cloud_Right.Get())
                maxX = space.InverseTransformPoint({r->transform().position().x, y}).x;
            if (minX > maxX) std::swap(minX, maxX);
            const float local = ChooseTarget(hanging->cur_level, width * 0.5f, pile, minX, maxX);
            m_TargetX = space.TransformPoint({local, 0}).x;
            m_Wait = kSteerFrames;
        }
    }
    if (!hanging) return;

    // The bot plays with the mouse: it points at the target over the field, waits for the
    // dropper to follow, and clicks there.
    game.cloud->followMouse = true;
    eng::GameObject* area = game.input_Button_Fire ? &game.input_Button_Fire->gameObject() : nullptr;
    eng::Affine2 pileToScreen, areaToScreen;
    if (!area || !eng::LocalToScreenMatrix(pileRoot->transform(), pileToScreen) ||
        !eng::LocalToScreenMatrix(area->transform(), areaToScreen))
        return;
    const float targetLocal = pileRoot->transform().InverseTransformPoint({m_TargetX, 0}).x;
    const eng::Vec2 point{pileToScreen.Apply({targetLocal, 0}).x, areaToScreen.Apply(area->transform().rect().Center()).y};
    const float x = game.cloud->transform().position().x;
    if (!m_Reached) {
        if (std::fabs(m_TargetX - x) <= 0.5f || m_Wait == 0) {
            m_Reached = true;
        } else if (!(point == m_Pointed)) {
            eng::Input::QueuePointerMove(-1, point);
            m_Pointed = point;
        }
        m_LastCloudX = x;
        return;
    }
    m_LastCloudX = x;
    if (game._canTouch > 0) return;
    if (!m_Fired || m_Wait == 0) {
        eng::Input::QueuePointerDown(-1, point);
        eng::Input::QueuePointerUp(-1, point);
        m_Fired = true;
        m_Wait = kRetryFrames;
    }
}

void AutoPlay::StepEnding(Panel_MainGame& game) {
    // A lost game ends on the lose window; a capped one (or one whose lose window is missing)
    // restarts from the pause overlay.
    eng::GameObject* pause = game.tra_pause.Get();
    auto* loseWindow = m_Runtime.GetScene().FindObjectOfType<Panel_Lose>();
    const bool loseShown = loseWindow && loseWindow->IsShown();
    eng::GameObject* restart = loseShown ? loseWindow->gameObject().FindDeep("btn_restart")
                                         : pause ? pause->FindDeep("btn_restart") : nullptr;
    if (++m_Stuck > kStuckFrames) {
        m_ReportError = "the bot found no restart button after a game";
        Finish();
        return;
    }
    // A big fruit made while the game was ending has its achievement pop up over the other
    // overlays, the restart button included: closed first, as in play.
    if (eng::GameObject* cheer = game.tra_challengeLose.Get(); IsShown(cheer)) {
        if (!m_PressedRestart) ++m_Current.frames;
        if (m_Wait == 0) {
            ClickNode(cheer->FindDeep("btn_chaInterAds"));
            m_Wait = kRetryFrames;
        }
        return;
    }
    if (!m_PressedRestart) {
        ++m_Current.frames;
        // The bot declines the revival: its games end where they were lost.
        if (eng::GameObject* offer = game.tra_lose.Get(); IsShown(offer)) {
            if (m_Wait == 0) {
                ClickNode(offer->FindDeep("btn_closeLose"));
                m_Wait = kRetryFrames;
            }
            return;
        }
        if (!IsShown(restart)) {
            // A lost game opens the overlay on its own after the sweep; a capped one is paused.
            if (m_Current.capped && m_Wait == 0) {
                ClickNode(game.gameObject().FindDeep("btn_pause"));
                m_Wait = kRetryFrames;
            }
            return;
        }
        if (m_Wait > kOverlayFrames) m_Wait = kOverlayFrames;
        if (m_Wait > 0) return;
        FinishGame(m_Current.capped);
        if (m_Phase != Phase::Ending) return;
        m_PressedRestart = true;
        ClickNode(restart);
        m_Wait = kRetryFrames;
        return;
    }
    // Waiting for the new game: no loss, no overlay, a fruit hanging.
    if (!Gdm().islose && !IsShown(pause) && !loseShown && game.GetCurWM()) {
        m_Phase = Phase::Playing;
        m_Current = {};
        m_GameStart = eng::Time::time();
        m_LastScore = Gdm().score();
        m_Aimed = {};
        return;
    }
    if (m_Wait == 0 && IsShown(restart)) {
        ClickNode(restart);
        m_Wait = kRetryFrames;
    }
}

void AutoPlay::FinishGame(bool capped) {
    m_Current.score = Gdm().score();
    m_Current.capped = capped;
    // Milliseconds are all a report needs, and they print the same on every run.
    m_Current.game_seconds = std::round((eng::Time::time() - m_GameStart) * 1000.0) / 1000.0;
    m_Games.push_back(m_Current);
    if (static_cast<int>(m_Games.size()) < m_Def.games) return;
    // The last game's score post and the board fetches after it are let finish before the run stops.
    m_Phase = Phase::Draining;
    m_QuietFrames = 0;
    m_DrainStart = std::chrono::steady_clock::now();
}

void AutoPlay::ClickNode(eng::GameObject* node) {
    if (!node) return;
    eng::Affine2 m;
    if (!eng::LocalToScreenMatrix(node->transform(), m)) return;
    const eng::Vec2 p = m.Apply(node->transform().rect().Center());
    eng::Input::QueuePointerDown(-1, p);
    eng::Input::QueuePointerUp(-1, p);
}

void AutoPlay::HoldKey(eng::Key key) {
    if (key == m_Held) return;
    if (m_Held != eng::Key::Unknown) eng::Input::QueueKey(m_Held, false);
    if (key != eng::Key::Unknown) eng::Input::QueueKey(key, true);
    m_Held = key;
}

float AutoPlay::ChooseTarget(int level, float radius, const std::vector<PileFruit>& pile, float minX, float maxX) {
    float bestX = (minX + maxX) * 0.5f;
    float bestScore = -std::numeric_limits<float>::infinity();
    auto consider = [&](float x) {
        // Where the fruit's centre comes to rest dropped straight down at x, and on what.
        float landing = -1e5f;
        const PileFruit* hit = nullptr;
        for (const PileFruit& f : pile) {
            const float reach = f.radius + radius;
            const float dx = x - f.pos.x;
            if (std::fabs(dx) >= reach) continue;
            const float y = f.pos.y + std::sqrt(reach * reach - dx * dx);
            if (y > landing) landing = y, hit = &f;
        }
        float score;
        if (hit && hit->level == level)
            score = 1e6f + hit->pos.y - std::fabs(x - hit->pos.x);  // a merge, the more head-on the better
        else
            score = -landing - (hit && hit->level < level ? kBuryPenalty : 0.f);
        if (score > bestScore) bestScore = score, bestX = x;
    };
    for (const PileFruit& f : pile)
        if (f.level == level) consider(std::clamp(f.pos.x, minX, maxX));
    for (float x = minX; x <= maxX; x += kSampleStep) consider(x);
    return bestX;
}

std::string AutoPlay::ReportJson() const {
    nlohmann::json games = nlohmann::json::array();
    for (const AutoPlayGame& g : m_Games) {
        nlohmann::json one = {{"score", g.score},   {"drops", g.drops},   {"merges", g.merges},
                              {"max_level", g.max_level}, {"frames", g.frames}, {"game_seconds", g.game_seconds}};
        if (g.capped) one["capped"] = true;
        games.push_back(std::move(one));
    }
    nlohmann::json report = {{"games", games},
                             {"frame_us",
                              {{"median", Percentile(m_FrameUs, 0.5)},
                               {"p99", Percentile(m_FrameUs, 0.99)},
                               {"max", m_FrameUs.empty() ? 0.0 : *std::max_element(m_FrameUs.begin(), m_FrameUs.end())}}}};
    return report.dump(2);
}

bool AutoPlay::ReportOk(std::string* error) const {
    if (error) *error = m_ReportError;
    return m_ReportError.empty();
}

void AutoPlay::Finish() {
    if (m_Written) return;
    m_Written = true;
    m_Phase = Phase::Done;
    HoldKey(eng::Key::Unknown);
    if (!m_Def.report.empty()) {
        const std::string text = ReportJson() + "\n";
        if (m_Def.report == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else {
            std::ofstream out(m_Def.report, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out) m_ReportError = "cannot write the report to '" + m_Def.report + "'";
        }
    }
    if (!m_ReportError.empty()) {
        eng::Log::Error(kTag, m_ReportError);
        return m_Runtime.RequestQuit(1);
    }
    m_Runtime.RequestQuit(0);
}

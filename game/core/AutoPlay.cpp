#include "game/core/AutoPlay.h"

#include <algorithm>
#include <cctype>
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
#include "engine/physics/Collider2D.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/io/FileWrite.h"
#include "engine/io/HttpClient.h"
#include "engine/physics/Collider2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InputField.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/UpdataManager.h"
#include "game/play/Knife.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowWidgets.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {
constexpr const char* kTag = "AutoPlay";
constexpr int kGuideSkipFrames = 50;  // a skipping bot taps the demonstration away this far in
constexpr int kRetryFrames = 70;     // a click that changed nothing is tried again after this
constexpr int kOverlayFrames = 30;   // lets an overlay finish opening before its buttons are pressed
constexpr int kSteerFrames = 210;    // a fruit that cannot reach its target is dropped where it is
constexpr int kStuckFrames = 1500;   // 30 s of ticks without the expected window: the run stops with a message
constexpr float kSampleStep = 8.f;   // pile units between the drop points looked at
constexpr float kBuryPenalty = 150.f;  // landing on a smaller fruit buries it

GlobalDataManager& Gdm() { return GlobalDataManager::Instance(); }

bool IsShown(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

constexpr double kBucketGrowth = 1.01;  // each histogram bucket is 1 % wider than the one before

// A button's rank as a way out of a popup: the lower, the more it declines or closes.
int DismissRank(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    if (has("close")) return 0;
    if (has("cancel") || has("cancle")) return 1;
    if (has("skip") || has("later") || has("no")) return 2;
    if (has("interads")) return 3;  // the achievement's plain close
    if (has("ensure") || has("ok") || has("continue")) return 4;
    // Buttons that take an offer or leave the game come last.
    if (has("alive") || has("watch") || has("knife") || has("restart") || has("main")) return 6;
    return 5;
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
    if (m_HaveStart) m_FrameUs.Add(std::chrono::duration<double, std::micro>(now - m_FrameStart).count());
    m_HaveStart = m_Phase == Phase::Playing || m_Phase == Phase::Ending;
    m_FrameStart = now;
}

void AutoPlay::EndFrame() {
    if (m_Phase == Phase::Done) return;
    if (m_SpaceDown) {
        eng::Input::QueueKey(eng::Key::Space, false);
        m_SpaceDown = false;
    }
    if (m_KnifeKeyDown) {
        eng::Input::QueueKey(eng::Key::K, false);
        m_KnifeKeyDown = false;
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
            if (game) m_Def.checkPoint > 0 ? StepCheckPointEnding(*game) : StepEnding(*game);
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
    // A first start asks for a leaderboard name over the welcome screen: the bot gives one; any
    // other popup is closed.
    if (eng::GameObject* blocker = TopBlocker(nullptr, false)) {
        Dismiss(blocker);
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
    // A first game opens with its demonstration: the bot watches it play out.
    if (Panel_MainGame::GuideShowing()) {
        HoldKey(eng::Key::Unknown);
        // A second in, as a player who has seen enough.
        if (m_Def.skipGuide && m_Current.frames == kGuideSkipFrames)
            if (UIManager* ui = UIManager::InstanceNotAutoCreate())
                if (Panel_Guide* guide = ui->GetWindow<Panel_Guide>(false, false))
                    ClickNode(guide->gameObject().FindDeep("btn_skip"));
        return;
    }
    eng::GameObject* pileRoot = game.tra_wm.Get();
    if (!pileRoot || !game.cloud) return;

    std::vector<PileFruit> pile;
    float pileTop = -1e6f;
    for (eng::GameObject* child : pileRoot->Children()) {
        auto* wm = child->GetComponent<Watermelon>();
        if (!wm || child->IsDestroying()) continue;
        // Fruits merging or flying into a goal are out of play.
        if (wm->_collider && !wm->_collider->enabled()) continue;
        const eng::Vec3 p = child->transform().localPosition();
        const float width = wm->rectTransform ? wm->rectTransform->rect().width : 0.f;
        pile.push_back({{p.x, p.y}, width * 0.5f * child->transform().localScale().x, wm->cur_level});
        if (child->GetParent() == pileRoot && wm->_collider && wm->_collider->enabled())
            pileTop = std::max(pileTop, p.y + pile.back().radius);
        m_Current.max_level = std::max(m_Current.max_level, wm->cur_level);
    }

    if (m_Def.checkPoint > 0) {
        StepCheckPoint(game);
        if (m_Phase != Phase::Playing) return;
    } else if (Gdm().islose || m_Current.frames >= m_Def.maxFramesPerGame) {
        HoldKey(eng::Key::Unknown);
        m_Current.capped = !Gdm().islose;
        m_Phase = Phase::Ending;
        m_Stuck = 0;
        m_Wait = 0;
        m_PressedRestart = false;
        return;
    }

    // Whatever waits for a tap (the achievement, a popup) is closed.
    if (eng::GameObject* blocker = TopBlocker(&game, false)) {
        HoldKey(eng::Key::Unknown);
        Dismiss(blocker);
        return;
    }

    if (m_Def.useKnife && StepKnife(game, pileTop)) return;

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
            switch (m_Def.style) {
                case BotStyle::Skilled:
                    m_TargetX = space.TransformPoint({ChooseTarget(hanging->cur_level, width * 0.5f, pile, minX, maxX), 0}).x;
                    break;
                case BotStyle::Blind: m_TargetX = space.TransformPoint({BlindTarget(m_BlindDrop++, minX, maxX), 0}).x; break;
                case BotStyle::Column: m_TargetX = game.cloud->transform().position().x; break;
            }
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
    if (!game.CanDrop()) return;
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
    eng::GameObject* blocker = TopBlocker(&game, true);
    if (++m_Stuck > kStuckFrames) {
        m_ReportError = "the bot found no restart button after a game";
        if (blocker) m_ReportError += " (on top: " + blocker->GetName() + ")";
        Finish();
        return;
    }
    // Whatever pops up over the restart (an achievement, the revival offer, which the bot
    // declines so that its games end where they were lost) is closed first.
    if (blocker) {
        if (!m_PressedRestart) ++m_Current.frames;
        Dismiss(blocker);
        return;
    }
    if (!m_PressedRestart) {
        ++m_Current.frames;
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

bool AutoPlay::StepKnife(Panel_MainGame& game, float pileTop) {
    // Close to the line: cut through the pile with a knife from the store (never a video's).
    constexpr float kHighPile = 260.f;
    if (game._knife) {
        HoldKey(eng::Key::Unknown);
        if (game.CanDrop() && !m_SpaceDown && m_Wait == 0) {
            eng::Input::QueueKey(eng::Key::Space, true);
            m_SpaceDown = true;
            m_Wait = 10;
        }
        return true;
    }
    if (game.KnifeHeld()) return true;  // on its way to the dropper
    const bool high = pileTop > game._losePos.y - kHighPile;
    if (high && Gdm().knife() > 0 && game.CanUseKnife() && game.curClickBtnName.empty() && !m_KnifeKeyDown) {
        HoldKey(eng::Key::Unknown);
        eng::Input::QueueKey(eng::Key::K, true);
        m_KnifeKeyDown = true;
        m_Wait = 0;
        return true;
    }
    return false;
}

void AutoPlay::StepCheckPoint(Panel_MainGame& game) {
    // A check-point game ends on the result window, won or lost; the bot declines the offer of
    // more fruits, so running out of them ends it too.
    // The rating window may come before the result of a win: the bot closes it unrated.
    if (auto* rating = m_Runtime.GetScene().FindObjectOfType<Panel_Rating>(); rating && rating->IsShown()) {
        HoldKey(eng::Key::Unknown);
        if (m_Wait == 0) {
            ClickNode(rating->gameObject().FindDeep("btn_close"));
            m_Wait = kRetryFrames;
        }
        return;
    }
    auto* result = m_Runtime.GetScene().FindObjectOfType<Panel_Result>();
    const bool capped = m_Current.frames >= m_Def.maxFramesPerGame;
    if ((result && result->IsShown()) || capped) {
        HoldKey(eng::Key::Unknown);
        m_Current.level = game.PlayedCheckPoint();
        m_Current.won = result && result->IsShown() && result->_isWin;
        m_Current.steps_left = game.step();
        m_Phase = Phase::Ending;
        m_Stuck = 0;
        m_Wait = kOverlayFrames;
        m_PressedRestart = false;
        FinishGame(capped && !(result && result->IsShown()));
        return;
    }
    if (eng::GameObject* offer = game.tra_stepLose.Get(); IsShown(offer)) {
        HoldKey(eng::Key::Unknown);
        if (m_Wait > kOverlayFrames) m_Wait = kOverlayFrames;
        if (m_Wait == 0) {
            ClickNode(offer->FindDeep("btn_closeStep"));
            m_Wait = kRetryFrames;
        }
        m_Phase = Phase::Playing;
        return;
    }
    if (Gdm().islose || game.IsCheckPointWon()) HoldKey(eng::Key::Unknown);
}

void AutoPlay::StepCheckPointEnding(Panel_MainGame& game) {
    if (++m_Stuck > kStuckFrames) {
        m_ReportError = "the bot found no way on after a check-point game";
        Finish();
        return;
    }
    auto* result = m_Runtime.GetScene().FindObjectOfType<Panel_Result>();
    const bool shown = result && result->IsShown();
    if (!shown && m_PressedRestart && !Gdm().islose && !game.IsCheckPointWon() && game.GetCurWM()) {
        m_Phase = Phase::Playing;
        m_Current = {};
        m_GameStart = eng::Time::time();
        m_LastScore = Gdm().score();
        m_Aimed = {};
        return;
    }
    if (m_Wait > 0) return;
    if (shown) {
        // On to the next level after a win, the same one again after a loss.
        ClickNode(result->gameObject().FindDeep(result->_isWin ? "btn_next" : "btn_restart"));
        m_PressedRestart = true;
        m_Wait = kRetryFrames;
    } else if (!m_PressedRestart) {
        // A capped game: restarted from the pause overlay.
        eng::GameObject* pause = game.tra_pause.Get();
        if (eng::GameObject* restart = pause ? pause->FindDeep("btn_restart") : nullptr; IsShown(restart)) {
            ClickNode(restart);
            m_PressedRestart = true;
        } else {
            ClickNode(game.gameObject().FindDeep("btn_pause"));
        }
        m_Wait = kRetryFrames;
    }
}

void AutoPlay::FinishGame(bool capped) {
    m_Current.score = Gdm().score();
    if (Panel_MainGame* game = Gdm().mainGame.Get()) m_Current.knives = game->knivesUsed;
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

eng::GameObject* AutoPlay::TopBlocker(Panel_MainGame* game, bool keepRestart) const {
    if (UIManager* ui = UIManager::InstanceNotAutoCreate()) {
        BaseWindow* top = ui->GetCurrentTopWindow();
        const bool ours = !top || top == game || dynamic_cast<Panel_Welcome*>(top) != nullptr ||
                          (keepRestart && dynamic_cast<Panel_Lose*>(top) != nullptr);
        if (!ours && top->IsShown()) return &top->gameObject();
    }
    if (!game) return nullptr;
    // The overlays of the game window pop in as its last sibling: the last shown is on top.
    eng::GameObject* found = nullptr;
    for (eng::GameObject* child : game->gameObject().Children()) {
        if (!child->activeSelf() || child->IsDestroying() || !child->Find("tra_animation")) continue;
        if (keepRestart && child == game->tra_pause.Get()) continue;
        found = child;
    }
    return found;
}

void AutoPlay::Dismiss(eng::GameObject* blocker) {
    if (m_Wait > 0 || !blocker) return;
    // Offers answer only once they have popped in.
    if (eng::GameObject* anim = blocker->FindDeep("tra_animation");
        anim && (eng::TweenManager::Current()->IsTweening(anim) ||
                 std::fabs(anim->transform().localScale().x - 1.f) > 0.01f)) {
        return;
    }
    bool asksForText = false;
    for (eng::InputField* field : blocker->GetComponentsInChildren<eng::InputField>()) {
        if (field->text().empty()) field->SetText(m_Def.botName);
        asksForText = true;
    }
    eng::GameObject* best = nullptr;
    int bestRank = 0;
    for (eng::GameObject* button : window_widgets::ButtonsUnder(blocker)) {
        if (!IsShown(button)) continue;
        // A popup that asks for a name is answered, not closed.
        const int rank = asksForText && button->GetName() == "btn_Ensure" ? -1 : DismissRank(button->GetName());
        if (!best || rank < bestRank) best = button, bestRank = rank;
    }
    // A popup without buttons (a hint that a tap anywhere closes) gets a tap in its middle.
    ClickNode(best ? best : blocker);
    m_Wait = kRetryFrames;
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

const char* BotStyleName(BotStyle style) {
    switch (style) {
        case BotStyle::Skilled: return "skilled";
        case BotStyle::Blind: return "blind";
        case BotStyle::Column: return "column";
    }
    return "skilled";
}

bool ParseBotStyle(std::string_view name, BotStyle& out) {
    for (BotStyle s : {BotStyle::Skilled, BotStyle::Blind, BotStyle::Column})
        if (name == BotStyleName(s)) {
            out = s;
            return true;
        }
    return false;
}

float AutoPlay::BlindTarget(int drop, float minX, float maxX) {
    // Seven keys' worth of places, visited out of order as a hand on the keys would.
    static constexpr float kCycle[] = {0.5f, 0.15f, 0.85f, 0.35f, 0.65f, 0.f, 1.f};
    constexpr int n = static_cast<int>(std::size(kCycle));
    return minX + (maxX - minX) * kCycle[((drop % n) + n) % n];
}

std::string AutoPlay::ReportJson() const {
    nlohmann::json games = nlohmann::json::array();
    for (const AutoPlayGame& g : m_Games) {
        nlohmann::json one = {{"score", g.score},         {"drops", g.drops},   {"merges", g.merges},
                              {"max_level", g.max_level}, {"frames", g.frames}, {"game_seconds", g.game_seconds},
                              {"knives", g.knives}};
        if (g.capped) one["capped"] = true;
        if (m_Def.checkPoint > 0) {
            one["mode"] = "checkpoint";
            one["level"] = g.level;
            one["result"] = g.won ? "win" : "lose";
            one["steps_left"] = g.steps_left;
        }
        games.push_back(std::move(one));
    }
    nlohmann::json report = {{"bot_style", BotStyleName(m_Def.style)},
                             {"games", games},
                             {"frame_us",
                              {{"median", m_FrameUs.Percentile(0.5)},
                               {"p99", m_FrameUs.Percentile(0.99)},
                               {"max", m_FrameUs.max}}}};
    return report.dump(2);
}

void AutoPlay::FrameHistogram::Add(double us) {
    const double clamped = std::max(us, 1.0);
    const auto bucket = static_cast<std::size_t>(std::log(clamped) / std::log(kBucketGrowth));
    if (bucket >= buckets.size()) buckets.resize(bucket + 1, 0);
    ++buckets[bucket];
    ++count;
    max = std::max(max, us);
}

double AutoPlay::FrameHistogram::Percentile(double q) const {
    if (count == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(count - 1) + 0.5);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        seen += buckets[i];
        // The middle of the bucket, but never above the largest time seen.
        if (seen > rank) return std::round(std::min(max, std::pow(kBucketGrowth, static_cast<double>(i) + 0.5)) * 10) / 10;
    }
    return max;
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
            if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
                m_ReportError = "cannot write the report to standard output";
        } else if (std::string why; !eng::WriteWholeFile(m_Def.report, text, why)) {
            // All of it or nothing: a full disk leaves no cut report behind.
            m_ReportError = "cannot write the report to '" + m_Def.report + "': " + why;
        }
    }
    if (!m_ReportError.empty()) {
        eng::Log::Error(kTag, m_ReportError);
        return m_Runtime.RequestQuit(1);
    }
    m_Runtime.RequestQuit(0);
}

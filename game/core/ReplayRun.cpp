/*
 * Works in two modes chosen by `m_Def.playing`. While it is false, EndFrame only feeds the
 * recorder a sample of the clock's hold and of the cloud's place. While it is true,
 * BeginShellFrame sets the playing speed, Input restarts the game and applies the recorded inputs,
 * and EndFrame applies late restarts and moves, then fixes the hold of the next tick. The methods
 * share the one replay::Recorder, whose finished result the report compares with the recording.
 */
#include "game/core/ReplayRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/FileWrite.h"
#include "engine/ui/Input.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Replay.h"

namespace {
constexpr const char* kTag = "Replay";
constexpr float kPileTolerance = 1e-4f;

/// The largest distance between the recorded and the played pile, fruit by fruit in order; -1
/// when they differ in count or in a level.
double PileError(const std::vector<replay::Fruit>& a, const std::vector<replay::Fruit>& b) {
    if (a.size() != b.size()) return -1;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].level != b[i].level) return -1;
        // x and y count separately: a fruit off by 0.03 in x and 0.04 in y gives 0.04, not 0.05.
        worst = std::max({worst, static_cast<double>(std::fabs(a[i].x - b[i].x)),
                          static_cast<double>(std::fabs(a[i].y - b[i].y))});
    }
    return worst;
}
}  // namespace

ReplayRun::ReplayRun(eng::Runtime& runtime, ReplayRunDef def) : m_Runtime(runtime), m_Def(std::move(def)) {}

void ReplayRun::BeginShellFrame() {
    if (!m_Def.playing || m_Def.headless) return;
    using eng::Input;
    using eng::Key;
    // Presses queued since the last call are taken together, so two of them cancel out.
    if (Input::TakeQueuedKeyPresses(Key::Space) % 2) m_Paused = !m_Paused;
    // Each press doubles the speed up to 16: from 1, three presses give 8 and five still give 16.
    // Halving stops at 0.25.
    for (int i = Input::TakeQueuedKeyPresses(Key::RightArrow); i > 0; --i) m_Speed = std::min(16.f, m_Speed * 2);
    for (int i = Input::TakeQueuedKeyPresses(Key::LeftArrow); i > 0; --i) m_Speed = std::max(0.25f, m_Speed / 2);
    // Pausing leaves m_Speed alone, so play resumes at the speed it had.
    m_Runtime.GetClock().tickRate = m_Paused ? 0.f : m_Speed;
}

void ReplayRun::Input() {
    if (!m_Def.playing) return;
    Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get();
    if (!game) return;
    // A replayed game that began by a restart in the input step (a click): the window's own goes.
    if (replay::Recorder::Instance().RestartDue(replay::Start::RestartInInput) && game->Started()) game->RestartGame();
    game->ApplyReplayInputs(true);
}

void ReplayRun::EndFrame() {
    replay::Recorder& recorder = replay::Recorder::Instance();
    eng::Clock& clock = m_Runtime.GetClock();
    Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get();
    if (!m_Def.playing) {
        if (recorder.Recording()) {
            recorder.SampleHold(clock.frameHeld);
            if (game && game->cloud) recorder.SampleMove(game->cloud->Place());
        }
        return;
    }
    if (recorder.RestartDue(replay::Start::RestartLate) && game && game->Started()) game->RestartGame();
    // Comes after the restart above, so a move due in the same tick is applied once that restart
    // has been made.
    if (const std::optional<float> x = recorder.DueMove(); x && game && game->cloud) game->cloud->PlaceAt(*x);
    const replay::Replay* r = recorder.PlayingReplay();
    if (!r) return;
    if (recorder.Recording()) {
        // Time stands still in the next tick exactly when it did in the recording.
        clock.forcedHold = std::max(0, recorder.HoldForTick(recorder.Tick() + 1));
        // The grace is 1500 ticks: a game recorded as ending at tick 6000 is stopped at tick 7501.
        if (recorder.Tick() > r->ticks + kGraceTicks) {
            m_Overran = true;
            eng::Log::Warning(kTag, "the replayed game goes on past its recorded end; stopped");
        }
    } else if (!recorder.Finished()) {
        // Neither recording nor finished means the played game has not begun; past 1500 such ticks
        // the run counts as over.
        ++m_Waiting;
    }
    const bool over = recorder.Finished() || m_Overran || m_Waiting > kGraceTicks;
    if (!over) return;
    // Also undoes the hold set earlier in this same call when the game has just overrun.
    clock.forcedHold = -1;
    // `over` stays true on later ticks, so the check keeps the quit from being requested again. In
    // a window the program runs on.
    if (m_Def.headless && !m_Runtime.QuitRequested()) m_Runtime.RequestQuit(0);
}

bool ReplayRun::EndedAsRecorded() const {
    const replay::Recorder& recorder = replay::Recorder::Instance();
    const replay::Replay* r = recorder.PlayingReplay();
    const auto& f = recorder.Finished();
    if (!r || !f) return false;
    const double pile = PileError(r->pile, f->pile);
    // PileError's -1 is below the tolerance too, so without `pile >= 0` piles of different fruits
    // would pass as equal.
    return f->ticks == r->ticks && f->score == r->score && f->drops == r->drops && pile >= 0 && pile <= kPileTolerance;
}

std::string ReplayRun::ReportJson() const {
    const replay::Recorder& recorder = replay::Recorder::Instance();
    const replay::Replay* r = recorder.PlayingReplay();
    nlohmann::json out;
    out["replay"] = m_Def.source;
    if (r) {
        out["mode"] = replay::ModeName(r->checkPoint);
        out["recorded"] = {{"score", r->score}, {"drops", r->drops}, {"ticks", r->ticks}, {"fruits", r->pile.size()}};
    }
    if (const auto& f = recorder.Finished()) {
        out["score"] = f->score;
        out["drops"] = f->drops;
        out["ticks"] = f->ticks;
        out["fruits"] = f->pile.size();
        // Can be -1, which means that the piles differ in count or level and not that they are
        // close.
        if (r) out["pile_error"] = PileError(r->pile, f->pile);
    } else {
        out["score"] = nullptr;
        out["why"] = m_Overran ? "the game went on past its recorded end" : "the game did not end";
    }
    out["ended"] = EndedAsRecorded();
    return out.dump() + "\n";
}

bool ReplayRun::Finish(std::string& error) {
    if (m_Written || m_Def.report.empty()) return true;
    m_Written = true;
    const std::string text = ReportJson();
    if (m_Def.report == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Standard output may be buffered; flushing hands the report over before this returns.
        std::fflush(stdout);
        return true;
    }
    return eng::WriteWholeFile(m_Def.report, text, error);
}

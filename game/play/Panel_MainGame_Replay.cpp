// The main game window's side of the replays: where a game begins and ends for the recorder, and
// the inputs of a replay being played done as the player did them.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Screen.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_Guide.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Replay.h"
#include "game/play/Watermelon.h"
#include "game/ui/UIManager.h"

using namespace maingame_detail;

// Sets up one game for the recorder: the replay's settings are put into the shared data first,
// because the BeginGame call below hands wmCD and EvaluateRand on from there.
void Panel_MainGame::BeginRecordedGame(bool fresh) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    replay::Recorder& recorder = replay::Recorder::Instance();
    if (const replay::Replay* r = recorder.PlayingReplay()) {
        // The play settings the game was recorded with, not today's remote ones.
        data.wmCD = r->nextFruitSeconds;
        // A replay without weights leaves the current ones in place.
        if (!r->weights.empty()) data.EvaluateRand = r->weights;
        // Zero or less means the guide is due, so a replay with the guide stores 0 and the test
        // below gives guide = true; a restart leaves the value alone.
        if (fresh) data.isNeedGuide(r->guide ? 0 : 1);
    }
    m_FruitsDropped = 0;
    m_EndPile.clear();
    // A flag left over from an earlier loss would make a game that ends without Lose(), such as
    // one out of drops, record the old pile.
    m_HaveEndPile = false;
    const bool guide = fresh && data.isNeedGuide() <= 0;
    // A new Box2D world for each game: one that lived through earlier games would step this one
    // differently, and its replay (played in a new program) would go another way.
    if (eng::PhysicsWorld* world = eng::PhysicsWorld::ForScene(gameObject().scene())) world->Rebuild();
    // Input is tested first, then the tick: outside input, a last update tick of 120 in frame 120
    // gives RestartLate, while 119 gives RestartInUpdate.
    replay::Start start = replay::Start::Fresh;
    if (!fresh)
        start = eng::Time::Current().inInput                  ? replay::Start::RestartInInput
                : m_LastUpdateTick == eng::Time::frameCount() ? replay::Start::RestartLate
                                                              : replay::Start::RestartInUpdate;
    // A challenge game is recorded as check point 0. The seed that comes back drives the shake, so
    // this must run before SeedShake.
    const uint64_t seed = recorder.BeginGame(isChallenge ? 0 : data.curCheckPoint, eng::Screen::width(),
                                             eng::Screen::height(), data.wmCD, data.EvaluateRand, guide, start);
    SeedShake(seed);
}

// Lists level and local position in child order; fruits being destroyed or without an enabled
// collider are left out, and a missing pile gives an empty list.
std::vector<std::pair<int, eng::Vec2>> Panel_MainGame::PileNow() const {
    std::vector<std::pair<int, eng::Vec2>> out;
    const eng::GameObject* pile = tra_wm.Get();
    if (!pile) return out;
    for (eng::GameObject* child : pile->Children()) {
        const auto* wm = child->GetComponent<Watermelon>();
        if (!wm || child->IsDestroying() || !wm->_collider || !wm->_collider->enabled()) continue;
        out.emplace_back(wm->cur_level, child->transform().localPosition().XY());
    }
    return out;
}

// Both EndLoseAction and ShowWinOrLose may come here for a game; the Recording check lets only the
// first one through.
void Panel_MainGame::FinishRecordedGame() {
    replay::Recorder& recorder = replay::Recorder::Instance();
    if (!recorder.Recording()) return;  // this game's end was taken already
    std::vector<replay::Fruit> pile;
    // The flag decides, not the list's size, since a pile that was empty at the loss is a valid
    // snapshot. Without one the pile is read as it stands now.
    for (const auto& [level, at] : m_HaveEndPile ? m_EndPile : PileNow()) pile.push_back({level, at.x, at.y});
    // Read before EndGame, so the answer is about the game being ended; a played replay is not
    // stored a second time.
    const bool playing = recorder.Playing();
    const replay::Replay r = recorder.EndGame(GlobalDataManager::Instance().score(), m_FruitsDropped, std::move(pile));
    if (playing) return;
    std::string error;
    if (!replay::Keep(replay::Folder(), r, error))
        eng::Log::Warning(kTag, "the game's replay is not kept: " + error);
}

// The event is added before Lose(), which can finish the recording at once when there is no sweep
// line.
void Panel_MainGame::DeclineRevival() {
    replay::Recorder::Instance().Add(replay::Kind::DeclineRevive);
    if (eng::GameObject* offer = tra_lose.Get()) HideTransAnimation(offer);
    // A countdown left running would reach its end and call Lose() again.
    eng::StopCoroutine(_alive);
    _alive = {};
    Lose();
}

// Same order as DeclineRevival: ShowWinOrLose closes a check point's recording straight away, so
// the event has to be in it by then.
void Panel_MainGame::DeclineRefill() {
    replay::Recorder::Instance().Add(replay::Kind::DeclineRefill);
    if (eng::GameObject* offer = tra_stepLose.Get()) HideTransAnimation(offer);
    // Otherwise the countdown would run out later and ask for the result window again.
    eng::StopCoroutine(_stepAlive);
    _stepAlive = {};
    ShowWinOrLose(ResultType::Lose);
}

// Nothing is fetched from the recorder until the game has started. The inputs call the outcome
// directly, not the button handlers, so no ad is shown and no stored free revival or refill is
// used up.
void Panel_MainGame::ApplyReplayInputs(bool early) {
    replay::Recorder& recorder = replay::Recorder::Instance();
    if (!recorder.Playing() || !m_Started) return;
    for (const replay::Event& e : recorder.DueInputs(early)) {
        switch (e.kind) {
            case replay::Kind::Knife:
                // Granted as it was, whatever this computer's store holds.
                if (!KnifeHeld()) {
                    // Skipped when a knife is already held, so a repeated event does not ask for
                    // another move to Granted.
                    isReady = true;
                    SetKnifeState(play::KnifeState::Granted);
                }
                break;
            case replay::Kind::Revive:
                Revived();
                break;
            case replay::Kind::Refill:
                StepGranted();
                break;
            case replay::Kind::DeclineRevive:
                DeclineRevival();
                break;
            case replay::Kind::DeclineRefill:
                DeclineRefill();
                break;
            case replay::Kind::CardClosed:
                // The start card and the achievement card never show together.
                if (StartCardShowing())
                    CloseStartCard();
                else if (eng::GameObject* overlay = tra_challengeLose.Get())
                    HideTransAnimation(overlay);
                break;
            case replay::Kind::GuideSkipped:
                // Looks the manager up without creating one; with no manager or no guide window
                // the event does nothing.
                if (UIManager* ui = UIManager::InstanceNotAutoCreate())
                    if (Panel_Guide* guide = ui->GetWindow<Panel_Guide>(false, false)) guide->Finish();
                break;
            // These kinds need no action at this point; they are listed so that the switch names
            // them.
            case replay::Kind::Drop:
            case replay::Kind::Aim:
            case replay::Kind::Move:
            case replay::Kind::Hold:
                break;
        }
    }
}

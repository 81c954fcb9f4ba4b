// The states of the main game window's game and whether a drop is possible: every change of the
// drop cycle, the offers and the knife goes through its setter here.
#include "game/play/Panel_MainGame.h"

#include "engine/core/Log.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame_Internal.h"

using namespace maingame_detail;
using play::DropState;
using play::KnifeState;
using play::NoDrop;
using play::OfferState;

namespace {
template <class State>
bool Refuse(const char* what, State from, State to) {
    eng::Log::Warning(kTag, eng::StrFormat("{0}: no move from {1} to {2}; it stays {1}", what, play::Name(from), play::Name(to)));
    return false;
}

bool OutOfSteps(OfferState s) { return s == OfferState::StepsOut || s == OfferState::Refill; }
}  // namespace

NoDrop Panel_MainGame::WhyNoDrop() const {
    if (!m_Started) return NoDrop::NotStarted;
    if (GuideShowing()) return NoDrop::Guide;
    if (GlobalDataManager::Instance().islose) return NoDrop::Lost;
    if (const NoDrop held = _canTouch.First(); held != NoDrop::None) return held;
    if (StartCardShowing()) return NoDrop::StartCard;
    // A knife on its way to the dropper is not there to drop yet; the fire must not turn into a
    // plain drop either (that would lose the knife).
    if (m_KnifeState == KnifeState::Granted || m_KnifeState == KnifeState::Creating) return NoDrop::KnifeComing;
    return NoDrop::None;
}

bool Panel_MainGame::SetDropState(DropState next) {
    if (next == m_DropState) return true;
    if (!play::MoveAllowed(m_DropState, next)) return Refuse("the dropper", m_DropState, next);
    // A fruit cannot be dropped while it grows.
    if (m_DropState == DropState::Growing) _canTouch.Release(NoDrop::Growing);
    if (next == DropState::Growing) _canTouch.Hold(NoDrop::Growing);
    m_DropState = next;
    return true;
}

bool Panel_MainGame::SetOfferState(OfferState next) {
    if (next == m_OfferState) return true;
    if (!play::MoveAllowed(m_OfferState, next)) return Refuse("the game's end", m_OfferState, next);
    // From the drop that empties the step counter until a refill, nothing more drops.
    if (OutOfSteps(m_OfferState) && !OutOfSteps(next)) _canTouch.Release(NoDrop::OutOfSteps);
    if (!OutOfSteps(m_OfferState) && OutOfSteps(next)) _canTouch.Hold(NoDrop::OutOfSteps);
    if (next == OfferState::Won) _canTouch.Hold(NoDrop::Won);
    if (next == OfferState::Lost) _canTouch.Hold(NoDrop::GameOver);
    m_OfferState = next;
    return true;
}

bool Panel_MainGame::SetKnifeState(KnifeState next) {
    if (next == m_KnifeState) return true;
    if (!play::MoveAllowed(m_KnifeState, next)) return Refuse("the knife", m_KnifeState, next);
    m_KnifeState = next;
    _isKnife = next != KnifeState::None;
    return true;
}

void Panel_MainGame::ResetPlayStates() {
    _canTouch.Clear();
    m_DropState = DropState::Empty;
    m_OfferState = OfferState::None;
    // The knife in hand is given back by ReturnHeldKnife, which moves it to None itself.
}

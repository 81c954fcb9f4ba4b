/*
 * Gives the play states their display names and holds the tables of the moves each state may make.
 * The tables only answer whether a move is allowed; they keep and change no state. Each switch
 * names all values of its enum and has no default, so a compiler that warns of unhandled values
 * can point at a newly added one. The return after a switch catches a number outside the enum.
 */
#include "game/play/PlayStates.h"

namespace play {

const char* Name(DropState s) {
    switch (s) {
        case DropState::Empty: return "empty";
        case DropState::Growing: return "growing";
        case DropState::Hanging: return "hanging";
    }
    return "?";
}

const char* Name(OfferState s) {
    switch (s) {
        case OfferState::None: return "playing";
        case OfferState::StepsOut: return "out of steps";
        case OfferState::Refill: return "refill offer";
        case OfferState::Revival: return "revival offer";
        case OfferState::Lost: return "lost";
        case OfferState::Won: return "won";
    }
    return "?";
}

const char* Name(KnifeState s) {
    switch (s) {
        case KnifeState::None: return "none";
        case KnifeState::Granted: return "granted";
        case KnifeState::Creating: return "creating";
        case KnifeState::Waiting: return "waiting";
    }
    return "?";
}

const char* Name(NoDrop r) {
    switch (r) {
        case NoDrop::None: return "none";
        case NoDrop::NotStarted: return "not started";
        case NoDrop::Guide: return "demonstration";
        case NoDrop::Lost: return "being lost";
        case NoDrop::Growing: return "fruit growing";
        case NoDrop::Overlay: return "overlay";
        case NoDrop::OutOfSteps: return "out of steps";
        case NoDrop::Won: return "won";
        case NoDrop::Finale: return "finale";
        case NoDrop::GameOver: return "game over";
        case NoDrop::KnifeComing: return "knife coming";
        case NoDrop::StartCard: return "start card";
    }
    return "?";
}

bool MoveAllowed(DropState from, DropState to) {
    if (from == to) return true;
    switch (from) {
        // A new fruit has to grow first: Empty to Hanging is refused.
        case DropState::Empty: return to == DropState::Growing;
        // A fruit destroyed while it grows (its game ended) leaves the dropper empty.
        case DropState::Growing: return true;
        case DropState::Hanging: return to == DropState::Empty;
    }
    return false;
}

// Refill can be reached only through StepsOut, so the last drop's fruits get their time to settle
// before the offer.
bool MoveAllowed(OfferState from, OfferState to) {
    if (from == to) return true;
    using S = OfferState;
    switch (from) {
        case S::None: return to == S::StepsOut || to == S::Revival || to == S::Lost || to == S::Won;
        // The last goal may still arrive while the last drop settles or the offer shows.
        case S::StepsOut: return to == S::Refill || to == S::Lost || to == S::Won;
        // Back to None means play goes on with the refill.
        case S::Refill: return to == S::None || to == S::Lost || to == S::Won;
        // No move to Won here: the revival belongs to endless mode, which has no goals to reach.
        case S::Revival: return to == S::None || to == S::Lost;
        // Only a restart leaves an ended game.
        case S::Lost:
        case S::Won: return false;
    }
    return false;
}

// The knife goes forward one stage at a time, Granted, Creating, Waiting; a skipped stage, such as
// Granted to Waiting, is refused.
bool MoveAllowed(KnifeState from, KnifeState to) {
    if (from == to) return true;
    using S = KnifeState;
    // Every knife in hand may go back into the store (a restart, leaving, a failed make).
    if (to == S::None) return true;
    switch (from) {
        case S::None: return to == S::Granted;
        case S::Granted: return to == S::Creating;
        case S::Creating: return to == S::Waiting;
        // The one way on from Waiting is None, which was answered before the switch.
        case S::Waiting: return false;
    }
    return false;
}

}  // namespace play

#pragma once
// The states of one game in the main game window, each with the moves it may make: the fruit
// under the dropper, the offers at the end of a game (and how it ended), the knife. The window
// changes each through one setter that refuses a move the table does not allow; whether a drop
// is possible is answered from them and from the counted holds below.
#include <array>
#include <cstdint>
#include <ostream>

namespace play {

/// The fruit under the dropper.
enum class DropState : uint8_t {
    Empty,    ///< nothing hangs: a fruit has dropped and the next one comes after wmCD (or a restart)
    Growing,  ///< a new fruit hangs and grows to full size; it cannot be dropped yet
    Hanging,  ///< a fruit hangs, ready to drop
};

/// The end of a game: the offers of a loss and how the game ended. Play goes on in None.
enum class OfferState : uint8_t {
    None,      ///< playing
    StepsOut,  ///< check-point mode: the last drop has fallen; its fruits settle before the offer
    Refill,    ///< the offer of ten more fruits shows (tra_stepLose)
    Revival,   ///< endless mode: the revival offer shows (tra_lose)
    Lost,      ///< the game is lost for good: the sweep, then the lose or result window
    Won,       ///< check-point mode: every goal reached
};

/// The knife from the button's press to its fall. Falling knives are on their own (Knife).
enum class KnifeState : uint8_t {
    None,      ///< no knife in hand
    Granted,   ///< a knife was given; the next per-frame step starts making it
    Creating,  ///< being made (0.2 s), the hanging fruit hidden
    Waiting,   ///< under the dropper in the fruit's place; the next drop lets it fall
};

/// Why a drop is not possible now. The reasons from Growing to GameOver are counted holds (see
/// TouchBlocks); the others are read from the game's state.
enum class NoDrop : uint8_t {
    None,         ///< a drop is possible
    NotStarted,   ///< the window has not had its first frame
    Guide,        ///< the first-game demonstration shows
    Lost,         ///< the game is being lost (a revival offer may still show)
    Growing,      ///< the hanging fruit grows
    Overlay,      ///< an overlay shows, or is still popping out
    OutOfSteps,   ///< check-point mode: no drops left (until a refill)
    Won,          ///< check-point mode: every goal reached
    Finale,       ///< the watermelon's finale holds the game
    GameOver,     ///< an offer was declined or ran out: nothing more to drop in this game
    KnifeComing,  ///< a knife is on its way to the dropper: not there to drop yet
    StartCard,    ///< check-point mode: the card of the level's goals and drops shows
};

[[nodiscard]] const char* Name(DropState s);
[[nodiscard]] const char* Name(OfferState s);
[[nodiscard]] const char* Name(KnifeState s);
[[nodiscard]] const char* Name(NoDrop r);
inline std::ostream& operator<<(std::ostream& os, DropState s) { return os << Name(s); }
inline std::ostream& operator<<(std::ostream& os, OfferState s) { return os << Name(s); }
inline std::ostream& operator<<(std::ostream& os, KnifeState s) { return os << Name(s); }
inline std::ostream& operator<<(std::ostream& os, NoDrop r) { return os << Name(r); }

/// The moves each state may make. Staying where it is always counts as allowed (and changes
/// nothing); a restart returns every state to its start without asking.
[[nodiscard]] bool MoveAllowed(DropState from, DropState to);
[[nodiscard]] bool MoveAllowed(OfferState from, OfferState to);
[[nodiscard]] bool MoveAllowed(KnifeState from, KnifeState to);

/// `_canTouch`: the holds on dropping, counted per reason. Each cause of a hold adds one and takes
/// it back when it ends; a restart clears them all. A release with no hold of its reason left (a
/// tween that ends after the restart) does nothing. Reads as the total, as the counter it stands
/// for: a drop needs 0.
class TouchBlocks {
public:
    void Hold(NoDrop reason) {
        if (Counted(reason)) ++m_Count[Index(reason)];
    }
    void Release(NoDrop reason) {
        if (Counted(reason) && m_Count[Index(reason)] > 0) --m_Count[Index(reason)];
    }
    void Clear() { m_Count.fill(0); }
    [[nodiscard]] int Count(NoDrop reason) const { return Counted(reason) ? m_Count[Index(reason)] : 0; }
    /// The first reason that holds, in the order of NoDrop; None when nothing does.
    [[nodiscard]] NoDrop First() const {
        for (size_t i = 0; i < m_Count.size(); ++i)
            if (m_Count[i] > 0) return static_cast<NoDrop>(i + kFirst);
        return NoDrop::None;
    }
    [[nodiscard]] int Total() const {
        int n = 0;
        for (int c : m_Count) n += c;
        return n;
    }
    operator int() const { return Total(); }  // NOLINT: stands for the old counter

    [[nodiscard]] static constexpr bool Counted(NoDrop r) {
        return static_cast<uint8_t>(r) >= kFirst && static_cast<uint8_t>(r) <= kLast;
    }

private:
    static constexpr uint8_t kFirst = static_cast<uint8_t>(NoDrop::Growing);
    static constexpr uint8_t kLast = static_cast<uint8_t>(NoDrop::GameOver);
    static constexpr size_t Index(NoDrop r) { return static_cast<size_t>(r) - kFirst; }
    std::array<int, kLast - kFirst + 1> m_Count{};
};

}  // namespace play

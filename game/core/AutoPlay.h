#pragma once
// The auto player: plays endless games through the same input a player gives (a click on the
// welcome window's start button, the arrow keys to steer, Space to drop, a click on the restart
// button), then writes what happened as a JSON report and asks the runtime to quit.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Input.h"
#include "game/data/Event.h"

class Panel_MainGame;
class Watermelon;

/// One finished game as the report lists it.
struct AutoPlayGame {
    int score = 0;
    int drops = 0;
    int merges = 0;
    int max_level = 0;
    int frames = 0;
    double game_seconds = 0;
    bool capped = false;  ///< stopped at the frame cap instead of being lost
    int knives = 0;       ///< knives dropped
    // Check-point games only (level 0 for an endless one).
    int level = 0;        ///< the check point played
    bool won = false;
    int steps_left = 0;   ///< drops left when the game ended
};

/// How the bot chooses where to drop.
enum class BotStyle {
    Skilled,  ///< looks at the pile: onto an equal fruit, never burying a small one
    Blind,    ///< a fixed cycle of positions without looking, as a player mashing keys
    Column,   ///< never moves: every fruit drops where the dropper starts
};
/// "skilled", "blind", "column".
[[nodiscard]] const char* BotStyleName(BotStyle style);
/// The style named `name`; false for an unknown name.
[[nodiscard]] bool ParseBotStyle(std::string_view name, BotStyle& out);

/// How the auto player runs.
struct AutoPlayDef {
    int games = 1;                 ///< games to play before quitting
    int maxFramesPerGame = 20000;  ///< a game still running after this many frames counts as ended
    std::string report;            ///< report file, "-" for standard output, empty for none
    std::string botName = "Bot";   ///< typed into the name popup when it asks for a leaderboard name
    bool useKnife = false;         ///< uses stored knives (never a paid one) when the pile is high
    bool skipGuide = false;        ///< taps the first game's demonstration away instead of watching it
    BotStyle style = BotStyle::Skilled;
    /// 0: endless games. Else the check point the game window opened in: the bot goes on to the
    /// next level after a win and plays the same one again after a loss.
    int checkPoint = 0;
};

class AutoPlay : public eng::System {
public:
    /// Plays in `runtime`, which must outlive this; add it with runtime.AddSystem.
    AutoPlay(eng::Runtime& runtime, AutoPlayDef def);
    ~AutoPlay() override;

    void Input() override;
    void EndFrame() override;

    [[nodiscard]] const std::vector<AutoPlayGame>& Games() const { return m_Games; }
    /// The report as text (the JSON object), from what has been played so far.
    [[nodiscard]] std::string ReportJson() const;
    /// Writes the report (once) and asks the runtime to quit; also for a run stopped early.
    void Finish();
    /// False (with `error` set) when the run got stuck or the report could not be written.
    [[nodiscard]] bool ReportOk(std::string* error) const;

    /// Where to aim a fruit of `level` (the pile's local x), given the pile's fruits and the
    /// dropper's reach [minX, maxX] in the same space.
    struct PileFruit {
        eng::Vec2 pos;
        float radius = 0;
        int level = 0;
    };
    [[nodiscard]] static float ChooseTarget(int level, float radius, const std::vector<PileFruit>& pile, float minX,
                                            float maxX);
    /// The blind style's `drop`th position (from 0) in the dropper's reach [minX, maxX].
    [[nodiscard]] static float BlindTarget(int drop, float minX, float maxX);

private:
    /// Draining: the games are played; the last score post and board fetches get their answers.
    enum class Phase { Welcome, Playing, Ending, Draining, Done };

    void StepWelcome();
    void StepDraining();
    void StepPlaying(Panel_MainGame& game);
    void StepEnding(Panel_MainGame& game);
    void StepCheckPoint(Panel_MainGame& game);
    void StepCheckPointEnding(Panel_MainGame& game);
    void FinishGame(bool capped);
    /// What stands between the bot and its next step: a window above the game window, else the
    /// topmost overlay of the game window. With `keepRestart` the two that hold the restart
    /// button (the lose window, the pause overlay) do not count.
    [[nodiscard]] eng::GameObject* TopBlocker(Panel_MainGame* game, bool keepRestart) const;
    /// Presses the dismiss or decline button of `blocker` once it has finished popping in (an
    /// empty text field gets the bot's name first).
    void Dismiss(eng::GameObject* blocker);
    void ClickNode(eng::GameObject* node);
    void HoldKey(eng::Key key);  // Unknown releases
    /// With useKnife: a stored knife for a high pile, and the waiting knife dropped. True while
    /// the knife has the dropper.
    bool StepKnife(Panel_MainGame& game, float pileTop);

    eng::Runtime& m_Runtime;
    AutoPlayDef m_Def;
    Phase m_Phase = Phase::Welcome;
    std::vector<AutoPlayGame> m_Games;
    AutoPlayGame m_Current;
    double m_GameStart = 0;
    int m_Stuck = 0;  // frames spent waiting for a window
    int m_Wait = 0;  // frames before the next click may be tried
    eng::Key m_Held = eng::Key::Unknown;
    bool m_SpaceDown = false;
    bool m_KnifeKeyDown = false;
    eng::Handle<Watermelon> m_Aimed;  // the hanging fruit the target belongs to
    float m_TargetX = 0;              // world x
    float m_LastCloudX = 0;
    eng::Vec2 m_Pointed{-1, -1};      // where the bot last moved the mouse
    bool m_Reached = false;
    int m_BlindDrop = 0;              // the blind style's place in its cycle (goes on across games)
    bool m_Fired = false;
    int m_LastScore = 0;
    EventToken m_ScoreToken = 0;
    bool m_PressedRestart = false;
    int m_QuietFrames = 0;  // frames in a row without a network request under way
    std::chrono::steady_clock::time_point m_DrainStart{};

    /// Frame times, in buckets 1 % wide: flat in memory however long the run.
    struct FrameHistogram {
        std::vector<std::uint64_t> buckets;
        std::uint64_t count = 0;
        double max = 0;
        void Add(double us);
        [[nodiscard]] double Percentile(double q) const;
    };
    FrameHistogram m_FrameUs;
    std::chrono::steady_clock::time_point m_FrameStart{};
    bool m_HaveStart = false;
    std::string m_ReportError;
    bool m_Written = false;
};

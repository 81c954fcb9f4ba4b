#pragma once
// The runtime's side of the replays: once a tick it notes when game time stands still in a game
// being recorded, and while a replay plays it holds time as the recording did, watches for the
// end, and (headless) writes the report and stops the run; in a window Space pauses, the right
// arrow plays faster and the left arrow slower.
#include <string>

#include "engine/app/Runtime.h"

struct ReplayRunDef {
    bool playing = false;    ///< a replay plays (Recorder::Play was given it)
    bool headless = false;   ///< stop once it is over and write the report
    std::string report;      ///< "-" for standard output, a file, or empty for none
    std::string source;      ///< the replay's file, for the report
};

class ReplayRun : public eng::System {
public:
    /// Ticks a played game may run past its recorded end, or wait before it begins.
    static constexpr int kGraceTicks = 30 * 50;

    ReplayRun(eng::Runtime& runtime, ReplayRunDef def);
    void BeginShellFrame() override;
    void Input() override;
    void EndFrame() override;

    /// The report of the played replay, as far as it got (a JSON object).
    [[nodiscard]] std::string ReportJson() const;
    /// Writes the report once; false with `error` when it cannot.
    bool Finish(std::string& error);
    /// The played game ended as recorded: the same end tick, score, drops and pile (1e-4).
    [[nodiscard]] bool EndedAsRecorded() const;

private:
    eng::Runtime& m_Runtime;
    ReplayRunDef m_Def;
    int m_Waiting = 0;       // ticks before the played game began
    bool m_Overran = false;  // stopped: the game went on past its recorded end
    bool m_Written = false;
    float m_Speed = 1;
    bool m_Paused = false;
};

#pragma once
// The first-game demonstration: a popup over the main game in which two prepared fruits fall, one
// after the other, onto fruits of their own level and merge, while hint pictures show how to steer
// and drop. It ends for good once the second merge is done (the stored "Guide" counter rises by
// one), when the player skips it (a tap or Escape, which also counts it as seen), or by itself
// when a drop has not merged after kMergeTimeout seconds. No fruit drops into the game meanwhile.
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Input.h"
#include "game/ui/BaseWindow.h"

class Panel_Guide : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/Guide/Panel_Guide";
    static constexpr float kFirstDropDelay = 1.f;   ///< seconds before the first fruit falls
    static constexpr float kHintSwapDelay = 1.f;    ///< from the first merge to the second hint
    static constexpr float kSecondDropDelay = 0.5f; ///< from the second hint to the second fall
    static constexpr float kEndDelay = 1.5f;        ///< from the last merge to the end
    static constexpr float kMergeTimeout = 5.f;     ///< a fall that has merged by then counts as failed

    // Layout, found by name when the window is built.
    eng::Handle<eng::GameObject> tra_guideWM1;  ///< hints of the first drop
    eng::Handle<eng::GameObject> tra_guideWM2;  ///< hints of the second drop (hidden at first)
    eng::Handle<eng::GameObject> tra_wm1;       ///< the fruit that falls first
    eng::Handle<eng::GameObject> tra_wm2;       ///< the fruit that falls second
    eng::Handle<eng::GameObject> tra_part;      ///< holder of the merge bursts

    /// The names the window looks up in its template.
    static const std::vector<std::string_view>& LookedUpNames();

    void OnInitProperty(UIWindowProperty& property) override;
    void OnInit() override;
    /// "btn_skip" (the whole popup) ends the demonstration at once.
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;

    /// A demonstration merge has grown its fruit: the second drop after the first merge, the end
    /// after that (a later merge of the same chain only moves the end back).
    void ShowNext();
    /// Ends the demonstration kEndDelay seconds from now.
    void _GuideDestory();
    /// Ends it now: the counter rises by one and the window goes, both only the first time.
    void Finish();
    /// The player skipped the demonstration (a tap, Escape): it ends, and the game's replay says when.
    void Skip();
    /// The merge burst of fruit level `level` at `pos` (local units of the fruits' holder).
    void AddParticleByPosAndLevel(eng::Vec2 pos, int level);

    [[nodiscard]] bool IsFinished() const { return m_Finished; }
    /// Escape skipped the demonstration this frame: the game behind must not take it as well.
    [[nodiscard]] static bool SkippedByKeyThisFrame();
    /// Merges the demonstration has shown so far.
    [[nodiscard]] int Merges() const { return m_Merges; }

protected:
    void OnUpdate() override;

private:
    eng::Routine _Drop(eng::Handle<eng::GameObject> trans);
    eng::Routine _EndAfter(float seconds);
    eng::Routine _MergeWatch();
    void StartMergeWatch();

    /// The two hints' text keys (steer, drop) for a way of playing.
    static const std::pair<const char*, const char*>& HintKeys(eng::InputDevice device);
    /// The hints name the input in use; they change when the player picks up another.
    void ShowHintsFor(eng::InputDevice device);
    bool m_HintsShown = false;
    eng::InputDevice m_HintDevice = eng::InputDevice::Mouse;
    bool m_Finished = false;
    static inline int s_KeySkipFrame = -1;
    bool m_SecondStarted = false;
    int m_Merges = 0;
    eng::RoutineHandle m_End, m_Watch;
};

#pragma once
// The main game window: the container, the dropper with the hanging fruit, the preview of the next
// fruit, the score, the pause overlay and the whole drop / refill / lose cycle of one game.
//
// Endless mode when opened without context data, check-point mode (a step budget from the level
// table) with it. The fruits merge and score on their own and report back through
// GlobalDataManager::mainGame; the calls they make are virtual so that tests can stand a small
// recording window in the real one's place.
#include <functional>
#include <map>
#include <string>
#include <set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/EventData.h"
#include "engine/ui/FloatingJoystick.h"
#include "game/data/Event.h"
#include "game/play/PlayStates.h"
#include "game/ui/BaseWindow.h"

namespace eng {
class CanvasGroup;
class Collider2D;
class GameObject;
class Image;
class Text;
}  // namespace eng

class Watermelon;
class Rank_DragModel;
class Knife;
class FruitLadder;

/// Result of a check-point game, shared with the result window.
enum class ResultType : int { Win = 0, Lose = 1 };

/// The steering stick of the dropper: a floating joystick that fades in while pressed.
class FloatingJoystick_Watermelon : public eng::FloatingJoystick {
public:
    float fade_Show = 1;                  ///< group alpha while pressed
    float fade_Hide = 0.3f;               ///< group alpha once released
    eng::CanvasGroup* canvasGroup = nullptr;  ///< own group, taken at Start (may be none)
    bool acceptMouse = true;  ///< false: only touches press it (the mouse follows instead)

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    /// Fades the group to `value` in `time` seconds.
    void Animation_Fade(float value, float time);
    /// Scales the background to `scale_Value` in `time` seconds.
    void Animation_Scale(float scale_Value, float time);
    /// Template settings of the base stick plus "fade_Show", "fade_Hide".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;
};

/// The fire surface: a touch marker follows the finger, and lifting it calls `onTrigger`.
class Input_Button_Fire : public eng::Component,
                          public eng::IPointerDownHandler,
                          public eng::IDragHandler,
                          public eng::IPointerUpHandler {
public:
    std::vector<std::function<void()>> onTrigger;  ///< called on every touch up
    float fade_Show = 1;
    float fade_Hide = 0.3f;
    eng::Handle<eng::GameObject> trans_Fire;       ///< the touch marker (may be none)
    eng::CanvasGroup* canvasGroup = nullptr;       ///< group whose alpha fades (own, taken at Start)
    eng::Transform* rect = nullptr;                ///< own rectangle, taken at Start
    eng::Vec2 localPoint;                          ///< last touch point in `rect`'s space

    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;
    void Animation_Fade(float value, float time);
    void Animation_Scale(float scale_Value, float time);
    /// Template settings: "fade_Show", "fade_Hide", "trans_Fire" (node path).
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Start() override;

private:
    void FollowPointer(const eng::PointerEventData& eventData);
};

/// The dropper: follows the mouse over the play field (or, with the "steering" setting
/// "joystick", the floating joystick as touches always do), steps and glides with the arrow / A / D
/// keys and a pad's d-pad, slides with a pad's stick; clamped between cloud_Left and cloud_Right,
/// with an aiming line down to whatever lies below it.
class Cloud : public eng::Component {
public:
    static constexpr float kKeyStep = 60;          ///< canvas units a tap moves: one small fruit
    static constexpr float kStepSpeed = 1200;      ///< how fast a tap's step is covered
    static constexpr float kHoldDelay = 0.2f;      ///< seconds a key is held before it glides
    static constexpr float kHoldSpeed = 450;       ///< glide speed when it starts
    static constexpr float kHoldAcceleration = 1800;  ///< gain per second of holding
    static constexpr float kHoldMaxSpeed = 1500;
    static constexpr float kStickSpeed = 1200;     ///< speed at a pad stick's full deflection

    /// The mouse steers by following the pointer; false: it presses the floating joystick.
    bool followMouse = true;
    /// While it answers true (an overlay or another window over the game) nothing steers.
    std::function<bool()> isHeld;
    /// Whether a screen point lies over the open play field (not a button, overlay or window).
    std::function<bool(eng::Vec2 screen)> isOverField;

    FloatingJoystick_Watermelon* floatingJoystick_Watermelon = nullptr;
    eng::Handle<eng::GameObject> trans_GeneratePoint;  ///< where a new fruit hangs
    uint32_t layerMask = 0;                            ///< layers the aiming ray hits
    eng::Handle<eng::GameObject> img_Line;             ///< the aiming line (pivot at its top)
    eng::Handle<eng::GameObject> line_Start;           ///< start of the aiming line (a child)
    eng::Handle<eng::GameObject> line_End;             ///< not used
    float moveSpeed = 1;                               ///< canvas units per second at full stick
    eng::Handle<eng::GameObject> cloud_Left;           ///< leftmost dropper position
    eng::Handle<eng::GameObject> cloud_Right;          ///< rightmost dropper position
    bool hasHit = false;                               ///< the last aiming ray hit something
    eng::Vec2 hitPoint;                                ///< where (world canvas units)

    /// Moves the dropper for this frame: pointer, keys, pad and joystick. While a replay plays
    /// nothing steers it: the replay puts it where it stood.
    void Move();
    /// Where the dropper is, exactly as it keeps it (its anchored x), and back there (a replay's
    /// recorded place): the same float read and written again, so a replay drops bit for bit
    /// where the player did.
    [[nodiscard]] float Place() const;
    void PlaceAt(float x);
    /// Puts the dropper under the mouse when the pointer has moved (or pressed) over the field
    /// since it was last followed; idempotent within a frame.
    void FollowPointer();
    void ShowTargetLine();
    void HideTargetLine();
    void SetData() {}
    /// Template settings: "moveSpeed", "layers" (names for layerMask) and the node paths
    /// "floatingJoystick_Watermelon", "trans_GeneratePoint", "img_Line", "line_Start",
    /// "cloud_Left", "cloud_Right".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

protected:
    void Update() override { Move(); }

private:
    void MoveTo(float localX);
    /// No key, stick, joystick, pending step or pointer move asks the dropper to move this frame.
    [[nodiscard]] bool Idle() const;
    std::vector<std::string> m_LayerNames;
    eng::Vec2 m_LastPointer{-1e9f, -1e9f};
    bool m_PointerSeen = false;
    float m_Pending = 0;     ///< the rest of a tap's step still to cover
    float m_HeldFor = 0;     ///< seconds the current steering key has been held
    int m_HeldDir = 0;
};

/// On the losing line: while a game is being lost, every fruit body it reaches goes with a burst.
class Lose : public eng::Component {
public:
    bool isCollider = true;  ///< not read
    void OnTriggerEnter2D(eng::Collider2D& other) override;
};

class Panel_MainGame : public BaseWindow {
public:
    static constexpr const char* kPrefabPath = "UIPrefabs/MainGame/Panel_MainGame";
    static constexpr int positionCorrection = 150;  ///< canvas units the field moves down once
    static constexpr float kLoseCheckDelay = 1.5f;  ///< seconds from touching the line to the verdict
    static constexpr float kSweepTime = 3.f;        ///< seconds of the losing line's sweep
    static constexpr float kGrowTime = 0.2f;        ///< seconds a new hanging fruit grows
    static constexpr float kCardSettle = 0.4f;      ///< longest wait of a big fruit's card after its merge
    static constexpr float kFinaleTime = 2.6f;      ///< seconds the watermelon's finale holds the game
    static constexpr float kStartCardTime = 2.f;    ///< seconds a check point's start card shows by itself
    static constexpr float kDropNudge = 1.5f;       ///< canvas units a dropped fruit may land off its aim

    ~Panel_MainGame() override;

    // Layout (found by name when the window is built) and state.
    bool isChallenge = true;
    Cloud* cloud = nullptr;
    eng::Handle<eng::GameObject> tra_wm;
    eng::Handle<eng::GameObject> tra_randWM;
    eng::Handle<eng::GameObject> bg_Cube, fg_Cube, tra_Colliders, tra_cpShape;
    eng::Handle<eng::GameObject> Collider_lose;
    eng::Handle<eng::GameObject> tra_pause;
    eng::Handle<eng::GameObject> img_lose;
    eng::Handle<eng::GameObject> tra_part;           ///< holder of the particle bursts
    eng::Handle<eng::GameObject> tra_lose;           ///< the revival offer (endless mode)
    eng::Handle<eng::GameObject> tra_stepLose;       ///< the out-of-steps offer (check-point mode)
    eng::Handle<eng::GameObject> tra_challengeLose;  ///< the achievement overlay (endless mode)
    eng::Image* img_live = nullptr;        ///< countdown ring of the revival offer
    eng::Image* img_stepLive = nullptr;    ///< countdown ring of the out-of-steps offer
    eng::Image* img_chaAchieve = nullptr;  ///< the fruit an achievement is about
    eng::Text* txt_chaAchieve = nullptr;   ///< how many of that fruit were made
    eng::Text* txt_stepFree = nullptr;     ///< captions of the step offer's two buttons
    eng::Text* txt_stepNotFree = nullptr;
    eng::Text* txt_score = nullptr;
    eng::Text* txt_HighestScore = nullptr;
    eng::Text* txt_lvl = nullptr;
    eng::Text* txt_step = nullptr;
    Input_Button_Fire* input_Button_Fire = nullptr;
    eng::Handle<eng::GameObject> tra_rank;  ///< holder of the board carousel, beside the field
    eng::Handle<Rank_DragModel> rank;       ///< the board carousel (none without its holder)
    eng::Handle<eng::GameObject> btn_knife;  ///< the knife button ("img_free/txt_knife", "img_spend")
    eng::Handle<eng::GameObject> tra_knife;  ///< holder of the halves of cut fruits
    eng::Handle<Knife> _knife;               ///< the knife waiting under the dropper, if any
    std::string curClickBtnName;             ///< the button that armed the double-press guard
    int knivesUsed = 0;                      ///< knives dropped in this game
    /// Revivals of an endless game: the free one and one by video; after that the sweep.
    static constexpr int kMaxRevivals = 2;
    int revivalsThisGame = 0;
    /// Refills of ten fruits in one play of a check point: the first free, the second after a
    /// break; after that running out of fruits fails the level.
    static constexpr int kMaxRefills = 2;
    int refillsThisGame = 0;

    eng::Handle<Watermelon> _watermelon;
    int _bubbleNextLvl = 1;
    eng::Vec3 _bubbleMidPos, _bubbleStartPos;
    bool isReady = false;
    /// A knife is in hand: granted, being made or waiting (kept by SetKnifeState).
    bool _isKnife = false;
    /// The holds on dropping, by reason; changed only through the states' setters and the
    /// overlays' show and hide (WhyNoDrop reads them).
    play::TouchBlocks _canTouch;
    float startSpeed = -10;
    float startgravity = 5;
    bool _hasWatermelon = false, _isStartMove = true;
    bool _isFirstStep = false;
    float timeStart = 0;
    int aliveNum = 0;
    bool isPositionCorrection = false;
    eng::Vec2 _losePos;
    eng::Vec2 _screenRealSize{750, 1334};
    std::vector<eng::Handle<eng::GameObject>> canLose;
    float loseTipOffset = 50;
    bool runImageLoseAction = true;
    bool _showLoseImg = false;
    bool _lockBtnAlive = false, _lockBtnKnife = false, _lockBtnStepAlive = false;
    /// Endless mode: a lost game first offers the revival (tra_lose) and sweeps when it is
    /// declined or runs out; false goes straight to the sweep.
    bool offerRevival = true;
    std::vector<eng::Handle<eng::GameObject>> curShowTrans, curHideTrans;  ///< overlays animating
    eng::RoutineHandle _alive, _stepAlive, _stepCheckLose, _shakeScreen, _chaWaitCor;
    std::map<int, int> _mergeSave;  ///< merges per level (8 and up) in this window, endless mode
    int _chaWaitMax = 0;            ///< highest level reported since the achievement was last shown
    bool lastGameNewBest = false;   ///< the game that just ended beat the best score before it

    /// Called at the end of a lost endless game where the lose window opens, once it exists.
    /// Tests (and the auto player) hook it; empty: a log line says the window is missing.
    static inline std::function<void(Panel_MainGame&)> openLoseWindow;
    /// A check point opens with the card of its goals and drops; cases that play at once switch it off.
    static inline bool showStartCard = true;

    [[nodiscard]] int step() const { return _step; }
    void step(int value);

    void OnInitProperty(UIWindowProperty& property) override { property.windowType = UIWindowType::Normal; }
    void OnInit() override;
    void OnBeforeShow(UIWindowContextData* showData) override;
    void OnAfterShow(UIWindowContextData* showData) override;
    void OnClickCollider(eng::GameObject* button, const std::vector<std::any>& args) override;

    /// A fire request: honoured at the next per-frame step unless something blocks dropping.
    void Fire();
    /// Whether a drop is possible now, and if not the first reason why (None: it is).
    [[nodiscard]] play::NoDrop WhyNoDrop() const;
    [[nodiscard]] bool CanDrop() const { return WhyNoDrop() == play::NoDrop::None; }
    [[nodiscard]] play::DropState dropState() const { return m_DropState; }
    [[nodiscard]] play::OfferState offerState() const { return m_OfferState; }
    [[nodiscard]] play::KnifeState knifeState() const { return m_KnifeState; }
    /// A new game in this window and mode: score 0, empty pile, draw cap 1.
    void RestartGame();
    /// The window's first game has begun (OnStart has run).
    [[nodiscard]] bool Started() const { return m_Started; }
    /// On to the check point the result window has moved curCheckPoint to: a new game there.
    void NextCP();

    // --- check-point mode (Panel_MainGame_CheckPoint.cpp) ---
    /// One goal of the level being played: so many fruits of `level` still to make.
    struct CPGoal {
        int level = 0;
        int left = 0;                         ///< still to count (the fruits on their way included)
        eng::Handle<eng::GameObject> entry;   ///< its entry in tra_target
    };
    eng::Handle<eng::GameObject> tra_target;     ///< the goal strip
    eng::Handle<eng::GameObject> tra_curSelect;  ///< the container shape of the level
    /// Builds the goal strip and shows the container shape of curCheckPoint.
    void ShowCheckPointModeLogic();
    /// The goals read from a level row's text ("5,2,7,1"): whole pairs of a fruit level 1 to 11
    /// and a count from 1, no level twice. False (with `error` set, `goals` empty) otherwise.
    static bool ParseGoals(const std::string& text, std::vector<std::pair<int, int>>& goals, std::string* error);
    [[nodiscard]] const std::vector<CPGoal>& Goals() const { return m_Goals; }
    /// The check point this window plays (the result window reads it; curCheckPoint moves on at a win).
    [[nodiscard]] int PlayedCheckPoint() const { return m_PlayedCP; }
    /// The level is won: no more drops, no loss, progress stored.
    [[nodiscard]] bool IsCheckPointWon() const { return m_OfferState == play::OfferState::Won; }
    /// Fills the window's board carousel `rank` (when the layout has one), without waiting.
    void RefreshRank();
    /// The level of a next fruit, drawn with the EvaluateRand weights up to curMaxLevel.
    [[nodiscard]] static int _GetWatermelonLevel();
    /// Hangs a fruit of level _bubbleNextLvl under the dropper, unless one hangs already.
    void AddWatermelon();
    void _UpdatePieline();
    void _CreateWatermelonCallBack();
    void _UpdateScore(int score);
    void UpdateStepShow();
    void PositionCorrection();
    [[nodiscard]] Watermelon* GetCurWM() const;

    /// A particle burst of fruit level `level` at `pos`, local canvas units of the pile's holder.
    virtual void AddParticleByPosAndLevel(eng::Vec2 pos, int level);
    /// "+points" rising from `pos` (local units of the pile's holder), where a merge scored.
    virtual void ShowScoreGain(eng::Vec2 pos, int points);
    /// A fruit born from a merge, with its level; counts it against the check-point goals.
    /// `wm` is the fruit's object; it may be taken out of play by the call.
    virtual void TryToAchieveGoals(int level, eng::GameObject* wm);
    /// The fruit `wm` (its object) entered the losing line's trigger: starts its losing check.
    virtual void CheckCanDeath(eng::GameObject* wm);

    /// Refreshes the knife button from the stored knife count.
    void _UpdateKnife();
    /// A knife request for the video placement `prop`; `isAccumulate` adds an earned knife to the
    /// store instead of using it. A stored knife is used when there is one.
    void _ClickKnife(const std::string& prop, bool isAccumulate);
    /// Places a knife under the dropper (in the pile holder, at its x 0).
    void AddKinfe();
    /// The two halves of the cut fruit `wm` fly apart.
    void AddKnifeAction(eng::GameObject* wm);
    /// A knife could be used now: the game runs, no overlay or break is up (a break is allowed
    /// with `duringBreak`: a reward arrives while it shows), drops are left.
    [[nodiscard]] bool CanUseKnife(bool duringBreak = false) const;
    /// A knife granted and not yet dropped (asked for, being made or waiting).
    [[nodiscard]] bool KnifeHeld() const { return m_KnifeState != play::KnifeState::None; }
    /// The achievement card or the watermelon's finale shows.
    [[nodiscard]] bool CardShowing() const;
    /// Runs `then` now, or once the card (or the finale) has closed.
    void ContinueAfterCard(std::function<void()> then);
    /// The warning band's colour at the top of its pulse: red.
    static constexpr eng::Color kWarnColor{0.94f, 0.12f, 0.1f, 0.9f};
    /// The tint of the pile's highest fruit while it is in the warning band.
    static constexpr eng::Color kDangerFruitTint{1.f, 0.55f, 0.5f, 1.f};
    /// Seconds between two looks of the warning's watch at the pile, and of each half of a pulse.
    static constexpr float kWarnWatchStep = 0.1f;
    static constexpr float kWarnPulse = 0.2f;
    /// The watermelon's finale: a big burst, the fruit and its name for a moment; holds the game.
    void ShowFinale();
    /// The card of the level's goals and drops at a check point's start, while it shows.
    [[nodiscard]] bool StartCardShowing() const { return m_StartCard.Get() != nullptr; }
    /// Takes the start card away (a tap, a key, its time, a replay's close); nothing when none shows.
    void CloseStartCard();
    /// Writes the seconds left on a countdown ring's badge (made the first time).
    void ShowSecondsLeft(eng::Image* ring, float seconds);
    /// How far the field moves down in a window whose canvas is `canvasHeight` units tall (the
    /// part over the design's height, halved); 0 at the design's shape and wider.
    [[nodiscard]] static float TallScreenShift(float canvasHeight);
    /// The game field takes play input: no overlay shows and no window lies over it.
    [[nodiscard]] bool PlayOpen() const;
    /// Any of the game's own overlays (pause, offers, achievement, finale) shows.
    [[nodiscard]] bool AnyOverlayShown() const;
    /// Shows the pause overlay, or closes it (resumes) when it shows and the game can go on.
    void TogglePause();

    // --- the replay (Panel_MainGame_Replay.cpp) ---
    /// Fruits dropped in this game.
    [[nodiscard]] int FruitsDropped() const { return m_FruitsDropped; }
    /// The fruits of the pile now: level and place in the pile's own units.
    [[nodiscard]] std::vector<std::pair<int, eng::Vec2>> PileNow() const;

    /// The game is lost: starts the sweep.
    void LoseAction();
    /// The sweep of the losing line down the screen.
    void Lose();
    /// End of a lost endless game: best and last score, rank cache, lose window, score post.
    void EndLoseAction();
    void ShowWinOrLose(ResultType resultType);
    /// The first-game demonstration, when the stored counter says it has not been seen.
    void _Guide();
    /// The demonstration shows (no fruit may drop meanwhile).
    [[nodiscard]] static bool GuideShowing();
    /// The revival: clears every pile fruit up to curMaxLevel - 2, adding their levels to the score.
    void Live();
    /// Pulses the warning band while runImageLoseAction is set (started by the warning's watch).
    void ImageLoseAction();
    void StopImageLoseAction();
    /// The highest fruit of a pile in the warning band (none: no fruit is in danger).
    [[nodiscard]] eng::GameObject* DangerFruit() const { return m_DangerFruit.Get(); }
    /// Opens the revival offer with its 6 s countdown; running out sweeps the game away.
    void Alive();

    /// Pops an overlay in (its child "tra_animation" scales from 0 with an overshoot and fades
    /// in); dropping is blocked from here until its hide ends. `done` runs when it has popped in.
    /// Ignored while it is popping in, or when it shows already.
    void ShowTransAnimation(eng::GameObject* overlay, std::function<void()> done = {});
    /// Pops an overlay out; when it is gone it is hidden, the block ends and `done` runs.
    /// Ignored while it is popping out already, or when it is hidden.
    void HideTransAnimation(eng::GameObject* overlay, std::function<void()> done = {});
    /// Shakes the window for 0.6 s (the knife's fall), at most kShakeReach off its rest each way;
    /// it ends at local (0, 0, 0).
    void ShakeScreen();
    static constexpr float kShakeReach = 2;
    /// Canvas units the background reaches past each edge of the window, more than a shake moves it.
    static constexpr float kBackgroundBleed = 8;
    [[nodiscard]] float GetX(float change_x) const;
    [[nodiscard]] float GetY(float change_y) const;
    /// The shake's draws start over with each game (the shake moves the container's walls).
    static void SeedShake(uint64_t seed);
    /// A fruit of `level` was made by a merge: endless mode counts levels 8 and up and shows the
    /// achievement overlay 2 s after the last of a burst of them.
    void MergeTip(int level);
    /// The band the dropper and its hanging fruit sweep, in this window's units: from the
    /// leftmost to the rightmost dropper position, from the top of the cloud down to the bottom of
    /// the biggest fruit that can hang. Buttons and the numbers the player reads stay out of it.
    [[nodiscard]] eng::Rect DropperLane() const;
    static constexpr float kLaneFruitSize = 122;  ///< the biggest fruit that hangs (level 5)

    /// A game not lost yet that has something to lose (a drop made or points scored).
    [[nodiscard]] bool GameInProgress() const;
    /// Back to the welcome screen; this game is thrown away.
    void GoHome();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override { LayoutRankStrip(); }
    void OnDestroyWindow() override;
    /// Escape declines the offer on screen; pausing is the game's own key.
    void OnAndroidBackDown() override;

private:
    // The one place each state changes: false (and a warning) for a move its table refuses,
    // which then does not happen. Entering and leaving a state takes and gives back its hold.
    bool SetDropState(play::DropState next);
    bool SetOfferState(play::OfferState next);
    bool SetKnifeState(play::KnifeState next);
    /// A new game: every state back to its start, every hold gone.
    void ResetPlayStates();
    play::DropState m_DropState = play::DropState::Empty;
    play::OfferState m_OfferState = play::OfferState::None;
    play::KnifeState m_KnifeState = play::KnifeState::None;

    eng::Routine _CreateWatermelon();
    eng::Routine _CheckCanDeath(eng::Handle<eng::GameObject> wm);
    eng::Routine _CheckShowImg();
    /// Tints `fruit` as the one in danger and gives the one tinted before its own colours back.
    void MarkDangerFruit(eng::GameObject* fruit);
    eng::Handle<eng::GameObject> m_DangerFruit;
    eng::Routine _Alive();
    eng::Routine _StepCheckLose();
    eng::Routine _StepAlive();
    eng::Routine _Countdown(eng::Image* ring, std::function<void()> runOut);
    eng::Routine _ShakeScreen();
    eng::Routine ShowComboAction();
    eng::Routine _ChaWaitCor(float second);
    eng::Routine _CreateKnife();
    /// The knife button, with its double-press guard (the K key comes here too).
    void ClickKnifeButton();
    /// The waiting knife falls; false when there is none.
    bool DropKnife();
    /// A knife in hand (granted, being made or waiting) is disarmed: a restart, leaving. The store
    /// keeps it, as a knife leaves the store only when it falls.
    void ReturnHeldKnife();
    /// The knife button or K pressed with a knife in hand: it goes back and the fruit hangs again.
    void PutKnifeBack();
    /// Halves that fell off the screen and finished knives go.
    void SweepKnifeLeftovers();
    /// A revival or refill asked for in game `game` may still be granted: same game, offer up.
    [[nodiscard]] bool OfferStillOpen(int game, const eng::GameObject* overlay) const;
    eng::Routine _AfterCard(std::function<void()> then);
    eng::Routine _Finale();
    void ShowStartCard();
    /// Once a frame: the start card's time, and whether it waits behind the demonstration.
    void StartCardFrame();
    /// A tap, a click or a key this frame closes the start card; true when it did (the input is its).
    bool StartCardInput();
    /// The rest of a loss once no card shows: the revival offer, else the sweep.
    void LoseAfterCard();
    /// No card was shown for fruit `level` in this game yet.
    [[nodiscard]] bool CardDue(int level) const;
    /// A new game: every level may have its card again; a waiting loss and the finale go.
    void ResetCelebrations();
    /// Fits the bursts' holder (which clips them) to the container and turns a point of the
    /// pile's space into the holder's.
    eng::Vec2 BurstPoint(eng::Vec2 pilePos);
    /// The losing line as a soft dashed line and the warning as a warm band.
    void StyleLosingLine();
    /// Moves the container down by TallScreenShift in a tall window, once, before play starts.
    void FitFieldToTallScreen();
    void StepGranted();
    void ClickAlive();
    void ClickStepAlive();
    void Revived();
    /// Hides an overlay at once (a restart), dropping its animations and its place in the lists.
    void DropOverlay(eng::GameObject* overlay);
    /// The overlay shows and is not on its way out: its buttons answer.
    [[nodiscard]] bool OfferOpen(const eng::GameObject* overlay) const;
    static bool InList(const std::vector<eng::Handle<eng::GameObject>>& list, const eng::GameObject* go);
    void ReadLevelStep();
    /// Keys and pad buttons of the game: drop, pause; hooks the dropper's steering up.
    void DesktopInput();
    void SetUpSteering();
    /// The topmost interface element under a screen point lies in this window, outside its
    /// overlays and its top bar.
    [[nodiscard]] bool OverField(eng::Vec2 screen) const;
    /// Shows the carousel beside the field where the window leaves room for it, scaled to fit.
    void LayoutRankStrip();

    /// A game begins: the recorder reseeds the random draws (from a replay being played, also
    /// its play settings). `fresh`: the window's first game (the demonstration may show).
    void BeginRecordedGame(bool fresh);
    /// The game is over: its replay is kept (and sent to the service from an endless game).
    void FinishRecordedGame();
public:
    /// The inputs a replay being played has for this tick, done as the player did them: those
    /// of the input step (`early`, before physics) or those after it.
    void ApplyReplayInputs(bool early);

private:
    /// The revival offer declined: the sweep.
    void DeclineRevival();
    /// The steps offer declined: the level is lost.
    void DeclineRefill();
    int m_FruitsDropped = 0;
    int m_LastUpdateTick = -1;  ///< the tick of the last OnUpdate (tells where in its tick a restart came)
    std::vector<std::pair<int, eng::Vec2>> m_EndPile;  ///< the pile when the game was lost
    bool m_HaveEndPile = false;

    // check-point mode
    void ClearCheckPointState();
    /// The window opens in endless mode: the endless container, the score, no goals, no shape.
    void LeaveCheckPointMode();
    void ShapeFallback(int shape, const char* why);
    void ApplyShapeLimits(eng::GameObject* shape);
    void GoalArrived(eng::Handle<eng::GameObject> entry, int left, eng::Handle<eng::GameObject> fruit, bool won);
    void CheckPointWon();
    /// Where a won level ends: the rating window for showRatingCP while no rating was given,
    /// else the result window.
    void ShowCheckPointWin();
    std::vector<CPGoal> m_Goals;
    int m_PlayedCP = 0;
    bool m_CPWinShown = false;     ///< its window opened (once per game)
    bool m_HaveEndlessLimits = false;
    float m_EndlessLoseY = 0, m_EndlessLeftX = 0, m_EndlessRightX = 0, m_EndlessLoseWidth = 0;
    int m_CPGame = 0;              ///< counts the check-point games built in this window

    int _step = 0;
    eng::Handle<eng::GameObject> m_Finale;  ///< the watermelon's finale while it shows
    eng::Handle<eng::GameObject> m_StartCard;  ///< a check point's start card while it shows
    float m_StartCardShown = 0;                ///< seconds it has shown; it goes at kStartCardTime
    eng::Handle<FruitLadder> m_Ladder;
    float m_TallShift = 0;                  ///< how far the field moved down for a tall window      ///< beside the container in wide windows
    std::set<int> m_CardLevels;             ///< fruit levels whose card showed in this game
    eng::RoutineHandle m_AfterCard;         ///< a loss waiting for the card to close
    float m_RankLayoutWidth = -1;  ///< the window width the carousel was last laid out for
    bool m_Started = false;
    EventToken m_ScoreToken{};
    EventToken m_KnifeToken{};
    eng::RoutineHandle m_CreateKnife;
    int m_GameSerial = 0;  ///< raised by every restart: a late reward knows its game is gone
};

// The main game window: drops, steering, losing, restarts, the pause overlay.
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Draws 7000 levels for each cap and compares each level's share with its weight over the sum of
// the weights. For cap 3 the weights 9, 8, 7 sum to 24, so level 1 should come up in 9/24 = 37.5%
// of the draws, level 2 in 33.3% and level 3 in 29.2%.
TEST_F(MainGame, NextFruitDrawFollowsTheWeightsUpToTheCap) {
    struct Case {
        int cap;
        std::vector<int> weights;  // expected relative odds of levels 1..n
    };
    // Cap 9 expects the same five weights as cap 5: raising the cap past 5 adds no further levels
    // to the draw.
    const std::vector<Case> cases = {{1, {1}}, {3, {9, 8, 7}}, {5, {9, 8, 7, 6, 5}}, {9, {9, 8, 7, 6, 5}}};
    constexpr int kDraws = 7000;
    for (const Case& c : cases) {
        Gdm().curMaxLevel = c.cap;
        std::map<int, int> counts;
        for (int i = 0; i < kDraws; ++i) ++counts[Panel_MainGame::_GetWatermelonLevel()];
        int total = 0;
        for (int w : c.weights) total += w;
        // Only levels that came up are visited. One that never came up still shows, because the
        // others then take its share: without level 5 at cap 5, level 1 would rise from 9/35 to
        // 9/30, outside the tolerance.
        for (const auto& [level, n] : counts) {
            ASSERT_GE(level, 1) << "cap " << c.cap;
            ASSERT_LE(level, static_cast<int>(c.weights.size())) << "cap " << c.cap;
            const double expected = static_cast<double>(c.weights[level - 1]) / total;
            // The margin is wide enough for chance: at a share of 0.375 over 7000 draws one
            // standard deviation is about 0.006, so 0.025 is more than four of them.
            EXPECT_NEAR(static_cast<double>(n) / kDraws, expected, 0.025) << "cap " << c.cap << " level " << level;
        }
    }
    // The draws come from the seeded source.
    Gdm().curMaxLevel = 5;
    auto drawSome = [] {
        std::vector<int> out;
        for (int i = 0; i < 30; ++i) out.push_back(Panel_MainGame::_GetWatermelonLevel());
        return out;
    };
    // The seed is set again before each run of 30 draws; without the second call the next run
    // would go on along the sequence instead of repeating it.
    eng::Random::Seed(99);
    const auto first = drawSome();
    eng::Random::Seed(99);
    EXPECT_EQ(drawSome(), first);
}

// The fixture shows the window with no context data, which is what makes it an endless game, and
// then runs 0.3 s, so the first fruit has finished growing when these checks begin.
TEST_F(MainGame, OpensEndlessWithALevelOneFruitHangingAndTheFieldMovedDown) {
    EXPECT_TRUE(game->isChallenge);
    EXPECT_TRUE(game->isPositionCorrection);
    EXPECT_FLOAT_EQ(game->_losePos.y, 440.f - Panel_MainGame::positionCorrection);
    EXPECT_FLOAT_EQ(game->Collider_lose->transform().localPosition().y, game->_losePos.y);
    Watermelon* wm = game->GetCurWM();
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(wm->cur_level, 1);
    EXPECT_EQ(wm->gameObject().GetParent(), game->cloud->trans_GeneratePoint.Get());
    // A hanging fruit has its collider off; the drop turns it on.
    EXPECT_FALSE(wm->_collider->enabled());
    // Zero means nothing is holding drops back. A growing fruit and the pause overlay both keep
    // this above zero.
    EXPECT_EQ(game->_canTouch, 0);
    EXPECT_FALSE(Node("txt_step")->activeSelf());
    // The aiming line reaches down to the container floor.
    EXPECT_TRUE(game->cloud->hasHit);
    EXPECT_TRUE(Node("img_Line")->activeSelf());
}

TEST_F(MainGame, ATapDropsTheFruitAndTheDropperRefillsAfterTheDelay) {
    Watermelon* hanging = game->GetCurWM();
    ASSERT_NE(hanging, nullptr);
    // A handle, not the raw pointer: it turns false if the fruit is destroyed, so the later checks
    // on the dropped fruit can't read a dead object.
    const eng::Handle<Watermelon> dropped(hanging);
    // Held by pointer because the refill changes the node's name, so looking it up by name
    // afterwards would find the other image.
    eng::GameObject* wm1Before = game->tra_randWM->Find("img_wm1");
    Tap(FieldPoint(0));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->gameObject().GetParent(), game->tra_wm.Get());
    EXPECT_TRUE(dropped->_collider->enabled());
    // Tap runs just two frames, one for the press and one for the release, and the fruit must
    // already be moving down this fast by then.
    EXPECT_LT(dropped->rigidbody()->velocity().y, -5.f);
    // An empty dropper is how these tests recognise a drop: the current fruit stays null until the
    // refill.
    EXPECT_EQ(game->GetCurWM(), nullptr);

    // The two waits bracket the delay: nothing may hang at 0.15 s, and a new fruit must hang by
    // 0.25 s.
    RunFor(0.15f);
    EXPECT_EQ(game->GetCurWM(), nullptr) << "refilled before wmCD";
    RunFor(0.1f);
    ASSERT_NE(game->GetCurWM(), nullptr);
    EXPECT_NE(game->GetCurWM(), dropped.Get());
    // The preview images swapped names: the one that was "img_wm1" is now "img_wm2".
    EXPECT_EQ(wm1Before->GetName(), "img_wm2");
    // The names and the places change together, so whichever image is now called "img_wm1" must
    // stand at the middle position.
    EXPECT_EQ(game->tra_randWM->Find("img_wm1")->transform().localPosition().x, game->_bubbleMidPos.x);
}

TEST_F(MainGame, FireWhileTheNewFruitGrowsIsIgnored) {
    Tap(FieldPoint(0));
    RunFor(0.22f);  // the next fruit has just appeared and grows for 0.2 s
    Watermelon* growing = game->GetCurWM();
    ASSERT_NE(growing, nullptr);
    ASSERT_GT(game->_canTouch, 0);
    // Both ways to drop are tried, the direct call and a real tap, and neither may get through
    // while the fruit grows.
    game->Fire();
    Tap(FieldPoint(0));
    EXPECT_EQ(game->GetCurWM(), growing) << "dropped while growing";
    // Long enough for the growth to end. The same fruit must still hang then, which shows that the
    // blocked requests were discarded and not kept for later.
    RunFor(0.2f);
    EXPECT_EQ(game->_canTouch, 0);
    EXPECT_EQ(game->GetCurWM(), growing) << "a blocked request was queued";
    Tap(FieldPoint(0));
    EXPECT_EQ(game->GetCurWM(), nullptr);
}

// The finger is held far past the left bound and the right key is held down for two seconds, so
// the dropper has time to arrive and must rest exactly on each bound.
TEST_F(MainGame, SteeringStopsAtTheDropperBounds) {
    const float left = game->cloud->cloud_Left->transform().position().x;
    const float right = game->cloud->cloud_Right->transform().position().x;
    // Touch, slide far left, hold.
    const eng::Vec2 press = FieldPoint(0);
    eng::Input::QueuePointerDown(0, press);
    Frame();
    eng::Input::QueuePointerMove(0, {press.x - 200, press.y});
    RunFor(2.f);
    EXPECT_FLOAT_EQ(CloudX(), left);
    ASSERT_NE(game->GetCurWM(), nullptr);
    EXPECT_NEAR(game->GetCurWM()->transform().position().x, left, 0.01f) << "the fruit stays with the dropper";
    // Lifting the finger drops the fruit where the dropper stands.
    const eng::Handle<Watermelon> dropped(game->GetCurWM());
    // Released at the pixel where the finger already was, so letting go adds no movement of its
    // own.
    eng::Input::QueuePointerUp(0, {press.x - 200, press.y});
    Frame();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->gameObject().GetParent(), game->tra_wm.Get());

    // The keys steer too.
    eng::Input::QueueKey(eng::Key::RightArrow, true);
    RunFor(2.f);
    eng::Input::QueueKey(eng::Key::RightArrow, false);
    Frame();
    EXPECT_FLOAT_EQ(CloudX(), right);
    RunFor(0.5f);
    const eng::Handle<Watermelon> next(game->GetCurWM());
    ASSERT_TRUE(next);
    eng::Input::QueueKey(eng::Key::Space, true);
    Frame();
    eng::Input::QueueKey(eng::Key::Space, false);
    Frame();
    EXPECT_EQ(next->gameObject().GetParent(), game->tra_wm.Get()) << "Space drops";
}

// With the first fruit placed at 0 s and the second at 0.3 s, the game must still be on at 1.4 s
// and lost by 1.7 s. The second fruit's check then runs out after the loss and must change
// nothing.
TEST_F(MainGame, AFruitStillOverTheLineAfterTheCheckLosesTheGame) {
    Gdm().highest_score(2000);
    Gdm().score(1234);
    const float line = game->_losePos.y;
    // Size 86 (level 3) resting 30 below the line: its top half reaches over.
    Watermelon* high = PlaceFruit(3, {0, line - 30});
    // Far below the line, so it never joins canLose. It is here to show that the sweep also
    // removes fruits that had no part in the loss.
    Watermelon* low = PlaceFruit(1, {-200, -560});
    const eng::Handle<Watermelon> lowH(low);
    RunFor(0.2f);
    ASSERT_EQ(game->canLose.size(), 1u);
    EXPECT_EQ(game->canLose[0].Get(), &high->gameObject());
    // A second fruit over the line a little later: its own check must not lose the game twice.
    RunFor(0.1f);
    PlaceFruit(2, {200, line - 20});
    RunFor(1.1f);
    EXPECT_FALSE(Gdm().islose) << "judged before 1.5 s";
    RunFor(0.3f);
    ASSERT_TRUE(Gdm().islose);
    RunFor(0.3f);
    // Once the game is lost, Fire must be ignored: a drop would leave the dropper empty here, as
    // the refill takes about 0.2 s.
    game->Fire();
    Frame();
    EXPECT_NE(game->GetCurWM(), nullptr) << "drops go on in a lost game";

    // The sweep clears the whole pile on its way down, then the game ends, once, on time.
    RunFor(Panel_MainGame::kSweepTime - 0.1f);
    EXPECT_EQ(loseWindows, 1) << "the second fruit's check started the sweep again";
    RunFor(0.3f);
    EXPECT_EQ(loseWindows, 1);
    EXPECT_FALSE(lowH);
    EXPECT_TRUE(Pile().empty());
    // 1234 doesn't beat 2000, so the best stays, while the last score is stored either way.
    EXPECT_EQ(Gdm().highest_score(), 2000);
    EXPECT_EQ(Gdm().last_Score(), 1234);
    EXPECT_FLOAT_EQ(game->Collider_lose->transform().localPosition().y, line) << "the line is back";
}

TEST_F(MainGame, ANewBestScoreIsStored) {
    Gdm().highest_score(100);
    Gdm().score(250);
    // Calling this directly starts the sweep at once, without a fruit over the line or the 1.5 s
    // check.
    game->LoseAction();
    RunFor(Panel_MainGame::kSweepTime + 0.1f);
    EXPECT_EQ(Gdm().highest_score(), 250);
    EXPECT_EQ(Gdm().last_Score(), 250);
    EXPECT_EQ(game->txt_HighestScore->text, "250");
}

TEST_F(MainGame, AFruitThatFellBackBelowTheLineDoesNotLose) {
    const float line = game->_losePos.y;
    Watermelon* a = PlaceFruit(3, {-100, line - 30});
    Watermelon* b = PlaceFruit(2, {150, line});
    RunFor(0.1f);
    ASSERT_EQ(game->canLose.size(), 2u) << "each fruit gets its own check";
    // Both settle low before their checks end; one of them is merged away meanwhile.
    a->transform().SetLocalPosition({-100, line - 400, 0});
    // The fruit goes away while its check is still waiting, so the check has to cope with an entry
    // in canLose whose object no longer exists.
    eng::Destroy(&b->gameObject());
    // Together with the 0.1 s above this passes the 1.5 s mark, so both checks have ended and must
    // have removed their entries.
    RunFor(1.6f);
    EXPECT_FALSE(Gdm().islose);
    EXPECT_TRUE(game->canLose.empty());
    EXPECT_EQ(loseWindows, 0);
}

TEST_F(MainGame, RestartThroughThePauseOverlayClearsScoreAndPile) {
    for (int i = 0; i < 3; ++i) {
        Tap(FieldPoint(0));
        RunFor(0.5f);
    }
    // Held in place by zero gravity, so the pile has a fruit in it whatever became of the three
    // dropped on one spot.
    PlaceFruit(4, {0, -500});
    Gdm().score(77);
    Gdm().curMaxLevel = 4;
    // Set by hand, without a sweep, to see that the restart clears the flag itself.
    Gdm().islose = true;
    ASSERT_FALSE(Pile().empty());

    Click("btn_pause");
    ASSERT_TRUE(game->tra_pause->activeSelf());
    EXPECT_GT(game->_canTouch, 0) << "the overlay blocks drops";
    game->Fire();
    Frame();
    EXPECT_NE(game->GetCurWM(), nullptr);

    Click("btn_restart");
    RunFor(0.6f);  // the hide, then the first fruit grows once game time goes on
    EXPECT_FALSE(game->tra_pause->activeSelf());
    EXPECT_EQ(Gdm().score(), 0);
    EXPECT_EQ(game->txt_score->text, "0");
    // With the cap back at 1, level 1 is the only level that can be drawn, which is why the new
    // fruit below has to be level 1.
    EXPECT_EQ(Gdm().curMaxLevel, 1);
    EXPECT_FALSE(Gdm().islose);
    EXPECT_TRUE(Pile().empty());
    EXPECT_EQ(game->_canTouch, 0);
    ASSERT_NE(game->GetCurWM(), nullptr);
    EXPECT_EQ(game->GetCurWM()->cur_level, 1);
}

TEST_F(MainGame, ALostEndlessGameEndsOnTheLoseWindowWhoseRestartPlaysAgain) {
    // Takes out the fixture's hook, which only counts, so that the real lose window opens.
    Panel_MainGame::openLoseWindow = nullptr;
    Gdm().score(321);
    game->LoseAction();
    RunFor(Panel_MainGame::kSweepTime + 0.5f);
    UIManager& ui = UIManager::Instance();
    auto* lose = ui.GetWindow<Panel_Lose>(false, false);
    ASSERT_NE(lose, nullptr);
    ASSERT_TRUE(lose->IsShown());
    EXPECT_EQ(lose->txt_score->text, "321");
    EXPECT_FALSE(game->tra_pause->activeSelf());
    eng::GameObject* restart = lose->gameObject().FindDeep("btn_restart");
    ASSERT_NE(restart, nullptr);
    const eng::Vec2 p = ScreenOf(*restart, restart->transform().rect().Center());
    // The fixture's Click looks for buttons inside the game window, so the pointer is driven by
    // hand for a button of another window.
    eng::Input::QueuePointerDown(-1, p);
    eng::Input::QueuePointerUp(-1, p);
    RunFor(0.5f);
    EXPECT_EQ(ui.GetWindow<Panel_Lose>(false, false), nullptr);
    EXPECT_FALSE(Gdm().islose);
    EXPECT_EQ(Gdm().score(), 0);
    EXPECT_EQ(game->_canTouch, 0);
    Tap(FieldPoint(0));
    EXPECT_EQ(game->GetCurWM(), nullptr) << "the new game takes drops";
}

TEST_F(MainGame, TheWarningPulsesRedWithinHalfASecondOfThePileReachingTheBandAndStopsWhenClear) {
    eng::GameObject* warn = Node("img_lose");
    // The pulse is made of tweens named "hide" and "show"; either one running counts as pulsing.
    auto pulsing = [] {
        return eng::TweenManager::Current()->IsTweening(std::string_view("hide")) ||
               eng::TweenManager::Current()->IsTweening(std::string_view("show"));
    };
    // Level 1 (size 60): its top 20 under the line, inside the band of loseTipOffset (50); its
    // centre is not (the pile reaches as high as its top).
    const float inBand = game->_losePos.y - 50;
    // A second fruit well below the band, to show that only the fruit in danger changes colour.
    Watermelon* low = PlaceFruit(2, {-200, -500});
    Watermelon* wm = PlaceFruit(1, {0, inBand});
    RunFor(0.5f);
    ASSERT_TRUE(warn->activeSelf());
    EXPECT_TRUE(pulsing());
    const eng::Color c = warn->GetComponent<eng::Image>()->color;
    EXPECT_GT(c.r, 0.8f);
    EXPECT_LT(c.g, 0.3f) << "red";
    EXPECT_EQ(game->DangerFruit(), &wm->gameObject());
    EXPECT_LT(wm->img_wm->color.g, 1.f) << "the fruit in danger shows it";
    EXPECT_EQ(low->img_wm->color.g, 1.f);

    // A fruit staying on the line keeps it pulsing through its check.
    game->CheckCanDeath(&wm->gameObject());
    // Well short of the 1.5 s check, so the game isn't lost yet while the pulse is looked at.
    RunFor(0.5f);
    EXPECT_TRUE(pulsing());

    wm->transform().SetLocalPosition({0, -400, 0});
    RunFor(0.5f);
    EXPECT_FALSE(warn->activeSelf());
    EXPECT_FALSE(pulsing());
    EXPECT_EQ(game->DangerFruit(), nullptr);
    EXPECT_EQ(wm->img_wm->color.g, 1.f) << "its colours back";

    // A fruit on its way down (not yet on the pile's layer) passing the band raises nothing.
    Watermelon* falling = PlaceFruit(3, {100, inBand});
    // PlaceFruit puts the fruit on the pile's layer, so that is undone here. Its top is inside the
    // band (50 below the line less half of 86 leaves 7), so the layer alone keeps the warning off.
    falling->gameObject().SetLayer(5);
    RunFor(0.5f);
    EXPECT_FALSE(warn->activeSelf());
}

TEST_F(MainGame, OpenedWithContextDataItCountsStepsFromTheLevelTable) {
    UIManager& ui = UIManager::Instance();
    // The endless window has to be gone before the next one is shown, and the check point is set
    // before the opening, since the new window takes its step count from that row.
    ui.DestroyWindow(game);
    RunFor(0.1f);
    Gdm().curCheckPoint = 2;
    const LevelDataDefine* row = Gdm().GetLevelInfo(2);
    ASSERT_NE(row, nullptr);
    // More than one step, so the single drop below doesn't use up the last one.
    ASSERT_GT(row->Level_step, 1);
    UIWindowContextData context("cp", false);
    // Passing context data is what opens the window in check-point mode; the fixture's own opening
    // passes null.
    ASSERT_NE(ui.ShowWindow<Panel_MainGame>(&context), nullptr);
    RunFor(0.3f);
    // The old pointer belongs to the destroyed window, and the fixture's helpers work through this
    // member, so it must be set again before Tap or Node is used.
    game = Gdm().mainGame.Get();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isChallenge);
    EXPECT_EQ(game->step(), row->Level_step);
    EXPECT_TRUE(Node("txt_step")->activeSelf());
    EXPECT_EQ(game->txt_step->text, std::to_string(row->Level_step));
    Tap(FieldPoint(0));
    EXPECT_EQ(game->step(), row->Level_step - 1);
}

// Drops a pile and writes a picture of the game in progress when POMELADE_SCREENSHOT_DIR is set.
TEST_F(MainGame, ScreenshotOfAGameInProgress) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    const float xs[] = {-250, 120, -60, 260, 0, -180, 200, 60, -120, 150, -280, 30, 240, -20, 90};
    for (int round = 0; round < 3; ++round)
        for (float x : xs) {
            // Puts the dropper straight at x without steering; the three rounds over 15 places
            // make 45 drops.
            game->cloud->transform().SetPosition({x, game->cloud->transform().position().y, 0});
            Frame();
            game->Fire();
            // Longer than the refill of about 0.2 s plus 0.2 s of growth, so the next Fire finds a
            // fruit ready and isn't ignored.
            RunFor(0.45f);
        }
    RunFor(1.f);
    const std::filesystem::path file = std::filesystem::path(dir) / "maingame.png";
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, file));
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 900, 1200, std::filesystem::path(dir) / "maingame_3x4.png"));
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 1280, 720, std::filesystem::path(dir) / "maingame_16x9.png"));
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 450, 800, std::filesystem::path(dir) / "maingame_450x800.png"));
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 1080, 1920, std::filesystem::path(dir) / "maingame_1080x1920.png"));
    Click("btn_pause");
    RunFor(0.4f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "maingame_pause.png"));
}

}  // namespace

TEST_F(MainGame, PauseHoldsTheGameButNotItsOwnAnimation) {
    Watermelon* falling = PlaceFruit(3, {0, 0});
    // PlaceFruit turns gravity off; it is turned on again so that this fruit is really falling and
    // a pause can be seen to stop it.
    falling->rigidbody()->SetGravityScale(1);
    RunFor(0.1f);
    Click("btn_pause");
    ASSERT_TRUE(game->tra_pause->activeSelf());
    EXPECT_TRUE(Node("btn_close")->activeSelf());
    // Read after Click has returned, when the overlay is already up, so any movement from here on
    // would be movement during the pause.
    const float y0 = falling->transform().localPosition().y;
    const float t0 = eng::Time::time();
    game->Fire();
    // RunFor counts unscaled time, so it ends even though game time stands still.
    RunFor(2.0f);
    EXPECT_NEAR(falling->transform().localPosition().y, y0, 1e-3f) << "the pile stands still";
    EXPECT_FLOAT_EQ(eng::Time::time(), t0) << "game time stands still";
    EXPECT_NE(game->GetCurWM(), nullptr) << "no drop while paused";
    EXPECT_FLOAT_EQ(game->tra_pause->Find("tra_animation")->transform().localScale().x, 1.f)
        << "the overlay pops in on real time";

    Click("btn_close");
    RunFor(0.4f);
    EXPECT_FALSE(game->tra_pause->activeSelf());
    EXPECT_FALSE(eng::Time::held());
    EXPECT_EQ(game->_canTouch, 0);
    RunFor(0.2f);
    EXPECT_LT(falling->transform().localPosition().y, y0 - 1) << "the pile falls again";
    Tap(FieldPoint(0));
    EXPECT_EQ(game->GetCurWM(), nullptr) << "drops again after close";
}

TEST_F(MainGame, NoGameIsLostWhilePaused) {
    Watermelon* high = PlaceFruit(5, {0, game->_losePos.y + 5});
    // Starts the check by hand, so its 1.5 s are counted from a known moment.
    game->CheckCanDeath(&high->gameObject());
    RunFor(0.5f);
    Click("btn_pause");
    // More than three times the length of the check in real time, yet only about half a second of
    // game time has gone by since it started.
    RunFor(5.f);
    EXPECT_FALSE(Gdm().islose) << "the 1.5 s check waits for the game";
    Click("btn_close");
    // The check goes on from where it stopped: the 0.5 s from before the pause and this wait pass
    // 1.5 s, with room for the time the overlay takes to hide.
    RunFor(1.5f);
    EXPECT_TRUE(Gdm().islose);
}

TEST_F(MainGame, ThePauseSwitchesFlipTheStoredSettingsAndTheSound) {
    using Kind = eng::AudioEvent::Kind;
    eng::SilentAudio* rec = eng::Audio::Recorder();
    ASSERT_NE(rec, nullptr);
    SoundManager& sound = SoundManager::Instance();
    // Answers in words, so a failed comparison says what the switch showed; a switch with both or
    // neither of its two pictures active is reported as a state of its own.
    auto shows = [this](std::string_view sw) -> std::string {
        eng::GameObject* node = Node(sw);
        if (!node) return "no switch";
        const bool on = node->Find("obj_TurnOn")->activeSelf(), off = node->Find("obj_TurnOff")->activeSelf();
        if (on == off) return "both or neither";
        return on ? "on" : "off";
    };
    Gdm().bgMusic(true);
    Gdm().effectMusic(true);
    // Starts are counted from here, so music begun before the pause doesn't matter.
    const int startsBefore = rec->Count(Kind::Start, SoundDefine::bgm_Game);
    Click("btn_pause");
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::bgm_Game), startsBefore + 1) << "the first opening restarts the music";
    ASSERT_NE(sound.BGMSource(), nullptr);
    EXPECT_TRUE(sound.BGMSource()->isPlaying());
    EXPECT_FLOAT_EQ(sound.BGMSource()->volume(), 0.7f);
    EXPECT_EQ(shows("switcher_Music"), "on");
    EXPECT_EQ(shows("switcher_Sound"), "on");

    Click("switcher_Music");
    EXPECT_FALSE(sound.BGMSource()->isPlaying());
    EXPECT_FALSE(Gdm().bgMusic());
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("BgMusic", -1), 0);
    EXPECT_EQ(shows("switcher_Music"), "off");
    // This second click on the same switch only counts because Click waits out the click guard
    // before it returns.
    Click("switcher_Music");
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::bgm_Game), startsBefore + 2);
    EXPECT_TRUE(sound.BGMSource()->isPlaying());
    EXPECT_TRUE(Gdm().bgMusic());
    EXPECT_EQ(shows("switcher_Music"), "on");

    Click("switcher_Sound");
    EXPECT_FALSE(sound.IsSoundOn());
    EXPECT_FALSE(Gdm().effectMusic());
    EXPECT_EQ(PlayerPrefs::GetInt("EffectMusic", -1), 0);
    EXPECT_EQ(shows("switcher_Sound"), "off");
    EXPECT_TRUE(sound.BGMSource()->isPlaying()) << "the music is the other switch's";
    Click("switcher_Sound");
    EXPECT_TRUE(sound.IsSoundOn());
    EXPECT_EQ(PlayerPrefs::GetInt("EffectMusic", -1), 1);
    EXPECT_EQ(shows("switcher_Sound"), "on");

    // Closed and opened again: the stored states stand, nothing restarts.
    Click("btn_close");
    RunFor(0.4f);
    Click("btn_pause");
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::bgm_Game), startsBefore + 2);
    EXPECT_EQ(shows("switcher_Music"), "on");
}

TEST_F(MainGame, ASwitchWithoutItsButtonLogsAndStaysInert) {
    std::vector<std::string> errors;
    const bool wasEnabled = eng::Log::IsEnabled();
    eng::Log::SetEnabled(true);
    // The sink has to be in place before the component is added, since the error is logged during
    // AddComponent; other log levels are left out of the count.
    eng::Log::SetSink([&](eng::LogLevel level, std::string_view, std::string_view msg) {
        if (level == eng::LogLevel::Error) errors.emplace_back(msg);
    });
    eng::GameObject* go = runtime->GetScene().CreateGameObject("bare switch");
    GSwitchButon* sw = go->AddComponent<GSwitchButon>();
    // The sink holds a reference to the local list, and a failed ASSERT leaves the test at once,
    // so the log is put back before the first check.
    eng::Log::SetSink({});
    eng::Log::SetEnabled(wasEnabled);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "GButton缺少按钮");
    EXPECT_TRUE(sw->ClickTrunOn.empty()) << "no style setters wired";
    EXPECT_TRUE(sw->ClickTrunOff.empty());
    sw->Trigger();  // nothing to show or hide, nothing to crash on
}

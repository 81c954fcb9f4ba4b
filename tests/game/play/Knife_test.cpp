// The knife: its button, the knife waiting under the dropper, its fall through the pile, the
// halves, and the knives earned by videos.
#include "engine/app/Haptics.h"
#include "engine/audio/SilentAudio.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/Image.h"
#include "game/data/ExcelDataMgr.h"
#include "game/play/Knife.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "tests/game/ads/VideoFixture.h"

namespace {
using namespace videotest;

// Drives the knife through the same key and button paths a player uses, and reads the result back
// from the live window: the button's faces, the pile's children and the recorded sounds. Nothing
// is cached, so each helper reports the state at the moment of the call.
class KnifeGame : public VideoGame {
protected:
    // Down and up each get a frame of their own, so a frame runs with the key held and another
    // after its release. Each call therefore also moves the game two frames on, on top of the
    // waits written in a case.
    void PressK() {
        eng::Input::QueueKey(eng::Key::K, true);
        Frame();
        eng::Input::QueueKey(eng::Key::K, false);
        Frame();
    }
    void PressSpace() {
        eng::Input::QueueKey(eng::Key::Space, true);
        Frame();
        eng::Input::QueueKey(eng::Key::Space, false);
        Frame();
    }
    // A missing button or a path that isn't found counts as not shown. The check is on the whole
    // hierarchy, so a node under a hidden parent is not shown either.
    bool Shown(std::string_view path) const {
        const eng::GameObject* go = game->btn_knife.Get();
        return go && go->Find(path) && go->Find(path)->activeInHierarchy();
    }
    // Gives an empty string if the label is missing, but the button itself must exist.
    std::string Count() const {
        const eng::GameObject* t = game->btn_knife->Find("img_free/txt_knife");
        return t ? t->GetComponent<eng::Text>()->text : "";
    }
    // A knife already marked for destruction may still be a child of the pile for a while, so it
    // is left out. The condition is a bool and adds 0 or 1 per child.
    int KnivesInThePile() const {
        int n = 0;
        for (eng::GameObject* child : game->tra_wm->Children()) n += child->GetComponent<Knife>() && !child->IsDestroying();
        return n;
    }
    // Counts starts and does not reset between the rounds of a loop, so a case that expects 0 in a
    // later round also asserts it for the earlier ones.
    int Played(const char* clip) const { return eng::Audio::Recorder()->Count(eng::AudioEvent::Kind::Start, clip); }
};

TEST_F(KnifeGame, ANewPlayersKnifeCutsThroughAStackAndTheHiddenFruitComesBack) {
    ASSERT_EQ(Gdm().knife(), 1);
    EXPECT_TRUE(Shown("img_free"));
    EXPECT_FALSE(Shown("img_spend"));
    EXPECT_EQ(Count(), "x1");
    Watermelon* hanging = game->GetCurWM();
    ASSERT_NE(hanging, nullptr);
    // All three stand at x 0, straight below the point where the knife waits. Their levels differ,
    // so the sprite names of the halves tell which fruit each pair came from.
    for (auto [level, y] : {std::pair{2, -420.f}, {4, -280.f}, {6, -100.f}}) PlaceFruit(level, {0, y});
    // A score other than zero lets the later check notice both points being added and the score
    // being reset.
    Gdm().score(7);

    Click("btn_knife");
    EXPECT_EQ(Gdm().knife(), 1) << "armed, not spent";
    EXPECT_EQ(provider->Count("show"), 0) << "a stored knife needs no video";
    RunFor(0.2f);
    Knife* knife = game->_knife.Get();
    ASSERT_NE(knife, nullptr);
    EXPECT_FALSE(hanging->gameObject().activeSelf());
    EXPECT_FALSE(game->cloud->img_Line->activeSelf()) << "no aiming line while a knife waits";
    // Under the dropper's point, at x 0 of the pile.
    const eng::Vec2 point = game->tra_wm->transform().InverseTransformPoint(game->cloud->trans_GeneratePoint->transform().position().XY());
    const eng::Vec3 at = knife->transform().localPosition();
    // The position is the knife's middle, so half its height is added to get the top edge, which
    // has to meet the dropper's point.
    EXPECT_FLOAT_EQ(at.x, 0);
    EXPECT_NEAR(at.y + knife->transform().rect().height * 0.5f, point.y, 0.5f);
    RunFor(0.5f);
    EXPECT_EQ(knife->transform().localPosition().y, at.y) << "a waiting knife does not fall";

    PressSpace();
    EXPECT_EQ(Gdm().knife(), 0) << "spent as it falls";
    EXPECT_FALSE(Shown("img_free"));
    EXPECT_TRUE(Shown("img_spend"));
    RunFor(1.f);
    EXPECT_EQ(Played("knife_down"), 1);
    EXPECT_EQ(Played("knife_fruit"), 3);
    EXPECT_EQ(Played("knife_floor"), 1);
    EXPECT_EQ(eng::Haptics::Count(), 1);
    EXPECT_TRUE(Pile().empty());
    EXPECT_EQ(Gdm().score(), 7) << "cut fruits score nothing";
    EXPECT_EQ(game->knivesUsed, 1);
    // Each cut fruit leaves a node under tra_knife with a left and a right half, so three fruits
    // give six names. They are sorted because the order of the cuts is not what is being tested.
    std::vector<std::string> halves;
    for (eng::GameObject* action : game->tra_knife->Children())
        for (const char* side : {"img_left", "img_right"})
            if (eng::GameObject* half = action->Find(side)) halves.push_back(half->GetComponent<eng::Image>()->sprite->name);
    std::sort(halves.begin(), halves.end());
    EXPECT_EQ(halves, (std::vector<std::string>{"2_h", "2_h", "4_h", "4_h", "6_h", "6_h"}));
    // The fruit the knife stood in for hangs again and is the next to drop.
    EXPECT_EQ(game->GetCurWM(), hanging);
    EXPECT_TRUE(hanging->gameObject().activeSelf());
    EXPECT_TRUE(game->cloud->img_Line->activeSelf());

    RunFor(Knife::kFadeTime + 0.1f);
    EXPECT_EQ(KnivesInThePile(), 0) << "the knife fades away on the floor";
    RunFor(3.f);
    EXPECT_EQ(game->tra_knife->ChildCount(), 0) << "halves that fell off the screen go";
    PressSpace();
    EXPECT_NE(game->GetCurWM(), hanging);
}

TEST_F(KnifeGame, WithoutAStoredKnifeAPressAsksForAVideo) {
    // With the store empty a press can only lead to a video. With none ready it must end in the
    // tip and leave the button unlocked, or the player could not try again.
    Gdm().knife(0);
    provider->ready = false;
    PressK();
    EXPECT_TRUE(TipShown());
    EXPECT_FALSE(game->_lockBtnKnife);
    EXPECT_EQ(provider->Count("show"), 0);
    ClickIn<Panel_NoADTip>("btn_watchAds");
    RunFor(0.5f);
    EXPECT_FALSE(TipShown()) << "the tip's buttons close it";

    provider->ready = true;
    RunFor(1.f);  // past the double-press guard
    PressK();
    ASSERT_EQ(provider->Count("show"), 1);
    EXPECT_EQ(Ads()._prop, "prop2");
    EXPECT_TRUE(game->_lockBtnKnife);
    // The knife has to wait for the reward: half a second after the request there is still none in
    // the dropper.
    RunFor(0.5f);
    EXPECT_EQ(game->_knife.Get(), nullptr);
    WatchVideo();
    EXPECT_FALSE(game->_lockBtnKnife);
    RunFor(0.3f);
    EXPECT_NE(game->_knife.Get(), nullptr) << "the reward places a knife at once";
    EXPECT_EQ(Gdm().knife(), 1) << "the paid knife is kept until it falls";
    PressSpace();
    EXPECT_EQ(Gdm().knife(), 0);
}

TEST_F(KnifeGame, ASecondPressWithinASecondOfAnAcceptedOneIsIgnored) {
    // The waits are measured from the first press. The second K comes after about 0.25 + 0.1 =
    // 0.35 s and is ignored; the third comes after about 0.35 + 0.3 + 0.4 = 1.05 s, just past the
    // guard. The store reads 2 in between because only the fallen knife was taken from the 3.
    Gdm().knife(3);
    PressK();  // accepted
    RunFor(0.25f);
    PressSpace();  // the knife falls
    RunFor(0.1f);
    ASSERT_EQ(game->_knife.Get(), nullptr);
    PressK();  // under a second after the first
    RunFor(0.3f);
    EXPECT_EQ(Gdm().knife(), 2);
    EXPECT_EQ(game->_knife.Get(), nullptr);
    RunFor(0.4f);
    PressK();
    EXPECT_TRUE(game->KnifeHeld()) << "a press after the second works";
}

TEST_F(KnifeGame, AStoredKnifeIsNeverSpentWhileNoDropIsPossible) {
    struct Case {
        const char* name;
        std::function<void()> block;
    };
    // Each entry puts the running game into one state in which a drop is refused. The lambdas work
    // on the fixture's own window, so whatever they change has to be undone at the end of each
    // round.
    const Case cases[] = {
        {"paused", [&] { Click("btn_pause"); }},
        {"the revival offer up", [&] { game->offerRevival = true, game->LoseAction(); }},
        {"being lost", [&] { game->LoseAction(); }},
        {"the achievement up", [&] { game->ShowTransAnimation(game->tra_challengeLose.Get()); }},
        {"out of steps", [&] { game->isChallenge = false, game->step(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        RunFor(0.5f);
        PressK();
        // The handler is called directly, so the refusal has to come from the game's own check and
        // not from something that covers the button.
        game->OnClickCollider(Node("btn_knife"), {});
        RunFor(0.3f);
        EXPECT_EQ(Gdm().knife(), 1);
        EXPECT_EQ(game->_knife.Get(), nullptr);
        EXPECT_FALSE(game->KnifeHeld());
        // Undoes what the cases set, since one window serves them all: the challenge flag, the
        // revival offer, the pause panel and the lists of running transitions. The wait that
        // follows is longer than the one-second press guard, so the next case cannot be refused on
        // that account.
        game->isChallenge = true;
        game->offerRevival = false;
        game->RestartGame();
        if (eng::GameObject* pause = game->tra_pause.Get()) pause->SetActive(false);
        game->curShowTrans.clear();
        game->curHideTrans.clear();
        RunFor(1.2f);
    }
}

// A knife leaves the store when it falls, not when it is armed, so dropping one in hand needs no
// refund. The store must read 1 at the start of every round, which also checks the round before.
TEST_F(KnifeGame, AKnifeInHandIsNotSpentWhenTheGameIsRestartedOrLeft) {
    struct Case {
        const char* name;
        float wait;  // after the press: still on its way, or waiting
        bool leave;
    };
    for (const Case& c : {Case{"restart while on its way", 0.05f, false}, Case{"restart while it waits", 0.4f, false},
                          Case{"leave while it waits", 0.4f, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Gdm().knife(), 1);
        PressK();
        RunFor(c.wait);
        ASSERT_TRUE(game->KnifeHeld());
        // Leaving goes through the confirmation window and ends the game, so this case is last in
        // the list and breaks out before the steps that need a restarted game.
        if (c.leave) {
            game->OnClickCollider(Node("btn_main"), {});
            Frame();  // the question's buttons answer from its first frame on
            ClickIn<Panel_Confirm>("btn_yes");
            RunFor(0.1f);
            EXPECT_EQ(Gdm().knife(), 1);
            break;
        }
        game->RestartGame();
        EXPECT_EQ(Gdm().knife(), 1);
        RunFor(1.2f);
        EXPECT_EQ(KnivesInThePile(), 0);
        EXPECT_FALSE(game->_isKnife);
        PressSpace();
        EXPECT_EQ(Played("knife_down"), 0) << "the new game drops a fruit";
    }
}

TEST_F(KnifeGame, AFireWhileTheKnifeIsOnItsWayDropsNeitherKnifeNorFruit) {
    Watermelon* hanging = game->GetCurWM();
    // The knife button and a tap on the field in one frame, then another tap while it comes.
    game->OnClickCollider(Node("btn_knife"), {});
    game->Fire();
    RunFor(0.1f);
    PressSpace();
    RunFor(0.3f);
    // Neither early fire may be saved up for later: after the wait the same fruit is still current
    // and the knife has arrived. The next Space is then the first to drop it, hence a single
    // knife_down.
    EXPECT_EQ(game->GetCurWM(), hanging);
    EXPECT_TRUE(Pile().empty()) << "the knife's fire was turned into a fruit drop";
    ASSERT_NE(game->_knife.Get(), nullptr);
    PressSpace();
    RunFor(0.1f);
    EXPECT_EQ(Played("knife_down"), 1);
}

TEST_F(KnifeGame, PressingAgainPutsTheKnifeBackAndTheDropperWaitsWhereTheKnifeDoes) {
    Watermelon* hanging = game->GetCurWM();
    for (float wait : {0.05f, 0.4f}) {  // on its way, then waiting
        SCOPED_TRACE(wait);
        // Moves the dropper 150 units aside first, so that its coming back to the knife's place
        // can be seen.
        game->cloud->transform().SetPosition({game->cloud->transform().position().x + 150, game->cloud->transform().position().y, 0});
        PressK();
        RunFor(wait);
        ASSERT_TRUE(game->KnifeHeld());
        // KnifeHeld is already true while the knife is on its way, when there may be no knife
        // object yet, so positions are compared only once one exists.
        if (game->_knife) {
            EXPECT_NEAR(game->cloud->transform().position().x, game->_knife->transform().position().x, 0.5f)
                << "the dropper moved to the knife";
        }
        RunFor(1.f);  // past the double-press guard
        PressK();
        EXPECT_FALSE(game->KnifeHeld());
        EXPECT_EQ(Gdm().knife(), 1);
        RunFor(0.4f);
        EXPECT_EQ(KnivesInThePile(), 0);
        EXPECT_EQ(game->GetCurWM(), hanging);
        EXPECT_TRUE(hanging->gameObject().activeSelf()) << "the fruit hangs again";
        RunFor(1.f);
    }
    PressSpace();
    EXPECT_EQ(Played("knife_down"), 0);
    EXPECT_NE(game->GetCurWM(), hanging) << "the next fire drops the fruit";
    EXPECT_EQ(Gdm().knife(), 1);
}

TEST_F(KnifeGame, TheShakeOfAFallingKnifeNeverUncoversTheWindowsEdge) {
    const eng::GameObject* bg = game->gameObject().Find("img_bg");
    ASSERT_NE(bg, nullptr);
    const eng::Rect window = game->transform().rect();
    // Keeps the largest offset seen on either axis. It must end above zero, or the edge checks in
    // the loop would pass on a window that never moved.
    float reach = 0;
    game->ShakeScreen();
    for (int i = 0; i < 70; ++i) {
        Frame();
        const eng::Vec3 p = game->transform().localPosition();
        reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
        // The background, carried with the window, still covers the whole screen.
        const eng::Rect r = bg->transform().rect();
        // The background moves with the window, so its margin on each side must be at least the
        // offset. With p.x at 5, for example, its left edge has to lie 5 or more beyond the
        // window's left edge.
        EXPECT_LE(r.x + p.x, window.x);
        EXPECT_GE(r.x + r.width + p.x, window.x + window.width);
        EXPECT_LE(r.y + p.y, window.y);
        EXPECT_GE(r.y + r.height + p.y, window.y + window.height);
    }
    EXPECT_GT(reach, 0) << "it shook";
    EXPECT_LE(reach, Panel_MainGame::kShakeReach);
    // Compared exactly, because any remainder would leave the window shifted after the shake.
    EXPECT_EQ(game->transform().localPosition(), eng::Vec3(0, 0, 0));
}

TEST_F(KnifeGame, AKnifeStopsOnTheRealFloorOfEachContainerShape) {
    for (int shape : {1, 5, 6}) {  // a flat box, the split basin's ridge, the staircase's steps
        SCOPED_TRACE(shape);
        // The loaded table is handed out as const, so the cast is needed to change the shape in
        // place. It has to happen before OpenCheckPoint, which opens the level with the new shape.
        auto& rows = const_cast<Table&>(ExcelDataMgr::Instance().Config()).LevelData;
        for (LevelDataDefine& row : rows)
            if (row.List == 1) row.Level_map = shape;
        OpenCheckPoint(20);
        RunFor(1.2f);
        PressK();
        RunFor(0.4f);
        Knife* knife = game->_knife.Get();
        ASSERT_NE(knife, nullptr);
        // Where the floor is under the knife: the first thing a ray straight down meets.
        const eng::Vec2 from = knife->transform().position().XY();
        // Cast while the knife still waits, since the start point moves once it falls. It has no
        // length limit and takes in all layers, so the floor is found whatever layer a shape puts
        // it on.
        const eng::RaycastHit2D hit = eng::Physics2D::Raycast(from, {0, -1}, eng::Physics2D::kInfinity, ~0u);
        ASSERT_TRUE(hit);
        PressSpace();
        RunFor(0.8f);
        ASSERT_TRUE(knife->onFloor());
        // The rect's height is in local units while the hit point is in world units, so half the
        // height is scaled by lossyScale before it is subtracted.
        const float bottom = knife->transform().position().y - knife->transform().rect().height * 0.5f *
                                                                   knife->transform().lossyScale().y;
        EXPECT_NEAR(bottom, hit.point.y, 3.f) << "stopped on the floor, not sunk into it or short of it";
        RunFor(Knife::kFadeTime + 0.2f);
        // The fall spent the only knife, and the next shape needs one in the store for its press
        // to arm without a video.
        Gdm().knife(1);
    }
}

TEST_F(KnifeGame, AKnifeWithNoFloorToStopItGoes) {
    // Both colliders that could stop the knife from below are switched off. Its removal must then
    // not depend on a landing, and the landing's sound and vibration must not come.
    game->tra_Colliders->Find("coll_buttom")->SetActive(false);
    Node("tra_coll_down")->SetActive(false);
    PressK();
    RunFor(0.3f);
    PressSpace();
    RunFor(3.f);
    EXPECT_EQ(Played("knife_floor"), 0);
    EXPECT_EQ(KnivesInThePile(), 0);
    EXPECT_EQ(eng::Haptics::Count(), 0);
}

TEST_F(KnifeGame, AKnifeVideoThatPaysAfterItsGameIsOverGrantsNothing) {
    Gdm().knife(0);
    PressK();
    ASSERT_EQ(provider->Count("show"), 1);
    // The restart falls between the request and the reward, so the payment belongs to a game that
    // is gone. The button's lock must still be released, or the new game could not ask for a
    // knife.
    game->RestartGame();
    WatchVideo();
    RunFor(0.5f);
    EXPECT_EQ(game->_knife.Get(), nullptr);
    EXPECT_EQ(Gdm().knife(), 0);
    EXPECT_FALSE(game->_lockBtnKnife);
}

TEST_F(KnifeGame, TheAchievementsKnifeIsEarnedForTheStore) {
    Watermelon* hanging = game->GetCurWM();
    Gdm().knife(2);
    PressK();  // one in hand does not stop the earning of another
    RunFor(0.3f);
    ASSERT_NE(game->_knife.Get(), nullptr);
    game->ShowTransAnimation(game->tra_challengeLose.Get());
    RunFor(0.5f);
    Click("btn_chaKnife");
    ASSERT_EQ(provider->Count("show"), 1) << "it always asks for a video";
    EXPECT_EQ(Ads()._prop, "prop5");
    EXPECT_EQ(Gdm().knife(), 2) << "the knife in hand is still in the store";
    WatchVideo();
    RunFor(0.5f);
    // The 2 in the store still include the knife in hand, which has not fallen, so the reward
    // makes 2 + 1 = 3. Unlike the knife button's video, this one places nothing in the dropper.
    EXPECT_EQ(Gdm().knife(), 3);
    EXPECT_EQ(Count(), "x3");
    EXPECT_FALSE(game->tra_challengeLose->activeSelf());
    EXPECT_EQ(game->GetCurWM(), hanging) << "earning a knife drops nothing";
    EXPECT_NE(game->_knife.Get(), nullptr) << "the knife in hand still waits";
}

}  // namespace

// The level map: slot states from the stored progress, the pages, the hand, the scroll position
// that brings the current check point into view, and which taps start a game.
#include "game/ui/screens/Panel_MapCheckPoint.h"

#include <gtest/gtest.h>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include <set>

#include "engine/audio/SilentAudio.h"
#include "game/audio/SoundDefine.h"
#include "game/ui/PadFocus.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "game/util/SceneUtility.h"
#include "tests/game/ui/screens/ScreenFixture.h"

namespace {
using namespace screentest;

class MapScreen : public ScreenFixture {
protected:
    Panel_MapCheckPoint* OpenMap(std::optional<int> passCP) {
        if (!Boot({.passCP = passCP, .userName = "Kiwi"})) return nullptr;
        Tap(Window<Panel_Welcome>(), "btn_lvl");
        return Window<Panel_MapCheckPoint>();
    }
    /// The slot of check point `b` (the page template keeps slots of the same names).
    static eng::GameObject* Slot(Panel_MapCheckPoint* map, int b) {
        const int page = (b - 1) / 27 + 1;
        eng::GameObject* content = map->srv_cont.Get();
        eng::GameObject* p = content->Find("tra_map" + std::to_string(page * 27));
        return p ? p->Find("pane_levemap/tra_lvl/" + std::to_string(b)) : nullptr;
    }
    static std::string State(eng::GameObject* slot) {
        if (!slot->activeSelf()) return "hidden";
        auto on = [slot](const char* child) { return slot->Find(child)->activeSelf(); };
        std::string s = on("img_finish") ? "passed" : on("img_curCP") ? "current" : on("img_lock") ? "locked" : "?";
        if (on("txt_lvl")) s += " " + slot->Find("txt_lvl")->GetComponent<eng::Text>()->text;
        return s;
    }
    /// Where the slot sits in the window's own space, after the scroll has settled.
    static float WindowY(Panel_MapCheckPoint* map, eng::GameObject* slot) {
        return map->transform().InverseTransformPoint(slot->transform().position().XY()).y;
    }
};

TEST_F(MapScreen, FreshProgressShowsTheFirstCheckPointCurrentAndTheRestLocked) {
    Panel_MapCheckPoint* map = OpenMap(std::nullopt);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->passCP, 1);
    EXPECT_EQ(State(Slot(map, 1)), "current 1");
    EXPECT_EQ(State(Slot(map, 2)), "locked");
    EXPECT_EQ(State(Slot(map, 300)), "locked");
    // Twelve pages of 27; the last one shows 298 to 300 only.
    EXPECT_NE(map->srv_cont->Find("tra_map324"), nullptr);
    EXPECT_EQ(map->srv_cont->Find("tra_map351"), nullptr);
    EXPECT_EQ(State(Slot(map, 298)), "locked");
    EXPECT_EQ(State(Slot(map, 301)), "hidden");
    EXPECT_EQ(State(Slot(map, 324)), "hidden");
    EXPECT_FLOAT_EQ(map->srv_cont->transform().sizeDelta().y, 12 * 7722.f - 300);
    ASSERT_EQ(map->tra_passCP.Get(), Slot(map, 1));
    EXPECT_EQ(map->img_hand->GetParent(), Slot(map, 1));
    EXPECT_EQ(map->img_hand->transform().localPosition().XY(), (eng::Vec2{150, -70}));
    EXPECT_TRUE(map->img_hand->activeInHierarchy());
}

TEST_F(MapScreen, TheCurrentCheckPointIsInViewOnEveryPageAndTheJumpButtonsBringItBack) {
    for (int passCP : {1, 27, 28, 162, 297, 300}) {
        SCOPED_TRACE(passCP);
        Panel_MapCheckPoint* map = OpenMap(passCP);
        ASSERT_NE(map, nullptr);
        Frames(2);
        eng::GameObject* slot = Slot(map, passCP);
        ASSERT_EQ(map->tra_passCP.Get(), slot);
        EXPECT_EQ(State(Slot(map, passCP - 1 > 0 ? passCP - 1 : 1)), passCP > 1 ? "passed " + std::to_string(passCP - 1) : "current 1");
        const float h = map->_screenRealSize.y;
        EXPECT_LT(std::fabs(WindowY(map, slot)), h / 2 - 100) << "the current slot is out of view";
        EXPECT_FALSE(map->btn_top->activeSelf());
        EXPECT_FALSE(map->btn_buttom->activeSelf());

        // Scrolled away to the bottom, the current slot lies above: the top button brings it back.
        map->srv_map->SetVerticalNormalizedPosition(0);
        Frames(2);
        if (WindowY(map, slot) > h / 2) {
            EXPECT_TRUE(map->btn_top->activeSelf());
            Tap(map, "btn_top");
            EXPECT_LT(std::fabs(WindowY(map, slot)), h / 2);
            EXPECT_FALSE(map->btn_top->activeSelf());
        }
    }
}

TEST_F(MapScreen, WithEveryCheckPointPassedOrAProgressBelowOneTheMapStillOpens) {
    Panel_MapCheckPoint* map = OpenMap(301);
    ASSERT_NE(map, nullptr);
    // The welcome screen and the level to play name the last check point, not one past it.
    EXPECT_EQ(Window<Panel_Welcome>()->txt_passLvl->text, "Level 300");
    EXPECT_EQ(GlobalDataManager::Instance().curCheckPoint, 300);
    EXPECT_EQ(map->tra_passCP.Get(), nullptr);
    EXPECT_EQ(State(Slot(map, 300)), "passed 300");
    EXPECT_FALSE(map->img_hand->activeInHierarchy());
    Frames(3);
    EXPECT_LT(std::fabs(WindowY(map, Slot(map, 300))), map->_screenRealSize.y / 2) << "the last slots are in view";

    map = OpenMap(0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(log->Count("below 1"), 1);
    EXPECT_EQ(State(Slot(map, 1)), "current 1");
    map->OnClickCollider(Slot(map, 1), {});
    Frames(2);
    EXPECT_NE(Window<Panel_MainGame>(), nullptr) << "check point 1 cannot be played";
}

TEST_F(MapScreen, AResizedWindowIsFollowedWithALogLine) {
    Panel_MapCheckPoint* map = OpenMap(150);
    ASSERT_NE(map, nullptr);
    // A window turned to landscape: the canvas is as tall as before in points, far wider.
    SceneUtility::Instance().SetRootCanvasSizeSource([] { return eng::Vec2{2371, 1334}; });
    Frames(2);
    SceneUtility::Instance().SetRootCanvasSizeSource([] { return eng::Vec2{750, 600}; });
    Frames(2);
    EXPECT_EQ(log->Count("the map follows it"), 2);
    EXPECT_FLOAT_EQ(map->_screenRealSize.y, 600);
    EXPECT_EQ(map->tra_passCP.Get(), Slot(map, 150));
    EXPECT_EQ(GlobalDataManager::Instance().passCP(), 150);
}

TEST_F(MapScreen, TapsOnPassedAndCurrentSlotsPlayThemAndEverythingElseIsIgnored) {
    struct Case {
        std::string name;
        bool plays;
    };
    const Case cases[] = {{"3", true},   {"5", true},    {"6", false},   {"300", false}, {"0", false}, {"-1", false},
                          {"03", false}, {"3 ", false},  {"+3", false},  {"301", false}, {"x", false}, {"", false}, {"99999999999", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        Panel_MapCheckPoint* map = OpenMap(5);
        ASSERT_NE(map, nullptr);
        // Taps come by the tapped object's name; a stand-in object carries the odd ones.
        eng::GameObject* button = runtime->GetScene().CreateGameObject(c.name);
        map->OnClickCollider(button, {});
        Frames(2);
        Panel_MainGame* game = Window<Panel_MainGame>();
        EXPECT_EQ(game != nullptr, c.plays);
        EXPECT_EQ(Window<Panel_MapCheckPoint>() == nullptr, c.plays);
        if (c.plays) {
            EXPECT_EQ(GlobalDataManager::Instance().curCheckPoint, std::stoi(c.name));
            EXPECT_FALSE(game->isChallenge) << "the game opened in the endless mode";
            EXPECT_EQ(Window<Panel_Welcome>(), nullptr);
        }
    }
}

TEST_F(MapScreen, ATapIsCheckedAgainstTheProgressStoredNowAndEscapeCloses) {
    Panel_MapCheckPoint* map = OpenMap(5);
    ASSERT_NE(map, nullptr);
    // The progress went back since the map was built (another window reset it): 5 is locked now.
    GlobalDataManager::Instance().passCP(4);
    eng::GameObject* button = runtime->GetScene().CreateGameObject("5");
    map->OnClickCollider(button, {});
    Frames(2);
    EXPECT_EQ(Window<Panel_MainGame>(), nullptr);

    // Keys reach the game through the event system.
    eng::EventSystem events;
    runtime->AddSystem(&events);
    eng::Input::QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::QueueKey(eng::Key::Escape, false);
    Frames(2);
    runtime->RemoveSystem(&events);
    EXPECT_EQ(Window<Panel_MapCheckPoint>(), nullptr);
    EXPECT_NE(Window<Panel_Welcome>(), nullptr);
}

}  // namespace

TEST_F(MapScreen, ALockedSlotShakesWhenTappedAndTheKeysPassOverIt) {
    Panel_MapCheckPoint* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    eng::GameObject* locked = Slot(map, 4);
    const int thuds = rec->Count(eng::AudioEvent::Kind::Start, SoundDefine::drop);
    map->OnClickCollider(locked, {});
    Frames(2);
    EXPECT_NE(locked->transform().localRotation(), 0) << "it shakes";
    EXPECT_EQ(rec->Count(eng::AudioEvent::Kind::Start, SoundDefine::drop), thuds + 1);
    Frames(60);
    EXPECT_EQ(locked->transform().localRotation(), 0) << "and comes to rest";
    EXPECT_EQ(Window<Panel_MainGame>(), nullptr);

    // Tab goes round the slots that can be played (and the window's buttons), never a locked one.
    eng::EventSystem events;
    runtime->AddSystem(&events);
    std::set<std::string> visited;
    for (int i = 0; i < 10; ++i) {
        eng::Input::QueueKey(eng::Key::Tab, true);
        Frames(1);
        eng::Input::QueueKey(eng::Key::Tab, false);
        Frames(1);
        if (const PadFocus* focus = PadFocus::Current(); focus && focus->focused())
            visited.insert(focus->focused()->gameObject().GetName());
    }
    runtime->RemoveSystem(&events);
    EXPECT_TRUE(visited.count("1") && visited.count("2") && visited.count("3")) << visited.size();
    for (const std::string& name : visited) EXPECT_FALSE(Panel_MapCheckPoint::SlotNumber(name, 300).value_or(0) > 3) << name;
}

TEST_F(MapScreen, OpenedFromTheKeysTheFocusStartsOnTheCurrentCheckPoint) {
    for (const bool screenKey : {false, true}) {
        SCOPED_TRACE(screenKey ? "opened by Return" : "opened by a tap, then a key");
        if (!Boot({.passCP = 3, .userName = "Kiwi"})) FAIL();
        eng::EventSystem events;
        runtime->AddSystem(&events);
        if (screenKey) {
            // The welcome screen's ring on Challenge, then Return, as a keyboard player does.
            Frames(2);
            for (eng::Key k : {eng::Key::DownArrow, eng::Key::DownArrow, eng::Key::Return}) {
                eng::Input::QueueKey(k, true);
                Frames(1);
                eng::Input::QueueKey(k, false);
                Frames(1);
            }
        } else {
            Tap(Window<Panel_Welcome>(), "btn_lvl");
        }
        ASSERT_NE(Window<Panel_MapCheckPoint>(), nullptr);
        Frames(30);
        if (!screenKey) {
            // After a tap the ring is hidden: the first key brings it back where the focus is.
            eng::Input::QueueKey(eng::Key::DownArrow, true);
            Frames(1);
            eng::Input::QueueKey(eng::Key::DownArrow, false);
            Frames(1);
        }
        const PadFocus* focus = PadFocus::Current();
        ASSERT_TRUE(focus && focus->focused());
        EXPECT_EQ(focus->focused()->gameObject().GetName(), "3");
        EXPECT_TRUE(focus->ringShown());
        runtime->RemoveSystem(&events);
    }
}

// Every window at the window shapes players have: no two things a player presses (or reads while
// aiming) lie on top of each other, and none leaves the screen. In the game window the dropper's
// lane counts as one of them: a button in it hides the hanging fruit.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "game/ads/Panel_NoADTip.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/play/Panel_Guide.h"
#include "game/ui/leaderboard/Panel_Rank.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

constexpr std::pair<int, int> kShapes[] = {{450, 800}, {390, 844}, {800, 600}, {1280, 720}, {1920, 1080}, {1080, 1920}};

struct Element {
    std::string name;
    eng::Rect screen;
};

/// The screen box round a rectangle given in `t`'s local space.
eng::Rect ScreenBox(const eng::Transform& t, const eng::Rect& r) {
    eng::Affine2 m;
    if (!eng::LocalToScreenMatrix(t, m)) return {};
    eng::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const eng::Vec2 corner : {r.Min(), r.Max(), eng::Vec2{r.x, r.y + r.height}, eng::Vec2{r.x + r.width, r.y}}) {
        const eng::Vec2 p = m.Apply(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool InScrollView(const eng::GameObject& go) {
    for (const eng::GameObject* p = go.GetParent(); p; p = p->GetParent())
        if (p->GetComponent<eng::ScrollRect>()) return true;
    return false;
}

/// The buttons and text fields shown under `root`, but for those inside a scrolling list (the
/// list clips and scrolls them) and the subtrees `skip` names.
std::vector<Element> Interactive(const eng::GameObject& root, const std::vector<std::string>& skip = {}) {
    std::vector<Element> out;
    std::function<void(const eng::GameObject&)> walk = [&](const eng::GameObject& go) {
        if (!go.activeSelf() || std::find(skip.begin(), skip.end(), go.GetName()) != skip.end()) return;
        if ((go.GetComponent<eng::Button>() || go.GetComponent<eng::InputField>()) && !InScrollView(go))
            out.push_back({go.GetName(), ScreenBox(go.transform(), go.transform().rect())});
        for (const eng::GameObject* child : go.Children()) walk(*child);
    };
    walk(root);
    return out;
}

/// What is wrong with a screen's elements: pairs that overlap, elements off the screen.
std::vector<std::string> Problems(const std::vector<Element>& elements, int w, int h) {
    constexpr float kSlack = 1;
    std::vector<std::string> out;
    for (size_t i = 0; i < elements.size(); ++i) {
        const eng::Rect& a = elements[i].screen;
        if (a.x < -kSlack || a.y < -kSlack || a.x + a.width > w + kSlack || a.y + a.height > h + kSlack)
            out.push_back(elements[i].name + " leaves the screen");
        for (size_t j = i + 1; j < elements.size(); ++j) {
            const eng::Rect& b = elements[j].screen;
            const float dx = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float dy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            if (dx > kSlack && dy > kSlack) out.push_back(elements[i].name + " overlaps " + elements[j].name);
        }
    }
    return out;
}

class WindowLayout : public MainGame {
protected:
    void Resize(int w, int h) {
        eng::Screen::SetSize(w, h);
        RunFor(0.1f);
    }
    /// The game window's own elements while it is played: its buttons (not those of its overlays,
    /// which hide the rest when shown), the dropper's lane, and the numbers read while aiming.
    std::vector<Element> GameElements() const {
        std::vector<Element> out = Interactive(game->gameObject(), {"tra_pause", "tra_lose", "tra_stepLose", "tra_challengeLose", "tra_startCard"});
        out.push_back({"the dropper's lane", ScreenBox(game->transform(), game->DropperLane())});
        for (const char* read : {"txt_step", "tra_target"})
            if (const eng::GameObject* go = Node(read); go && go->activeInHierarchy())
                for (const eng::GameObject* shown : go->GetName() == "tra_target" ? go->Children() : std::vector{const_cast<eng::GameObject*>(go)})
                    if (shown->activeSelf()) out.push_back({shown->GetName(), ScreenBox(shown->transform(), shown->transform().rect())});
        return out;
    }
    /// Each window over the game, one at a time, at the shape now; what is wrong with each.
    template <class W>
    void ExpectClean(const char* label, int w, int h, UIWindowContextData* context = nullptr) {
        UIManager& ui = UIManager::Instance();
        W* window = ui.ShowWindow<W>(context);
        ASSERT_NE(window, nullptr) << label;
        RunFor(0.6f);  // past the open animation
        for (const std::string& p : Problems(Interactive(window->gameObject()), w, h)) ADD_FAILURE() << label << " at " << w << "x" << h << ": " << p;
        ui.DestroyWindow(window);
        RunFor(0.5f);
    }
    void ExpectCleanGame(const char* label, int w, int h) {
        for (const std::string& p : Problems(GameElements(), w, h)) ADD_FAILURE() << label << " at " << w << "x" << h << ": " << p;
        for (const auto& overlay : {game->tra_pause, game->tra_lose, game->tra_stepLose, game->tra_challengeLose}) {
            eng::GameObject* go = overlay.Get();
            ASSERT_NE(go, nullptr);
            go->SetActive(true);
            Frame();
            for (const std::string& p : Problems(Interactive(*go), w, h))
                ADD_FAILURE() << label << "'s " << go->GetName() << " at " << w << "x" << h << ": " << p;
            go->SetActive(false);
        }
    }
};

TEST_F(WindowLayout, EveryWindowAtEveryShapeKeepsItsButtonsApartAndOnTheScreen) {
    for (const auto& [w, h] : kShapes) {
        Resize(w, h);
        ExpectCleanGame("the endless game", w, h);
        ExpectClean<Panel_Welcome>("Panel_Welcome", w, h);
        ExpectClean<Panel_Setting>("Panel_Setting", w, h);
        ExpectClean<Panel_EditName>("Panel_EditName", w, h);
        ExpectClean<Panel_Rank>("Panel_Rank", w, h);
        ExpectClean<Panel_Rating>("Panel_Rating", w, h);
        ExpectClean<Panel_NoADTip>("Panel_NoADTip", w, h);
        ExpectClean<Panel_RewardBreak>("Panel_RewardBreak", w, h);
        ExpectClean<Panel_Confirm>("Panel_Confirm", w, h);
        ExpectClean<Panel_MapCheckPoint>("Panel_MapCheckPoint", w, h);
        ExpectClean<Panel_Lose>("Panel_Lose", w, h);
        UIWindowContextData won("win", ResultType::Win);
        won.Set(Panel_Result::kCheckPointName, 3);
        ExpectClean<Panel_Result>("Panel_Result", w, h, &won);
    }
}

TEST_F(WindowLayout, ACheckPointKeepsItsDropsLeftAndGoalsOutOfTheDroppersLane) {
    UIManager& ui = UIManager::Instance();
    ui.DestroyWindow(game);
    RunFor(0.1f);
    ASSERT_TRUE(Panel_MapCheckPoint::OpenCheckPoint(3));
    RunFor(0.5f);
    game = Gdm().mainGame.Get();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->txt_step && game->txt_step->gameObject().activeInHierarchy());
    for (const auto& [w, h] : kShapes) {
        Resize(w, h);
        ExpectCleanGame("a check point", w, h);
    }
    // The start card lies over the field, clear of the buttons and of the goals it repeats.
    Panel_MainGame::showStartCard = true;
    for (const auto& [w, h] : kShapes) {
        Resize(w, h);
        game->RestartGame();
        RunFor(0.4f);  // past its pop
        ASSERT_TRUE(game->StartCardShowing());
        eng::GameObject* card = Node("img_card");
        ASSERT_NE(card, nullptr);
        std::vector<Element> shown = GameElements();
        std::erase_if(shown, [](const Element& e) { return e.name == "the dropper's lane"; });
        shown.push_back({"the start card", ScreenBox(card->transform(), card->transform().rect())});
        for (const std::string& p : Problems(shown, w, h)) ADD_FAILURE() << "the start card at " << w << "x" << h << ": " << p;
    }
}

TEST_F(WindowLayout, TheCheckFindsTheKnifeButtonBackInTheLane) {
    // Where it used to be: over the field's top left, at the hanging fruit's height.
    eng::GameObject* knife = game->btn_knife.Get();
    ASSERT_NE(knife, nullptr);
    const eng::Rect lane = game->DropperLane();
    const eng::Vec2 inLane = game->transform().TransformPoint({lane.x + lane.width * 0.25f, lane.y + lane.height * 0.5f});
    knife->transform().SetPosition({inLane.x, inLane.y, knife->transform().position().z});
    Frame();
    const std::vector<std::string> found = Problems(GameElements(), eng::Screen::width(), eng::Screen::height());
    EXPECT_NE(std::find(found.begin(), found.end(), "btn_knife overlaps the dropper's lane"), found.end())
        << (found.empty() ? "nothing found" : found.front());
}

TEST_F(WindowLayout, AnOffersRibbonLeavesRoomAboveTheLinesUnderItInEveryLanguage) {
    OpenCheckPoint(5);
    for (const auto& [w, h] : kShapes) {
        Resize(w, h);
        for (std::string_view column : kLanguageNameTexts) {
            LocalizationMgr::ChangeLanguage(*ParseLanguageName(column));
            game->RestartGame();  // the captions the game writes itself, in this language
            RunFor(0.1f);
            for (const auto& overlay : {game->tra_lose, game->tra_stepLose, game->tra_challengeLose}) {
                eng::GameObject* go = overlay.Get();
                ASSERT_NE(go, nullptr);
                go->SetActive(true);
                for (const bool free : {true, false}) {
                    for (const char* button : {"btn_alive", "btn_stepAlive"})
                        if (eng::GameObject* b = go->FindDeep(button)) {
                            b->Find("Free")->SetActive(free);
                            b->Find("notFree")->SetActive(!free);
                        }
                    Frame();
                    eng::GameObject* ribbon = go->FindDeep("img_ribbon");
                    ASSERT_NE(ribbon, nullptr);
                    const eng::Rect r = ScreenBox(ribbon->transform(), ribbon->transform().rect());
                    // The ribbon's tails hang to the bottom of its box: the text under it keeps a
                    // clear band below them.
                    for (eng::Text* t : go->GetComponentsInChildren<eng::Text>(false)) {
                        if (t->text.empty() || t->gameObject().GetParent() == ribbon) continue;
                        const eng::Rect d = ScreenBox(t->transform(), t->DrawnRect());
                        const float gap = std::max(d.y - (r.y + r.height), r.y - (d.y + d.height));
                        EXPECT_GE(gap, 0.15f * r.height) << "\"" << t->text << "\" under the ribbon of " << go->GetName() << " at "
                                                         << w << "x" << h << " in " << column;
                    }
                }
                go->SetActive(false);
            }
        }
    }
}

}  // namespace

// Check-point mode of the main game window: the goal strip, the container shape of the level,
// counting goal fruits as they are made, and the win.
#include "game/play/Panel_MainGame.h"
#include "game/ui/screens/Panel_Rating.h"
#include "game/services/WatermelonEvent.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/io/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/Table.h"
#include "game/play/Panel_MainGame_Internal.h"
#include "game/play/Watermelon.h"
#include "game/resources/ResourceManager.h"
#include "game/resources/SpTools.h"
#include "game/ui/screens/Panel_Result.h"

using namespace maingame_detail;

namespace {
constexpr const char* kShapePrefab = "UIPrefabs/MainGame/";
constexpr const char* kGoalAtlas = "Target";
constexpr float kShapeLowering = 88;   // canvas units a new shape sits below its template place
constexpr float kFlyTime = 0.3f;       // a goal fruit's flight into its icon
constexpr float kShrinkTime = 0.3f;    // and its shrinking there
constexpr float kGoalSpacing = 112;    // centre to centre of two goal entries: three fit beside the preview
constexpr int kFlyingLayer = 5;        // a goal fruit on its way out leaves the pile's layer

// The whole string has to be a number: "5x" stops early and fails, as do an empty string, a
// leading space or plus sign, and a value too big for int. A minus sign is accepted, so callers
// check the range themselves.
bool ReadInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Both helpers pass null through, so the result of Find can go straight in and one test at the end
// covers a missing object and a missing component.
eng::Text* TextOf(eng::GameObject* go) { return go ? go->GetComponent<eng::Text>() : nullptr; }
eng::Image* ImageOf(eng::GameObject* go) { return go ? go->GetComponent<eng::Image>() : nullptr; }
}  // namespace

// The text alternates level and count: "5,2,7,1" means two fruits of level 5 and one of level 7.
// On any error the list comes back empty, never half filled, and the reason is written only if the
// caller gave a place for it.
bool Panel_MainGame::ParseGoals(const std::string& text, std::vector<std::pair<int, int>>& goals, std::string* error) {
    goals.clear();
    auto fail = [&](std::string why) {
        goals.clear();
        if (error) *error = std::move(why);
        return false;
    };
    std::vector<int> items;
    size_t start = 0;
    // The comparison includes the end of the text on purpose: an empty text and the piece after a
    // trailing comma are read as empty items and rejected. "5,2," fails this way at start 4.
    while (start <= text.size()) {
        // For the last item find returns npos, which min turns into the text's length; start then
        // becomes length + 1 and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        int value = 0;
        if (!ReadInt(std::string_view(text).substr(start, comma - start), value))
            return fail("\"" + text + "\" is not a list of whole numbers");
        items.push_back(value);
        start = comma + 1;
    }
    if (items.size() % 2 != 0) return fail("\"" + text + "\" is not whole pairs of fruit level and count");
    std::set<int> seen;
    for (size_t i = 0; i < items.size(); i += 2) {
        const int level = items[i], count = items[i + 1];
        if (level < 2 || level > 11) return fail("goal level " + std::to_string(level) + " is not a fruit a merge makes");
        if (count < 1) return fail("goal count " + std::to_string(count) + " is below 1");
        // One goal per level, as the strip names each entry by its level.
        if (!seen.insert(level).second) return fail("goal level " + std::to_string(level) + " is given twice");
        goals.emplace_back(level, count);
    }
    return true;
}

void Panel_MainGame::ClearCheckPointState() {
    m_Goals.clear();
    // A window opened again on another level starts it unwon.
    if (IsCheckPointWon()) ResetPlayStates();
    m_CPWinShown = false;
    // Tweens of goal fruits remember this number when they start. Raising it makes flights from
    // the game before end without touching the new goals.
    ++m_CPGame;
}

void Panel_MainGame::ShowCheckPointModeLogic() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    ClearCheckPointState();
    // The level is kept apart from curCheckPoint, because a win moves the stored progress on while
    // this window still has to name the level that was played.
    m_PlayedCP = data.curCheckPoint;
    const LevelDataDefine* row = data.GetLevelInfo(m_PlayedCP);
    std::vector<std::pair<int, int>> goals;
    // A missing row or a bad goal text is logged and the level still opens, only without goals;
    // TryToAchieveGoals returns early on an empty list.
    if (!row) {
        eng::Log::Error(kTag, eng::StrFormat("the level table has no row for check point {0}: it plays without goals "
                                             "and cannot be won",
                                             m_PlayedCP));
    } else if (std::string why; !ParseGoals(row->Success_condition, goals, &why)) {
        eng::Log::Error(kTag, eng::StrFormat("check point {0}: {1}; it plays without goals", m_PlayedCP, why));
    }

    // The goals take the score's place at the top: a level is won by its goals, not by points.
    if (txt_score) txt_score->gameObject().SetActive(false);
    if (eng::GameObject* strip = tra_target.Get()) {
        strip->SetActive(true);
        // Whatever is not the template "id" is an entry of the level shown before. It is removed
        // immediately so that it cannot stand among the entries added below.
        for (eng::GameObject* child : strip->Children())
            if (child->GetName() != "id") eng::DestroyImmediate(child);
        eng::GameObject* tmpl = strip->Find("id");
        eng::GameObject* tmplFrame = tmpl ? tmpl->Find("img_bg") : nullptr;
        if (!tmplFrame) eng::Log::Error(kTag, "the goal strip has no template \"id/img_bg\": the goals are not shown");
        // The template's height is read before any copy takes its sprite's native size; it is the
        // reference for shifting the frames.
        const float h0 = tmplFrame ? tmplFrame->transform().sizeDelta().y : 0.f;
        // Centres the strip: two goals stand at -56 and 56, three at -112, 0 and 112. The size is
        // tested first because it is unsigned and must not go below zero.
        const float first = -0.5f * kGoalSpacing * static_cast<float>(goals.size() > 0 ? goals.size() - 1 : 0);
        for (size_t i = 0; i < goals.size(); ++i) {
            const auto [level, count] = goals[i];
            CPGoal goal{level, count, {}};
            // Only the display depends on the template. Without it the goal is still stored with
            // an empty entry handle, so it counts and can be met.
            if (tmplFrame) {
                eng::GameObject* entry = eng::Instantiate(*tmpl, strip);
                entry->SetActive(true);
                entry->SetName(std::to_string(level));
                const eng::Vec3 p = tmpl->transform().localPosition();
                entry->transform().SetLocalPosition({first + kGoalSpacing * static_cast<float>(i), p.y, 0});
                eng::GameObject* frame = entry->Find("img_bg");
                if (eng::Image* img = ImageOf(frame)) {
                    img->sprite = SpTools::GetSprite("c-" + std::to_string(level), kGoalAtlas);
                    img->SetNativeSize();
                    const eng::Vec3 fp = frame->transform().localPosition();
                    // Makes up for the change of height from SetNativeSize, which therefore has to
                    // run first: a frame 20 shorter than the template's moves down by 20, a taller
                    // one moves up.
                    frame->transform().SetLocalPosition({fp.x, fp.y - (h0 - frame->transform().sizeDelta().y), fp.z});
                }
                if (eng::Image* icon = ImageOf(entry->Find("img_bg/img"))) {
                    icon->sprite = SpTools::GetSprite(std::to_string(level), kGoalAtlas);
                    icon->SetNativeSize();
                }
                if (eng::Text* num = TextOf(entry->Find("img_bg/txt_num"))) {
                    num->text = std::to_string(count);
                    num->gameObject().SetActive(true);
                }
                // A goal opens with its counter visible and the finished mark hidden; GoalArrived
                // swaps the two when nothing is left to make.
                if (eng::GameObject* badge = entry->Find("img_bg/img_count")) badge->SetActive(true);
                if (eng::GameObject* zero = entry->Find("img_bg/img_zero")) zero->SetActive(false);
                goal.entry = entry;
            }
            m_Goals.push_back(goal);
        }
    }

    // The former shape is hidden, not destroyed, so it can be found under the holder and used
    // again.
    if (eng::GameObject* shown = tra_curSelect.Get()) shown->SetActive(false);
    tra_curSelect = {};
    // Without a table row the first shape is used.
    const int shapeNo = row ? row->Level_map : 1;
    const std::string name = "tra_cpShape" + std::to_string(shapeNo);
    eng::GameObject* holder = tra_cpShape.Get();
    if (!holder) {
        ShapeFallback(shapeNo, "the window has no tra_cpShape");
        return;
    }
    // Each shape is created once and then found by name. The lowering by kShapeLowering belongs to
    // the creation only, or the shape would sink another 88 units each time its level opened.
    eng::GameObject* shape = holder->Find(name);
    if (!shape) {
        if (auto tmpl = ResourceManager::Instance().Load<eng::Template>(kShapePrefab + name)) {
            shape = eng::Instantiate(*tmpl, holder);
            if (shape) {
                shape->SetName(name);
                const eng::Vec3 p = shape->transform().localPosition();
                shape->transform().SetLocalPosition({p.x, p.y - kShapeLowering, p.z});
            }
        }
    }
    if (!shape) {
        ShapeFallback(shapeNo, "its resource is missing");
        return;
    }
    holder->SetActive(true);
    // The endless container is hidden only now that a shape is certain to take its place; both
    // failures above have already returned through ShapeFallback.
    for (const auto& endless : {tra_Colliders, bg_Cube, fg_Cube})
        if (eng::GameObject* go = endless.Get()) go->SetActive(false);
    shape->SetActive(true);
    // Remembered so that the next level, or leaving the mode, knows which shape to hide.
    tra_curSelect = shape;
    ApplyShapeLimits(shape);
}

// Undoes what ShowCheckPointModeLogic changed: the goals and the shape go, the endless container
// and the score come back.
void Panel_MainGame::LeaveCheckPointMode() {
    ClearCheckPointState();
    CloseStartCard();
    if (eng::GameObject* shown = tra_curSelect.Get()) shown->SetActive(false);
    tra_curSelect = {};
    for (const auto& hidden : {tra_target, tra_cpShape})
        if (eng::GameObject* go = hidden.Get()) go->SetActive(false);
    for (const auto& endless : {tra_Colliders, bg_Cube, fg_Cube})
        if (eng::GameObject* go = endless.Get()) go->SetActive(true);
    if (txt_score) txt_score->gameObject().SetActive(true);
    // If the endless limits were never saved, no shape has moved anything and there is nothing to
    // put back.
    if (m_HaveEndlessLimits) ApplyShapeLimits(nullptr);
}

// The level stays playable with its goals; only the container differs. Passing null puts the
// losing line and the dropper's reach back to the endless values.
void Panel_MainGame::ShapeFallback(int shape, const char* why) {
    eng::Log::Error(kTag, eng::StrFormat("container shape {0} of check point {1} cannot be shown ({2}): the level "
                                         "plays in the endless container",
                                         shape, m_PlayedCP, why));
    for (const auto& endless : {tra_Colliders, bg_Cube, fg_Cube})
        if (eng::GameObject* go = endless.Get()) go->SetActive(true);
    ApplyShapeLimits(nullptr);
}

// Moves the losing line, its warning band and the dropper's two end points to fit the given shape;
// null means the endless container.
void Panel_MainGame::ApplyShapeLimits(eng::GameObject* shape) {
    eng::GameObject* line = Collider_lose.Get();
    eng::GameObject* left = cloud ? cloud->cloud_Left.Get() : nullptr;
    eng::GameObject* right = cloud ? cloud->cloud_Right.Get() : nullptr;
    // The line moves down once when the window opens; its place is kept as the corrected one.
    const float correction = isPositionCorrection ? 0.f : static_cast<float>(positionCorrection);
    // The endless values are measured once, on the first call, before anything here has moved.
    // Measured later they could be those of a shape.
    if (!m_HaveEndlessLimits) {
        m_HaveEndlessLimits = true;
        // Stored as if the correction had been made: with the line at 400 and a pending correction
        // of 30 this keeps 370, and the line is later written as 370 + 30 = 400, ready for the
        // move still to come. Once corrected, the term is 0.
        if (line) m_EndlessLoseY = line->transform().localPosition().y - correction;
        if (left) m_EndlessLeftX = left->transform().position().x;
        if (right) m_EndlessRightX = right->transform().position().x;
        if (line) m_EndlessLoseWidth = line->transform().sizeDelta().x;
    }
    // The endless values are the starting point, so a shape that lacks one of the marks keeps the
    // endless limit for it.
    float loseY = m_EndlessLoseY, leftX = m_EndlessLeftX, rightX = m_EndlessRightX, width = m_EndlessLoseWidth;
    const eng::Transform& root = transform();
    if (shape) {
        if (eng::GameObject* mark = shape->Find("pos_lose")) {
            // The line's height is in the window's local space, whereas the left and right limits
            // are world positions; the two must not be mixed. A mark without a positive width
            // leaves the line's width as it was in the endless game.
            loseY = root.InverseTransformPoint(mark->transform().position().XY()).y;
            width = mark->transform().sizeDelta().x > 0 ? mark->transform().sizeDelta().x : width;
        }
        if (eng::GameObject* mark = shape->Find("pos_left")) leftX = mark->transform().position().x;
        if (eng::GameObject* mark = shape->Find("pos_right")) rightX = mark->transform().position().x;
    }
    if (line) {
        const eng::Vec3 p = line->transform().localPosition();
        line->transform().SetLocalPosition({p.x, loseY + correction, 0});
        line->transform().SetSizeDelta({width, line->transform().sizeDelta().y});
        if (eng::GameObject* warn = img_lose.Get()) warn->transform().SetSizeDelta({width, warn->transform().sizeDelta().y});
        // Before the correction the line is not yet at its final place, so _losePos is left alone
        // until then.
        if (isPositionCorrection) _losePos = {p.x, loseY};
    }
    auto placeX = [](eng::GameObject* go, float x) {
        if (!go) return;
        const eng::Vec3 p = go->transform().position();
        go->transform().SetPosition({x, p.y, p.z});
    };
    placeX(left, leftX);
    placeX(right, rightX);
    if (cloud) {
        // The dropper stays within the new reach.
        const eng::Vec3 p = cloud->transform().position();
        // The limits are put in order first, since std::clamp is undefined when the lower bound
        // exceeds the upper one.
        cloud->transform().SetPosition({std::clamp(p.x, std::min(leftX, rightX), std::max(leftX, rightX)), p.y, p.z});
    }
}

// Takes a freshly made fruit out of the pile if a goal still wants its level. The count drops at
// once, while the strip changes only when the fruit has flown to its icon.
void Panel_MainGame::TryToAchieveGoals(int level, eng::GameObject* wm) {
    if (isChallenge) return;  // the endless game has no goals
    GlobalDataManager& data = GlobalDataManager::Instance();
    // A won level counts nothing more, and a game being lost counts nothing at all.
    if (IsCheckPointWon() || data.islose || m_Goals.empty() || !wm || wm->IsDestroying()) return;
    CPGoal* counted = nullptr;
    for (CPGoal& goal : m_Goals) {
        if (goal.level != level || goal.left < 1) continue;
        --goal.left;
        counted = &goal;
        break;
    }
    if (!counted) return;  // no goal of this level, or it is complete: the fruit stays in the pile
    const bool done = std::all_of(m_Goals.begin(), m_Goals.end(), [](const CPGoal& g) { return g.left <= 0; });
    // The fruit is leaving the pile, so if its level was the current maximum and the goal needs
    // more, the maximum steps back by one, from 7 to 6 for example. The fruit that completes a
    // goal leaves it unchanged.
    if (counted->left > 0 && data.curMaxLevel == level) --data.curMaxLevel;

    // Out of play: no contacts, no gravity, no speed, no longer part of the pile.
    if (Watermelon* fruit = wm->GetComponent<Watermelon>(); fruit && fruit->_collider) fruit->_collider->SetEnabled(false);
    if (auto* col = wm->GetComponent<eng::CircleCollider2D>()) col->SetEnabled(false);
    if (auto* body = wm->GetComponent<eng::Rigidbody2D>()) {
        body->SetGravityScale(0);
        body->SetVelocity({0, 0});
    }
    wm->SetLayer(kFlyingLayer);

    // Each flight carries the count as it was at its own start. When two fruits of a goal of 3
    // follow closely, the first shows 2 on arrival and the second 1, although the goal itself
    // already stands at 1.
    const int left = counted->left;
    eng::Handle<eng::GameObject> entry = counted->entry;
    // Without an entry or icon to fly to, the target is the fruit's own place and it shrinks where
    // it is.
    eng::Vec3 target = wm->transform().position();
    if (eng::GameObject* e = entry.Get())
        if (eng::GameObject* icon = e->Find("img_bg/img")) target = icon->transform().position();
    // The win is settled before the flight starts, so nothing can lose the game during the 0.6 s
    // of flying and shrinking; the win window waits for the arrival.
    if (done) CheckPointWon();

    // The tweens can outlast both the window and the fruit, so they hold handles and look them up
    // again when they finish.
    eng::Handle<Panel_MainGame> self(this);
    eng::Handle<eng::GameObject> fruit(wm);
    const int game = m_CPGame;
    eng::Tweens::Move(wm, {target.x, target.y, 0}, kFlyTime).OnComplete([self, fruit, entry, left, done, game] {
        eng::GameObject* go = fruit.Get();
        if (!go || go->IsDestroying()) return;
        eng::Tweens::Scale(go, 0.f, kShrinkTime).OnComplete([self, fruit, entry, left, done, game] {
            Panel_MainGame* p = self.Get();
            // A restart or the next level since: this flight belongs to a game that is gone.
            if (!p || p->m_CPGame != game) return;
            p->GoalArrived(entry, left, fruit, done);
        });
    });
}

// The end of a goal fruit's flight: the strip catches up with the count taken earlier and the
// fruit is destroyed. Only the fruit that completed the last open goal arrives with won set, and
// it opens the win window.
void Panel_MainGame::GoalArrived(eng::Handle<eng::GameObject> entry, int left, eng::Handle<eng::GameObject> fruit,
                                 bool won) {
    if (eng::GameObject* e = entry.Get()) {
        eng::GameObject* num = e->Find("img_bg/txt_num");
        if (eng::Text* t = TextOf(num)) t->text = std::to_string(left);
        if (left <= 0) {
            if (num) num->SetActive(false);
            if (eng::GameObject* badge = e->Find("img_bg/img_count")) badge->SetActive(false);
            if (eng::GameObject* zero = e->Find("img_bg/img_zero")) zero->SetActive(true);
        }
    }
    if (eng::GameObject* go = fruit.Get(); go && !go->IsDestroying()) eng::Destroy(go);
    if (won) ShowCheckPointWin();
}

void Panel_MainGame::CheckPointWon() {
    // The change of state is the gate: whatever follows runs at most once per game and not at all
    // after a final loss.
    if (!SetOfferState(play::OfferState::Won)) return;  // won already, or lost for good
    FinishRecordedGame();
    // Nothing may undo the win: the out-of-steps wait and its offer stop; losing checks that are
    // still running find the level won and let it be.
    eng::StopCoroutine(_stepCheckLose);
    _stepCheckLose = {};
    eng::StopCoroutine(_stepAlive);
    _stepAlive = {};
    if (eng::GameObject* offer = tra_stepLose.Get(); offer && offer->activeSelf()) HideTransAnimation(offer);
    canLose.clear();
    _showLoseImg = false;
    if (eng::GameObject* warn = img_lose.Get()) warn->SetActive(false);
    // Progress is stored now, so that leaving on a later window never loses the unlock.
    Panel_Result::RecordWin(m_PlayedCP);
    eng::Log::Info(kTag, eng::StrFormat("check point {0} won", m_PlayedCP));
}

void Panel_MainGame::ShowCheckPointWin() {
    // The flag keeps the level's end from being reported twice; ClearCheckPointState lowers it for
    // the next game.
    if (m_CPWinShown) return;
    m_CPWinShown = true;
    // The level won, not the next one (the win has moved progress on already).
    WatermelonEvent::LevelFinsh(m_PlayedCP, static_cast<float>(eng::Time::time() - timeStart));
    // At the rating check point the rating window comes first and opens the result after itself.
    if (!Panel_Rating::OfferAfterWin(m_PlayedCP)) ShowWinOrLose(ResultType::Win);
}

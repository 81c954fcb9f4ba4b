/*
 * Shows the result of a lost game and leads back into play. OnInit writes the scores and name from
 * GlobalDataManager and builds the carousel, which OnAfterShow starts to fill. FollowPost is
 * handed the running score post and adds what arrives later: the percentage line and the fresh
 * world pages. Restart and Home both clear the lost flag and the score and end by destroying this
 * window, so OnInit has to read the score before either runs.
 */
#include "game/ui/screens/Panel_Lose.h"

#include <charconv>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LocaleFormat.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/RankCarouselFill.h"
#include "game/leaderboard/RankText.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/localization/LocalizationMgr.h"
#include "game/play/Panel_MainGame.h"
#include "game/services/WatermelonEvent.h"
#include "game/services/ShareScript.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Welcome.h"

namespace {
constexpr const char* kTag = "Panel_Lose";

// Finds a text by node name at any depth. A missing node or component is logged and gives null,
// which the callers check before they write.
eng::Text* FindText(const eng::GameObject& root, std::string_view name) {
    eng::GameObject* node = root.FindDeep(name);
    eng::Text* text = node ? node->GetComponent<eng::Text>() : nullptr;
    if (!text) eng::Log::Warning(kTag, eng::StrFormat("the template has no text \"{0}\"", std::string(name)));
    return text;
}
}  // namespace

const std::vector<std::string_view>& Panel_Lose::LookedUpNames() {
    static const std::vector<std::string_view> names = {"tra_animation", "txt_score", "txt_highest", "txt_tip",
                                                        "txt_Nmae",      kRankHolder, "btn_restart", "btn_share",
                                                        "btn_home",      "txt_newBest", "txt_bestLabel"};
    return names;
}

std::string Panel_Lose::PercentText(double percent) {
    return eng::FormatPercent(percent, 2);  // as the language writes it: "0.51%", "0,51 %"
}

void Panel_Lose::ShowPercent(std::string_view percent) {
    eng::Text* t = txt_tip.Get();
    double value = 0;
    // Text that does not start with a number leaves the line hidden. "51.23" parses to 51.23,
    // which PercentText writes and the translated line takes in place of {0}.
    if (!t || std::from_chars(percent.data(), percent.data() + percent.size(), value).ec != std::errc()) return;
    const std::string line = LocalizationMgr::GetString(kTipKey).value_or(kTipKey);
    t->text = eng::StrFormat(line, PercentText(value));
    t->gameObject().SetActive(true);
}

void Panel_Lose::FollowPost(const EndGamePost& post, int score) {
    // The replies may come after the window has been destroyed, so the callbacks hold a handle and
    // look the window up again instead of keeping the raw pointer.
    eng::Handle<Panel_Lose> self(this);
    post.posted.Then([self, score](const bool&) {
        if (!self) return;
        // Asked also when the post failed: the others' bests are what it counts.
        VantryRankHelper::GetPercent(score).Then([self](const std::optional<std::string>& percent) {
            if (Panel_Lose* lose = self.Get(); lose && percent) lose->ShowPercent(*percent);
        });
    });
    // Independent of the percentage: the world pages are refreshed when the boards arrive, whether
    // or not a share was returned.
    post.boards.Then([self](const bool&) {
        if (Panel_Lose* lose = self.Get())
            if (Rank_DragModel* carousel = lose->rank.Get()) RefreshWorldPages(*carousel);
    });
}

void Panel_Lose::OnInitProperty(UIWindowProperty& property) {
    property.windowType = UIWindowType::Popup;
    // Opens and closes at once: only the settings window and the check-point popup animate.
}

void Panel_Lose::OnInit() {
    const eng::GameObject& root = gameObject();
    txt_score = FindText(root, "txt_score");
    txt_highest = FindText(root, "txt_highest");
    txt_tip = FindText(root, "txt_tip");
    txt_Nmae = FindText(root, "txt_Nmae");
    // A carousel that is already there is kept, so a second one is never built under the holder.
    if (!rank) {
        eng::GameObject* holder = root.FindDeep(kRankHolder);
        rank = Rank_DragModel::InstantiateFromTemplate(Rank_DragModel::kCarouselTemplate, holder);
    }

    GlobalDataManager& data = GlobalDataManager::Instance();
    const int score = data.score();
    if (eng::Text* t = txt_highest.Get()) t->text = std::to_string(data.highest_score());
    if (eng::Text* t = txt_score.Get()) t->text = std::to_string(score);
    // The share of players beaten shows once the service has counted it (FollowPost).
    if (eng::Text* t = txt_tip.Get()) {
        // Hidden as well as emptied; ShowPercent sets the text and switches the node on again.
        t->text.clear();
        t->gameObject().SetActive(false);
    }
    if (eng::Text* t = txt_Nmae.Get()) {
        t->text = RankText::ShownName(data.UserName());
        t->ellipsize = true;
    }
    if (Rank_DragModel* carousel = rank.Get()) carousel->Init();
    ShowNewBest();
}

void Panel_Lose::ShowNewBest() {
    const GlobalDataManager& data = GlobalDataManager::Instance();
    const Panel_MainGame* game = data.mainGame.Get();
    // Without a live game window the result counts as no new best, and the ordinary label shows.
    const bool best = game && game->lastGameNewBest;
    // The tag takes the place of the best box's label (the score box has one of the same name,
    // which stays hidden).
    eng::GameObject* bestBox = gameObject().FindDeep("tra_best");
    eng::GameObject* tag = bestBox ? bestBox->FindDeep("txt_newBest") : nullptr;
    if (!tag) return;
    tag->SetActive(best);
    if (eng::GameObject* label = bestBox->FindDeep("txt_bestLabel")) label->SetActive(!best);
    if (!best) return;
    // A moment of its own: the tag pops in after the window, then beats gently.
    tag->transform().SetLocalScale({0, 0, 1});
    // The pop runs from 0.4 s to 0.9 s (0.4 delay + 0.5 long), and the beat is delayed by the same
    // 0.9 s so that the two do not drive the scale at once. The beat then swings between 1 and
    // 1.12 without end. Change one timing and the other must follow.
    eng::Tweens::Scale(tag, eng::Vec3{1, 1, 1}, 0.5f).SetDelay(0.4f).SetEase(eng::Ease::OutBack);
    eng::Tweens::Scale(tag, eng::Vec3{1.12f, 1.12f, 1}, 0.45f).SetDelay(0.9f).SetLoops(-1, eng::LoopType::Yoyo);
}

void Panel_Lose::OnAfterShow(UIWindowContextData*) { RefreshRank(); }

void Panel_Lose::RefreshRank() {
    if (Rank_DragModel* carousel = rank.Get()) StartRankFill(*carousel);
}

void Panel_Lose::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button) return;
    // The chain stops at the first match, so no further name is compared once Restart or Home has
    // destroyed the window.
    if (button->GetName() == "btn_restart") Restart();
    else if (button->GetName() == "btn_share") ShareScript::ShareBtnPress(GlobalDataManager::Instance().score());
    else if (button->GetName() == "btn_home") Home();
}

void Panel_Lose::Home() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    WatermelonEvent::ReturnClick();
    UIManager& ui = UIManager::Instance();
    // The welcome window opens before anything is reset or closed. If it fails, the score and the
    // lost flag are untouched and the player still has this window to act in.
    if (!ui.ShowWindow<Panel_Welcome>(nullptr)) {
        eng::Log::Warning(kTag, "the welcome window did not open; the lose window stays");
        return;
    }
    data.islose = false;
    data.score(0);
    if (Panel_MainGame* game = data.mainGame.Get()) ui.DestroyWindow(game);
    ui.DestroyWindow(this);
}

void Panel_Lose::Restart() {
    GlobalDataManager& data = GlobalDataManager::Instance();
    // The flag and the score are cleared before RestartGame, so the new game does not start with
    // the old result.
    data.islose = false;
    data.score(0);
    WatermelonEvent::RetryClick(1);
    eng::Log::Info(kTag, "retry after a lost game");
    UIManager& ui = UIManager::Instance();
    if (Panel_MainGame* game = data.mainGame.Get()) {
        game->RestartGame();
    } else {
        // Nothing to restart in: the welcome screen is the way back into a game.
        eng::Log::Warning(kTag, "no game window to restart; back to the welcome screen");
        ui.ShowWindow<Panel_Welcome>(nullptr);
    }
    // Comes last on both paths, since the window must not be used after it.
    ui.DestroyWindow(this);
}

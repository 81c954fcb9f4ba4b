// The texts the code writes into the windows while playing, in every language at the design
// shape, with the longest values they take (a seven-digit best, level 300, 99 knives, a name of
// 24 letters): the top bar, the offers, the start card and the finale, the result window, the
// level map, the welcome screen, the settings, the reward break, the questions, the notes and
// the share text.
// Each label keeps the rules every label keeps (inside its box, clear of its frame, lines
// breaking only where the language allows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/ads/Panel_NoADTip.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/core/Settings.h"
#include "game/localization/LocalizationMgr.h"
#include "game/services/EmailManager.h"
#include "game/services/ShareScript.h"
#include "game/ui/screens/Panel_Confirm.h"
#include "game/ui/screens/Panel_MapCheckPoint.h"
#include "game/ui/screens/Panel_Note.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/play/MainGameFixture.h"
#include "tests/game/ui/screens/TextChecks.h"

namespace {
using namespace maingame_test;
using play::OfferState;

constexpr int kBigScore = 9999999;
constexpr const char* kLongName = "Maximilian Wolfgang Ober";  // the 24 letters a name may have

class TextsInPlay : public MainGame {
protected:
    std::string language;
    /// Every problem of the labels under `root`, each one named with `where` and the language.
    void Check(eng::GameObject* root, const std::string& where) {
        ASSERT_NE(root, nullptr) << where;
        // Pictures for a look, when asked for.
        if (const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR")) {
            std::string name = "play_" + language + "_" + where;
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / (name + ".png")));
        }
        for (const std::string& p : textcheck::ProblemsUnder(*root)) ADD_FAILURE() << where << ": " << p;
    }
    template <class W>
    void CheckWindow(W* window, const std::string& where) {
        ASSERT_NE(window, nullptr) << where;
        RunFor(0.6f);  // its open animation
        Check(&window->gameObject(), where);
        UIManager::Instance().DestroyWindow(window);
        RunFor(0.1f);
    }
    /// The game window opened again as an endless game.
    void OpenEndless() {
        UIManager& ui = UIManager::Instance();
        ui.DestroyWindow(game);
        RunFor(0.1f);
        ASSERT_NE(ui.ShowWindow<Panel_MainGame>(nullptr), nullptr);
        RunFor(0.3f);
        game = Gdm().mainGame.Get();
        ASSERT_NE(game, nullptr);
        game->offerRevival = false;
    }
    /// A count and its icon (a child of the count's label, on its left) keep a clear gap.
    void ExpectGapBeforeIcon(eng::Text& label, const char* iconName) {
        const eng::GameObject* icon = label.gameObject().Find(iconName);
        ASSERT_NE(icon, nullptr) << iconName;
        const eng::Rect drawn = label.DrawnRect(), r = icon->transform().rect();
        const eng::Vec2 a = label.transform().InverseTransformPoint(icon->transform().TransformPoint({r.x, r.y}));
        const eng::Vec2 b = label.transform().InverseTransformPoint(icon->transform().TransformPoint({r.x + r.width, r.y + r.height}));
        const float gap = drawn.x - std::max(a.x, b.x);
        EXPECT_GE(gap, std::max(4.f, 0.15f * static_cast<float>(label.Fit().size)))
            << "\"" << label.text << "\" and " << iconName << " in " << language;
    }
    /// The label `name` under `root` is drawn on one line.
    static void ExpectOneLine(const eng::GameObject& root, std::string_view name) {
        eng::GameObject* node = root.FindDeep(name);
        ASSERT_NE(node, nullptr) << name;
        eng::Text* text = node->GetComponent<eng::Text>();
        ASSERT_NE(text, nullptr) << name;
        const eng::Text::Fitted& fit = text->Fit();
        EXPECT_EQ(eng::Fonts::LayOut(fit.shown, text->StyleOf(fit)).lines.size(), 1u) << name << ": " << fit.shown;
    }
    void CheckNote(const std::string& text) {
        Panel_Note::Say(text);
        Frame();
        Panel_Note* note = UIManager::Instance().GetWindow<Panel_Note>(false, false);
        CheckWindow(note, "note \"" + text + "\"");
    }
};

TEST_F(TextsInPlay, EveryTextTheCodeWritesFitsInEveryLanguage) {
    for (std::string_view column : kLanguageNameTexts) {
        language = std::string(column);
        SCOPED_TRACE(language);
        LocalizationMgr::ChangeLanguage(*ParseLanguageName(column));
        Gdm().highest_score(kBigScore);
        Gdm().knife(99);
        PlayerPrefs::SetString("UserName", kLongName);
        UIManager& ui = UIManager::Instance();

        // An endless game: the top bar with the biggest numbers, the knife count, a merge to
        // show, the finale, the revival offer.
        OpenEndless();
        game->_UpdateScore(kBigScore);
        game->_UpdateKnife();
        game->_mergeSave[10] = 99;
        game->MergeTip(10);
        RunFor(2.6f);
        game->ShowScoreGain({0, 0}, 78);  // the biggest merge's points, floating up
        Frame();
        Check(&game->gameObject(), "endless game");
        ExpectOneLine(*Node("btn_chaKnife"), "txt_label");  // "Get a knife" beside its pictures
        game->ShowFinale();
        RunFor(0.6f);
        Check(&game->gameObject(), "finale");
        // The revival offer, its ring counting down from its longest value with the badge beside it.
        game->Alive();
        RunFor(0.6f);
        ASSERT_NE(Node("txt_secondsLeft"), nullptr);
        Check(&game->gameObject(), "revival offer");

        // A check point: its start card (level 300, its goals and drops), the out-of-steps offer.
        Panel_MainGame::showStartCard = true;
        OpenCheckPoint(1, Gdm().maxCP);
        Panel_MainGame::showStartCard = false;
        ASSERT_TRUE(game->StartCardShowing());
        RunFor(0.5f);
        Check(&game->gameObject(), "start card");
        RunFor(Panel_MainGame::kStartCardTime);
        game->UpdateStepShow();
        Check(&game->gameObject(), "check point");
        // The drops left never touch their icon, up to the longest count.
        for (const char* drops : {"119", "888", "000"}) {
            game->txt_step->text = drops;
            ExpectGapBeforeIcon(*game->txt_step, "img_stepIcon");
        }
        game->UpdateStepShow();
        // Its one drop spent: the refill offer, with its ring and badge.
        game->Fire();
        RunFor(4.6f);
        ASSERT_EQ(game->offerState(), OfferState::Refill);
        Check(&game->gameObject(), "refill offer");
        game->OnClickCollider(Node("btn_stepAlive"), {});  // taken, before its time runs out and the level is lost
        RunFor(0.5f);

        // The reward break, counting down.
        Panel_RewardBreak* pause = ui.ShowWindow<Panel_RewardBreak>(nullptr);
        ASSERT_NE(pause, nullptr);
        pause->Begin({});
        CheckWindow(pause, "reward break");

        // The result window: a level won, the last level won, a level lost with its goals.
        for (const bool last : {false, true}) {
            Gdm().passCP(last ? Gdm().maxCP : 299);
            Gdm().curCheckPoint = last ? Gdm().maxCP : 299;
            UIWindowContextData win("win", ResultType::Win);
            win.Set(Panel_Result::kGoalsName, std::vector<std::pair<int, int>>{{6, 12}, {8, 3}, {10, 1}});
            CheckWindow(ui.ShowWindow<Panel_Result>(&win), last ? "every level passed" : "level won");
        }
        UIWindowContextData lost("win", ResultType::Lose);
        lost.Set(Panel_Result::kCheckPointName, 300);
        lost.Set(Panel_Result::kGoalsName, std::vector<std::pair<int, int>>{{6, 12}, {8, 3}, {10, 1}});
        lost.Set(Panel_Result::kGoalsLeftName, std::vector<int>{0, 2, 1});
        CheckWindow(ui.ShowWindow<Panel_Result>(&lost), "level lost");

        // The windows around the game, with the long name and the big best.
        Gdm().passCP(Gdm().maxCP);
        CheckWindow(ui.ShowWindow<Panel_MapCheckPoint>(nullptr), "level map");
        CheckWindow(ui.ShowWindow<Panel_Welcome>(nullptr), "welcome");
        Panel_Setting* settings = ui.ShowWindow<Panel_Setting>(nullptr);
        ASSERT_NE(settings, nullptr);
        Frame();
        ExpectOneLine(settings->gameObject(), "txt_name");  // the long name, ending in "…" if it must
        CheckWindow(settings, "settings");
        Gdm().score(kBigScore);
        game->lastGameNewBest = true;
        CheckWindow(ui.ShowWindow<Panel_Lose>(nullptr), "game over");
        Panel_NoADTip::Open();
        CheckWindow(ui.GetWindow<Panel_NoADTip>(false, false), "no-video tip");
        ASSERT_TRUE(Panel_Confirm::Ask({"Leave this game?", "Your score is not kept", "Leave", "Keep playing", {}}));
        CheckWindow(ui.GetWindow<Panel_Confirm>(false, false), "leave question");
        ASSERT_TRUE(Panel_Confirm::Ask({"Quit the game?", "Your progress is saved", "Quit", "Stay", {}}));
        CheckWindow(ui.GetWindow<Panel_Confirm>(false, false), "quit question");

        // The notes, the longest of them with a long file path.
        auto text = [](const char* key) { return LocalizationMgr::GetString(key).value_or(key); };
        for (const char* key : {"Copied to the clipboard: paste it anywhere to share it", "The clipboard did not take the text",
                                EmailManager::kCannotOpenKey, EmailManager::kNoStorePageKey, EmailManager::kNoFeedbackKey})
            CheckNote(text(key));
        CheckNote(eng::StrFormat(text("Screenshot saved to {0}"), "/home/player/.local/share/pomelade/screenshots/pomelade-2027-01-03-14-55-12.png"));
        CheckNote(eng::StrFormat(text("No screenshot: {0}"), "the folder /home/player/.local/share/pomelade/screenshots cannot be written"));
        // The share text other programs get: the language's own sentence with the score in it,
        // then the recommendation and the link.
        Settings::Set("download_link", "https://example.org/get");
        for (const char* key : {ShareScript::kScoreKey, ShareScript::kShareKey})
            EXPECT_TRUE(LocalizationMgr::GetString(key).has_value()) << "no text for \"" << key << "\"";
        const std::string shared = ShareScript::ShareText(kBigScore);
        EXPECT_NE(shared.find(std::to_string(kBigScore)), std::string::npos) << shared;
        EXPECT_EQ(shared.find('{'), std::string::npos) << shared;
        EXPECT_TRUE(shared.ends_with(" https://example.org/get")) << shared;
        Settings::Clear();
        // The storage notices across the top of the screen.
        for (const char* key : {PlayerPrefs::kNoticeSetAside, PlayerPrefs::kNoticeUnsaved}) {
            ui.ShowNote(key);
            Frame();
            eng::GameObject* top = ui.GetTargetWindowRoot(UIWindowType::Top2);
            ASSERT_NE(top, nullptr);
            eng::GameObject* note = top->Find("tra_note");
            Check(note, std::string("notice ") + key);
            if (note) runtime->GetScene().DestroyImmediate(note);
        }
    }
}

}  // namespace

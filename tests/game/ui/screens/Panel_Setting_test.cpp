// The settings window opened from the welcome screen: its switches, the sound they drive and what
// they store.
#include "game/ui/screens/Panel_Setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/audio/SoundDefine.h"
#include "game/core/Settings.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"
#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using Kind = eng::AudioEvent::Kind;
using screentest::ScreenFixture;
using screentest::Stored;

namespace {
// Opens the window the way a player does, through the welcome screen, and reads results from the
// scene, the stored values and `rec`, which logs each voice's starts and stops without real sound.
class SettingsScreen : public ScreenFixture {
protected:
    /// Boots and opens the settings from the welcome screen.
    Panel_Setting* Open(const Stored& stored = {}) {
        // `stored` is handed to the boot, so the switches are built from it; the default leaves
        // both sound values unset. Null when the boot fails or the window did not open.
        if (!Boot(stored)) return nullptr;
        Tap(Window<Panel_Welcome>(), "btn_setting");
        Frames(30);  // the open animation
        return Window<Panel_Setting>();
    }
    /// Which image of a switch shows: "open", "close", or what is wrong.
    static std::string SwitchShows(eng::GameObject* button) {
        // Answers in words rather than a bool, so a failed comparison prints what was wrong with
        // the button.
        if (!button) return "no button";
        eng::GameObject* open = button->FindDeep(Panel_Setting::kOpenImage);
        eng::GameObject* close = button->FindDeep(Panel_Setting::kCloseImage);
        if (!open || !close) return "missing image";
        // Exactly one image may show. A button that is itself hidden also ends here, since neither
        // image is then active in the hierarchy.
        if (open->activeInHierarchy() == close->activeInHierarchy()) return "both or neither";
        return open->activeInHierarchy() ? "open" : "close";
    }
    /// The voice the music plays on: the one whose last start was the track.
    const eng::SilentAudio::VoiceState* MusicVoice() {
        // Searched from the newest event back, because the track may have been started more than
        // once and only the latest start tells which voice it is on now. Null if it never started.
        for (auto it = rec->Events().rbegin(); it != rec->Events().rend(); ++it)
            if (it->kind == Kind::Start && it->clip == SoundDefine::bgm_Game) return rec->Voice(it->voice);
        return nullptr;
    }
};
}  // namespace

TEST_F(SettingsScreen, OpensAsAPopupAboveEverythingWithTheSwitchesAsStored) {
    struct Case {
        Stored stored;
        const char* music;
        const char* effects;
    };
    const Case cases[] = {
        {{}, "open", "open"},  // both on when never stored
        {{.bgMusic = 0, .effectMusic = 0}, "close", "close"},
        {{.bgMusic = 1, .effectMusic = 0}, "open", "close"},
        {{.bgMusic = 0, .effectMusic = 1}, "close", "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("music ") + c.music + ", effects " + c.effects);
        Panel_Setting* s = Open(c.stored);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SwitchShows(s->btn_bgMusic.Get()), c.music);
        EXPECT_EQ(SwitchShows(s->btn_musicEffect.Get()), c.effects);
        EXPECT_EQ(s->WindowProperty().windowType, UIWindowType::Popup);
        EXPECT_FALSE(s->HasColliderBg());
        ASSERT_NE(s->m_PanelCanvas, nullptr);
        EXPECT_EQ(s->m_PanelCanvas->sortingLayerName, "pop");
        ASSERT_TRUE(s->_showAnimation);
        EXPECT_EQ(s->_showAnimation->GetName(), "tra_animation");
        // Thirty frames after the tap the opening must be over, with the animated node back at
        // full scale.
        EXPECT_NEAR(s->_showAnimation->transform().localScale().x, 1, 1e-4);
    }
}

TEST_F(SettingsScreen, MusicTappedTwiceStopsThenRestartsTheTrackFromItsStartAt07) {
    Panel_Setting* s = Open();
    ASSERT_NE(s, nullptr);
    SoundManager& sound = SoundManager::Instance();
    ASSERT_TRUE(sound.BGMSource()->isPlaying());
    // Moves playback well away from zero; without this the later check of time() could not tell a
    // restart from a resume.
    Frames(70);  // a second into the track

    Tap(s, "btn_bgMusic");
    EXPECT_FALSE(sound.BGMSource()->isPlaying());
    // The clip is let go, not just paused, so switching on again has to start the track anew.
    EXPECT_EQ(sound.BGMSource()->clip(), nullptr);
    EXPECT_GE(rec->Count(Kind::Stop, SoundDefine::bgm_Game), 1);
    EXPECT_FALSE(GlobalDataManager::Instance().bgMusic());
    EXPECT_EQ(SwitchShows(s->btn_bgMusic.Get()), "close");

    // The track already started once at boot, so only the difference counts.
    const int startsBefore = rec->Count(Kind::Start, SoundDefine::bgm_Game);
    // Clicked directly, with no frames run afterwards, so the position can be checked to within a
    // thousandth of the start.
    s->gameObject().FindDeep("btn_bgMusic")->GetComponent<eng::Button>()->Click();
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::bgm_Game), startsBefore + 1);
    const eng::SilentAudio::VoiceState* voice = MusicVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->playing);
    EXPECT_TRUE(voice->loop);
    EXPECT_FLOAT_EQ(voice->volume, 0.7f);
    EXPECT_NEAR(sound.BGMSource()->time(), 0, 1e-3);  // from the beginning
    EXPECT_TRUE(GlobalDataManager::Instance().bgMusic());
    // The default of -1 would show up if the key had never been written, so this proves a stored
    // 1.
    EXPECT_EQ(PlayerPrefs::GetInt("BgMusic", -1), 1);
    EXPECT_EQ(SwitchShows(s->btn_bgMusic.Get()), "open");
}

TEST_F(SettingsScreen, EffectsSwitchedOffFallSilentAtOnceAndStaySilent) {
    Panel_Setting* s = Open();
    ASSERT_NE(s, nullptr);
    SoundManager& sound = SoundManager::Instance();
    ASSERT_TRUE(sound.PlaySound2D(SoundDefine::merge, 1.0f));
    ASSERT_TRUE(sound.PlaySound2D(SoundDefine::drop, 1.0f));
    // Counted with both effects sounding, so the drop of exactly two below means the effects
    // stopped and nothing else did.
    const int playing = rec->PlayingCount();  // the music and the two effects

    Tap(s, "btn_musicEffect");
    EXPECT_EQ(rec->Count(Kind::Stop, SoundDefine::merge), 1);
    EXPECT_EQ(rec->Count(Kind::Stop, SoundDefine::drop), 1);
    EXPECT_EQ(rec->PlayingCount(), playing - 2);
    EXPECT_TRUE(sound.BGMSource()->isPlaying());  // the music is the other switch's
    EXPECT_FALSE(sound.IsSoundOn());
    EXPECT_EQ(PlayerPrefs::GetInt("EffectMusic", -1), 0);
    EXPECT_EQ(SwitchShows(s->btn_musicEffect.Get()), "close");
    // Asked for while switched off, the effect must not start: the count stays at 1, from the play
    // before the switch. After switching on again the same call brings it to 2.
    sound.PlaySound2D(SoundDefine::merge, 1.0f);
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::merge), 1);

    Tap(s, "btn_musicEffect");
    EXPECT_TRUE(sound.IsSoundOn());
    EXPECT_EQ(SwitchShows(s->btn_musicEffect.Get()), "open");
    sound.PlaySound2D(SoundDefine::merge, 1.0f);
    EXPECT_EQ(rec->Count(Kind::Start, SoundDefine::merge), 2);
}

TEST_F(SettingsScreen, BothScreensDrawAtThreeShapesOfScreen) {
    // Kept when POMELADE_SCREENSHOT_DIR names a folder, to look at.
    const char* keep = std::getenv("POMELADE_SCREENSHOT_DIR");
    datatest::TempFolder scratch;
    const std::filesystem::path dir = keep ? std::filesystem::path(keep) : scratch.path;
    std::filesystem::create_directories(dir);
    Panel_Setting* s = Open();
    ASSERT_NE(s, nullptr);
    // The first shape comes again at the end for the picture with the switches off; the "off-" in
    // its name keeps it from overwriting the first.
    const std::pair<int, int> shapes[] = {{450, 800}, {1280, 720}, {600, 800}, {450, 800}};
    for (size_t i = 0; i < std::size(shapes); ++i) {
        const auto [w, h] = shapes[i];
        // The last one with both switches off.
        if (i + 1 == std::size(shapes)) {
            Tap(s, "btn_bgMusic");
            Tap(s, "btn_musicEffect");
        }
        eng::Screen::SetSize(w, h);
        Frames(2);  // the root canvas refits to the screen's shape
        const std::filesystem::path file =
            dir / ("settings-" + std::string(i + 1 == std::size(shapes) ? "off-" : "") + std::to_string(w) + "x" +
                   std::to_string(h) + ".png");
        ASSERT_TRUE(eng::RenderToPng(runtime->GetScene(), w, h, file)) << file;
        std::ifstream in(file, std::ios::binary);
        // Zero-filled, so a file shorter than eight bytes fails the comparison with the PNG
        // signature instead of matching by chance.
        char magic[8] = {};
        in.read(magic, 8);
        EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // The screen size is shared by the whole process, so the default goes back for the tests that
    // follow.
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}

TEST_F(SettingsScreen, TheNameRowShowsTheNameAndOpensThePopupToChangeIt) {
    Panel_Setting* s = Open({.userName = "Kiwi"});
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->txt_name, nullptr);
    EXPECT_EQ(s->txt_name->text, "Kiwi");
    Tap(s, "btn_name");
    Frames(30);
    auto* popup = Window<Panel_EditName>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(Ui().GetCurrentTopWindow(), popup) << "over the settings";
    ASSERT_TRUE(popup->inputField);
    EXPECT_EQ(popup->inputField->text(), "Kiwi") << "it starts from the stored name";
    popup->inputField->SetText("Bea");
    Tap(popup, "btn_Ensure");
    Frames(30);
    EXPECT_EQ(GlobalDataManager::Instance().UserName(), "Bea");
    // The popup is still read after closing, so the test relies on it being hidden, not destroyed.
    // The settings window at the end is different: it must be gone altogether.
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(s->txt_name->text, "Bea") << "the settings window shows the new name";

    // The back key closes it, once it is the window on top again.
    EXPECT_EQ(Ui().GetCurrentTopWindow(), s);
    eng::EventSystem events;  // takes the keys each frame, as the shells do
    runtime->AddSystem(&events);
    // Press and release are queued with frames between them, so they arrive as two separate key
    // events.
    eng::Input::QueueKey(eng::Key::Escape, true);
    Frames(2);
    eng::Input::QueueKey(eng::Key::Escape, false);
    Frames(40);  // the close animation
    // `events` is a local that the runtime only points to, so it has to be taken out before the
    // test returns.
    runtime->RemoveSystem(&events);
    EXPECT_EQ(Window<Panel_Setting>(), nullptr);
}

namespace {
/// `go`'s rectangle in world units.
eng::Rect WorldRect(const eng::GameObject& go) {
    // The rectangle is local to the node, so two opposite corners are carried into world space and
    // the size is taken from their difference. This holds for nodes that are moved or scaled, not
    // for rotated ones.
    const eng::Rect r = go.transform().rect();
    const eng::Vec2 a = go.transform().TransformPoint({r.x, r.y});
    const eng::Vec2 b = go.transform().TransformPoint({r.x + r.width, r.y + r.height});
    return eng::Rect{a.x, a.y, b.x - a.x, b.y - a.y};
}
// Strict comparisons, so buttons that merely touch do not overlap: spans 0 to 100 and 100 to 200
// fail on 100 < 100.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Edges count as inside, so a rectangle lies inside itself.
bool Inside(const eng::Rect& inner, const eng::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
}  // namespace

TEST_F(SettingsScreen, TheRowsAndTheButtonsUnderThemLieOnThePanelWithoutCovering) {
    // However many of the link buttons the installation sets up.
    struct Case {
        const char* package;
        const char* address;
        size_t links;  // buttons in the row under the name
    };
    // One link button shows even with neither value set, and each value adds one more, which gives
    // 1, 2, 2 and 3.
    for (const Case& c : {Case{"", "", 1}, Case{"com.pomelade.game", "", 2}, Case{"", "help@example.org", 2},
                          Case{"com.pomelade.game", "help@example.org", 3}}) {
        SCOPED_TRACE(std::string(c.package) + " " + c.address);
        // Stored before Open, so that the window finds them when it decides which buttons to show.
        Settings::Set("store_host", "play.google.com");
        Settings::Set("app_package", c.package);
        Settings::Set("feedback_address", c.address);
        Panel_Setting* s = Open({.userName = "Kiwi"});
        ASSERT_NE(s, nullptr);
        eng::GameObject* panel = s->gameObject().FindDeep("img_panel");
        ASSERT_NE(panel, nullptr);
        // The order matters: the link buttons come last and from left to right, so the centring
        // check can take them from the end of `rects`.
        const char* names[] = {"btn_bgMusic", "btn_musicEffect", "btn_name", "btn_rate", "btn_feedback", "btn_share"};
        std::vector<std::pair<std::string, eng::Rect>> rects;
        size_t links = 0;
        for (const char* name : names) {
            eng::GameObject* go = s->gameObject().FindDeep(name);
            // A button that is not set up must still exist in the window; it is only inactive, and
            // the next line leaves it out of the layout checks.
            ASSERT_NE(go, nullptr) << name;
            if (!go->activeInHierarchy()) continue;
            const std::string_view n = name;
            if (n == "btn_rate" || n == "btn_feedback" || n == "btn_share") ++links;
            rects.emplace_back(name, WorldRect(*go));
            EXPECT_TRUE(Inside(rects.back().second, WorldRect(*panel))) << name << " leaves the panel";
        }
        EXPECT_EQ(links, c.links);
        // Starting at i + 1 compares each pair once and never a button with itself.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(Overlap(rects[i].second, rects[j].second)) << rects[i].first << " covers " << rects[j].first;
        // The row is centred on the panel.
        const eng::Rect& first = rects[rects.size() - links].second;
        const eng::Rect& last = rects.back().second;
        const eng::Rect box = WorldRect(*panel);
        // Compares the middle between the row's outer edges with the panel's middle. A row from
        // 100 to 400 has its middle at 250, as does a panel at 50 with a width of 400. Two units
        // of difference are allowed.
        EXPECT_NEAR((first.x + last.x + last.width) / 2, box.x + box.width / 2, 2.f);
    }
    // Leaves no store or feedback values behind for later tests, which would otherwise see extra
    // link buttons.
    Settings::Clear();
}

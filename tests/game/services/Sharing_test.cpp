// The addresses of the feedback mail and the store page, the share sheet of the desktop, and
// screenshots, over a real start-up where a window is involved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/io/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/services/EmailManager.h"
#include "game/services/NativeShareMgr.h"
#include "game/services/ScreenShot.h"
#include "game/services/ShareScript.h"
#include "game/ui/screens/Panel_Lose.h"
#include "game/ui/screens/Panel_Note.h"
#include "game/play/Panel_MainGame.h"
#include "game/ui/screens/Panel_Result.h"
#include "game/ui/screens/Panel_Setting.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "tests/game/data/DataTestFolder.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;

namespace {

// Escaping goes byte by byte over the UTF-8 text, so one Chinese character becomes three escapes.
// A space must be %20: a plus means a space only in form data, and a mail program may show it as
// it is. A real plus becomes %2B.
TEST(MyEscapeURL, EscapesBytesAndNeverLeavesAPlus) {
    const std::pair<const char*, const char*> cases[] = {
        {"Pomelade", "Pomelade"},
        {"a b", "a%20b"},
        {"1+1=2", "1%2B1%3D2"},
        {"[USERFEED]x", "%5BUSERFEED%5Dx"},
        {"a&b?c#d/e", "a%26b%3Fc%23d%2Fe"},
        {"邮件", "%E9%82%AE%E4%BB%B6"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        const std::string escaped = MyEscapeURL(in);
        EXPECT_EQ(escaped, out);
        EXPECT_EQ(escaped.find('+'), std::string::npos);
    }
}

// Addresses are built from settings, so each part is checked before it is put in. A refusal gives
// an empty result and one log line, and a successful build logs nothing, which lets the total at
// the end be exact.
TEST(EmailManager, BuildsTheMailAndStoreAddressesAndRefusesBadSettings) {
    Settings::Clear();
    datatest::LogLines log;
    EXPECT_EQ(EmailManager::FeedbackMailUrl("help@example.org"),
              "mailto:help@example.org?subject=Pomelade&body=%E9%82%AE%E4%BB%B6%E9%A2%84%E8%AE%BE%E5%86%85%E5%AE%B9"
              "Pomelade");
    EXPECT_EQ(EmailManager::FeedbackIntentUrl("help@example.org"),
              "mailto:help@example.org?subject=%5BUSERFEED%5DAndroid%20Test%20Feedback&body=We%20will%20get%20your%"
              "20suggestion%21");
    // Besides malformed addresses, the list has ones with "?", "&" or a line break, which would
    // add fields of their own to the mail link, such as a cc.
    for (const char* bad : {"", "help", "@example.org", "help@", "a b@c.example", "a@b.example?cc=x@y.example",
                            "a@b.example&body=x", "a@b@c.example", "a@b.example\nx", "a@-b.example", "a@b..example"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EmailManager::FeedbackMailUrl(bad));
    }

    Settings::Set("store_host", "play.google.com");
    EXPECT_EQ(EmailManager::StorePageUrl("com.pomelade.game"),
              "https://play.google.com/store/apps/details?id=com.pomelade.game");
    // Only the package id is taken from the market link; the host comes from the setting.
    EXPECT_EQ(EmailManager::MarketToStorePage("market://details?id=com.pomelade.game"),
              "https://play.google.com/store/apps/details?id=com.pomelade.game");
    // A package name needs at least two parts joined by dots, none empty, and ASCII characters
    // only. "&" and "/" would change the query or the path of the store address.
    for (const char* bad : {"", "pomelade", "com..game", ".com.game", "com.game.", "1com.game", "com.game&id=x",
                            "com.game/../x", "com.ga me", "com.игра"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EmailManager::StorePageUrl(bad));
    }
    EXPECT_FALSE(EmailManager::MarketToStorePage("https://evil.example/?id=com.pomelade.game"));
    // The package is valid in each round, so only the host can be the cause of the refusal. A host
    // with a path, a space or a colon is no plain host name.
    for (const char* host : {"", "evil.example/x?", "a b", "javascript:"}) {
        SCOPED_TRACE(host);
        Settings::Set("store_host", host);
        EXPECT_FALSE(EmailManager::StorePageUrl("com.pomelade.game"));
    }
    // Every refusal says why in one line.
    EXPECT_EQ(log.Count("EmailManager"), 11 + 10 + 1 + 4);
    Settings::Clear();
}

TEST(NativeShareMgr, MapsWhatTheSheetReports) {
    using O = NativeShareMgr::SheetOutcome;
    EXPECT_EQ(NativeShareMgr::MapOutcome(O::Shared), ShareResult::Success);
    EXPECT_EQ(NativeShareMgr::MapOutcome(O::NotShared), ShareResult::Cancel);
    // An outcome the sheet can't tell counts as a failure, not as the player's cancel.
    EXPECT_EQ(NativeShareMgr::MapOutcome(O::Unknown), ShareResult::Failed);
}

// Opening an address only records it here, so no test starts a browser or a mail program. Settings
// are cleared before Boot(), which each test calls itself, and a test adds those it needs.
class SharingOnScreen : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Settings::Clear();  // as shipped: no store page, feedback address or links
        eng::SetUrlOpener([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
    }
    void TearDown() override {
        // The opener captures the fixture and must not outlive it. The clipboard functions, the
        // screenshot folder and its callback are global as well, and would carry over into the
        // next test.
        eng::SetUrlOpener({});
        eng::Input::SetPlatform({});
        ScreenShot::folderOverride.clear();
        ScreenShot::onTaken = nullptr;
        ScreenFixture::TearDown();
        Settings::Clear();
    }
    std::vector<std::string> opened;
};

TEST_F(SharingOnScreen, TheShareTextGoesToTheClipboardAndANoteSaysWhetherItWent) {
    ASSERT_TRUE(Boot());
    // As shipped: the score only, and no link to anywhere.
    EXPECT_EQ(ShareScript::ShareText(2923), "I scored 2923 in Pomelade!");
    Settings::Set("download_link", "https://example.org/get");
    // Starts empty, so a callback that never ran differs from any real result.
    std::optional<ShareResult> result;
    NativeShareMgr::Instance().DoNativeShare(ShareScript::ShareText(2923), [&result](ShareResult r) { result = r; });
    // Checked without running a frame: the callback has to be called before DoNativeShare()
    // returns.
    EXPECT_EQ(result, ShareResult::Success);
    EXPECT_EQ(eng::Input::GetClipboardText(),
              "I scored 2923 in Pomelade! Pomelade, the most popular game around! Download it here: https://example.org/get");
    Frames(1);
    EXPECT_EQ(Panel_Note::Showing(), "Copied to the clipboard: paste it anywhere to share it");

    // A clipboard that refuses the text: the share failed, and the note says so.
    eng::InputPlatform refusing;
    refusing.setClipboard = [](const std::string&) { return false; };
    refusing.getClipboard = [] { return std::string(); };
    // Replaces the clipboard for the rest of the test; TearDown() puts the default back.
    eng::Input::SetPlatform(refusing);
    NativeShareMgr::Instance().DoNativeShare("text", [&result](ShareResult r) { result = r; });
    EXPECT_EQ(result, ShareResult::Failed);
    EXPECT_EQ(Panel_Note::Showing(), "Could not copy the text to the clipboard");
    // The note goes by itself.
    Frames(static_cast<int>(Panel_Note::kShowTime * 70) + 10);
    EXPECT_EQ(Panel_Note::Showing(), "");
}

TEST_F(SharingOnScreen, TheSettingsButtonsRateMailAndShareOnlyWhatIsSetUp) {
    ASSERT_TRUE(Boot());
    // As shipped: no store page, no feedback address, so neither button.
    Tap(Window<Panel_Welcome>(), "btn_setting");
    Frames(30);
    Panel_Setting* settings = Window<Panel_Setting>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(Shows(settings, "btn_rate"));
    EXPECT_FALSE(Shows(settings, "btn_feedback"));
    EXPECT_TRUE(Shows(settings, "btn_share"));
    // Which buttons show is decided when the window opens, so it is closed and opened again after
    // the settings change. The cases further down rely on this: their buttons stay although the
    // setting behind them is gone.
    Ui().DestroyWindow(settings);
    Frames(30);

    Settings::Set("store_host", "play.google.com");
    Settings::Set("app_package", "com.pomelade.game");
    Settings::Set("feedback_address", "help@example.org");
    Tap(Window<Panel_Welcome>(), "btn_setting");
    Frames(30);
    settings = Window<Panel_Setting>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(Shows(settings, "btn_rate"));
    EXPECT_TRUE(Shows(settings, "btn_feedback"));
    Tap(settings, "btn_rate");
    Tap(settings, "btn_feedback");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=com.pomelade.game");
    // Only the start is compared; the body text has its own test.
    EXPECT_EQ(opened[1].rfind("mailto:help@example.org?subject=Pomelade&body=", 0), 0u);
    // This window shares the highest score, while the windows at the end of a game share the score
    // just reached.
    GlobalDataManager::Instance().highest_score(640);
    Tap(settings, "btn_share");
    EXPECT_EQ(eng::Input::GetClipboardText(), "I scored 640 in Pomelade!");

    // Each note names its cause: a setting gone since the window opened, or nothing to open it with.
    struct Case {
        const char* button;
        const char* package;
        const char* address;
        bool opens;
        const char* note;
    };
    // In the first two cases the setting is unusable, so the opener is never reached, even though
    // it would succeed. In the last two the address is good but the opener refuses it.
    for (const Case& c : {Case{"btn_rate", "", "help@example.org", true, "No store page is set up for this game"},
                          Case{"btn_feedback", "com.pomelade.game", "help", true, "No feedback address is set up for this game"},
                          Case{"btn_rate", "com.pomelade.game", "help@example.org", false, "Nothing on this computer could open it"},
                          Case{"btn_feedback", "com.pomelade.game", "help@example.org", false, "Nothing on this computer could open it"}}) {
        SCOPED_TRACE(c.note);
        // Waits until the previous note is gone; otherwise the last two cases, which expect the
        // same text, could pass on an old note.
        Frames(static_cast<int>(Panel_Note::kShowTime * 70) + 10);
        ASSERT_EQ(Panel_Note::Showing(), "");
        Settings::Set("app_package", c.package);
        Settings::Set("feedback_address", c.address);
        opened.clear();
        // The case is captured by value, because the opener stays installed after this round's
        // loop variable has ended.
        eng::SetUrlOpener([this, c](std::string_view url) {
            opened.emplace_back(url);
            return c.opens;
        });
        Tap(settings, c.button);
        Frames(1);
        EXPECT_EQ(Panel_Note::Showing(), c.note);
        // Nothing recorded means the refusal came before the opener; one entry means the opener
        // was asked and said no.
        EXPECT_EQ(opened.size(), c.opens ? 0u : 1u);
    }
}

TEST_F(SharingOnScreen, TheEndOfGameWindowsShareAndStayOpen) {
    ASSERT_TRUE(Boot());
    UIWindowContextData win("win", ResultType::Win);
    BaseWindow* windows[] = {Ui().ShowWindow<Panel_Lose>(nullptr), Ui().ShowWindow<Panel_Result>(&win)};
    for (BaseWindow* w : windows) {
        ASSERT_NE(w, nullptr);
        // Emptied for each window, since both share the same text and the second would otherwise
        // pass on what the first one copied.
        eng::Input::SetClipboardText("");
        Frames(30);  // the open animation
        GlobalDataManager::Instance().score(2923);
        Tap(w, "btn_share");
        EXPECT_EQ(eng::Input::GetClipboardText(), "I scored 2923 in Pomelade!");
        EXPECT_TRUE(w->IsShown());
    }
}

TEST_F(SharingOnScreen, AScreenshotIsAPngInThePicturesFolderAndTheNoteSaysWhere) {
    ASSERT_TRUE(Boot());
    datatest::TempFolder pictures;
    // This subfolder does not exist yet, so taking the screenshot has to create it.
    ScreenShot::folderOverride = pictures.path / "Pomelade";
    std::vector<std::pair<std::filesystem::path, bool>> taken;
    ScreenShot::onTaken = [&taken](const std::filesystem::path& f, bool ok) { taken.emplace_back(f, ok); };

    // F12 anywhere.
    auto events = std::make_unique<eng::EventSystem>();
    // The runtime gets a plain pointer and the test keeps ownership, so the system is removed
    // again before `events` is destroyed.
    runtime->AddSystem(events.get());
    runtime->GetScene().CreateGameObject("ScreenShot")->AddComponent<ScreenShot>();
    // Press and release get a frame each, so that the key is seen going down and coming up. The
    // two frames together must give exactly one screenshot.
    eng::Input::QueueKey(eng::Key::F12, true);
    Frames(1);
    eng::Input::QueueKey(eng::Key::F12, false);
    Frames(1);
    runtime->RemoveSystem(events.get());
    ASSERT_EQ(taken.size(), 1u);
    ASSERT_TRUE(taken[0].second);
    const std::filesystem::path file = taken[0].first;
    EXPECT_EQ(file.parent_path(), pictures.path / "Pomelade");
    const std::string name = file.filename().string();
    EXPECT_EQ(name.rfind("ARScreenShot", 0), 0u);
    EXPECT_EQ(file.extension(), ".png");
    // The file time of now: 100 ns ticks since 1601, seventeen or eighteen digits today.
    const uint64_t ticks = std::stoull(name.substr(12, name.size() - 16));
    // This bound lies in 2022. Ticks counted from 1970 would be near 17000000000000000 and fail,
    // so a wrong starting year is noticed.
    EXPECT_GT(ticks, 133000000000000000ull);
    std::ifstream png(file, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file begins with the byte 0x89 and then the letters, so the comparison starts at the
    // second byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    Frames(1);
    EXPECT_EQ(Panel_Note::Showing(), "Screenshot saved to " + file.string());

    // A folder that cannot be made (a file is in its way), or one inside the game's own files:
    // no success, and the note says why.
    taken.clear();
    std::ofstream(pictures.path / "blocked") << "x";
    ScreenShot::folderOverride = pictures.path / "blocked";
    // Called directly instead of by key, and the results are read without a frame: a failure is
    // reported before the call returns.
    runtime->GetScene().CreateGameObject("shot")->AddComponent<ScreenShot>()->OnScreenShotClick();
    ScreenShot::folderOverride = eng::Resources::Root() / "Pomelade";
    runtime->GetScene().CreateGameObject("shot2")->AddComponent<ScreenShot>()->OnScreenShotClick();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_FALSE(taken[0].second);
    EXPECT_FALSE(taken[1].second);
    // The refusal has to come before the folder is created, or the game's own files would gain an
    // empty folder.
    EXPECT_FALSE(std::filesystem::exists(eng::Resources::Root() / "Pomelade"));
    EXPECT_EQ(Panel_Note::Showing().rfind("No screenshot: ", 0), 0u);
}

// Tries the sources from weakest to strongest: "Pictures" under the home folder, then the entry in
// user-dirs.dirs, then XDG_PICTURES_DIR. Each step leaves the weaker source in place, so it shows
// which one wins.
TEST(ScreenShot, TheFolderIsThePicturesDirectoryOfTheUser) {
    ScreenShot::folderOverride.clear();
    datatest::TempFolder home;
    // Copies the value, because the pointer from getenv may no longer be valid after setenv or
    // unsetenv. An unset variable gives nullopt, which is different from an empty one.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto oldHome = keep("HOME"), oldPictures = keep("XDG_PICTURES_DIR"), oldConfig = keep("XDG_CONFIG_HOME");
    setenv("HOME", home.path.c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    // With this unset, the file is looked for in .config under the temporary home, not in the real
    // user's configuration.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ScreenShot::Folder(), home.path / "Pictures" / "Pomelade");
    std::filesystem::create_directories(home.path / ".config");
    // The reader has to pass over the comment line, strip the quotes and replace $HOME with the
    // home folder.
    std::ofstream(home.path / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                              << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(ScreenShot::Folder(), home.path / "Bilder" / "Pomelade");
    setenv("XDG_PICTURES_DIR", (home.path / "Photos").c_str(), 1);
    EXPECT_EQ(ScreenShot::Folder(), home.path / "Photos" / "Pomelade");
    unsetenv("XDG_PICTURES_DIR");
    // With neither variable there is nothing to build a folder from, so the result is empty and
    // the reason is written to `why`.
    unsetenv("HOME");
    std::string why;
    EXPECT_FALSE(ScreenShot::Folder(&why));
    EXPECT_FALSE(why.empty());
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        // A variable that was unset before is removed again rather than set to an empty text,
        // which other code could treat differently.
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    // The environment belongs to the whole test process. The checks above are EXPECTs, which let
    // the test run on after a failure, so a failed one does not skip this restoring.
    restore("HOME", oldHome);
    restore("XDG_PICTURES_DIR", oldPictures);
    restore("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(ScreenShot::FileName(133000000000000000ull), "ARScreenShot133000000000000000.png");
}
}  // namespace

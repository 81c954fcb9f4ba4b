// The rating window over a real start-up: its stars and questions, where each button leads, what
// it stores, and that the win result always follows.
#include "game/ui/screens/Panel_Rating.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/localization/LocalizationText.h"
#include "game/ui/screens/Panel_Note.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;

namespace {
// Stands in for the outside world: addresses go into `opened` instead of a browser, and the win
// result is a counter instead of a window. Both hooks are static, so SetUp puts them in place
// before a test and TearDown takes them away.
class RatingScreen : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Settings::Clear();  // as shipped: no store page, feedback address or links
        eng::SetUrlOpener([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
        Panel_Rating::openWinResult = [this] { ++winResults; };
    }
    void TearDown() override {
        // Both hooks capture this fixture, so they must go before it is destroyed; left in place,
        // a later call would reach a dead object.
        Panel_Rating::openWinResult = nullptr;
        eng::SetUrlOpener({});
        ScreenFixture::TearDown();
        Settings::Clear();
    }
    /// Boots with the store and mail settings and opens the window as the check-point win does.
    Panel_Rating* Open(const char* feedbackAddress = "help@example.org") {
        // Null when the boot fails or the window is not offered, so callers assert on it. The
        // table tests call this once per case and count on each boot starting with the ask
        // unspent, even when the case before answered it.
        if (!Boot()) return nullptr;
        SetUpLinks(feedbackAddress);
        if (!Panel_Rating::OfferAfterWin(GlobalDataManager::Instance().showRatingCP)) return nullptr;
        Frames(1);
        return Window<Panel_Rating>();
    }
    static void SetUpLinks(const char* feedbackAddress = "help@example.org") {
        Settings::Set("store_host", "play.google.com");
        Settings::Set("app_package", "com.pomelade.game");
        Settings::Set("feedback_address", feedbackAddress);
    }
    static std::vector<bool> Lit(Panel_Rating& r) {
        std::vector<bool> lit;
        // Stars are children named "0" to "4", and the first child of each is its lit image. The
        // image's own active flag is read, so the vector runs from the leftmost name to the
        // highest.
        for (int k = 0; k < 5; ++k) lit.push_back(r.startlist->Find(std::to_string(k))->GetChild(0)->activeSelf());
        return lit;
    }
    std::vector<std::string> opened;
    int winResults = 0;
};

constexpr const char* kStore = "https://play.google.com/store/apps/details?id=com.pomelade.game";
// Compared as a whole string, so the order of the fields and the percent-encoding of the body have
// to match exactly.
constexpr const char* kMail =
    "mailto:help@example.org?subject=Pomelade&body=%E9%82%AE%E4%BB%B6%E9%A2%84%E8%AE%BE%E5%86%85%E5%AE%B9Pomelade";

TEST_F(RatingScreen, OpensOnTopAllStarsLitAndGrowsInOverHalfASecond) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->WindowProperty().windowType, UIWindowType::Top);
    ASSERT_NE(r->m_PanelCanvas, nullptr);
    EXPECT_EQ(r->m_PanelCanvas->sortingLayerName, "pop");
    EXPECT_EQ(Lit(*r), std::vector<bool>(5, true));
    EXPECT_EQ(r->text->keyString(), r->fiveStar);
    // Only one frame has run since the offer, so the growth has barely begun; the 36 frames that
    // follow must bring it to exactly full size.
    EXPECT_LT(r->bg->transform().localScale().x, 0.2f);
    Frames(36);
    EXPECT_FLOAT_EQ(r->bg->transform().localScale().x, 1.f);
}

TEST_F(RatingScreen, StarsLightUpToTheOneTappedAndTheQuestionFollows) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    // Names count from zero, so tapping "2" lights three stars. The question changes between "2"
    // and "3". The order goes up and down on purpose: from "3" to "0" three stars must go out,
    // which a rising order would not test.
    const struct {
        const char* star;
        std::vector<bool> lit;
        bool comments;
    } cases[] = {
        {"2", {true, true, true, false, false}, true},
        {"3", {true, true, true, true, false}, false},
        {"0", {true, false, false, false, false}, true},
        {"4", {true, true, true, true, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.star);
        Tap(r, c.star);
        EXPECT_EQ(Lit(*r), c.lit);
        EXPECT_EQ(r->text->keyString(), c.comments ? r->fourStar : r->fiveStar);
    }
    // Choosing stars is not an answer: nothing opens and the win result waits until a button is
    // tapped.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(winResults, 0);
}

TEST_F(RatingScreen, EachButtonLeadsToTheWinResultAndTheAskIsSpentOnlyWhenAnswered) {
    // With no star tapped all five are lit, and only that leads to the store. Star "3" means four
    // lit: it shows the same question as five, yet Submit writes a mail. `rating` is the stored
    // flag afterwards, 1 once the ask is spent; refusing with "cancle_btn" spends it too, while
    // "btn_close" does not.
    const struct {
        const char* star;  // tapped first, or none
        const char* button;
        const char* address;
        std::vector<std::string> opens;
        int rating;
    } cases[] = {
        {nullptr, "reward_btn", "help@example.org", {kStore}, 1},
        {"3", "reward_btn", "help@example.org", {kMail}, 1},
        {"0", "reward_btn", "help@example.org", {kMail}, 1},
        {"3", "reward_btn", "", {}, 0},  // no mail to write: the ask stays for next time
        {"1", "cancle_btn", "help@example.org", {}, 1},
        {nullptr, "btn_close", "help@example.org", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.star ? c.star : "-") + " " + c.button + " " + c.address);
        Panel_Rating* r = Open(c.address);
        ASSERT_NE(r, nullptr);
        // The fixture lives through the whole loop, so both records start again for each case;
        // otherwise the count of one win result would add up.
        opened.clear();
        winResults = 0;
        if (c.star) Tap(r, c.star);
        Tap(r, c.button);
        Frames(2);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(GlobalDataManager::Instance().isNeedRating(), c.rating);
        EXPECT_EQ(winResults, 1);
        EXPECT_EQ(Window<Panel_Rating>(), nullptr);
        // Answered, it is not offered again; closed, it comes back at the next such win.
        EXPECT_EQ(Panel_Rating::OfferAfterWin(GlobalDataManager::Instance().showRatingCP), c.rating == 0);
    }
}

TEST_F(RatingScreen, IsOfferedOnlyAtTheRatingCheckPointWithAStorePageAndWritesNothingUntilAnswered) {
    ASSERT_TRUE(Boot());
    GlobalDataManager& data = GlobalDataManager::Instance();
    // As shipped there is no store page to rate on: no question at all.
    EXPECT_FALSE(Panel_Rating::OfferAfterWin(data.showRatingCP));
    SetUpLinks();
    // A value on either side of the check point shows that the match is exact, not "from here on".
    for (const int cp : {1, data.showRatingCP - 1, data.showRatingCP + 1}) EXPECT_FALSE(Panel_Rating::OfferAfterWin(cp));
    EXPECT_EQ(Window<Panel_Rating>(), nullptr);

    // The win is stored before the window opens; open, it holds nothing a quit could lose.
    data.passCP(data.showRatingCP + 1);
    // Taken after passCP, whose own write must not count. From here the offer and 40 frames with
    // the window open may add none.
    const uint64_t writes = PlayerPrefs::WriteCount();
    ASSERT_TRUE(Panel_Rating::OfferAfterWin(data.showRatingCP));
    Frames(40);
    EXPECT_EQ(PlayerPrefs::WriteCount(), writes);
    Shutdown();
    // Shutting down with the window still open is not an answer, so it must not call up the win
    // result.
    EXPECT_EQ(winResults, 0);
}

// Each case fails at a different step of Submit, yet all end alike: a note with the reason, the
// ask unspent and one win result.
TEST_F(RatingScreen, WhatCannotOpenIsNamedInANoteAndTheAskIsKept) {
    struct Case {
        const char* what;
        const char* star;  // tapped before Submit, or none (five stars)
        const char* package;
        const char* address;
        bool systemOpens;
        const char* note;
    };
    for (const Case& c : {Case{"bad package", nullptr, "com.pomelade.game&id=evil", "help@example.org", true,
                               "No store page is set up for this game"},
                          Case{"no address", "2", "com.pomelade.game", "", true, "No feedback address is set up for this game"},
                          Case{"no browser", nullptr, "com.pomelade.game", "help@example.org", false,
                               "Nothing on this computer could open it"}}) {
        SCOPED_TRACE(c.what);
        Panel_Rating* r = Open(c.address);
        ASSERT_NE(r, nullptr);
        // Changed only now, because Open has just stored the good package through SetUpLinks and
        // would overwrite an earlier value.
        Settings::Set("app_package", c.package);
        opened.clear();
        winResults = 0;
        // `c` is copied because the opener stays installed after this pass of the loop, until the
        // next one or TearDown replaces it.
        eng::SetUrlOpener([this, c](std::string_view url) {
            opened.emplace_back(url);
            return c.systemOpens;
        });
        if (c.star) Tap(r, c.star);
        Tap(r, "reward_btn");
        Frames(2);
        EXPECT_EQ(Panel_Note::Showing(), c.note);
        // The first two cases stop before the system is asked, so nothing is recorded. In "no
        // browser" the opener gets the address, records it and then reports failure, hence one
        // entry.
        EXPECT_EQ(opened.size(), c.systemOpens ? 0u : 1u);
        EXPECT_EQ(GlobalDataManager::Instance().isNeedRating(), 0);
        EXPECT_EQ(winResults, 1) << "and the win result still follows";
        // Runs past the note's show time, with ten frames to spare, so that it is not carried into
        // the next case.
        Frames(static_cast<int>(Panel_Note::kShowTime * 70) + 10);
    }
}

TEST_F(RatingScreen, DrawsForAScreenshot) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    Frames(40);
    // Three lit stars put both star states and the lower question into the picture.
    Tap(r, "2");
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "rating.png"));
}
}  // namespace

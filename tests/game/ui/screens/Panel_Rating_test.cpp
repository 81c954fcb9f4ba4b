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
// Replaces the two ways out of the rating window with recorders: addresses land in `opened`
// instead of being opened, and each request for the win result adds one to `winResults`. Both
// members gather over a whole test, so a test that loops over cases clears them itself.
class RatingScreen : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        eng::SetUrlOpener([this](std::string_view url) {
            opened.emplace_back(url);
            // Returning true tells the caller that the address was opened, which keeps the window
            // off its failure path.
            return true;
        });
        Panel_Rating::openWinResult = [this] { ++winResults; };
    }
    void TearDown() override {
        // Both hooks capture `this` and are held outside the fixture, so they are taken away
        // before it is destroyed. Otherwise a later test could call into a dead object.
        Panel_Rating::openWinResult = nullptr;
        eng::SetUrlOpener({});
        ScreenFixture::TearDown();
    }
    /// Boots with the store and mail settings and opens the window as the check-point win does.
    Panel_Rating* Open() {
        // Booting again brings back the unanswered state, which lets one test call Open after an
        // earlier case has answered the question.
        if (!Boot()) return nullptr;
        Settings::Set("store_host", "play.google.com");
        Settings::Set("app_package", "com.pomelade.game");
        Settings::Set("feedback_address", "help@pomelade.example");
        // Goes through the same offer as a real win, with the one check point that qualifies. If
        // the offer is refused, the caller gets null.
        if (!Panel_Rating::OfferAfterWin(GlobalDataManager::Instance().showRatingCP)) return nullptr;
        Frames(1);
        return Window<Panel_Rating>();
    }
    static std::vector<bool> Lit(Panel_Rating& r) {
        std::vector<bool> lit;
        // The stars are named "0" to "4" and the first child of each is its lit image, so entry k
        // of the result belongs to star k.
        for (int k = 0; k < 5; ++k) lit.push_back(r.startlist->Find(std::to_string(k))->GetChild(0)->activeSelf());
        return lit;
    }
    std::vector<std::string> opened;
    int winResults = 0;
};

// These expected addresses are made of the host, package and mail address that Open stores, so
// they change together. The mail body is percent-encoded, as a mailto address cannot carry such
// characters raw.
constexpr const char* kStore = "https://play.google.com/store/apps/details?id=com.pomelade.game";
constexpr const char* kMail =
    "mailto:help@pomelade.example?subject=Pomelade&body=%E9%82%AE%E4%BB%B6%E9%A2%84%E8%AE%BE%E5%86%85%E5%AE%B9Pomelade";

TEST_F(RatingScreen, OpensOnTopAllStarsLitAndGrowsInOverHalfASecond) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->WindowProperty().windowType, UIWindowType::Top);
    ASSERT_NE(r->m_PanelCanvas, nullptr);
    EXPECT_EQ(r->m_PanelCanvas->sortingLayerName, "pop");
    EXPECT_EQ(Lit(*r), std::vector<bool>(5, true));
    EXPECT_EQ(r->text->keyString(), r->fiveStar);
    // Open has run just one frame, so the panel must still be small here; the 36 frames that
    // follow take it past the half second.
    EXPECT_LT(r->bg->transform().localScale().x, 0.2f);
    Frames(36);
    EXPECT_FLOAT_EQ(r->bg->transform().localScale().x, 1.f);
}

TEST_F(RatingScreen, StarsLightUpToTheOneTappedAndTheQuestionFollows) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    // Star k lights k + 1 stars, so "2" gives three. The order goes down as well as up: "0" after
    // "3" must put three stars out, and "4" must light them all again. The question changes
    // between "2" and "3".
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
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(winResults, 0);
}

TEST_F(RatingScreen, EachButtonLeadsToTheWinResultAndStoresWhetherItWasAnswered) {
    // With no star tapped all five are lit, and reward_btn goes to the store; after "3" or "0" it
    // goes to the mail. Every button counts as an answer except btn_close, which leaves the stored
    // value at 0. That row stands last, as the offer at the end of the loop then really opens the
    // window again.
    const struct {
        const char* star;  // tapped first, or none
        const char* button;
        std::vector<std::string> opens;
        int rating;
    } cases[] = {
        {nullptr, "reward_btn", {kStore}, 1},
        {"3", "reward_btn", {kMail}, 1},
        {"0", "reward_btn", {kMail}, 1},
        {"1", "cancle_btn", {}, 1},
        {nullptr, "btn_close", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.star ? c.star : "-") + " " + c.button);
        Panel_Rating* r = Open();
        ASSERT_NE(r, nullptr);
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

TEST_F(RatingScreen, IsOfferedOnlyAtTheRatingCheckPointAndWritesNothingUntilAnswered) {
    ASSERT_TRUE(Boot());
    GlobalDataManager& data = GlobalDataManager::Instance();
    // Both neighbours of the rating check point are tried, so a comparison by "at least" or "at
    // most" would be caught.
    for (const int cp : {1, data.showRatingCP - 1, data.showRatingCP + 1}) EXPECT_FALSE(Panel_Rating::OfferAfterWin(cp));
    EXPECT_EQ(Window<Panel_Rating>(), nullptr);

    // The win is stored before the window opens; open, it holds nothing a quit could lose.
    data.passCP(data.showRatingCP + 1);
    // Counted after the progress is stored and before the window opens, so any difference later
    // comes from the window itself.
    const uint64_t writes = PlayerPrefs::WriteCount();
    ASSERT_TRUE(Panel_Rating::OfferAfterWin(data.showRatingCP));
    Frames(40);
    EXPECT_EQ(PlayerPrefs::WriteCount(), writes);
    // Shutting down with the window still open must not count as an answer, so no win result may
    // follow.
    Shutdown();
    EXPECT_EQ(winResults, 0);
}

TEST_F(RatingScreen, ABadPackageOrAddressOpensNothing) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    // The "&" would start a further parameter in the store address, so the name has to be refused
    // as a whole rather than passed on.
    Settings::Set("app_package", "com.pomelade.game&id=evil");
    r->openAPPinMarket();
    r->emailaddres = "";
    r->SendEmail_OP();
    // An empty list alone could also mean that the calls did nothing; the two log counts show that
    // each value was looked at and refused.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log->Count("is not a package name"), 1);
    EXPECT_EQ(log->Count("is not a mail address"), 1);
}

TEST_F(RatingScreen, WhenNothingOpensTheStoreOrTheMailANoteSaysSo) {
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    // Replaces the recording opener from SetUp with one that reports failure. TearDown clears
    // whichever is in place.
    eng::SetUrlOpener([](std::string_view) { return false; });
    Tap(r, "reward_btn");  // five stars: the store page
    Frames(2);
    EXPECT_EQ(Panel_Note::Showing(), "Nothing on this computer could open it");
    EXPECT_EQ(winResults, 1) << "and the win result still follows";
}
TEST_F(RatingScreen, DrawsForAScreenshot) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    Panel_Rating* r = Open();
    ASSERT_NE(r, nullptr);
    // Lets the panel finish growing, so that the picture shows it at full size.
    Frames(40);
    Tap(r, "2");
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "rating.png"));
}
}  // namespace

/*
 * Puts a rating question between a won check point and its win result. OfferAfterWin decides
 * whether the window opens; OnBeforeShow then lights the stars and grows the body, and star taps
 * go through SetStars into currentStar, which decides what "reward_btn" opens. The answer is
 * stored through isNeedRating, where 0 means the offer is still due. Each way out ends in
 * CloseToWin, so the win result follows even when no page or mail opened.
 */
#include "game/ui/screens/Panel_Rating.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/localization/LocalizationText.h"
#include "game/play/Panel_MainGame.h"
#include "game/services/EmailManager.h"
#include "game/ui/UIManager.h"

namespace {
constexpr const char* kTag = "Panel_Rating";
// Sets the accepted star range and the count that leads to the store page. currentStar's start
// value and the limit in QuestionKey are separate numbers in the header and must be changed along
// with it.
constexpr int kStars = 5;
}  // namespace

const std::vector<std::string_view>& Panel_Rating::LookedUpNames() {
    static const std::vector<std::string_view> names = {"DiBan", "Text", "startlist", "0", "1", "2", "3", "4",
                                                        "reward_btn", "cancle_btn", "btn_close"};
    return names;
}

// False leaves the win result to the caller, also when the window was due but failed to open.
bool Panel_Rating::OfferAfterWin(int checkPoint) {
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (checkPoint != data.showRatingCP || data.isNeedRating() != 0) return false;
    // Stars lead to the store page: without one the question is not asked.
    if (!EmailManager::ConfiguredStorePage()) return false;
    if (UIManager::Instance().ShowWindow<Panel_Rating>(nullptr)) return true;
    eng::Log::Warning(kTag, "the rating window did not open; the win result comes straight away");
    return false;
}

void Panel_Rating::OnInit() {
    if (m_PanelCanvas) m_PanelCanvas->sortingLayerName = "pop";
    eng::GameObject& root = gameObject();
    bg = root.FindDeep("DiBan");
    eng::GameObject* body = bg.Get();
    eng::GameObject* label = body ? body->Find("Text") : nullptr;
    text = label ? label->GetComponent<LocalizationText>() : nullptr;
    startlist = body ? body->Find("startlist") : nullptr;
    if (!body || !text || !startlist) eng::Log::Warning(kTag, "the template lacks \"DiBan\", its \"Text\" or its \"startlist\"");
    emailaddres = Settings::Get("feedback_address");
}

// The body shrinks to zero before the tween so that it grows from nothing; without a body the
// stars and question are still set.
void Panel_Rating::OnBeforeShow(UIWindowContextData*) {
    eng::GameObject* body = bg.Get();
    if (body) body->transform().SetLocalScale({0, 0, 0});
    Show();
    if (body) eng::Tweens::Scale(body, 1.f, kScaleInTime);
}

void Panel_Rating::Show() {
    if (eng::GameObject* stars = startlist.Get())
        for (eng::GameObject* star : stars->Children())
            if (eng::GameObject* lit = star->ChildCount() > 0 ? star->GetChild(0) : nullptr) lit->SetActive(true);
    if (text) text->keyString(QuestionKey(currentStar));
}

// A count out of range changes nothing. With 3, stars "0", "1" and "2" are lit and "3" and "4" go
// dark.
void Panel_Rating::SetStars(int stars) {
    if (stars < 1 || stars > kStars) return;
    currentStar = stars;
    if (eng::GameObject* list = startlist.Get())
        for (int k = 0; k < kStars; ++k)
            if (eng::GameObject* star = list->Find(std::to_string(k)); star && star->ChildCount() > 0)
                star->GetChild(0)->SetActive(k < currentStar);
    if (text) text->keyString(QuestionKey(currentStar));
}

void Panel_Rating::OnClickCollider(eng::GameObject* button, const std::vector<std::any>&) {
    if (!button || m_Closing) return;
    const std::string& name = button->GetName();
    if (button->GetParent() && button->GetParent() == startlist.Get()) {
        // Star names count from 0 and SetStars from 1, so a tap on "2" chooses 3 stars.
        if (name.size() == 1 && name[0] >= '0' && name[0] < '0' + kStars) SetStars(name[0] - '0' + 1);
        return;
    }
    GlobalDataManager& data = GlobalDataManager::Instance();
    if (name == "reward_btn") {
        // The one ask is used up only by a page or a mail that really opened.
        const bool opened = currentStar == kStars ? openAPPinMarket() : SendEmail_OP();
        if (opened) data.isNeedRating(1);
        // Closes after a failed opening too; the offer then stays due because isNeedRating was not
        // written.
        CloseToWin();
    } else if (name == "cancle_btn") {
        data.isNeedRating(1);
        CloseToWin();
    } else if (name == "btn_close") {
        CloseToWin();
    }
}

bool Panel_Rating::openAPPinMarket() {
    return EmailManager::OpenOrTell(EmailManager::ConfiguredStorePage(), EmailManager::kNoStorePageKey);
}

bool Panel_Rating::SendEmail_OP() {
    const bool configured = EmailManager::IsMailAddress(emailaddres);
    return EmailManager::OpenOrTell(configured ? EmailManager::FeedbackMailUrl(emailaddres) : std::nullopt,
                                    EmailManager::kNoFeedbackKey);
}

// m_Closing is set first so that a further tap cannot open the win result twice or store another
// answer. The window destroys itself last, after its final use of its own state.
void Panel_Rating::CloseToWin() {
    m_Closing = true;
    if (openWinResult) {
        openWinResult();
    } else if (Panel_MainGame* game = GlobalDataManager::Instance().mainGame.Get()) {
        game->ShowWinOrLose(ResultType::Win);
    } else {
        eng::Log::Warning(kTag, "no game window to show the win result on");
    }
    UIManager::Instance().DestroyWindow(this);
}

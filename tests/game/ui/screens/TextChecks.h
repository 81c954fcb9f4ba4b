#pragma once
// What is wrong with a label as it is drawn now, by the rules every label of the game keeps: it
// stays inside its box (less its margins), keeps all its lines, and breaks only where ICU's line
// breaking rules for the language allow (in Thai: between words).
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Fonts.h"
#include "engine/ui/Text.h"

namespace textcheck {

/// True when ICU's `kind` iterator for `language` has a boundary at byte `at` of `text`.
inline bool IsBoundary(bool words, std::string language, const std::string& text, size_t at) {
    std::replace(language.begin(), language.end(), '-', '_');
    if (!words && (language.rfind("ja", 0) == 0 || language.rfind("zh", 0) == 0)) language += "@lb=strict";
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.c_str());
    std::unique_ptr<icu::BreakIterator> it(words ? icu::BreakIterator::createWordInstance(locale, status)
                                                 : icu::BreakIterator::createLineInstance(locale, status));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    it->setText(ut, status);
    const bool boundary = U_SUCCESS(status) && it->isBoundary(static_cast<int32_t>(at));
    utext_close(ut);
    return boundary;
}

/// The problems of `t` in the current text language, each as one readable line; none when it is fine.
inline std::vector<std::string> Problems(eng::Text& t) {
    std::vector<std::string> out;
    if (t.text.empty() || !t.gameObject().activeInHierarchy()) return out;
    const std::string where = "\"" + t.text + "\" in " + t.gameObject().GetName() + ": ";
    const eng::Text::Fitted& fit = t.Fit();
    if (!fit.fits) out.push_back(where + "leaves its box (" + std::to_string(t.transform().rect().width) + " x " +
                                 std::to_string(t.transform().rect().height) + ") even at size " + std::to_string(fit.size));
    const eng::TextBlock block = eng::Fonts::LayOut(fit.shown, t.StyleOf(fit));
    if (block.truncated) out.push_back(where + "loses lines");
    const std::string& language = eng::Fonts::Language();
    for (size_t i = 1; i < block.lines.size(); ++i) {
        const size_t at = block.lines[i].first;
        if (at > 0 && fit.shown[at - 1] == '\n') continue;
        const std::string line = fit.shown.substr(at, block.lines[i].second - at);
        if (!IsBoundary(false, language, fit.shown, at))
            out.push_back(where + "line " + std::to_string(i + 1) + " starts where no line may: \"" + line + "\"");
        else if (language == "th" && !IsBoundary(true, language, fit.shown, at))
            out.push_back(where + "line " + std::to_string(i + 1) + " starts inside a word: \"" + line + "\"");
    }
    return out;
}

/// The problems of every label under `root`.
inline std::vector<std::string> ProblemsUnder(eng::GameObject& root) {
    std::vector<std::string> out;
    for (eng::Text* t : root.GetComponentsInChildren<eng::Text>(false))
        for (std::string& p : Problems(*t)) out.push_back(std::move(p));
    return out;
}

}  // namespace textcheck

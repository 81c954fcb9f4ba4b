#pragma once
// The web page of the world boards: today, this month and all time, as plain HTML and CSS (no
// script), in the game's warm colours, one column on a phone and three side by side on a desk.
#include <string>
#include <vector>

#include "server/RankPeriods.h"
#include "server/RankStore.h"

namespace rankd {

struct PageBoards {
    const std::vector<BoardEntry>& day;
    const std::vector<BoardEntry>& month;
    const std::vector<BoardEntry>& all;
};

/// The page at `now`, with at most `rows` places per board. Names are escaped.
[[nodiscard]] std::string RenderRankPage(const PageBoards& boards, UtcTime now, int rows);

/// `text` with &, <, >, " and ' escaped for HTML.
[[nodiscard]] std::string HtmlEscape(const std::string& text);

}  // namespace rankd

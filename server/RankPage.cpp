/*
 * Builds the leaderboard web page as one string, styles included, so the caller gets a complete
 * document and nothing is fetched separately. RenderRankPage writes the head and header, then has
 * AppendBoard add one section per board, with Countdown supplying the note for the two boards that
 * turn. The code keeps no state and reads no clock: the time comes in as an argument. Usernames
 * and countries pass through HtmlEscape on their way into the page.
 */
#include "server/RankPage.h"

#include <algorithm>
#include <chrono>

namespace rankd {

namespace {

// The class names here (place, name, country, score, top1, empty) are the ones AppendBoard writes,
// so a rename has to be made in both.
constexpr const char* kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;background:#FFF3E2;color:#4A2418;font:16px/1.4 "DejaVu Sans",Verdana,sans-serif}
header{background:#C0651C;color:#FFF3E2;padding:18px 16px;text-align:center;box-shadow:0 3px 0 #9A4A1C}
h1{margin:0;font-size:30px;letter-spacing:1px}
header p{margin:4px 0 0;color:#FFD58A}
main{display:flex;flex-wrap:wrap;gap:16px;justify-content:center;padding:16px}
section{flex:1 1 300px;max-width:420px;background:#FFFFFF;border:3px solid #6B3A1F;border-radius:18px;overflow:hidden}
h2{margin:0;background:#6B3A1F;color:#FFD58A;font-size:20px;padding:10px 14px;display:flex;justify-content:space-between;align-items:baseline}
h2 small{color:#FFF3E2;font-size:12px;font-weight:normal}
table{width:100%;border-collapse:collapse}
td{padding:7px 10px;border-top:1px solid #F3DCC0}
tr:nth-child(even) td{background:#FFF8EE}
td.place{width:3em;text-align:right;color:#9A4A1C;font-weight:bold}
td.name{overflow-wrap:anywhere}
td.country{color:#9A4A1C;font-size:13px}
td.score{text-align:right;font-weight:bold;font-variant-numeric:tabular-nums}
tr.top1 td.place{color:#C0651C}
p.empty{margin:0;padding:18px 14px;color:#9A4A1C;text-align:center}
footer{text-align:center;color:#9A4A1C;font-size:13px;padding:0 16px 20px}
)css";

// Seconds are dropped by the cast to minutes. With 1565 minutes left, days is 1, hours is 26 % 24
// = 2 and minutes is 5, giving "resets in 1 d 2 h 5 min". Under a day the day part is left out,
// but hours stay even at 0.
std::string Countdown(UtcTime now, UtcTime end) {
    const auto left = std::chrono::duration_cast<std::chrono::minutes>(end - now);
    const long total = static_cast<long>(left.count());
    const long days = total / (24 * 60), hours = total / 60 % 24, minutes = total % 60;
    std::string out = "resets in ";
    if (days > 0) out += std::to_string(days) + " d ";
    out += std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    return out;
}

// `id`, `title` and `note` go into the markup unescaped, so callers must pass text of their own.
// `entries` must already be sorted best first, as a place is just the index plus one.
void AppendBoard(std::string& html, const char* id, const char* title, const std::string& note,
                 const std::vector<BoardEntry>& entries, int rows) {
    html += "<section id=\"";
    html += id;
    html += "\"><h2>";
    html += title;
    html += "<small>" + note + "</small></h2>";
    if (entries.empty()) {
        html += "<p class=\"empty\">No scores yet.</p></section>";
        return;
    }
    html += "<table>";
    // A negative `rows` becomes 0 before the cast; cast directly, -1 would turn into a huge size_t
    // and show the whole board.
    const size_t shown = std::min(entries.size(), static_cast<size_t>(std::max(0, rows)));
    for (size_t i = 0; i < shown; ++i) {
        const BoardEntry& e = entries[i];
        html += i == 0 ? "<tr class=\"top1\">" : "<tr>";
        html += "<td class=\"place\">" + std::to_string(i + 1) + "</td>";
        html += "<td class=\"name\">" + HtmlEscape(e.username) + "</td>";
        html += "<td class=\"country\">" + HtmlEscape(e.country) + "</td>";
        html += "<td class=\"score\">" + std::to_string(e.score) + "</td></tr>";
    }
    html += "</table></section>";
}

}  // namespace

// One pass over the source, so the ampersands it adds are not escaped again. Bytes of multi-byte
// UTF-8 characters match no case and are copied as they are.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string RenderRankPage(const PageBoards& boards, UtcTime now, int rows) {
    std::string html;
    // Only an estimate to save reallocations: three boards of 500 entries reserve 4096 + 1500 *
    // 160 = 244096 bytes, even if `rows` shows fewer.
    html.reserve(4096 + (boards.day.size() + boards.month.size() + boards.all.size()) * 160);
    html += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
            "<title>Pomelade leaderboards</title><style>";
    html += kStyle;
    html += "</style></head><body><header><h1>Pomelade</h1><p>Merge the fruits, grow the watermelon</p></header><main>";
    // The same `now` picks the period and is subtracted from its end, which lies after `now`, so
    // the countdown cannot go negative.
    AppendBoard(html, "day", "Today", Countdown(now, PeriodEnd(Period::Day, now)), boards.day, rows);
    AppendBoard(html, "month", "This month", Countdown(now, PeriodEnd(Period::Month, now)), boards.month, rows);
    AppendBoard(html, "all", "All time", "best ever", boards.all, rows);
    html += "</main><footer>Days and months turn at 15:00 UTC.</footer></body></html>\n";
    return html;
}

}  // namespace rankd

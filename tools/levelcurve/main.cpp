// pomelade-levelcurve: plays every check point with the game's bot under several seeds, in three
// styles (skilled: it looks at the pile; blind: a fixed cycle of places, as a player mashing keys;
// column: it never moves the dropper), and writes what it measured, the win rates and the drops
// left per level, as a table (<out>/level_curve.md) and a plot of the curves (<out>/level_curve.png).
//
//   pomelade-levelcurve --game build/pomelade --levels data/tables/levels.json --out data/tables
//                       [--seeds 6] [--first-seed 1] [--jobs 4] [--from 1] [--to 300] [--every 1]
//
// Each game is one run of `pomelade --headless --checkpoint N --autoplay 1 --seed S --bot-style B` in a data
// folder of its own, at most --jobs at a time. Everything is deterministic: the same game and
// level table give the same numbers.
#include <cairo.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row of the level table. `list` is the check point number: --from, --to and --every pick on
// it, and the game gets it as --checkpoint. `shape` indexes kShapeNames.
struct Level {
    int list = 0;
    std::string goals;
    int shape = 0;
    int steps = 0;
};

// The order is shared with enum Style, the Row arrays and kColours in writePlot, so a new style
// must be added to all of them. The strings also go to the game as --bot-style and end the name of
// each data folder.
const char* kStyles[] = {"skilled", "blind", "column"};
constexpr int kStyleCount = 3;

// One run of the game. main fills in level, seed and style by position, so these three must stay
// first and in this order; readResult sets the rest once the process has ended.
struct Game {
    int level = 0;
    int seed = 0;
    int style = 0;  // into kStyles
    // Stays false when the report is missing, can't be parsed or lists no games. main then counts
    // the game as failed and keeps it out of the win rates.
    bool ran = false;
    bool won = false;
    int stepsLeft = 0;
};

struct Options {
    std::string game, levels, out;
    int seeds = 6, firstSeed = 1, jobs = 4, from = 1, to = 300, every = 1;
};

// Reads flags and values in pairs; an unknown flag gives nullopt, which main answers with the
// usage text.
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--game") o.game = v;
        else if (k == "--levels") o.levels = v;
        else if (k == "--out") o.out = v;
        else if (k == "--seeds") o.seeds = std::atoi(v.c_str());
        else if (k == "--first-seed") o.firstSeed = std::atoi(v.c_str());
        else if (k == "--jobs") o.jobs = std::atoi(v.c_str());
        else if (k == "--from") o.from = std::atoi(v.c_str());
        else if (k == "--to") o.to = std::atoi(v.c_str());
        else if (k == "--every") o.every = std::atoi(v.c_str());
        else return std::nullopt;
    }
    // With the program name and whole pairs argc is odd, so an even count means a flag without its
    // value. atoi gives 0 for text that isn't a number, which the `< 1` checks then refuse.
    // hardware_concurrency may return 0 when it can't tell, hence the floor of one job; the
    // default of 4 jobs is held to the same limit.
    if (argc % 2 == 0 || o.game.empty() || o.levels.empty() || o.out.empty() || o.seeds < 1 || o.firstSeed < 1 || o.jobs < 1 ||
        o.jobs > static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) || o.from < 1 || o.to < o.from || o.every < 1)
        return std::nullopt;
    return o;
}

// Rows keep the order of the file. summary and writePlot take the first and last row as the lowest
// and highest check point, so the table must be in ascending order. A missing key or a wrong type
// throws, and main reports it.
std::vector<Level> readLevels(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<Level> out;
    for (const auto& row : doc.at("rows"))
        out.push_back({row.at("List").get<int>(), row.at("Success_condition").get<std::string>(),
                       row.at("Level_map").get<int>(), row.at("Level_step").get<int>()});
    return out;
}

// Starts one game; returns its process id.
fs::path gameDir(const fs::path& work, const Game& g) {
    // Level 12, seed 3, blind gives "12-3-blind". The triple is unique, so games running side by
    // side don't share a folder, and start and readResult both find the report through this one
    // name.
    return work / (std::to_string(g.level) + "-" + std::to_string(g.seed) + "-" + kStyles[g.style]);
}

// Forks and runs the game without waiting for it; playAll collects it. A failed fork comes back as
// -1.
pid_t start(const Options& o, const fs::path& work, const Game& g) {
    const fs::path dir = gameDir(work, g);
    fs::create_directories(dir);
    const std::string report = (dir / "report.json").string();
    // Built before the fork, so the child only has to point into its own copy of these strings.
    const std::vector<std::string> args = {o.game,      "--headless", "--checkpoint", std::to_string(g.level),
                                           "--autoplay", "1",         "--seed",       std::to_string(g.seed),
                                           "--report",  report,       "--data-dir",   dir.string(),
                                           "--bot-style", kStyles[g.style]};
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Keeps the output of parallel games off the terminal. _exit rather than exit, so the
        // child doesn't flush stdio buffers copied from the parent or run its exit handlers.
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        // SDL's dummy video driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // execv doesn't search PATH, so --game has to be a path to the program. It returns only on
        // failure; the child then leaves no report and the game counts as failed.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Works from the report alone. Without a usable one the game keeps its defaults, and one broken
// run doesn't stop the others.
void readResult(const fs::path& work, Game& g) {
    std::ifstream in(gameDir(work, g) / "report.json");
    if (!in) return;
    try {
        const nlohmann::json doc = nlohmann::json::parse(in);
        const auto& games = doc.at("games");
        if (games.empty()) return;
        g.ran = true;
        // A report without a "result" counts as a game played and lost, and a missing "steps_left"
        // as 0.
        g.won = games[0].value("result", "") == "win";
        g.stepsLeft = games[0].value("steps_left", 0);
    } catch (const std::exception&) {
    }
}

// Keeps up to --jobs games running and fills in each result as its process ends. Results go back
// by index, so `games` keeps its order whichever run finishes first.
void playAll(const Options& o, const fs::path& work, std::vector<Game>& games) {
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    while (done < games.size()) {
        // Tops up the free places: with 4 jobs and 10 games it starts four, then one more after
        // each exit until all ten are started.
        while (running.size() < static_cast<size_t>(o.jobs) && next < games.size()) {
            const pid_t pid = start(o, work, games[next]);
            if (pid < 0) throw std::runtime_error("cannot start " + o.game);
            running[pid] = next++;
        }
        int status = 0;
        // Blocks until some child ends. The exit status isn't looked at; the report decides
        // whether the game ran.
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        // Read only after the process has ended, so the game is no longer writing the report. The
        // pid must leave the map before the next start, since the system may hand the same number
        // out again.
        readResult(work, games[it->second]);
        running.erase(it);
        if (++done % 100 == 0) std::fprintf(stderr, "  %zu of %zu games\n", done, games.size());
    }
}

// Indexes into kStyles, in the same order.
enum Style { kSkilled, kBlind, kColumn };

// The results of one check point, with games and wins counted per style. Only games that reported
// are in them.
struct Row {
    Level level;
    int games[kStyleCount] = {}, wins[kStyleCount] = {};
    // Also 0 when nothing was won; check wins[kSkilled] to tell that from wins with no drops left.
    double meanLeft = 0;  // drops left, over the games won (skilled)
    // A fraction from 0 to 1, and 0 when no game of the style reported.
    [[nodiscard]] double rate(int style) const { return games[style] ? double(wins[style]) / games[style] : 0; }
};

// Shapes count from 1, so index 0 is a filler.
const char* kShapeNames[] = {"", "classic box", "wide tub", "bowl", "funnel", "split basin", "staircase",
                             "narrow tower", "hourglass"};

// The figures the level table is tuned to: the skilled win rate at the start and the end, the blind
// and column win rates from check point 11 on, and the levels the skilled bot never won.
std::string summary(const std::vector<Row>& rows) {
    // Pools the games rather than averaging the levels' rates: 6 wins of 6 and 0 of 2 give 75, not
    // 50. The result is in percent, with -1 for a range in which no game reported.
    auto rate = [&](int from, int to, int style) {
        int g = 0, w = 0;
        for (const Row& r : rows)
            if (r.level.list >= from && r.level.list <= to) g += r.games[style], w += r.wins[style];
        return g ? 100.0 * w / g : -1.0;
    };
    // Needs at least one row; main stops earlier when no check point is selected.
    const int first = rows.front().level.list, last = rows.back().level.list;
    const int from = std::max(first, 11);
    int never = 0;
    // Counts only check points where a skilled game reported. main's neverWon also includes those
    // where all of them failed, so the two numbers can differ.
    for (const Row& r : rows) never += r.games[kSkilled] && !r.wins[kSkilled];
    char text[400];
    std::snprintf(text, sizeof text,
                  "Skilled: %.0f %% won at check points %d-%d, %.0f %% at %d-%d, %d check points never won. "
                  "From check point %d to %d: blind %.0f %% won, column %.0f %%.",
                  rate(first, first + 9, kSkilled), first, first + 9, rate(last - 9, last, kSkilled), last - 9, last,
                  never, from, last, rate(from, last, kBlind), rate(from, last, kColumn));
    return text;
}

void writeTable(const fs::path& file, const std::vector<Row>& rows, const Options& o) {
    std::ofstream out(file);
    out << "# Measured difficulty of the check points\n\n"
        << "Written by `make level-curve` (tools/levelcurve): the game's bot played every check point under "
        << o.seeds << " seeds (" << o.firstSeed << " to " << o.firstSeed + o.seeds - 1 << ") in three styles: skilled (it looks at the pile), blind (a "
        << "fixed cycle of places, as a player mashing keys) and column (it never moves the dropper). Win rate: the "
        << "share of those games it won; drops left: the mean over the skilled games won. The level numbers "
        << "themselves come from gen_levels.py.\n\n"
        << summary(rows) << "\n\n"
        << "| Check point | Goals | Shape | Drops | Win rate | Drops left | Blind win rate | Column win rate |\n"
        << "|---|---|---|---|---|---|---|---|\n";
    // Takes a fraction: 5 wins of 6 come out as "83 %".
    auto percent = [](double v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.0f %%", 100.0 * v);
        return std::string(text);
    };
    // "Drops left" shows a dash when the skilled bot won nothing, so the 0 in meanLeft isn't taken
    // for a measurement.
    for (const Row& r : rows) {
        char left[16];
        std::snprintf(left, sizeof left, "%.1f", r.meanLeft);
        out << "| " << r.level.list << " | " << r.level.goals << " | "
            << (r.level.shape >= 1 && r.level.shape <= 8 ? kShapeNames[r.level.shape] : "?") << " | "
            << r.level.steps << " | " << percent(r.rate(kSkilled)) << " | " << (r.wins[kSkilled] ? left : "-") << " | "
            << percent(r.rate(kBlind)) << " | " << percent(r.rate(kColumn)) << " |\n";
    }
}

void writePlot(const fs::path& file, const std::vector<Row>& rows) {
    const int W = 1200, H = 520, L = 70, R = 70, T = 50, B = 60;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const int first = rows.front().level.list, last = rows.back().level.list;
    // Spreads the check points over the 1060 pixels between the margins: for 1 to 300, number 150
    // lands at about 598. The max avoids dividing by zero when only one is plotted; it then sits
    // on the left edge.
    auto x = [&](int cp) { return L + (W - L - R) * double(cp - first) / std::max(1, last - first); };
    double maxLeft = 10;
    for (const Row& r : rows) maxLeft = std::max(maxLeft, r.meanLeft);
    // Rounds the top of the right-hand scale up to a multiple of ten, at least 10: a highest mean
    // of 23.4 gives 30.
    maxLeft = std::ceil(maxLeft / 10) * 10;
    // Cairo's y grows downwards, hence 1 - v: a rate of 0 is at y = 460 and 1 at y = 50. yLeft
    // maps drops to the same height.
    auto yRate = [&](double v) { return T + (H - T - B) * (1 - v); };
    auto yLeft = [&](double v) { return T + (H - T - B) * (1 - v / maxLeft); };
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    // `align` is the share of the text's width that lies left of px: 0 starts there, 0.5 centres,
    // 1 ends there. py is the baseline.
    auto label = [&](double px, double py, const std::string& t, double align) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, t.c_str(), &e);
        cairo_move_to(cr, px - e.width * align, py);
        cairo_show_text(cr, t.c_str());
    };
    // Grid and axes.
    cairo_set_line_width(cr, 1);
    // The five lines serve both scales, win rate on the left and drops on the right. The drops are
    // cut to whole numbers, so a top of 30 reads 0, 7, 15, 22, 30.
    for (int i = 0; i <= 4; ++i) {
        const double y = yRate(i / 4.0);
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_move_to(cr, L, y);
        cairo_line_to(cr, W - R, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.15, 0.35, 0.75);
        label(L - 8, y + 4, std::to_string(i * 25) + " %", 1);
        cairo_set_source_rgb(cr, 0.8, 0.4, 0.1);
        label(W - R + 8, y + 4, std::to_string(int(maxLeft * i / 4)), 0);
    }
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    // Ticks count from the first check point, so 1 to 300 is marked 1, 26, 51 and so on.
    for (int cp = first; cp <= last; cp += (last - first > 60 ? 25 : 5)) label(x(cp), H - B + 20, std::to_string(cp), 0.5);
    label(W / 2.0, H - 15, "check point", 0.5);
    cairo_set_font_size(cr, 16);
    cairo_set_source_rgb(cr, 0.15, 0.35, 0.75);
    label(L, 28, "win rate: skilled bot", 0);
    cairo_set_source_rgb(cr, 0.8, 0.12, 0.12);
    label(L + 210, 28, "blind bot", 0);
    cairo_set_source_rgb(cr, 0.2, 0.6, 0.25);
    label(L + 310, 28, "column bot", 0);
    cairo_set_source_rgb(cr, 0.8, 0.4, 0.1);
    label(W - R, 28, "drops left when won (mean)", 1);
    // Drops left as bars, win rate as a line with a 5-level moving mean over it.
    const double bar = std::max(1.0, (W - L - R) / double(rows.size()) - 1);
    cairo_set_source_rgba(cr, 0.95, 0.55, 0.2, 0.55);
    // All bars go into one path that is filled once, so translucent bars that touch or overlap
    // don't darken each other.
    for (const Row& r : rows) {
        if (!r.wins[kSkilled]) continue;
        cairo_rectangle(cr, x(r.level.list) - bar / 2, yLeft(r.meanLeft), bar, yLeft(0) - yLeft(r.meanLeft));
    }
    cairo_fill(cr);
    // The skilled bot's unsmoothed rate, kept faint under the mean drawn later.
    cairo_set_source_rgba(cr, 0.15, 0.35, 0.75, 0.35);
    cairo_set_line_width(cr, 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const double v = rows[i].rate(kSkilled);
        i == 0 ? cairo_move_to(cr, x(rows[i].level.list), yRate(v)) : cairo_line_to(cr, x(rows[i].level.list), yRate(v));
    }
    cairo_stroke(cr);
    // Each style's win rate as a 5-level moving mean.
    static constexpr double kColours[kStyleCount][3] = {{0.15, 0.35, 0.75}, {0.8, 0.12, 0.12}, {0.2, 0.6, 0.25}};
    for (int style = 0; style < kStyleCount; ++style) {
        cairo_set_source_rgb(cr, kColours[style][0], kColours[style][1], kColours[style][2]);
        cairo_set_line_width(cr, 2.5);
        for (size_t i = 0; i < rows.size(); ++i) {
            double sum = 0;
            int n = 0;
            // The window is cut at the ends: the first point averages rows 0 to 2. The test on i
            // comes before the subtraction because size_t would wrap below zero. It spans rows,
            // not check point numbers, so with --every 5 it covers 20 check points.
            for (size_t j = i >= 2 ? i - 2 : 0; j <= std::min(rows.size() - 1, i + 2); ++j, ++n)
                sum += rows[j].rate(style);
            i == 0 ? cairo_move_to(cr, x(rows[i].level.list), yRate(sum / n)) : cairo_line_to(cr, x(rows[i].level.list), yRate(sum / n));
        }
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.string().c_str());
    cairo_surface_destroy(s);
}

}  // namespace

// Exits with 2 for bad arguments and 1 for an error. It also exits with 1 when a game didn't
// report or a check point was never won, though both files are written by then.
int main(int argc, char** argv) {
    const std::optional<Options> o = parse(argc, argv);
    if (!o) {
        std::fprintf(stderr,
                     "usage: %s --game PROGRAM --levels levels.json --out DIR [--seeds N] [--first-seed N] [--jobs N] [--from N] [--to N] [--every N]\n",
                     argv[0]);
        return 2;
    }
    try {
        std::vector<Level> levels;
        // --every counts from --from: 5 and 10 select 5, 15, 25 and so on.
        for (const Level& l : readLevels(o->levels))
            if (l.list >= o->from && l.list <= o->to && (l.list - o->from) % o->every == 0) levels.push_back(l);
        if (levels.empty()) throw std::runtime_error("no check points in the range");
        // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/pomelade-levelcurve-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a work folder");
        const fs::path work = tmpl;
        std::vector<Game> games;
        for (const Level& l : levels)
            for (int s = o->firstSeed; s < o->firstSeed + o->seeds; ++s)
                for (int style = 0; style < kStyleCount; ++style) games.push_back({l.list, s, style});
        std::fprintf(stderr, "pomelade-levelcurve: %zu games, %d at a time\n", games.size(), o->jobs);
        playAll(*o, work, games);
        // The results are in `games` by now, so the reports are no longer needed.
        fs::remove_all(work);

        std::vector<Row> rows;
        int failed = 0, neverWon = 0;
        for (const Level& l : levels) {
            Row r{l};
            double left = 0;
            // Matches games to the level by number rather than by position, so it doesn't depend
            // on the order in which `games` was built.
            for (const Game& g : games) {
                if (g.level != l.list) continue;
                if (!g.ran) {
                    ++failed;
                    continue;
                }
                ++r.games[g.style];
                r.wins[g.style] += g.won;
                // Only skilled wins add to the drops left, the same games the mean is divided by.
                if (g.won && g.style == kSkilled) left += g.stepsLeft;
            }
            r.meanLeft = r.wins[kSkilled] ? left / r.wins[kSkilled] : 0;
            if (!r.wins[kSkilled]) {
                ++neverWon;
                std::fprintf(stderr, "  check point %d (%s) was never won\n", l.list, l.goals.c_str());
            }
            rows.push_back(r);
        }
        fs::create_directories(o->out);
        writeTable(fs::path(o->out) / "level_curve.md", rows, *o);
        writePlot(fs::path(o->out) / "level_curve.png", rows);
        std::fprintf(stderr, "pomelade-levelcurve: wrote level_curve.md and level_curve.png in %s", o->out.c_str());
        if (failed) std::fprintf(stderr, "; %d games did not report", failed);
        std::fprintf(stderr, "; %d check points never won\n%s\n", neverWon, summary(rows).c_str());
        return failed || neverWon ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pomelade-levelcurve: %s\n", e.what());
        return 1;
    }
}

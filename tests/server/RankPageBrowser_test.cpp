// The web page in a real browser: headless Chromium loads it from a pomelade-rankd with known
// scores; the rendered rows are checked and a screenshot is saved to look at
// (build/screenshots/rankd-page.png and rankd-page-phone.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/RunGame.h"
#include "tests/server/RankdProcess.h"

namespace fs = std::filesystem;

namespace {

// Returns the first path that exists, or an empty string, which the tests turn into a skip.
std::string FindChromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(path)) return path;
    return {};
}

// Runs the command through the shell and collects its standard output. Standard error is thrown
// away, so browser messages do not mix with the page text the tests search.
RunResult RunCommand(const std::string& command) {
    RunResult r;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the command and returns a wait status, not the exit code: on Linux an exit
    // with 1 arrives as 256. It has to be decoded, and a command ended by a signal becomes -1.
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(RankPageBrowser, ChromiumShowsTheThreeBoardsWithTheirRows) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (scripts/install-deps installs it)";

    // The process id keeps runs at the same time from sharing a database or a browser profile.
    const fs::path dir = fs::temp_directory_path() / ("rankd-browser-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    rankdtest::RankdProcess rankd({"--db", "sqlite:" + (dir / "r.sqlite3").string()}, (dir / "err.txt").string());
    ASSERT_GT(rankd.Port(), 0) << rankd.ErrorOutput();
    auto c = rankd.Client();
    // The names cover plain text, a character HTML must escape, and letters outside ASCII. The
    // scores already fall from row to row, so the expected places follow this order.
    const char* players[][3] = {{"a", "Watermelon Queen", "4180"}, {"b", "Zoë <3", "2960"}, {"c", "小明", "1875"},
                                {"d", "Bo", "640"}};
    for (const auto& p : players) {
        // The values are pasted into the JSON without escaping, so a name added here must not
        // contain a quote or a backslash. The score goes in without quotes and is sent as a
        // number.
        const std::string body = std::string(R"({"UserID":")") + p[0] + R"(","Username":")" + p[1] + R"(","Score":)" +
                                 p[2] + R"(,"Country":"English"})";
        auto r = c->Post("/tavrin-waterrank-user02", body, "application/json;charset=utf-8");
        ASSERT_TRUE(r && r->status == 200);
    }

    // Loopback only: no proxy, no network services of the browser's own.
    const std::string browser = chromium + " --headless --disable-gpu --disable-background-networking " +
                                "--disable-component-update --disable-sync --no-first-run --no-proxy-server " +
                                (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + (dir / "profile").string() +
                                " --hide-scrollbars ";
    // Dumps the document as it stands after loading, so the checks see the rows in the page and
    // not just the text the server sent.
    const RunResult dom = RunCommand(browser + "--dump-dom " + rankd.Url("/"));
    ASSERT_EQ(dom.status, 0) << dom.out;
    // The rendered rows of each board, in order: place, name, country, score.
    for (const char* board : {"day", "month", "all"}) {
        const size_t from = dom.out.find(std::string("<section id=\"") + board + "\"");
        ASSERT_NE(from, std::string::npos) << board << "\n" << dom.out;
        // Cuts out one board, from its opening tag to the next closing one, so rows of another
        // board cannot be counted for it.
        const std::string section = dom.out.substr(from, dom.out.find("</section>", from) - from);
        std::vector<std::string> rows;
        // The country cell has to be there but is not captured. [^<]* can span a whole name
        // because a "<" inside text is written as &lt; in the dump, which is why the expected row
        // reads "Zoë &lt;3". The regex needs a name of its own because the iterator keeps a
        // pointer to it.
        const std::regex row(R"(<td class="place">(\d+)</td><td class="name">([^<]*)</td><td class="country">[^<]*</td><td class="score">(\d+)</td>)");
        for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it)
            rows.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
        // The same four rows are expected three times, since scores posted just now count for the
        // day, the month and all time.
        EXPECT_EQ(rows, (std::vector<std::string>{"1 Watermelon Queen 4180", "2 Zoë &lt;3 2960", "3 小明 1875", "4 Bo 640"}))
            << board;
    }

    const fs::path shots = fs::path(POMELADE_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    for (const auto& [name, size] : {std::pair{"rankd-page.png", "1280,720"}, std::pair{"rankd-page-phone.png", "400,1200"}}) {
        // Drawn into the test's own folder (another run may be writing the shared one), then copied.
        const fs::path png = dir / name;
        const RunResult shot = RunCommand(browser + "--window-size=" + size + " --screenshot=" + png.string() + " " +
                                          rankd.Url("/"));
        EXPECT_EQ(shot.status, 0) << shot.out;
        // file_size throws for a missing file, so existence is asked first and counts as 0 bytes.
        // The limit then catches both a missing picture and a nearly empty one.
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0u, 10000u) << png;
        // With an error code the copy does not throw, so failing to save a picture for people to
        // look at does not fail the test.
        std::error_code ignored;
        fs::copy_file(png, shots / name, fs::copy_options::overwrite_existing, ignored);
    }
    // The server is stopped before the folder holding its database is removed.
    rankd.Stop(SIGTERM);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A page served by one pomelade-rankd (--web-root) reads a board from its own origin and, through
// CORS, from a second pomelade-rankd that allows the first one's origin, as the browser build does.
TEST(RankPageBrowser, APageFromTheWebRootReadsBoardsHereAndFromAnAllowedOrigin) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (scripts/install-deps installs it)";
    const fs::path dir = fs::temp_directory_path() / ("rankd-browser-cors-" + std::to_string(::getpid()));
    fs::create_directories(dir / "web");
    // This server has to start first: its port is part of the origin that the second one is told
    // to allow.
    rankdtest::RankdProcess home({"--db", "sqlite:" + (dir / "home.sqlite3").string(), "--web-root", (dir / "web").string()},
                                 (dir / "home.txt").string());
    ASSERT_GT(home.Port(), 0) << home.ErrorOutput();
    const std::string origin = "http://127.0.0.1:" + std::to_string(home.Port());
    // The same host with another port is a different origin, so the browser applies its CORS rules
    // between the two servers even on one machine.
    rankdtest::RankdProcess other({"--db", "sqlite:" + (dir / "other.sqlite3").string(), "--allow-origin", origin},
                                  (dir / "other.txt").string());
    ASSERT_GT(other.Port(), 0) << other.ErrorOutput();
    // Both servers get the same user and score, and only the name differs, so the text on the page
    // shows which of them answered.
    for (const auto* rankd : {&home, &other}) {
        auto c = rankd->Client();
        const std::string name = rankd == &home ? "Here" : "There";
        auto r = c->Post("/tavrin-waterrank-user02", R"({"UserID":"u","Username":")" + name + R"(","Score":9,"Country":"English"})",
                         "application/json;charset=utf-8");
        ASSERT_TRUE(r && r->status == 200);
    }
    // Written only now because the page contains the second server's address. The temporary stream
    // is closed at the end of the statement, so the file is complete before the browser asks for
    // it. A JSON content type makes the browser send a preflight request to the other origin
    // first, so that has to be allowed as well. Each "-" is replaced by a name or by the reason
    // for a failure.
    std::ofstream(dir / "web" / "index.html") << R"(<!DOCTYPE html><html><body><pre id="here">-</pre><pre id="there">-</pre>
<script>
function board(url, id) {
  fetch(url, {method: "POST", headers: {"Content-Type": "application/json;charset=utf-8"}, body: '{"RankID":5}'})
    .then(r => r.json()).then(j => { document.getElementById(id).textContent = j.Rank[0].Username; })
    .catch(e => { document.getElementById(id).textContent = "failed: " + e; });
}
board("/tavrin-waterrank-user02", "here");
board(")" + other.Url() + R"(", "there");
</script></body></html>)";

    // The virtual time budget gives the two fetches time to finish before the page is dumped;
    // without it the dump could still show "-". Chromium does not start as root with its sandbox
    // on, hence the extra switch for that user.
    const std::string browser = chromium + " --headless --disable-gpu --disable-background-networking " +
                                "--disable-component-update --disable-sync --no-first-run --no-proxy-server " +
                                (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + (dir / "profile").string() +
                                " --virtual-time-budget=5000 --dump-dom " + origin + "/";
    const RunResult dom = RunCommand(browser);
    ASSERT_EQ(dom.status, 0) << dom.out;
    EXPECT_NE(dom.out.find(R"(<pre id="here">Here</pre>)"), std::string::npos) << dom.out;
    // On failure the second server's own output is printed too, since a refused origin would
    // otherwise show only as a failed fetch.
    EXPECT_NE(dom.out.find(R"(<pre id="there">There</pre>)"), std::string::npos) << dom.out << other.ErrorOutput();
    home.Stop(SIGTERM);
    other.Stop(SIGTERM);
    fs::remove_all(dir);
}

}  // namespace

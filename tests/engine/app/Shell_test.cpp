/*
 * Runs the shell on a small scene and checks what a caller gets back: the exit code, the number of
 * frames run, the screenshot and the error text. The fixture builds a canvas with a red image and
 * a counter that can ask the runtime to quit; each test fills a ShellDef and passes it to RunShell
 * with that runtime. The fixture also removes the picture and restores the screen size, which
 * outlives a single test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/Runtime.h"
#include "engine/app/Shell.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

using namespace eng;

namespace {
struct FrameCounter : Component {
    int frames = 0;
    int quitAt = -1;
    void Update() override {
        ++frames;
        // With quitAt at -1 this never matches, as frames is at least 1 here. The 3 is the exit
        // code the quitting case expects from RunShell.
        if (frames == quitAt) Runtime::Current()->RequestQuit(3);
    }
};

struct ShellTest : ::testing::Test {
    Runtime runtime;
    FrameCounter* counter = nullptr;
    // One file per process: test runs of several builds may share this machine.
    std::filesystem::path png = std::filesystem::temp_directory_path() /
                                ("pomelade_shell_test_" + std::to_string(::getpid()) + ".png");

    void SetUp() override {
        std::filesystem::remove(png);
        GameObject* canvas = runtime.GetScene().CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* img = runtime.GetScene().CreateGameObject("img", canvas);
        img->transform().SetSizeDelta({100, 100});
        img->AddComponent<Image>()->color = {1, 0, 0, 1};
        counter = canvas->AddComponent<FrameCounter>();
    }
    void TearDown() override {
        std::filesystem::remove(png);
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    // The PNG signature has the letters "PNG" after its first byte. A missing file or one under 8
    // bytes fails the read and gives false.
    bool IsPng() const {
        std::ifstream in(png, std::ios::binary);
        char sig[8] = {};
        in.read(sig, 8);
        return in && std::string(sig + 1, 3) == "PNG";
    }
};
}  // namespace

TEST_F(ShellTest, HeadlessScreenshotIsTakenAtTheRightFrame) {
    struct Case {
        int frames;
        float after;
        int quitAt;
        int framesRun;
        int exitCode;
    };
    const Case cases[] = {
        {5, -1, -1, 5, 0},     // at the last of the frames
        {-1, 0.05f, -1, 3, 0},  // 3 ticks of 0.02 s is the first frame past 0.05 s
        {100, 10, 2, 2, 3},     // the runtime quits first: the picture is still written
    };
    for (const Case& c : cases) {
        // All cases share one runtime and counter, so the count starts afresh each time.
        counter->frames = 0;
        counter->quitAt = c.quitAt;
        ShellDef def;
        def.headless = true;
        def.frames = c.frames;
        def.after = c.after;
        def.screenshot = png.string();
        def.width = 90;
        def.height = 160;
        std::string error;
        EXPECT_EQ(RunShell(runtime, def, &error), c.exitCode) << error;
        EXPECT_EQ(counter->frames, c.framesRun);
        EXPECT_TRUE(IsPng());
        EXPECT_EQ(Screen::width(), 90);
        // Removed so that the next case cannot pass on this picture.
        std::filesystem::remove(png);
    }
}

TEST_F(ShellTest, FailuresComeBackAsOneLine) {
    ShellDef def;
    def.headless = true;
    def.frames = 1;
    def.screenshot = "/nonexistent-dir/shot.png";
    std::string error;
    EXPECT_NE(RunShell(runtime, def, &error), 0);
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);

    // No display: the window shell says so and points at --headless.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // A fresh definition drops the headless setting, which leads to the window shell.
    def = ShellDef{};
    error.clear();
    EXPECT_NE(RunShell(runtime, def, &error), 0);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

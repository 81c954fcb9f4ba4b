#pragma once
// An Xvfb of the benchmark's own for the benchmarks that open a real window, when there is no
// DISPLAY (started on a free display number, stopped at the end).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

/// An Xvfb of our own while the benchmarks run, when there is no display.
class OwnDisplay {
public:
    OwnDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) return;
        for (int n = 90 + static_cast<int>(::getpid() % 50); n < 200; ++n) {
            const std::string socket = std::string("/tmp/.X11-unix/X") + std::to_string(n);
            if (std::filesystem::exists(socket) || std::filesystem::exists(std::string("/tmp/.X") + std::to_string(n) + "-lock")) continue;
            const std::string name = std::string(":") + std::to_string(n);
            m_Pid = ::fork();
            if (m_Pid == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x1400x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::filesystem::exists(socket)) ::setenv("DISPLAY", name.c_str(), 1);
            return;
        }
    }
    ~OwnDisplay() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }

private:
    pid_t m_Pid = -1;
};

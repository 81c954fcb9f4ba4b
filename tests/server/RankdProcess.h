#pragma once
// pomelade-rankd as a real process of the tests: started with flags, its address read from the
// line it prints, stopped with a signal of the test's choosing. Killed when it goes out of scope.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rankdtest {

class RankdProcess {
public:
    /// Starts `pomelade-rankd ARGS --listen 127.0.0.1:0`, its error output going to `errFile`.
    RankdProcess(std::vector<std::string> args, std::string errFile) : m_ErrFile(std::move(errFile)) {
        // The service closes refused connections at once; a client still writing to one must get
        // EPIPE, not die of SIGPIPE (cpp-httplib sends without MSG_NOSIGNAL).
        ::signal(SIGPIPE, SIG_IGN);
        int out[2];
        if (::pipe(out) != 0) return;
        const std::string program = std::string(POMELADE_BINARY_DIR) + "/server/pomelade-rankd";
        args.insert(args.begin(), program);
        args.push_back("--listen");
        args.push_back("127.0.0.1:0");
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], 1);
            const int err = ::open(m_ErrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0) ::dup2(err, 2);
            ::close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_Out = out[0];
        // "pomelade-rankd: listening on http://127.0.0.1:PORT (...)"
        const std::string line = ReadLine(10000);
        const size_t colon = line.find("127.0.0.1:");
        if (colon != std::string::npos) m_Port = std::atoi(line.c_str() + colon + 10);
    }
    ~RankdProcess() {
        if (m_Pid > 0) Stop(SIGKILL);
        if (m_Out >= 0) ::close(m_Out);
    }
    RankdProcess(const RankdProcess&) = delete;
    RankdProcess& operator=(const RankdProcess&) = delete;

    [[nodiscard]] int Port() const { return m_Port; }
    [[nodiscard]] pid_t Pid() const { return m_Pid; }
    [[nodiscard]] std::string Url(const std::string& path = "/tavrin-waterrank-user02") const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    /// Sends `signal` and waits; the exit status (128 + signal when killed by it).
    int Stop(int signal) {
        if (m_Pid <= 0) return -1;
        ::kill(m_Pid, signal);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    /// What it printed on standard output after the first line (once it has stopped).
    std::string RestOfOutput() { return ReadLine(1000, true); }
    [[nodiscard]] std::string ErrorOutput() const {
        std::ifstream in(m_ErrFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /// A keep-alive client of the server.
    std::unique_ptr<httplib::Client> Client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", m_Port);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        c->set_read_timeout(10, 0);
        return c;
    }

private:
    std::string ReadLine(int limitMs, bool all = false) {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{m_Out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c;
            if (::read(m_Out, &c, 1) != 1) break;
            if (c == '\n' && !all) break;
            text += c;
        }
        return text;
    }

    std::string m_ErrFile;
    pid_t m_Pid = -1;
    int m_Out = -1;
    int m_Port = 0;
};

}  // namespace rankdtest

#pragma once
// A PostgreSQL server of the tests' own: initdb and postgres from Debian's postgresql package in a
// temporary folder, as an unprivileged user (the "postgres" account when we are root), reached
// over a Unix socket in that folder only. Started on first use, stopped when the program ends.
// The server runs as a child of the test program and dies with it. Where it cannot start, Get() says why and the tests that need it are skipped.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pgtest {

class TestPostgres {
public:
    static TestPostgres& Get() {
        static TestPostgres server;
        return server;
    }

    [[nodiscard]] bool Running() const { return m_Running; }
    [[nodiscard]] const std::string& Why() const { return m_Why; }
    /// The postmaster's process id (its backends are its children).
    [[nodiscard]] pid_t Pid() const { return m_Pid; }

    /// A fresh, empty database; its libpq address ("postgresql:///NAME?host=DIR").
    std::string NewDatabase() {
        static std::atomic<int> count{0};
        const std::string name = "rankd_test_" + std::to_string(++count);
        PGconn* c = PQconnectdb(Conninfo("postgres").c_str());
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << "CREATE DATABASE: " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return Conninfo(name);
    }
    [[nodiscard]] std::string Conninfo(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + m_Dir.string() + "&user=postgres";
    }

    ~TestPostgres() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGQUIT);  // immediate shutdown: nothing here is worth keeping
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
        if (!m_Dir.empty()) std::filesystem::remove_all(m_Dir);
    }

private:
    TestPostgres() { m_Running = Start(); }

    static std::filesystem::path FindBin() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
        });
        return found.empty() ? std::filesystem::path() : found.back();
    }

    /// Runs `program args` as the server's user; its exit status.
    int Run(const std::filesystem::path& program, const std::string& args) const {
        std::string command = "'" + program.string() + "' " + args;
        if (!m_User.empty()) command = "runuser -u " + m_User + " -- " + command;
        return std::system(command.c_str());
    }

    bool Start() {
        m_Bin = FindBin();
        if (m_Bin.empty()) {
            m_Why = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); scripts/install-deps installs it";
            return false;
        }
        char pattern[] = "/tmp/pomelade-pg-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_Why = "cannot make a temporary folder";
            return false;
        }
        m_Dir = pattern;
        if (::geteuid() == 0) {
            // The server refuses to run as root.
            const passwd* user = ::getpwnam("postgres");
            if (!user) user = ::getpwnam("nobody");
            if (!user) {
                m_Why = "running as root and no unprivileged user (postgres, nobody) to run PostgreSQL as";
                return false;
            }
            m_User = user->pw_name;
            m_Uid = static_cast<long>(user->pw_uid);
            m_Gid = static_cast<long>(user->pw_gid);
            if (::chown(m_Dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
                m_Why = "cannot hand " + m_Dir.string() + " to " + m_User;
                return false;
            }
        }
        const std::string data = (m_Dir / "data").string(), log = (m_Dir / "initdb.log").string(),
                          serverLog = (m_Dir / "server.log").string();
        if (Run(m_Bin / "initdb", "-D '" + data + "' -U postgres -A trust -E UTF8 --no-locale --no-sync > '" + log +
                                      "' 2>&1") != 0) {
            m_Why = "initdb failed: " + Tail(log);
            return false;
        }
        // The server is our child and dies with us, even when a test run is cut short.
        m_Pid = ::fork();
        if (m_Pid == 0) {
            if (m_Uid >= 0 && (::setgid(static_cast<gid_t>(m_Gid)) != 0 || ::setuid(static_cast<uid_t>(m_Uid)) != 0)) ::_exit(126);
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
            const int logFd = ::open(serverLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (logFd >= 0) {
                ::dup2(logFd, 1);
                ::dup2(logFd, 2);
            }
            const std::string postgres = (m_Bin / "postgres").string(), sockets = "unix_socket_directories=" + m_Dir.string();
            ::execl(postgres.c_str(), "postgres", "-D", data.c_str(), "-c", "listen_addresses=", "-c", sockets.c_str(),
                    "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", nullptr);
            ::_exit(127);
        }
        if (m_Pid < 0) {
            m_Why = "cannot start the postgres process";
            return false;
        }
        const std::string ping = Conninfo("postgres");
        for (int i = 0; i < 3000; ++i) {
            if (PQping(ping.c_str()) == PQPING_OK) return true;
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                m_Why = "postgres stopped at once: " + Tail(serverLog);
                return false;
            }
            ::usleep(10000);
        }
        m_Why = "postgres did not answer within 30 s: " + Tail(serverLog);
        return false;
    }

    static std::string Tail(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        return all.size() > 600 ? all.substr(all.size() - 600) : all;
    }

    std::filesystem::path m_Bin, m_Dir;
    std::string m_User, m_Why;
    long m_Uid = -1, m_Gid = -1;
    pid_t m_Pid = -1;
    bool m_Running = false;
};

/// Skips the test when the server is not there.
#define REQUIRE_POSTGRES()                                                                        \
    do {                                                                                          \
        if (!pgtest::TestPostgres::Get().Running())                                               \
            GTEST_SKIP() << "PostgreSQL cannot start here: " << pgtest::TestPostgres::Get().Why(); \
    } while (0)

}  // namespace pgtest

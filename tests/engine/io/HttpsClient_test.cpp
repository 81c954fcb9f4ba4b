// HttpClient over HTTPS against a server on 127.0.0.1 whose certificate comes from a CA made for
// the test run: the CA file setting makes it trusted; anything else is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/HttpClient.h"
#include "support/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using eng::HttpClient;
using eng::HttpResponse;

/// Two CAs and two server certificates, made with the openssl command line once for the suite.
struct TestPki {
    // Every file of the run lives here, the openssl log included, so removing this one directory
    // cleans up everything.
    fs::path dir;
    // True only once all four certificates exist; each test checks it before it runs.
    bool ok = false;
    std::string failure;

    fs::path Ca() const { return dir / "ca.crt"; }
    fs::path OtherCa() const { return dir / "other-ca.crt"; }
    fs::path ServerCert() const { return dir / "server.crt"; }      ///< for IP 127.0.0.1, from ca.crt
    fs::path ServerKey() const { return dir / "server.key"; }
    fs::path ElsewhereCert() const { return dir / "elsewhere.crt"; }  ///< for elsewhere.test, from ca.crt
    fs::path ElsewhereKey() const { return dir / "elsewhere.key"; }

    // Runs one shell command and appends its output to openssl.log. A non-zero exit status leaves
    // the command in failure, which later becomes the skip message.
    bool Run(const std::string& command) {
        const std::string line = command + " >>" + (dir / "openssl.log").string() + " 2>&1";
        if (std::system(line.c_str()) == 0) return true;
        failure = "failed: " + command;
        return false;
    }

    // Makes a key without a passphrase and a self-signed certificate in one step. The critical
    // CA:TRUE and keyCertSign extensions are what allow the certificate to sign others.
    bool MakeCa(const std::string& name) {
        return Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                   " -keyout " + (dir / (name + ".key")).string() + " -out " + (dir / (name + ".crt")).string() +
                   " -subj '/CN=Pomelade " + name + "'"
                   " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    }

    // Makes a key and a signing request, then has "ca" sign the request. MakeCa("ca") must have
    // run first, because ca.crt and ca.key are read here. If the request fails, the && skips the
    // signing and failure names the first command.
    bool MakeServer(const std::string& name, const std::string& altName) {
        const fs::path ext = dir / (name + ".ext");
        // The stream is a temporary that closes at the end of this statement, so the extension
        // file is complete on disk before openssl reads it.
        std::ofstream(ext) << "subjectAltName=" << altName << "\nbasicConstraints=CA:FALSE\n"
                           << "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
        const std::string key = (dir / (name + ".key")).string();
        const std::string csr = (dir / (name + ".csr")).string();
        return Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key + " -out " +
                   csr + " -subj '/CN=" + name + "'") &&
               Run("openssl x509 -req -days 2 -set_serial 7 -in " + csr + " -CA " + Ca().string() + " -CAkey " +
                   (dir / "ca.key").string() + " -extfile " + ext.string() + " -out " + (dir / (name + ".crt")).string());
    }

    // The process id keeps runs going on at the same time in separate directories, and remove_all
    // clears what an earlier process with the same id may have left.
    void Make() {
        dir = fs::temp_directory_path() / ("pomelade-https-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (std::system("openssl version >/dev/null 2>&1") != 0) {
            failure = "no openssl command";
            return;
        }
        // The order matters, since both server certificates are signed by the first CA. The chain
        // stops at the first failure, so failure describes the step that broke.
        ok = MakeCa("ca") && MakeCa("other-ca") && MakeServer("server", "IP:127.0.0.1") &&
             MakeServer("elsewhere", "DNS:elsewhere.test");
    }
};

class HttpsClientTest : public ::testing::Test {
protected:
    // The certificates are made once and only read by the tests, so no test repeats the openssl
    // commands.
    static void SetUpTestSuite() {
        s_pki = new TestPki();
        s_pki->Make();
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(s_pki->dir, ec);
        delete s_pki;
        s_pki = nullptr;
    }
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine without openssl reports
        // skipped tests, not failed ones.
        if (!s_pki->ok) GTEST_SKIP() << "no test certificates: " << s_pki->failure;
    }

    // Sends one POST with the given CA file and runs frames until its task is done. The settings
    // go through a static call before the request starts and are not put back, so each request
    // here sets its own. If the task never finishes, the test is marked failed and an empty
    // response is returned.
    HttpResponse PostWithCa(const looptest::LoopbackHttpServer& server, const fs::path& caFile) {
        eng::HttpSettings settings;
        settings.caFile = caFile.string();
        HttpClient::SetSettings(settings);
        const eng::Task<HttpResponse> task = HttpClient::Post(server.Url(), "{\"RankID\":3}", {});
        if (!looptest::RunFramesUntil(runtime, [&] { return task.IsDone(); })) {
            ADD_FAILURE() << "the request did not complete";
            return {};
        }
        return task.Result();
    }

    static inline TestPki* s_pki = nullptr;
    // Drives the frames in which requests complete. GoogleTest builds a new fixture for each test,
    // so each one gets its own runtime.
    eng::Runtime runtime;
};

TEST_F(HttpsClientTest, TheRightCaIsTrustedAndAnyOtherIsRefused) {
    looptest::LoopbackHttpServer server(s_pki->ServerCert().string(), s_pki->ServerKey().string());
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{\"Rank\":[]}"});

    const HttpResponse trusted = PostWithCa(server, s_pki->Ca());
    EXPECT_TRUE(trusted.Succeeded()) << trusted.error;
    EXPECT_EQ(trusted.body, "{\"Rank\":[]}");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "{\"RankID\":3}");

    // Same server and same request as before; only the CA file differs, so the refusal can come
    // from nothing else. Status 0 goes with an error text in place of an HTTP answer.
    const HttpResponse wrongCa = PostWithCa(server, s_pki->OtherCa());
    EXPECT_EQ(wrongCa.status, 0);
    EXPECT_NE(wrongCa.error.find("certificate"), std::string::npos) << wrongCa.error;

    // The empty path leaves caFile empty, so the test CA is not named anywhere in the settings.
    const HttpResponse systemOnly = PostWithCa(server, {});
    EXPECT_EQ(systemOnly.status, 0);
    EXPECT_FALSE(systemOnly.error.empty());
    EXPECT_EQ(server.RequestCount(), 1u);  // refused before a byte of the request went out
}

// Repeats the right and wrong CA checks through Get, so that the CA setting cannot hold for Post
// alone.
TEST_F(HttpsClientTest, GetTrustsTheSameAuthoritiesAsPost) {
    looptest::LoopbackHttpServer server(s_pki->ServerCert().string(), s_pki->ServerKey().string());
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{\"generation_speed\":0.3}"});
    auto get = [&](const fs::path& caFile) {
        eng::HttpSettings settings;
        settings.caFile = caFile.string();
        HttpClient::SetSettings(settings);
        const eng::Task<HttpResponse> task = HttpClient::Get(server.Url("/remote"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // response. The next line therefore checks IsDone again before it touches the result.
        EXPECT_TRUE(looptest::RunFramesUntil(runtime, [&] { return task.IsDone(); }));
        return task.IsDone() ? task.Result() : HttpResponse{};
    };
    const HttpResponse trusted = get(s_pki->Ca());
    EXPECT_TRUE(trusted.Succeeded()) << trusted.error;
    EXPECT_EQ(trusted.body, "{\"generation_speed\":0.3}");
    const HttpResponse wrongCa = get(s_pki->OtherCa());
    EXPECT_EQ(wrongCa.status, 0);
    EXPECT_NE(wrongCa.error.find("certificate"), std::string::npos) << wrongCa.error;
    // Only the trusted request reached the server; the refused one added nothing to the count.
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The chain is good here, since the right CA is configured and signed this certificate. Only the
// name is wrong: it is issued for elsewhere.test while the server is reached at 127.0.0.1.
TEST_F(HttpsClientTest, ACertificateForAnotherNameIsRefused) {
    looptest::LoopbackHttpServer server(s_pki->ElsewhereCert().string(), s_pki->ElsewhereKey().string());
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{}"});
    const HttpResponse r = PostWithCa(server, s_pki->Ca());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpsClientTest, AnUnreadableCaFileIsLoggedAndTrustsNothingExtra) {
    looptest::LoopbackHttpServer server(s_pki->ServerCert().string(), s_pki->ServerKey().string());
    ASSERT_TRUE(server.Running());
    server.Answer({200, "{}"});
    std::vector<std::string> lines;
    eng::Log::SetEnabled(true);
    // The sink keeps lines of every level, so the size check below also fails on an unexpected
    // extra message.
    eng::Log::SetSink([&](eng::LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
    const HttpResponse r = PostWithCa(server, s_pki->dir / "missing.pem");
    PostWithCa(server, s_pki->dir / "missing.pem");  // said once a run, not once a request
    // The sink refers to the local vector, so it has to be removed before the test ends.
    eng::Log::SetSink({});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot read the CA file"), std::string::npos) << lines[0];
}

}  // namespace

#pragma once
// A temporary resource root for a test, and the log lines written while it exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace restest {

class ResourceRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_SavedRoot = eng::Resources::Root();
        std::string pattern = (std::filesystem::temp_directory_path() / "pomelade-res-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Base = pattern;
        // The root sits one level down, so a test can put a real file just outside it.
        root = m_Base / "root";
        std::filesystem::create_directories(root);
        eng::Resources::SetRoot(root);
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel level, std::string_view tag, std::string_view message) {
            lines.push_back(std::string(level == eng::LogLevel::Error ? "E " : level == eng::LogLevel::Warning ? "W " : "I ") +
                            std::string(tag) + ": " + std::string(message));
        });
    }
    void TearDown() override {
        eng::Log::SetSink({});
        eng::Resources::SetRoot(m_SavedRoot);
        std::error_code ec;
        std::filesystem::remove_all(m_Base, ec);
    }

    /// Writes `text` to `relative` under the root (folders made as needed).
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    /// All captured lines joined, for failure messages.
    std::string Lines() const {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }

    std::filesystem::path root;
    std::vector<std::string> lines;

private:
    std::filesystem::path m_Base;
    std::filesystem::path m_SavedRoot;
};

}  // namespace restest

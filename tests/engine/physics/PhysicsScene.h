#pragma once
// A headless runtime with a physics world, and builders for the bodies the physics tests use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace phystest {

using namespace eng;

/// Records the notifications its object gets into a log shared by the test.
struct Recorder : Component {
    struct Entry {
        std::string receiver, other;
        bool trigger = false;
        Collision2D collision;
    };
    std::vector<Entry>* log = nullptr;
    void OnCollisionEnter2D(const Collision2D& c) override {
        if (log) log->push_back({gameObject().GetName(), c.gameObject->GetName(), false, c});
    }
    void OnTriggerEnter2D(Collider2D& other) override {
        if (log) log->push_back({gameObject().GetName(), other.gameObject().GetName(), true, {}});
    }
};

class PhysicsScene : public ::testing::Test {
protected:
    Runtime runtime;
    std::unique_ptr<PhysicsWorld> world = PhysicsWorld::Create(runtime);
    std::vector<Recorder::Entry> log;
    std::vector<std::string> logLines;

    void SetUp() override {
        m_LogWasOn = Log::IsEnabled();
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view message) {
            logLines.push_back(std::string(tag) + ": " + std::string(message));
        });
    }
    void TearDown() override {
        Log::SetSink({});
        Log::SetEnabled(m_LogWasOn);
        if (!m_ResourceBase.empty()) {
            Resources::SetRoot(m_SavedRoot);
            std::error_code ec;
            std::filesystem::remove_all(m_ResourceBase, ec);
        }
    }

    /// Writes a file under a temporary resource root, made on first use and gone after the test.
    void WriteResource(const std::string& relative, const std::string& text) {
        if (m_ResourceBase.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "pomelade-phys-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            m_ResourceBase = pattern;
            m_SavedRoot = Resources::Root();
            Resources::SetRoot(m_ResourceBase);
        }
        const std::filesystem::path file = m_ResourceBase / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    Scene& scene() { return runtime.GetScene(); }

    /// Full engine frames of one fixed step each (0.02 s).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(0.02f);
    }

    /// A dynamic ball with a recorder.
    GameObject* Ball(const std::string& name, Vec2 pos, float radius, GameObject* parent = nullptr) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform().SetPosition(Vec3(pos));
        go->AddComponent<Rigidbody2D>();
        go->AddComponent<CircleCollider2D>()->SetRadius(radius);
        go->AddComponent<Recorder>()->log = &log;
        return go;
    }
    /// A static box (no body) with a recorder; `center` and `size` in canvas units.
    GameObject* Box(const std::string& name, Vec2 center, Vec2 size, GameObject* parent = nullptr) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform().SetPosition(Vec3(center));
        go->AddComponent<BoxCollider2D>()->SetSize(size);
        go->AddComponent<Recorder>()->log = &log;
        return go;
    }

    size_t CountFor(const std::string& receiver, const std::string& other) const {
        size_t n = 0;
        for (const auto& e : log) n += e.receiver == receiver && e.other == other;
        return n;
    }
    std::string LogText() const {
        std::string s;
        for (const auto& e : log) s += e.receiver + "<-" + e.other + (e.trigger ? " (trigger)\n" : "\n");
        return s;
    }

private:
    bool m_LogWasOn = false;
    std::filesystem::path m_ResourceBase;
    std::filesystem::path m_SavedRoot;
};

}  // namespace phystest

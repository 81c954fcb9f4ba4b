#pragma once
// Base of everything that lives in the scene tree, and the versioned weak handles that refer to it.
#include <cstdint>
#include <string>
#include <type_traits>

namespace eng {

/// A scene object or component. Each one owns a slot in a process-wide table; a handle names the
/// slot and the version it had, so a handle to a destroyed object reads as empty even when the
/// slot is reused.
class Object {
public:
    Object();
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    [[nodiscard]] const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    [[nodiscard]] uint32_t SlotIndex() const { return m_SlotIndex; }
    [[nodiscard]] uint32_t SlotVersion() const { return m_SlotVersion; }

    /// The live object in a slot, or nullptr when the version no longer matches.
    [[nodiscard]] static Object* Resolve(uint32_t index, uint32_t version);
    /// Number of live objects (for tests and leak checks).
    [[nodiscard]] static size_t LiveCount();

protected:
    /// Copies the name; the copy gets a slot of its own.
    Object(const Object& other);

private:
    std::string m_Name;
    uint32_t m_SlotIndex = 0;
    uint32_t m_SlotVersion = 0;
};

/// Weak reference to an Object (or a class derived from it). Reads as empty once the object is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* obj) {  // NOLINT: implicit on purpose, like a pointer
        if (obj) {
            m_Index = obj->SlotIndex();
            m_Version = obj->SlotVersion();
        }
    }
    template <class U>
    Handle(const Handle<U>& other) : m_Index(other.RawIndex()), m_Version(other.RawVersion()) {
        static_assert(std::is_base_of_v<T, U>, "Handle converts only to a base class");
    }

    /// The object, or nullptr when it has been destroyed (or the handle was never set).
    [[nodiscard]] T* Get() const {
        return static_cast<T*>(Object::Resolve(m_Index, m_Version));
    }
    [[nodiscard]] explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const Handle& o) const { return m_Index == o.m_Index && m_Version == o.m_Version; }
    void Reset() { m_Index = kNone; m_Version = 0; }

    [[nodiscard]] uint32_t RawIndex() const { return m_Index; }
    [[nodiscard]] uint32_t RawVersion() const { return m_Version; }

private:
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t m_Index = kNone;
    uint32_t m_Version = 0;
};

}  // namespace eng

#pragma once
// Builds components from their type names (templates) and copies live ones (Instantiate).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/core/Component.h"

namespace eng {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Cloner = std::function<std::unique_ptr<Component>(const Component&)>;

    /// Registers T under `name` (the "type" of a template's component entry). T is built with its
    /// default constructor and, when copyable, copied with its copy constructor. Registering a
    /// name twice replaces the first entry.
    template <class T>
    static void Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        Cloner cloner;
        if constexpr (std::is_copy_constructible_v<T>)
            cloner = [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            };
        Add(std::move(name), std::type_index(typeid(T)), [] { return std::make_unique<T>(); }, std::move(cloner));
    }

    /// A new component of the named type, or nullptr for an unknown name.
    [[nodiscard]] static std::unique_ptr<Component> Create(std::string_view name);
    /// A copy of `c` (its settings, not its lifecycle state), or nullptr when its type is not
    /// registered or not copyable.
    [[nodiscard]] static std::unique_ptr<Component> Clone(const Component& c);
    [[nodiscard]] static bool Has(std::string_view name);
    /// The registered name of c's type, or an empty string.
    [[nodiscard]] static std::string NameOf(const Component& c);

private:
    static void Add(std::string name, std::type_index type, Factory factory, Cloner cloner);
};

}  // namespace eng

/*
 * Keeps two tables, filled together by Add: Create builds from a name through the first, while
 * Clone goes from type to name in the second and then to the cloner in the first.
 */
#include "engine/io/ComponentRegistry.h"

#include <map>
#include <unordered_map>

namespace eng {
namespace {
struct Entry {
    ComponentRegistry::Factory factory;
    ComponentRegistry::Cloner cloner;
    std::string name;
};
// Built on first use, so a registration that runs during static initialisation finds it ready.
std::map<std::string, Entry, std::less<>>& ByName() {
    static std::map<std::string, Entry, std::less<>> map;
    return map;
}
std::unordered_map<std::type_index, std::string>& ByType() {
    static std::unordered_map<std::type_index, std::string> map;
    return map;
}
}  // namespace

void ComponentRegistry::Add(std::string name, std::type_index type, Factory factory, Cloner cloner) {
    ByType()[type] = name;
    ByName()[name] = Entry{std::move(factory), std::move(cloner), name};
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    auto it = ByName().find(name);
    return it == ByName().end() ? nullptr : it->second.factory();
}

std::unique_ptr<Component> ComponentRegistry::Clone(const Component& c) {
    // typeid sees the object's actual class, so an unregistered subclass gives nullptr instead of
    // a copy cut down to its base.
    auto t = ByType().find(std::type_index(typeid(c)));
    if (t == ByType().end()) return nullptr;
    auto it = ByName().find(t->second);
    if (it == ByName().end() || !it->second.cloner) return nullptr;
    return it->second.cloner(c);
}

bool ComponentRegistry::Has(std::string_view name) { return ByName().find(name) != ByName().end(); }

std::string ComponentRegistry::NameOf(const Component& c) {
    auto t = ByType().find(std::type_index(typeid(c)));
    return t == ByType().end() ? std::string() : t->second;
}

}  // namespace eng

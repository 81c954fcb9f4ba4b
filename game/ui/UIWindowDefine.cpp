/*
 * Gives each window layer its name and keeps the process-wide map from window class to template
 * path.
 */
#include "game/ui/UIWindowDefine.h"

#include <unordered_map>

const char* UIWindowTypeName(UIWindowType type) {
    switch (type) {
        case UIWindowType::Bottom: return "Bottom";
        case UIWindowType::Fixed: return "Fixed";
        case UIWindowType::Normal: return "Normal";
        case UIWindowType::Normal2: return "Normal2";
        case UIWindowType::Popup: return "Popup";
        case UIWindowType::Popup2: return "Popup2";
        case UIWindowType::Top: return "Top";
        case UIWindowType::Top2: return "Top2";
    }
    return "Unknown";
}

namespace {
std::unordered_map<std::type_index, std::string>& Paths() {
    // Built on first use, so static initialisers in other files can call Register in any order.
    static std::unordered_map<std::type_index, std::string> paths;
    return paths;
}
}  // namespace

void UIResPathAttribute::Register(std::type_index windowClass, std::string path) { Paths()[windowClass] = std::move(path); }

// The pointer survives later additions, as the map's elements do not move, but registering the
// same class again changes the string behind it.
const std::string* UIResPathAttribute::Find(std::type_index windowClass) {
    auto it = Paths().find(windowClass);
    return it == Paths().end() ? nullptr : &it->second;
}

/*
 * Turns a runtime type name into a short class name: demangle it where the C++ ABI library is
 * available, then cut off the enclosing namespaces.
 */
#include "engine/core/TypeName.h"

#include <cstdlib>
#if defined(__GNUG__) || defined(__clang__)
#include <cxxabi.h>   // Required for: abi::__cxa_demangle()
#endif

namespace eng {

std::string ReadableTypeName(const std::type_info& type) { return ReadableTypeName(type.name()); }

std::string ReadableTypeName(const char* mangledName) {
    std::string name = mangledName;
#if defined(__GNUG__) || defined(__clang__)
    int status = 0;
    // Given no buffer, the call allocates one with malloc, hence the std::free below.
    char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    if (status == 0 && demangled) name = demangled;
    std::free(demangled);
#endif
    // Drop namespaces before the class name (but keep those inside template arguments).
    int depth = 0;
    size_t cut = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        // eng::Foo<eng::Bar> cuts at 5 and gives Foo<eng::Bar>.
        if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace eng

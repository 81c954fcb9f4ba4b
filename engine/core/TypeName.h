#pragma once
// Readable class names for messages and object names ("[UIManager]").
#include <string>
#include <typeinfo>

namespace eng {

/// The unqualified class name of a type, without namespaces or template arguments' scopes.
std::string ReadableTypeName(const std::type_info& type);
/// The same from a mangled name (std::type_index::name()).
std::string ReadableTypeName(const char* mangledName);

template <class T>
std::string TypeNameOf() {
    return ReadableTypeName(typeid(T));
}

}  // namespace eng

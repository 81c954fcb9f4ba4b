#pragma once
// The few things the app needs from the operating system, kept portable.
#include <filesystem>

namespace eng {

/// The folder of the running program (ends without a separator), or the working folder.
std::filesystem::path ExecutableDir();

}  // namespace eng

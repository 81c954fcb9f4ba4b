#pragma once
// Writing a whole output file (a report, a screenshot) so that it is there in full or not at all.
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

/// Writes `bytes` to `file`. A regular file (or a new one) is written beside it under a temporary
/// name and renamed over it once every byte is on the disk, so a full disk leaves the old file (or
/// none) and never a cut one. Anything else (a device such as /dev/full, a pipe) is written
/// directly. False, with `error` saying why, when any write, flush or close fails.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

/// Whether a file could be written at `file` (its folder exists and takes new files, or the file
/// exists and can be written); false with `error` saying why. Nothing is left behind.
bool CanWriteFile(const std::filesystem::path& file, std::string& error);

}  // namespace eng

/*
 * Two ways of putting bytes in a file, and a check that can be made beforehand. WriteWholeFile
 * sends a regular or missing target through a temporary neighbour that is flushed and then renamed
 * over it, and opens other targets in place. Both routes share WriteAll, and failures are reported
 * as text taken from errno.
 */
#include "engine/io/FileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace eng {
namespace {
// Call this straight after the failing call, since a later system call may overwrite errno.
std::string Reason() { return std::strerror(errno); }

// One write may take fewer bytes than asked, so the view shrinks by what was accepted: 10 bytes
// with 4 taken leaves 6 for the next round. A signal that interrupts the call just repeats it.
bool WriteAll(int fd, std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Reason();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A missing target counts as plain, as does one whose status can't be read; opening the temporary
// file then gives the reason.
bool IsPlainTarget(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    return ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// A bare name such as "report.txt" has an empty parent path, which stands for the current folder.
std::filesystem::path Folder(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}
}  // namespace

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    if (!IsPlainTarget(file)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = Reason();
            return false;
        }
        const bool ok = WriteAll(fd, bytes, error);
        if (::close(fd) != 0 && ok) {
            error = Reason();
            return false;
        }
        return ok;
    }
    std::filesystem::path temp = file;
    // With process id 4321, "report.txt" becomes "report.txt.part-4321" in the same folder, which
    // keeps the rename within one directory.
    temp += ".part-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason();
        return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    // The flush comes before the rename, so the new name is not given to data that is still
    // unwritten. Each step keeps the first error, and close runs even after a failure.
    if (ok && ::fsync(fd) != 0) ok = false, error = Reason();
    if (::close(fd) != 0 && ok) ok = false, error = Reason();
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) ok = false, error = Reason();
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool CanWriteFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) {
        error = "it is a folder";
        return false;
    }
    if (std::filesystem::exists(status)) {
        if (::access(file.c_str(), W_OK) != 0) {
            error = Reason();
            return false;
        }
        return true;
    }
    const std::filesystem::path folder = Folder(file);
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "no folder " + folder.string();
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        error = Reason();
        return false;
    }
    return true;
}

}  // namespace eng

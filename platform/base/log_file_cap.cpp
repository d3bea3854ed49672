#include "log_file_cap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kel::log {
namespace {

struct Cap {
    std::filesystem::path file;
    std::uintmax_t limit = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

Cap cap;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Begins the file anew on standard error, and on standard output when that
// shared the old one.
void beginAnew(const struct stat& old) {
    const int fd = ::open(cap.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) == 0 && sameFile(out, old)) {
        ::dup2(fd, STDOUT_FILENO);
    }
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    struct stat now {};
    if (::fstat(STDERR_FILENO, &now) == 0) {
        cap.device = now.st_dev;
        cap.inode = now.st_ino;
    }
}

}  // namespace

void startLogFileCap(std::uintmax_t limit) {
    struct stat err {};
    if (::fstat(STDERR_FILENO, &err) != 0 || !S_ISREG(err.st_mode)) {
        return;
    }
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/fd/2", ec);
    struct stat named {};
    if (ec || ::stat(file.c_str(), &named) != 0 || !sameFile(named, err)) {
        return;  // not reachable by its name (removed): there is nothing to move aside
    }
    cap = {file, limit, err.st_dev, err.st_ino};
    keepLogFileCapped();
}

void keepLogFileCapped() {
    struct stat err {};
    if (cap.limit == 0 || ::fstat(STDERR_FILENO, &err) != 0 || err.st_dev != cap.device ||
        err.st_ino != cap.inode || static_cast<std::uintmax_t>(err.st_size) < cap.limit) {
        return;
    }
    std::filesystem::path older = cap.file;
    older += ".1";
    if (::rename(cap.file.c_str(), older.c_str()) != 0) {
        // A folder that lets nothing be moved still keeps the bound.
        [[maybe_unused]] int rc = ::ftruncate(STDERR_FILENO, 0);
        return;
    }
    beginAnew(err);
}

}  // namespace kel::log

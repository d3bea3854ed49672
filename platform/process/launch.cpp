/*
 * Turns the programs' start requests into Linux process starts. A command line or a shell request
 * is resolved by locate into a file, checked by isRunnable, and started detached through
 * spawnDetached; documents, folders and addresses go instead to an xdg-open found on PATH. The
 * errno that spawnDetached returns becomes a launch code through codeForErrno. openAddress fills
 * the caller's `ended` descriptor, which must later go to openerSucceeded, which reads it and then
 * closes it.
 */
#include "launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/process/command_line.h"
#include "platform/process/detached_spawn.h"
#include "platform/process/program_location.h"

namespace kel::process {
namespace fs = std::filesystem;
namespace {

// When the current folder cannot be read, "/" is used, so locate and shellOpen always get some
// base folder.
fs::path currentFolder() {
    std::error_code ec;
    fs::path folder = fs::current_path(ec);
    return ec ? fs::path("/") : folder;
}

// Zero means the program runs. ENOEXEC, EACCES, EPERM and ETXTBSY all report a bad format, and any
// errno not listed here (EMFILE, EAGAIN and the like) reports out of resources.
int codeForErrno(int error) {
    switch (error) {
        case 0:
            return code::kStarted;
        case ENOENT:
            return code::kFileNotFound;
        case ENOTDIR:
            return code::kPathNotFound;
        case ENOEXEC:
        case EACCES:
        case EPERM:
        case ETXTBSY:
            return code::kBadFormat;
        case ENOMEM:
        case E2BIG:
            return code::kOutOfMemory;
        default:
            return code::kOutOfResources;
    }
}

// Something Linux can run: an ELF binary or a script with an interpreter line,
// with execute permission. Files on a CD often carry execute bits for all, so
// the bits alone do not make a document a program.
bool isRunnable(const fs::path& file) {
    if (::access(file.c_str(), X_OK) != 0) {
        return false;
    }
    char magic[4] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(magic, sizeof magic);
    // gcount tells a file shorter than four bytes from a full read. A two-byte "#!" file passes,
    // and an empty file fails both tests.
    std::streamsize got = in.gcount();
    return (got == 4 && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' &&
            magic[3] == 'F') ||
           (got >= 2 && magic[0] == '#' && magic[1] == '!');
}

// "mailto:", "https:" ...: a scheme of two or more letters, so that "D:\x" is a drive.
bool isAddress(std::string_view file) {
    std::size_t colon = file.find(':');
    // A colon at index 0 or 1 is no scheme, so ":x" and "D:\x" are not addresses, while "ab:" is.
    if (colon == std::string_view::npos || colon < 2) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        char c = file[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The first character must be a letter, and later ones may also be digits, '+', '-' or
        // '.'. So "svn+ssh:" is an address and "1a:" is not.
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return false;
        }
    }
    return true;
}

std::optional<fs::path> findInPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        std::size_t end = folders.find(':');
        std::string_view folder = folders.substr(0, end);
        // With no colon left, the whole rest is consumed. Empty entries, as in "a::b" or a
        // trailing colon, are skipped rather than read as the current folder.
        folders.remove_prefix(end == std::string_view::npos ? folders.size() : end + 1);
        if (folder.empty()) {
            continue;
        }
        fs::path candidate = fs::path(folder) / program;
        // A searchable directory also passes the X_OK test, hence the separate directory check.
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

int openWithDesktop(const std::string& target, const fs::path& workFolder,
                    const SpawnExtras& extras = {}) {
    std::optional<fs::path> opener = findInPath("xdg-open");
    if (!opener) {
        log::warning("process", "cannot open \"" + target + "\": xdg-open is not installed");
        return code::kNoAssociation;
    }
    // argv[0] is the bare name "xdg-open", not the path found on PATH.
    return codeForErrno(spawnDetached(*opener, {"xdg-open", target}, workFolder, extras));
}

// A working folder as the programs give it: a drive path or a Linux path.
std::optional<fs::path> resolveFolder(std::string_view folder) {
    Location found = locate(folder, currentFolder());
    std::error_code ec;
    // Both a locate failure and a path that is not a folder give nullopt, which shellOpen reports
    // as kPathNotFound.
    if (found.failure != 0 || !fs::is_directory(found.file, ec)) {
        return std::nullopt;
    }
    return found.file;
}

int startLocated(const Location& found, std::vector<std::string> arguments,
                 const fs::path& workFolder, const SpawnExtras& extras = {}) {
    std::error_code ec;
    if (fs::is_directory(found.file, ec)) {
        return code::kAccessDenied;
    }
    if (!isRunnable(found.file)) {
        return code::kBadFormat;
    }
    // The program's argv[0] is the full path of the located file.
    arguments.insert(arguments.begin(), found.file.string());
    return codeForErrno(spawnDetached(found.file, arguments, workFolder, extras));
}

}  // namespace

int startProgram(std::string_view commandLine, const SpawnExtras& extras) {
    std::vector<std::string> tokens = splitCommandLine(commandLine);
    if (tokens.empty() || tokens.front().empty()) {
        return code::kFileNotFound;
    }
    // The first token is looked for relative to this program's own folder, not the current one.
    // The empty work folder below then starts it in the caller's current folder.
    Location found = locate(tokens.front(), paths::programDir());
    if (found.failure != 0) {
        log::warning("process", "cannot start \"" + tokens.front() + "\": " + found.error);
        return found.failure;
    }
    tokens.erase(tokens.begin());
    return startLocated(found, std::move(tokens), {}, extras);
}

int shellOpen(std::string_view file, std::string_view parameters, std::string_view workingFolder) {
    fs::path workFolder;
    if (!workingFolder.empty()) {
        std::optional<fs::path> folder = resolveFolder(workingFolder);
        if (!folder) {
            return code::kPathNotFound;
        }
        workFolder = *folder;
    }
    if (isAddress(file)) {
        return openWithDesktop(std::string(file), workFolder);
    }
    // A relative `file` is resolved against the working folder when one was given.
    Location found = locate(file, workFolder.empty() ? currentFolder() : workFolder);
    if (found.failure != 0) {
        log::warning("process", "cannot open \"" + std::string(file) + "\": " + found.error);
        return found.failure;
    }
    std::error_code ec;
    // Folders and files that are not runnable go to xdg-open as absolute paths, so the opener's
    // own folder does not matter.
    if (fs::is_directory(found.file, ec) || !isRunnable(found.file)) {
        return openWithDesktop(fs::absolute(found.file, ec).string(), workFolder);
    }
    return startLocated(found, splitArguments(parameters), workFolder);
}

int openAddress(std::string_view address, int& ended) {
    if (!isAddress(address)) {
        return code::kFileNotFound;
    }
    SpawnExtras extras;
    extras.ended = &ended;
    return openWithDesktop(std::string(address), {}, extras);
}

bool openerSucceeded(int ended) {
    int status = 0;
    ssize_t got;
    // The read is retried only after EINTR. The descriptor is closed whatever the read returned.
    while ((got = ::read(ended, &status, sizeof status)) < 0 && errno == EINTR) {
    }
    ::close(ended);
    // End of file or a short read counts as success. Only a full int that is not zero, including
    // -1 for an end by signal, counts as failure.
    if (got == static_cast<ssize_t>(sizeof status) && status != 0) {
        log::warning("process", "xdg-open ended with status " + std::to_string(status));
        return false;
    }
    return true;
}

}  // namespace kel::process

/*
 * Writes a copied file under a hidden name beside its final path and renames it there in Commit;
 * the destructor removes the hidden file when Commit did not succeed. A failure is kept as an
 * error_code taken from errno right after the failing stream call, and IsFullTarget and
 * TargetFailure turn it into the summary's reason. A process-wide room limit set through
 * LimitPartFileRoom makes Write fail with ENOSPC once a write would go beyond it.
 */
#include "diag/ui/copy/part_file.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace kel::diag {
namespace {

std::optional<std::uint64_t>& room() {
    // Shared by every PartFile in the process; empty means there is no limit.
    static std::optional<std::uint64_t> bytes;
    return bytes;
}

}  // namespace

bool IsFullTarget(const std::error_code& error) {
    // std::errc has no name for a quota error, so EDQUOT is compared by value within the generic
    // category.
    return error == std::errc::no_space_on_device ||
           (error.category() == std::generic_category() && error.value() == EDQUOT);
}

std::string TargetFailure(const std::error_code& error) {
    if (IsFullTarget(error)) {
        return "the target is full";
    }
    return error ? "it cannot be written (" + error.message() + ")" : "it cannot be written";
}

void LimitPartFileRoom(std::optional<std::uint64_t> bytes) {
    room() = bytes;
}

PartFile::PartFile(std::filesystem::path final) : final_(std::move(final)) {
    const std::string base = "." + final_.filename().string() + ".part";
    std::error_code error;
    // Never over a file of the user's that happens to have such a name.
    for (int n = 0;; ++n) {
        part_ = final_.parent_path() / (n == 0 ? base : base + std::to_string(n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(part_, error))) {
            break;
        }
    }
    // Cleared first, so that a stale errno from an earlier call is never kept as this failure's
    // reason.
    errno = 0;
    out_.open(part_, std::ios::binary | std::ios::trunc);
    if (!ok()) {
        failed();
    }
}

PartFile::~PartFile() {
    if (!committed_) {
        out_.close();
        std::error_code error;
        std::filesystem::remove(part_, error);
    }
}

bool PartFile::Write(std::span<const std::uint8_t> bytes) {
    // A chunk that would not fit fails whole, before anything is written; the room shrinks only
    // after a write succeeds.
    if (room() && *room() < bytes.size()) {
        out_.setstate(std::ios::badbit);
        errno = ENOSPC;
        return failed();
    }
    errno = 0;
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!ok()) {
        return failed();
    }
    if (room()) {
        *room() -= bytes.size();
    }
    return true;
}

// The stream keeps the system's reason in errno only until the next call.
bool PartFile::failed() {
    if (!error_ && errno != 0) {
        error_ = std::error_code(errno, std::generic_category());
    }
    return false;
}

bool PartFile::Commit() {
    errno = 0;
    out_.close();
    if (out_.fail()) {
        return failed();
    }
    std::error_code error;
    std::filesystem::rename(part_, final_, error);
    // committed_ is set only after a successful rename, so a failed rename leaves the hidden file
    // to be removed by the destructor.
    committed_ = !error;
    if (error) {
        error_ = error;
    }
    return committed_;
}

}  // namespace kel::diag

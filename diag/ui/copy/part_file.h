// A file being copied: written under a hidden name of its own beside its
// final place and renamed there only when it is complete, so that a
// cancelled or failed copy never leaves a half-written file under the name
// the user will look for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace kel::diag {

class PartFile {
public:
    explicit PartFile(std::filesystem::path final);
    // Removes the hidden file unless Commit succeeded.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool ok() const { return out_.is_open() && out_.good(); }
    bool Write(std::span<const std::uint8_t> bytes);
    // Closes the file and puts it in its final place (replacing what was
    // there); false when either fails.
    bool Commit();

    const std::filesystem::path& partPath() const { return part_; }
    // Why the file could not be made, written or closed, as the system said
    // it; empty while nothing failed or when the system gave no reason.
    std::error_code error() const { return error_; }

private:
    bool failed();

    std::filesystem::path final_;
    std::filesystem::path part_;
    std::ofstream out_;
    bool committed_ = false;
    std::error_code error_;
};

// Whether the target ran out of room (or of the user's quota).
bool IsFullTarget(const std::error_code& error);
// Why a target failed a write, as the copy's summary says it.
std::string TargetFailure(const std::error_code& error);

// Tests stand in for a small target: after `bytes` more bytes every write
// fails as on a full disk; nothing lifts the limit.
void LimitPartFileRoom(std::optional<std::uint64_t> bytes);

}  // namespace kel::diag

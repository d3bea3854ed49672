/*
 * Provides the temporary file that the overlap pass writes extent records to. Create first tries
 * up to 0x10000 four-hex-digit names in the TempPath folder, starting from a clock-based seed, and
 * falls back to a fixed name in the system temporary folder. Append writes raw records; ReadAll
 * measures the file and reads every whole record back into one tracked block owned by the caller.
 * The destructor closes the file and deletes it.
 */
#include "diag/fs/duplicates/extent_work_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>

#include "diag/services/debug_log.h"
#include "diag/services/format_text.h"
#include "diag/services/messages.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

// The name is masked to 0xFFFF, so this many attempts tries every four-digit name once.
constexpr int kNameAttempts = 0x10000;
constexpr std::size_t kMaxName = 4096;

bool Debug() {
    return logSwitches().debugMode;
}

// The system's temporary folder stands for the fixed fallback folder.
std::string FallbackName() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // /tmp stands in when the system's temporary folder cannot be found.
    return ((error ? std::filesystem::path("/tmp") : folder) / "TEMPFILE.$$$").string();
}

// A new file "MOVnnnn.TMP" in the TempPath folder; null when no name can be
// made there.
std::FILE* CreateInTempFolder(std::string& name) {
    const std::string& folder = Options().tempPath;
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        return nullptr;
    }
    const auto seed =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // The sequence wraps within 16 bits: with a seed of 0x1234FFFF, attempt 1 gives 0x0000 and
        // so the name MOV0000.TMP.
        const FormatArg args[] = {(seed + static_cast<std::uint32_t>(attempt)) & 0xFFFF};
        name = (std::filesystem::path(folder) / FormatText("MOV%04X.TMP", args, kMaxName)).string();
        // "x": never an existing file, even one made a moment ago.
        if (std::FILE* file = std::fopen(name.c_str(), "w+bx")) {
            return file;
        }
        // Any error other than the name already existing would recur with every other name, so the
        // search stops.
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<ExtentWorkFile> ExtentWorkFile::Create() {
    std::string name;
    std::FILE* file = CreateInTempFolder(name);
    if (file == nullptr) {
        name = FallbackName();
        // Without "x", an existing file of the fallback name is truncated and reused.
        file = std::fopen(name.c_str(), "w+b");
    }
    if (file == nullptr) {
        ShowMessage(131, name, std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<ExtentWorkFile>(new ExtentWorkFile(std::move(name), file));
}

ExtentWorkFile::~ExtentWorkFile() {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(name_, ignored);
}

bool ExtentWorkFile::Append(const ExtentEntry& record) {
    if (std::fwrite(&record, sizeof record, 1, file_) == 1) {
        return true;
    }
    if (Debug()) {
        DebugLog("Error writing extent data: %s (%d)", std::strerror(errno), errno);
    }
    return false;
}

bool ExtentWorkFile::ReadAll(Records& records) {
    // Cleared first, so every failure leaves a null table and a count of 0.
    records = {};
    long bytes = -1;
    // Flushing first makes the buffered writes part of the size that ftell reports.
    if (std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_END) == 0) {
        bytes = std::ftell(file_);
    }
    // The size must fit in 32 bits because TrackedAlloc takes a 32-bit size.
    const bool fits =
        bytes >= 0 && static_cast<unsigned long>(bytes) <=
                          static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max());
    if (!fits || std::fseek(file_, 0, SEEK_SET) != 0) {
        if (Debug()) {
            DebugLog("Error reading extent data: %s (%d)", std::strerror(errno), errno);
        }
        return false;
    }
    if (Debug()) {
        DebugLog("Extent work file %s is 0x%x bytes", name_, bytes);
    }
    // A trailing partial record is dropped.
    const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(ExtentEntry);
    // An empty file succeeds with no table.
    if (count == 0) {
        return true;
    }
    auto* table = static_cast<ExtentEntry*>(
        TrackedAlloc(static_cast<std::int32_t>(count * sizeof(ExtentEntry)), __FILE__, __LINE__));
    if (table == nullptr) {
        return false;
    }
    if (std::fread(table, sizeof(ExtentEntry), count, file_) != count) {
        if (Debug()) {
            DebugLog("Error reading extent data: %s (%d)", std::strerror(errno), errno);
        }
        TrackedFree(table, __FILE__, __LINE__);
        return false;
    }
    // The caller releases the table with TrackedFree.
    records = {table, static_cast<std::int32_t>(count)};
    return true;
}

}  // namespace kel::diag

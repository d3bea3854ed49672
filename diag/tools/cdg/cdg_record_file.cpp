/*
 * Keeps the CD+G player's error and snapshot records in a temporary file of fixed-size records.
 * Create claims a new name in the given folder; while playing, the decoder's callback appends
 * errors and the window appends snapshots. Afterwards the report rewinds and reads records with
 * Next until it gets none. Each record starts with a little-endian type and packet number; an
 * error adds a string id and the pack, a snapshot a palette and a bottom-up image. The file is
 * deleted along with the object.
 */
#include "diag/tools/cdg/cdg_record_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <random>

#include "diag/services/format_text.h"
#include "platform/base/work_file.h"

namespace kel::diag {
namespace {

constexpr std::size_t kTypeAt = 0;
constexpr std::size_t kPacketAt = 4;
constexpr std::size_t kStringIdAt = 8;
constexpr std::size_t kPackAt = 12;
// Error and snapshot records share the type and packet fields; from byte 8 on, their layouts
// differ.
constexpr std::size_t kPaletteAt = 8;
constexpr std::size_t kImageAt = 72;
constexpr unsigned kNameNumbers = 0x10000;  // four hex digits

using RecordBytes = std::array<std::uint8_t, kCdgRecordBytes>;

// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
void put32(RecordBytes& record, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        record[at + i] = std::uint8_t(value >> (8 * i));
    }
}

std::uint32_t get32(const RecordBytes& record, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{record[at + i]} << (8 * i);
    }
    return value;
}

// "CXG", four hexadecimal digits, ".TMP": the names Create gives.
bool isRecordFileName(const std::string& name) {
    constexpr std::size_t kLength = 11;
    return name.size() == kLength && name.starts_with("CXG") && name.ends_with(".TMP") &&
           std::all_of(name.begin() + 3, name.begin() + 7,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::unique_ptr<CdgRecordFile> CdgRecordFile::Create(const std::string& folder, std::string& path) {
    // Names are tried from a random start, wrapping round, so that each name is tried once: from
    // 0xFFFE it tries FFFE, FFFF, 0000 and on.
    const unsigned first = std::random_device{}() % kNameNumbers;
    for (unsigned n = 0; n < kNameNumbers; ++n) {
        const FormatArg number[] = {(first + n) % kNameNumbers};
        path = folder + FormatText("CXG%04X.TMP", number, 16);
        // "x": created here or not at all, so two players never share a file.
        if (std::FILE* file = std::fopen(path.c_str(), "w+bx")) {
            if (HoldWorkFile(file, path)) {
                return std::unique_ptr<CdgRecordFile>(new CdgRecordFile(file, path));
            }
            std::fclose(file);
            continue;
        }
        // Any failure other than an existing name ends the search; `path` then holds the name that
        // failed, for the caller's message.
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

void CdgRecordFile::RemoveAbandoned(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path where =
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    for (const auto& entry : std::filesystem::directory_iterator(where, error)) {
        if (isRecordFileName(entry.path().filename().string())) {
            RemoveWorkFileIfAbandoned(entry.path());
        }
    }
}

CdgRecordFile::~CdgRecordFile() {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

bool CdgRecordFile::append(const RecordBytes& record) {
    // Next moves the position, and a stream that was read must seek before it is written, so each
    // append seeks to the end.
    return std::fseek(file_, 0, SEEK_END) == 0 &&
           std::fwrite(record.data(), 1, record.size(), file_) == record.size();
}

bool CdgRecordFile::AppendError(std::uint32_t packet, int stringId, const CdgPack& pack) {
    RecordBytes& record = *record_;
    // Unused bytes of an error record are written as zeros.
    record.fill(0);
    put32(record, kTypeAt, CdgRecord::kError);
    put32(record, kPacketAt, packet);
    put32(record, kStringIdAt, std::uint32_t(stringId));
    std::copy(pack.begin(), pack.end(), record.begin() + kPackAt);
    return append(record);
}

bool CdgRecordFile::AppendSnapshot(std::uint32_t packet, const CdgScreen& screen) {
    RecordBytes& record = *record_;
    put32(record, kTypeAt, CdgRecord::kSnapshot);
    put32(record, kPacketAt, packet);
    CopyPalette(screen, std::span(record).subspan<kPaletteAt, kCdgColours * 4>());
    CopyBottomUp(screen, std::span(record).subspan<kImageAt, kCdgPixels>());
    return append(record);
}

bool CdgRecordFile::Rewind() {
    // The flush puts the appended records in the file and, together with the seek, lets the stream
    // switch from writing to reading.
    return std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
}

std::optional<CdgRecord> CdgRecordFile::Next() {
    RecordBytes& record = *record_;
    if (std::fread(record.data(), 1, record.size(), file_) != record.size()) {
        return std::nullopt;
    }
    CdgRecord read;
    read.packet = get32(record, kPacketAt);
    switch (get32(record, kTypeAt)) {
        case CdgRecord::kError:
            read.type = CdgRecord::kError;
            // Only 31 bits are kept, so the id stays non-negative as an int.
            read.stringId = int(get32(record, kStringIdAt) & 0x7FFFFFFF);
            std::copy_n(record.begin() + kPackAt, kCdgPackBytes, read.pack.begin());
            return read;
        case CdgRecord::kSnapshot:
            read.type = CdgRecord::kSnapshot;
            std::copy_n(record.begin() + kPaletteAt, read.palette.size(), read.palette.begin());
            std::copy_n(record.begin() + kImageAt, kCdgPixels, read.bottomUpPixels.begin());
            return read;
        default:
            // An unknown type ends the reading like the end of the file.
            return std::nullopt;
    }
}

}  // namespace kel::diag

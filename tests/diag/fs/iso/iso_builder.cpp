/*
 * Lays out ISO 9660 and High Sierra structures byte by byte in memory for reader tests. The free
 * functions encode single pieces: both-byte-order numbers, big-endian UCS-2 text, Rock Ridge NM
 * and CE entries, and whole directory records built from an Entry. ImageBuilder owns one zeroed
 * buffer of 2048-byte blocks. Each writer method gets one block through block() and fills fixed
 * offsets in it. The descriptors embed their root record through RecordBytes, and directory()
 * packs records into blocks, clearing each block it starts.
 */
#include "tests/diag/fs/iso/iso_builder.h"

#include <algorithm>

namespace kel::diag::testing {
namespace {

// Blanks all `width` bytes first, then copies at most `width` bytes of text. A short text is
// space-padded and a long one is cut: "TESTVOL" in 32 bytes leaves 25 trailing blanks.
void putText(std::span<std::uint8_t> bytes, std::size_t at, std::string_view text,
             std::size_t width) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), width, ' ');
    std::copy_n(text.begin(), std::min(text.size(), width),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void putRecord(std::span<std::uint8_t> bytes, std::size_t at, const Entry& entry, bool highSierra) {
    const std::vector<std::uint8_t> record = RecordBytes(entry, highSierra);
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// Each pass writes byte i of the value at at+i and again at at+7-i. So 0x12345678 becomes 78 56 34
// 12 12 34 56 78.
void PutBoth32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        bytes[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Emits the high byte of each code unit first. A character beyond 16 bits must already be a
// surrogate pair in `text`.
std::string Ucs2(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

// Byte 2 holds the length of the whole entry, header included, so "abc" gives 8. Byte 3 is the
// entry version and byte 4 the flags.
std::vector<std::uint8_t> NameEntry(std::string_view name, std::uint8_t flags) {
    std::vector<std::uint8_t> entry(5 + name.size(), 0);
    entry[0] = 'N';
    entry[1] = 'M';
    entry[2] = static_cast<std::uint8_t>(entry.size());
    entry[3] = 1;
    entry[4] = flags;
    std::copy(name.begin(), name.end(), entry.begin() + 5);
    return entry;
}

// Always 28 bytes: the 4-byte header, then block, offset and length as three 8-byte both-order
// fields at 4, 12 and 20.
std::vector<std::uint8_t> ContinuationEntry(std::uint32_t block, std::uint32_t offset,
                                            std::uint32_t length) {
    std::vector<std::uint8_t> entry(28, 0);
    entry[0] = 'C';
    entry[1] = 'E';
    entry[2] = 28;
    entry[3] = 1;
    PutBoth32(entry, 4, block);
    PutBoth32(entry, 12, offset);
    PutBoth32(entry, 20, length);
    return entry;
}

std::vector<std::uint8_t> RecordBytes(const Entry& entry, bool highSierra) {
    const std::size_t idLength = entry.identifier.size();
    // A pad byte follows an even-length identifier so that the system use area starts on an even
    // offset. "SUB" gives 33+3 = 36 bytes, and "README.TXT;1" gives 33+12+1 = 46.
    const std::size_t length = 33 + idLength + (idLength % 2 == 0 ? 1 : 0) + entry.systemUse.size();
    std::vector<std::uint8_t> record(length, 0);
    record[0] = entry.recordLength.value_or(static_cast<std::uint8_t>(length));
    PutBoth32(record, 2, entry.extent);
    PutBoth32(record, 10, entry.size);
    std::copy(entry.date.begin(), entry.date.end(), record.begin() + 18);
    // High Sierra keeps the flags byte one place earlier than ISO 9660.
    record[highSierra ? 24 : 25] = entry.flags;
    // Volume sequence number 1 in both byte orders: the low byte of the little-endian half and the
    // low byte of the big-endian half.
    record[28] = 1;
    record[31] = 1;
    record[32] = static_cast<std::uint8_t>(idLength);
    std::copy(entry.identifier.begin(), entry.identifier.end(), record.begin() + 33);
    std::copy(entry.systemUse.begin(), entry.systemUse.end(),
              record.end() - static_cast<std::ptrdiff_t>(entry.systemUse.size()));
    return record;
}

std::vector<Entry> DotEntries(std::uint32_t self, std::uint32_t parent) {
    // The identifiers are the single bytes 0 and 1 that mark . and .., and each record is given
    // one block of size.
    return {Entry{kDot, self, 2048, kDirectory}, Entry{kDotDot, parent, 2048, kDirectory}};
}

void ImageBuilder::descriptor(std::uint32_t at, const std::string& volumeId,
                              std::uint32_t volumeBlocks, std::uint32_t rootExtent,
                              std::uint32_t rootSize, std::uint32_t pathTable,
                              const std::string& escape) {
    std::span<std::uint8_t> b = block(at);
    b[0] = escape.empty() ? 1 : 2;
    putText(b, 1, "CD001", 5);
    b[6] = 1;
    putText(b, 8, "LINUX", 32);
    if (escape.empty()) {
        putText(b, 40, volumeId, 32);
    } else {
        // Joliet pads its UCS-2 identifier with UCS-2 blanks.
        std::fill_n(b.begin() + 40, 32, 0);
        // Odd bytes get 0x20, so each two-byte pair reads as a UCS-2 blank. The identifier,
        // already in UCS-2 bytes, is then copied over the start of the field.
        for (std::size_t i = 1; i < 32; i += 2) {
            b[40 + i] = ' ';
        }
        std::copy_n(volumeId.begin(), std::min<std::size_t>(volumeId.size(), 32), b.begin() + 40);
        std::copy(escape.begin(), escape.end(), b.begin() + 88);
    }
    PutBoth32(b, 80, volumeBlocks);
    // Volume set size and sequence number are each 1 in both orders, followed by the logical block
    // size 2048 written as 00 08 08 00.
    b[120] = b[123] = 1;
    b[124] = b[127] = 1;
    b[128] = 0x00;
    b[129] = 0x08;
    b[130] = 0x08;
    // Only the low two bytes of the type L path table location are written, little-endian.
    b[140] = static_cast<std::uint8_t>(pathTable);
    b[141] = static_cast<std::uint8_t>(pathTable >> 8);
    putRecord(b, 156, Entry{kDot, rootExtent, rootSize, kDirectory}, false);
}

void ImageBuilder::terminator(std::uint32_t at) {
    std::span<std::uint8_t> b = block(at);
    b[0] = 255;
    putText(b, 1, "CD001", 5);
    b[6] = 1;
}

void ImageBuilder::highSierraDescriptor(std::uint32_t at, const std::string& volumeId,
                                        std::uint32_t volumeBlocks, std::uint32_t rootExtent,
                                        std::uint32_t rootSize) {
    std::span<std::uint8_t> b = block(at);
    // High Sierra starts the descriptor with its own block number in both orders, then puts the
    // type at 8 and "CDROM" at 9.
    PutBoth32(b, 0, at);
    b[8] = 1;
    putText(b, 9, "CDROM", 5);
    b[14] = 1;
    putText(b, 16, "LINUX", 32);
    putText(b, 48, volumeId, 32);
    PutBoth32(b, 88, volumeBlocks);
    Entry root{kDot, rootExtent, rootSize, kDirectory};
    // A fixed non-zero date, so that the root record carries one. That record is written at 180
    // with High Sierra flag placement.
    root.date = {88, 7, 14, 9, 30, 0, 0};
    putRecord(b, 180, root, true);
}

void ImageBuilder::pathTable(std::uint32_t at, std::uint32_t rootExtent) {
    std::span<std::uint8_t> b = block(at);
    // A single path table record: identifier length 1, no extended attributes, the root extent
    // little-endian at 2, and parent number 1 at 6. The parent's high byte and the root's
    // identifier byte rely on the block still being zero.
    b[0] = 1;
    b[1] = 0;
    b[2] = static_cast<std::uint8_t>(rootExtent);
    b[3] = static_cast<std::uint8_t>(rootExtent >> 8);
    b[4] = static_cast<std::uint8_t>(rootExtent >> 16);
    b[5] = static_cast<std::uint8_t>(rootExtent >> 24);
    b[6] = 1;
}

void ImageBuilder::directory(std::uint32_t at, const std::vector<Entry>& entries, bool highSierra) {
    // A directory written over another holds only its own records.
    const auto clear = [this](std::uint32_t n) { std::ranges::fill(block(n), 0); };
    clear(at);
    std::size_t pos = 0;
    for (const Entry& entry : entries) {
        const std::vector<std::uint8_t> record = RecordBytes(entry, highSierra);
        // A record is never split across blocks. At pos 2020, a 46-byte record would end at 2066,
        // so it starts the next block instead, and that block is cleared first.
        if (pos + record.size() > 2048) {
            clear(++at);
            pos = 0;
        }
        std::copy(record.begin(), record.end(),
                  block(at).begin() + static_cast<std::ptrdiff_t>(pos));
        pos += record.size();
    }
}

}  // namespace kel::diag::testing

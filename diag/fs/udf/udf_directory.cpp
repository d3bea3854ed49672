/*
 * Reads UDF directory data into FileNode children. ReadUdfDirectory checks a directory's file
 * entry and gathers its data into one buffer. The data is embedded in the entry or read extent by
 * extent through the allocation descriptors. ParseFileIdentifiers then walks the file identifiers
 * back to back, after any extended attributes. It hands each one that is not a parent entry to
 * ReadUdfFileEntry, which links the new node after the previous one. Damage is counted in the
 * shared ReaderState and skipped by searching for the next sound identifier, except for a scanned
 * block, where parsing stops.
 */
#include <algorithm>

#include "diag/fs/readers.h"
#include "diag/fs/udf/udf_entry.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/used_block_bitmap.h"
#include "diag/services/debug_log.h"
#include "diag/services/node_path.h"
#include "diag/services/tracked_buffer.h"
#include "diag/state/program_flags.h"

namespace kel::diag {
namespace {

using namespace udf;

// A directory of this size holds some hundred thousand entries; a larger
// length is damage, and only this much of it is read.
constexpr std::uint32_t kMaxDirectoryBytes = 16 * 1024 * 1024;

constexpr std::size_t kAttributeHeaderSize = 24;
constexpr std::size_t kAttributeFixedPart = 12;
constexpr std::size_t kIdentifierFixedPart = 38;

// Directory data may open with the extended attributes of its file entry;
// the identifiers follow them.
std::size_t SkipAttributes(std::span<const std::uint8_t> data) {
    // Identifiers start at offset 0 unless the data begins with an extended attribute header tag.
    if (Le16(data, 0) != tag::kExtendedAttributeHeader) {
        return 0;
    }
    std::size_t at = kAttributeHeaderSize;
    // Walks attributes while bytes 5 to 7 are zero; each attribute's length is at offset 8.
    while (at + kAttributeFixedPart <= data.size() && data[at + 5] == 0 && data[at + 6] == 0 &&
           data[at + 7] == 0) {
        const std::uint32_t length = Le32(data, at + 8);
        // A length below the fixed part would not advance the walk, and one past the data's end
        // would overrun it, so either ends the walk there.
        if (length < kAttributeFixedPart || length > data.size() - at) {
            break;
        }
        at += length;
    }
    return at;
}

// An identifier's size: the name follows the implementation use, and both
// count in it.
std::size_t IdentifierSize(std::span<const std::uint8_t> identifier) {
    // Example: no implementation use and an 11-byte name give 38 + 0 + 11 = 49, padded to 52.
    return (kIdentifierFixedPart + Le16(identifier, identifier_field::kImplementationUseLength) +
            identifier[identifier_field::kIdentifierLength] + 3) &
           ~std::size_t{3};
}

bool SoundIdentifierAt(std::span<const std::uint8_t> data, std::size_t at) {
    const std::span<const std::uint8_t> identifier = data.subspan(at);
    // The tag, including its checksum, must check out, and the whole padded identifier must fit in
    // the data.
    return identifier.size() >= kIdentifierFixedPart && TagId(identifier) == tag::kFileIdentifier &&
           CheckUdfTag(identifier, nullptr) && IdentifierSize(identifier) <= identifier.size();
}

// Where the identifiers go on after a damaged one at `at`: the next one
// with a sound tag on the 4-byte steps they lie on, or the data's end.
std::size_t NextSoundIdentifier(std::span<const std::uint8_t> data, std::size_t at) {
    // Candidates that fail their checksum are not the directory's damage.
    const bool checksumError = State().checksumError;
    std::size_t next = at + 4;
    while (next + kIdentifierFixedPart <= data.size() && !SoundIdentifierAt(data, next)) {
        next += 4;
    }
    State().checksumError = checksumError;
    // When no candidate fits, the data's size is returned so the caller's loop ends.
    return next + kIdentifierFixedPart <= data.size() ? next : data.size();
}

// Counts a damaged identifier of a directory; zeros after the last one
// are no identifier's.
void CountDamagedIdentifier(std::span<const std::uint8_t> rest, const FileNode& directory) {
    ReaderState& state = State();
    // A tail that is all zeros is padding after the last identifier and is not counted.
    if (std::all_of(rest.begin(), rest.end(), [](auto b) { return b == 0; })) {
        return;
    }
    // Only the first damaged directory's path is kept.
    if (state.damagedIdentifiers++ == 0) {
        state.firstDamagedIdentifierFolder = FolderPathText(directory);
    }
}

}  // namespace

FileNode* ReadUdfDirectory(FileNode& directory, std::span<const std::uint8_t> fileEntry) {
    ReaderState& state = State();
    int error = 0;
    const std::uint16_t id = TagId(fileEntry);
    // Either tag id is accepted here, but the tag itself must check out.
    if (!CheckUdfTag(fileEntry, &error) ||
        (id != tag::kFileEntry && id != tag::kExtendedAttributeHeader)) {
        state.structureErrors = true;
        if (DebugOn()) {
            DebugLog("Invalid Directory Entry, code=%d", id);
            Dump(fileEntry, "Invalid Directory Entry");
        }
        return nullptr;
    }
    std::uint32_t length = Le32(fileEntry, entry_field::kInformationLength);
    const AllocationType type = EntryAllocationType(fileEntry);
    const std::span<const std::uint8_t> area = AllocationArea(fileEntry);
    // Embedded data is the allocation area itself, so no blocks are read.
    if (type == AllocationType::Embedded) {
        return ParseFileIdentifiers(area, directory, IdentifierData::kWholeDirectory);
    }
    // Extended allocation is not followed; it returns null without marking a structure error.
    if (type == AllocationType::Extended) {
        if (DebugOn()) {
            DebugLog("Encountered type-2 directory pointer");
        }
        return nullptr;
    }
    if (length > kMaxDirectoryBytes) {
        state.structureErrors = true;
        length = kMaxDirectoryBytes;
    }
    // One block beyond the length, because each extent's read is rounded up to whole blocks.
    TrackedBuffer data(std::size_t{length} + kBlockSizeBytes, __FILE__, __LINE__);
    if (!data) {
        return nullptr;
    }
    const std::span<std::uint8_t> bytes = data.bytes();
    const std::uint32_t count = Le32(fileEntry, entry_field::kBlocksRecorded);
    std::size_t filled = 0;
    AllocationDescriptor descriptor;
    for (std::uint32_t i = 0;
         i < count && DescriptorAt(area, i * DescriptorSize(type), type, descriptor); ++i) {
        const std::int32_t block = MarkBlockUsed(TranslateUdfBlock(
            descriptor.position, type == AllocationType::Short ? 0 : descriptor.partition));
        // A descriptor at position 0 or past the disc's end is skipped and the next one tried.
        if (descriptor.position == 0 || block >= state.discEnd) {
            state.structureErrors = true;
            continue;
        }
        // Rounds up. Example: with 2048-byte blocks, a 3000-byte extent reads 2 blocks.
        const std::uint32_t blocks = (descriptor.length + kBlockSizeBytes - 1) / kBlockSizeBytes;
        // The extents may claim more than the data length made room for.
        if (std::size_t{blocks} * kBlockSizeBytes > bytes.size() - filled) {
            state.structureErrors = true;
            break;
        }
        // On a read failure the length shrinks to the bytes already gathered, so the parse stops
        // there.
        if (blocks > 0 && !ReadBlocks(block, bytes.subspan(filled), blocks)) {
            length = static_cast<std::uint32_t>(filled);
            break;
        }
        // Advances by the exact byte length, so the next extent's data follows on directly after
        // this one's.
        filled += descriptor.length;
    }
    // The parse covers only bytes that were both recorded and read.
    return ParseFileIdentifiers(bytes.first(std::min<std::size_t>(length, filled)), directory,
                                IdentifierData::kWholeDirectory);
}

FileNode* ParseFileIdentifiers(std::span<const std::uint8_t> data, FileNode& directory,
                               IdentifierData source) {
    // Data from a scanned block is not resynchronized: damage ends the parse.
    const bool scannedBlock = source == IdentifierData::kScannedBlock;
    ReaderState& state = State();
    std::size_t at = SkipAttributes(data);
    int error = 0;
    const std::span<const std::uint8_t> firstIdentifier = Tail(data, at);
    // Only the first identifier's checksum is checked here; later ones are checked for tag id and
    // size only.
    if (TagId(firstIdentifier) != tag::kFileIdentifier || !CheckUdfTag(firstIdentifier, &error)) {
        state.structureErrors = true;
        if (DebugOn()) {
            DebugLog("Invalid UDF File Identifier block, err=%d", error);
            Dump(firstIdentifier.first(
                     std::min<std::size_t>(firstIdentifier.size(), kBlockSizeBytes)),
                 "Invalid UDF File Identifier block");
        }
        if (scannedBlock) {
            return nullptr;
        }
        CountDamagedIdentifier(firstIdentifier, directory);
        at = NextSoundIdentifier(data, at);
    }
    FileNode* first = nullptr;
    FileNode* previous = nullptr;
    // Cancellation on the device ends the walk, returning the nodes read so far.
    while (at < data.size()) {
        const CdDevice* device = Device();
        if (device != nullptr && device->cancelled != 0) {
            break;
        }
        const std::span<const std::uint8_t> identifier = data.subspan(at);
        // Identifiers lie back to back; anything else, or an identifier
        // reaching past the directory, is damage: it is skipped and
        // counted, and the block scan has to find what it named.
        if (identifier.size() < kIdentifierFixedPart || TagId(identifier) != tag::kFileIdentifier ||
            IdentifierSize(identifier) > identifier.size()) {
            state.structureErrors = true;
            if (scannedBlock) {
                break;
            }
            CountDamagedIdentifier(identifier, directory);
            at = NextSoundIdentifier(data, at);
            continue;
        }
        const std::size_t size = IdentifierSize(identifier);
        const std::uint8_t characteristics = identifier[identifier_field::kCharacteristics];
        // Parent entries are skipped without reading anything.
        if ((characteristics & identifier_field::kParent) == 0) {
            const std::int32_t entry =
                TranslateUdfBlock(Block32(identifier, identifier_field::kIcbBlock),
                                  Le16(identifier, identifier_field::kIcbPartition));
            // An identifier naming the directory's own entry block only flags the directory, so it
            // is not read as its own child.
            if (static_cast<std::uint32_t>(entry) == directory.reserved1) {
                directory.flags |= udf_node_flags::kSelfReference;
            } else if (FileNode* node =
                           ReadUdfFileEntry(directory, previous, identifier.first(size))) {
                if ((characteristics & identifier_field::kDeleted) != 0) {
                    node->flags |= udf_node_flags::kDeleted;
                }
                // The first node read is what the caller gets, the head of the children read.
                first = first != nullptr ? first : node;
                previous = node;
            }
        }
        // Reading the stop request also clears it, so one request ends only one walk.
        if (StopScan().exchange(false)) {
            break;
        }
        // Steps by the padded size, to where the next identifier must start.
        at += size;
    }
    return first;
}

}  // namespace kel::diag

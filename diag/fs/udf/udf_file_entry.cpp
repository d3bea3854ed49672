/*
 * Builds the tree node for one UDF entry, either from a file identifier that points at a file
 * entry or, during the block scan, from a file entry met directly. ReadUdfFileEntry reads and
 * checks the file entry and links the new node after `previous` under `directory`. It takes the
 * size, date and first data block from the entry, and marks the entry's and the data's blocks in
 * the used-block bitmap so the block scan skips them. A directory is read in turn through
 * ReadUdfDirectory, guarded by the set of directory entries already read and by a depth limit. The
 * shared ReaderState carries error flags, counters and the scan mode that changes how entries are
 * judged.
 */
#include <array>

#include "diag/fs/readers.h"
#include "diag/fs/udf/udf_entry.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/used_block_bitmap.h"
#include "diag/services/debug_log.h"
#include "diag/services/format_text.h"
#include "diag/services/node_path.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

using namespace udf;

// Continuation blocks of allocation descriptors a file may chain; a longer
// chain is taken for a loop.
constexpr int kMaxContinuations = 256;

// Names of entries found without an identifier count on for the whole disc.
std::string UnnamedEntryName(TrackInfo* track) {
    // The disc is told apart by its first track; meeting another disc's track restarts the
    // counter, so each disc's names run from Unnamed_0000 without gaps.
    static const TrackInfo* disc = nullptr;
    static int counter = 0;
    const TrackInfo* first = track != nullptr ? &FirstTrack(*track) : nullptr;
    if (first != disc) {
        disc = first;
        counter = 0;
    }
    // Post-increment: the first unnamed entry of a disc gets 0.
    const FormatArg args[] = {FormatArg(counter++)};
    return FormatText("Unnamed_%04d", args, 32);
}

// An entry whose file entry cannot be read is listed without its size,
// date and place, and what a folder holds is missing: it is counted for
// the user, once for each file entry, as the block scan may meet its
// identifier again.
void CountUnreadableEntry(FileNode& node, std::int32_t entryBlock) {
    ReaderState& state = State();
    // The set holds each unreadable entry block once, so its size is the count; only the first
    // entry's path is kept, and later entries are still added to the set.
    if (!state.unreadableEntries.insert(entryBlock).second || !state.firstUnreadableEntry.empty()) {
        return;
    }
    const std::string path = NodePathText(*node.parent);
    state.firstUnreadableEntry = path + "\\" + node.name;
}

// Marks an extent's blocks within the bitmap; `budget` is what the file may
// still mark, so that extents repeated or overlapping without end cannot
// keep the reading busy: no file is larger than the bitmap.
void MarkExtent(std::int32_t first, std::uint32_t length, std::int32_t& budget) {
    // Rounds up to whole blocks: a length of 2049 bytes gives 2 blocks, and a length of 0 gives
    // none.
    const std::int64_t blocks = (std::int64_t{length} + kBlockSizeBytes - 1) / kBlockSizeBytes;
    // Blocks past the disc end are not marked; a negative start is raised to block 0 below.
    const std::int64_t end = std::min<std::int64_t>(first + blocks, State().discEnd);
    for (std::int64_t block = std::max(first, 0); block < end && budget > 0; ++block, --budget) {
        MarkBlockUsed(static_cast<std::int32_t>(block));
    }
}

// Marks every block of a file's extents; long descriptors may go on in
// continuation blocks.
void MarkFileExtents(FileNode& node, std::span<const std::uint8_t> area, AllocationType type) {
    // Once a continuation is followed, `area` points into this buffer, so the buffer must live as
    // long as the loop.
    std::array<std::uint8_t, 2048> continuation{};
    std::size_t offset = 0;
    int extents = 0;
    int continuations = 0;
    // One budget of disc-end blocks is shared by all extents of the file, not given to each
    // extent.
    std::int32_t budget = State().discEnd;
    AllocationDescriptor descriptor;
    // The walk ends at the first empty descriptor or where DescriptorAt finds no more room in the
    // area.
    while (DescriptorAt(area, offset, type, descriptor) && !descriptor.empty()) {
        if (type == AllocationType::Long && descriptor.type == kNextExtentType) {
            const std::int32_t block = TranslateUdfBlock(descriptor.position, descriptor.partition);
            // A chain longer than kMaxContinuations, an unreadable block or a block without an
            // allocation extent tag stops the walk and flags the node.
            if (++continuations > kMaxContinuations || !ReadBlocks(block, continuation) ||
                !IsValidTag(continuation, tag::kAllocationExtent)) {
                node.flags |= udf_node_flags::kBrokenChain;
                break;
            }
            MarkBlockUsed(block);
            const std::span<const std::uint8_t> descriptors =
                Tail(continuation, extent_field::kDescriptors);
            // The next area is the recorded allocation length, cut to what the block holds after
            // byte 24.
            area = descriptors.first(std::min<std::size_t>(
                Le32(continuation, extent_field::kAllocationLength), descriptors.size()));
            offset = 0;
            continue;
        }
        ++extents;
        // Short descriptors carry no partition reference, so partition 0 is used.
        MarkExtent(TranslateUdfBlock(descriptor.position,
                                     type == AllocationType::Short ? 0 : descriptor.partition),
                   descriptor.length, budget);
        offset += DescriptorSize(type);
    }
    // Only data extents are counted, not continuation pointers; two or more extents set the flag.
    if (extents > 1) {
        node.flags |= udf_node_flags::kNotOneExtent;
    }
}

// The first descriptor that describes blocks: a leading extent that is
// neither recorded nor allocated has no place on the disc.
AllocationDescriptor FirstPlacedDescriptor(std::span<const std::uint8_t> area,
                                           AllocationType type) {
    // The first descriptor is the fallback when no placed extent comes before a chain pointer or
    // the end.
    AllocationDescriptor first;
    DescriptorAt(area, 0, type, first);
    AllocationDescriptor descriptor;
    for (std::size_t offset = 0;
         DescriptorAt(area, offset, type, descriptor) && !descriptor.empty();
         offset += DescriptorSize(type)) {
        if (descriptor.type != kUnplacedType) {
            // A chain pointer met before any placed extent ends the search without following it;
            // the first descriptor is returned.
            return descriptor.type == kNextExtentType ? first : descriptor;
        }
    }
    return first;
}

// Returns the block where the file's data begins, by allocation type; it also sets kNotOneExtent
// when the data cannot be a single extent.
std::int32_t DataStart(FileNode& node, std::span<const std::uint8_t> area, AllocationType type,
                       std::int32_t entryBlock) {
    AllocationDescriptor descriptor;
    switch (type) {
        case AllocationType::Short:
            descriptor = FirstPlacedDescriptor(area, type);
            return TranslateUdfBlock(descriptor.position, 0);
        case AllocationType::Long:
            descriptor = FirstPlacedDescriptor(area, type);
            return MarkBlockUsed(TranslateUdfBlock(descriptor.position, descriptor.partition));
        case AllocationType::Extended:
            // Extent length, recorded length, information length, location.
            if ((Le32(area, 0) & kExtentLengthMask) != node.size) {
                node.flags |= udf_node_flags::kNotOneExtent;
            }
            // The extended descriptor is read directly at the area's start, with its location at
            // byte 12.
            return TranslateUdfBlock(Block32(area, 12), 0);
        case AllocationType::Embedded:
            node.flags |= udf_node_flags::kNotOneExtent;
            // Embedded data lies inside the file entry itself, so the entry's own block is the
            // start.
            return entryBlock;
    }
    // Reached only for an allocation type value outside the four cases.
    return 0;
}

}  // namespace

FileNode* ReadUdfFileEntry(FileNode& directory, FileNode* previous,
                           std::span<const std::uint8_t> source) {
    ReaderState& state = State();
    // The source's tag decides the path: an identifier leads to a file entry elsewhere, while any
    // other tag means the source is itself the file entry the block scan met.
    const bool fromIdentifier = TagId(source) == tag::kFileIdentifier;
    std::array<std::uint8_t, 2048> entry{};
    std::string name;
    std::int32_t entryBlock = 0;
    bool bad = false;
    if (fromIdentifier) {
        // The name follows the implementation-use area, whose length is recorded; with a length of
        // 0 the name starts at byte 38.
        const std::size_t nameAt = identifier_field::kImplementationUse +
                                   Le16(source, identifier_field::kImplementationUseLength);
        name =
            UdfStringToText(Le8(source, identifier_field::kIdentifierLength), Tail(source, nameAt));
        if (name.empty()) {
            name = "**NoName**";
        }
        const std::int32_t logical = Block32(source, identifier_field::kIcbBlock);
        const std::uint16_t reference = Le16(source, identifier_field::kIcbPartition);
        entryBlock = TranslateUdfBlock(logical, reference);
        if (DebugOn()) {
            DebugLog("Reading file entry at block %d(%d:%d) for %s", entryBlock, logical, reference,
                     name);
        }
        // An ICB of block 0 with length 0 points nowhere; a failed tag check is tolerated only
        // when the cSwitch option is set.
        bad = (logical == 0 && Le32(source, identifier_field::kIcbLength) == 0) ||
              entryBlock >= state.discEnd || !ReadEntryBlock(entryBlock, entry) ||
              TagId(entry) != tag::kFileEntry ||
              (!CheckUdfTag(entry, nullptr) && Options().cSwitch == 0);
        if (bad) {
            state.structureErrors = true;
            if (!state.scanMode) {
                Dump(entry, "Invalid UDF File Entry");
            }
        }
    } else {
        // In scan mode an entry of the VAT file type yields no node.
        if (state.scanMode && Le8(source, entry_field::kFileType) == entry_field::kVatType) {
            return nullptr;
        }
        // A source shorter than 2048 bytes leaves the rest of the entry zero.
        std::copy_n(source.begin(), std::min(source.size(), entry.size()), entry.begin());
        name = UnnamedEntryName(directory.track);
        // The block scan has already made the tag's location name the block where it found the
        // entry.
        entryBlock = Block32(source, tag_field::kLocation);
    }
    if (!bad && Le32(entry, entry_field::kExtendedAttributeLength) >
                    entry_field::kMaxExtendedAttributeLength) {
        bad = true;
        state.structureErrors = true;
        Dump(entry, "Invalid ExtAttrLength in FE");
    }

    // On allocation failure nothing is linked and the directory's count is left unchanged.
    FileNode* node = NewFileNode(name, false, __FILE__, __LINE__);
    if (node == nullptr) {
        return nullptr;
    }
    node->previous = previous;
    if (previous != nullptr) {
        previous->next = node;
    }
    node->parent = &directory;
    node->track = directory.track;
    if (!fromIdentifier) {
        node->flags |= udf_node_flags::kFoundByScan;
    }
    // Bad entries are counted too, as they still get a node.
    ++directory.count;
    if (bad) {
        node->startBlock = -1;
        node->flags |= udf_node_flags::kBadEntry;
        if (fromIdentifier) {
            // The identifier still says what it names; a deleted one names
            // nothing the user lost.
            const std::uint8_t characteristics = source[identifier_field::kCharacteristics];
            if ((characteristics & identifier_field::kDirectory) != 0) {
                node->flags |= node_flags::kDirectory;
            }
            if ((characteristics & identifier_field::kDeleted) == 0) {
                CountUnreadableEntry(*node, entryBlock);
            }
        }
        return node;
    }

    ++state.filesRead;
    node->reserved1 = static_cast<std::uint32_t>(entryBlock);
    // The 64-bit size is built from two 32-bit halves, the low half at 56 and the high half at 60.
    node->size = Le32(entry, entry_field::kInformationLength) |
                 std::uint64_t{Le32(entry, entry_field::kInformationLength + 4)} << 32;
    const AllocationType type = EntryAllocationType(entry);
    const std::span<const std::uint8_t> area = AllocationArea(entry);
    std::int32_t start = DataStart(*node, area, type, entryBlock);
    const bool isDirectory = Le8(entry, entry_field::kFileType) == entry_field::kDirectoryType;
    // Only short and long descriptors are walked here; a directory's own start block is marked
    // further down.
    if (!isDirectory && (type == AllocationType::Short || type == AllocationType::Long)) {
        MarkFileExtents(*node, area, type);
    }
    // A start at the partition's first block is rejected even when errors are accepted.
    if ((start > state.volumeEnd && Options().acceptErrors == 0) || start == state.partitionStart) {
        start = -1;
        node->flags |= udf_node_flags::kBadEntry;
    }
    node->startBlock = start;
    node->recordingDate = UdfTimestampToDate(Tail(entry, entry_field::kModificationTime));
    const std::string path = NodePathText(directory);
    if (isDirectory) {
        node->flags |= node_flags::kDirectory;
        MarkBlockUsed(start);
        if (DebugOn()) {
            DebugLog("UDF Dir: %s\\%s at %d for %d (%x), FE at %d", path, name, start, node->size,
                     node->flags, entryBlock);
        }
        // A directory has one parent; an identifier that leads to one
        // already read would make a loop, or read a shared subtree again.
        const bool readBefore = !state.directoriesRead.insert(entryBlock).second;
        if (readBefore) {
            state.structureErrors = true;
        } else if (!Cancelled() && state.directoriesEnabled) {
            // Reading is refused where the child would reach kMaxDirectoryDepth; only the first
            // folder left unread is named, while all of them are counted.
            if (state.depth + 1 >= kMaxDirectoryDepth) {
                if (DebugOn()) {
                    DebugLog("UDF Dir: %s\\%s lies too deep, not read", path, name);
                }
                if (state.foldersLeftUnread++ == 0) {
                    state.firstFolderLeftUnread = name;
                }
            } else {
                ++state.depth;
                node->firstChild = ReadUdfDirectory(*node, entry);
                --state.depth;
                // Adds the child directory's count, so each directory's count covers its whole
                // subtree.
                directory.count += node->count;
            }
        }
    } else if (DebugOn()) {
        DebugLog("UDF File: %s\\%s at %d for %d (%x), FE at %d", path, name, start, node->size,
                 node->flags, entryBlock);
    }
    // Reached only for good entries, so the scan never reads this block again.
    MarkBlockUsed(entryBlock);
    return node;
}

}  // namespace kel::diag

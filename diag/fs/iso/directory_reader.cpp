// The directory readers of ISO 9660, Joliet and High Sierra volumes: one walk
// over a directory's blocks and records, and what differs between the three.
//
// Damage policy: nothing that a damaged directory hides goes unreported. A
// block that cannot be read is skipped and counted; a record that cannot
// hold its own fields is skipped by its length and counted, or, when that
// length cannot be trusted either, by the next sound record; a directory is read no
// further than the track and the volume, its own . record, and the next
// directory's first block allow, and what was cut is counted; a folder that
// names a directory already read is not read again and is counted. A block
// whose first record is implausible ends the walk there, and what was read
// so far stays in the tree.
#include <algorithm>

#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/iso/iso_scan.h"
#include "diag/fs/iso/ucs_text.h"
#include "diag/fs/readers.h"
#include "diag/services/node_path.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/program_flags.h"

namespace kel::diag {
namespace {

using iso::Bytes;
using iso::DirectoryRecord;

struct DirectoryKind {
    std::size_t flagsOffset;
    bool extentLists;
    bool rockRidgeNames;
    bool jolietNames;
    // High Sierra directories carry no reliable . record to check, so every
    // block's first record is held to the volume's bounds.
    bool checkEveryFirstRecord;
    bool addShift;
    std::string_view readErrorLine;
    std::string_view dumpTitle;
};

constexpr DirectoryKind kIsoKind{iso::record::kIsoFlags,
                                 true,
                                 true,
                                 false,
                                 false,
                                 true,
                                 "Error reading sector %d, skipping directory block.",
                                 "ISO Directory"};
constexpr DirectoryKind kJolietKind{iso::record::kIsoFlags,
                                    true,
                                    false,
                                    true,
                                    false,
                                    true,
                                    "Error reading sector %d, skipping directory block.",
                                    "Joliet Directory"};
constexpr DirectoryKind kHsgKind{iso::record::kHsgFlags,
                                 false,
                                 false,
                                 false,
                                 true,
                                 false,
                                 "Error reading sector %d, directory block skipped.",
                                 "HSG Directory"};

// A joliet name of 127 characters fits in 255 bytes of most code pages.
constexpr std::size_t kMaxJolietName = 255;
// Extent lists grow by this many extents at a time.
constexpr std::uint32_t kExtentStep = 10;

class DirectoryWalk {
public:
    DirectoryWalk(IsoScan& scan, const DirectoryKind& kind, FileNode& directory)
        : scan_(scan), kind_(kind), directory_(directory) {}

    FileNode* read(std::int64_t firstBlock, std::uint32_t size);

private:
    bool stopRequested() const { return CloseRequested() || scan_.device.cancelled != 0; }
    bool firstRecordPlausible(Bytes block) const;
    // The blocks that the directory's own . record gives, when it gives
    // fewer than the record that led here claimed, or that one claimed none.
    std::int64_t ownBlocks(Bytes firstBlock, std::int64_t claimed, std::uint32_t size);
    void noteOverclaim(std::uint32_t size);
    void noteDamagedRecord(std::int64_t blockNumber, std::size_t offset);
    // False when memory ran out: the directory ends there.
    bool walkBlock(Bytes block, std::int64_t blockNumber);
    bool takeRecord(const DirectoryRecord& record);
    bool appendExtent(const DirectoryRecord& record);
    std::string entryName(const DirectoryRecord& record);
    void readSubdirectory(FileNode& node, std::int64_t block, std::uint32_t size);

    IsoScan& scan_;
    const DirectoryKind& kind_;
    FileNode& directory_;
    FileNode* first_ = nullptr;
    FileNode* last_ = nullptr;
    // The last record was flagged multi-extent: the next one continues it.
    bool continuation_ = false;
    bool overclaimNoted_ = false;
    // The directory's . record has both halves of its both-byte-order
    // fields agree, as careful writers record every record: one that does
    // not is taken for damage, such as the middle of a record that a wrong
    // length led into.
    bool soundWriter_ = false;
};

std::int64_t blocksFor(std::uint32_t size) {
    return (std::int64_t{size} + iso::kBlockSize - 1) / iso::kBlockSize;
}

// A folder recorded with no size still had its first block.
void noteCutOff(IsoScan& scan, const FileNode& folder, std::int64_t blocks) {
    blocks = std::max<std::int64_t>(blocks, 1);
    DirectoryDamage& damage = scan.state.damage;
    IsoLog("Directory %s runs %d blocks past the end of the volume.", folder.name, blocks);
    if (damage.blocksCutOff == 0) {
        damage.firstFolderCutOff = FolderPathText(folder);
    }
    damage.blocksCutOff += blocks;
}

bool onlyPadding(Bytes rest) {
    return std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
}

// Whether a damaged record's length may still be trusted: it leads to the
// block's end, to nothing but padding, or to a record whose both-byte-order
// fields agree, which garbage rarely does.
bool nextRecordSound(Bytes block, std::size_t next) {
    if (next >= block.size()) {
        return true;
    }
    const Bytes rest = block.subspan(next);
    if (onlyPadding(rest)) {
        return true;
    }
    const std::size_t length = rest[0];
    return length <= rest.size() && iso::IsSoundRecord(rest.first(length));
}

// Where the walk goes on after a record whose length is damaged: the next
// record after it that is sound, names a volume in its set, and leads to
// padding or another sound record. System use data such as Rock Ridge's
// both-byte-order numbers passes for a sound record alone. Writers that pad
// records to an even length are not the only ones, so every offset is tried.
std::size_t nextSoundRecordAfter(Bytes block, std::size_t damaged) {
    constexpr std::size_t kVolumeSequence = 28;
    for (std::size_t at = damaged + 1; at + iso::record::kIdentifier < block.size(); ++at) {
        const std::size_t length = block[at];
        if (length <= iso::record::kIdentifier || at + length > block.size()) {
            continue;
        }
        const Bytes record = block.subspan(at, length);
        const std::uint16_t sequence = Le16(record, kVolumeSequence);
        const unsigned bigEndian = record[kVolumeSequence + 2] << 8 | record[kVolumeSequence + 3];
        if (iso::IsSoundRecord(record) && sequence != 0 && sequence == bigEndian &&
            nextRecordSound(block, at + length)) {
            return at;
        }
    }
    return block.size();
}

FileNode* readDirectory(IsoScan& scan, const DirectoryKind& kind, FileNode& directory,
                        std::int64_t firstBlock, std::uint32_t size) {
    return DirectoryWalk(scan, kind, directory).read(firstBlock, size);
}

FileNode* DirectoryWalk::read(std::int64_t firstBlock, std::uint32_t size) {
    IsoScanState& state = scan_.state;
    std::int64_t blocks = blocksFor(size);
    if (firstBlock > state.VolumeEndLimit) {
        noteCutOff(scan_, directory_, blocks);
        return nullptr;
    }
    IsoLog("Processing directory at sector %d for %d sectors.", firstBlock, blocks);
    if (!state.directoriesRead.insert(firstBlock).second) {
        DirectoryDamage& damage = state.damage;
        IsoLog("Directory %s at sector %d was read already.", directory_.name, firstBlock);
        if (damage.foldersReadBefore++ == 0) {
            damage.firstFolderReadBefore = FolderPathText(directory_);
            damage.firstBlockReadBefore = firstBlock;
        }
        return nullptr;
    }
    TrackedBuffer buffer(iso::kBlockSize, __FILE__, __LINE__);
    if (!buffer) {
        return nullptr;
    }
    const std::span<std::uint8_t> data = buffer.bytes();
    // A directory recorded with no size still has its first block, and in
    // it a . record that gives the size.
    blocks = std::max<std::int64_t>(blocks, 1);
    for (std::int64_t i = 0; i < blocks && !stopRequested(); ++i) {
        const std::int64_t block = firstBlock + i;
        if (block >= state.directoryEnd) {
            noteCutOff(scan_, directory_, blocks - i);
            break;
        }
        if (!ReadBlock(scan_.device, block, data)) {
            IsoLog(kind_.readErrorLine, block);
            ++state.DirectoryReadErrors;
            continue;
        }
        if (Options().logWriteThrough) {
            DumpSector(data, static_cast<int>(block), kind_.dumpTitle);
        }
        // Every ISO 9660 and Joliet directory opens with its . record; a
        // first block without one is not this folder's directory, and what
        // the folder holds is lost.
        if (i == 0 && !kind_.checkEveryFirstRecord && !iso::HasDotIdentifier(data)) {
            noteDamagedRecord(block, 0);
            break;
        }
        // A block of nothing but padding ends the directory; a cleared first
        // length byte does not hide the records after it.
        if (onlyPadding(data)) {
            break;
        }
        if (i > 0 && iso::HasDotIdentifier(data)) {
            // Only a directory's first block opens with a . record: this
            // is the next directory, which the size claimed runs into.
            noteOverclaim(size);
            break;
        }
        if (!firstRecordPlausible(data)) {
            noteDamagedRecord(block, 0);
            break;
        }
        if (i == 0) {
            soundWriter_ =
                iso::IsSoundRecord(data.first(std::min<std::size_t>(data[0], data.size())));
            blocks = ownBlocks(data, blocks, size);
        }
        if (!walkBlock(data, block)) {
            break;
        }
    }
    return first_;
}

std::int64_t DirectoryWalk::ownBlocks(Bytes firstBlock, std::int64_t claimed, std::uint32_t size) {
    if (!iso::HasDotIdentifier(firstBlock)) {
        return claimed;
    }
    const std::int64_t own = blocksFor(iso::Le32(firstBlock, iso::record::kDataLength));
    if (size == 0 && own != 0) {
        return own;
    }
    if (own == 0 || own >= claimed) {
        return claimed;
    }
    noteOverclaim(size);
    return own;
}

void DirectoryWalk::noteOverclaim(std::uint32_t size) {
    if (overclaimNoted_) {
        return;
    }
    overclaimNoted_ = true;
    DirectoryDamage& damage = scan_.state.damage;
    IsoLog("Directory %s claims %d bytes, more than it holds.", directory_.name, size);
    if (damage.foldersOverclaiming++ == 0) {
        damage.firstFolderOverclaiming = FolderPathText(directory_);
        damage.firstClaim = size;
    }
}

void DirectoryWalk::noteDamagedRecord(std::int64_t blockNumber, std::size_t offset) {
    DirectoryDamage& damage = scan_.state.damage;
    IsoLog("Damaged directory record in sector %d at offset %d.", blockNumber, offset);
    if (damage.damagedRecords++ == 0) {
        damage.firstDamagedBlock = blockNumber;
    }
}

bool DirectoryWalk::firstRecordPlausible(Bytes block) const {
    if (!kind_.checkEveryFirstRecord && !iso::HasDotIdentifier(block)) {
        return true;
    }
    const std::uint32_t extent = iso::Le32(block, iso::record::kExtent);
    const std::uint32_t length = iso::Le32(block, iso::record::kDataLength);
    // A . record's absurd length is no reason to drop the directory: its
    // size is bounded without it.
    return std::int64_t{extent} <= scan_.state.VolumeEndLimit &&
           (!kind_.checkEveryFirstRecord || length <= iso::kMaxDirectorySize);
}

bool DirectoryWalk::walkBlock(Bytes block, std::int64_t blockNumber) {
    std::size_t pos = 0;
    while (pos < iso::kBlockSize && !stopRequested()) {
        const std::size_t length = block[pos];
        if (length == 0 && onlyPadding(block.subspan(pos))) {
            break;
        }
        // A zero length with records after it, or one that runs past the
        // block, is damaged itself: the records after it are still found.
        if (length == 0 || pos + length > iso::kBlockSize) {
            noteDamagedRecord(blockNumber, pos);
            pos = nextSoundRecordAfter(block, pos);
            continue;
        }
        const auto record =
            iso::ParseDirectoryRecord(block.subspan(pos, length), kind_.flagsOffset);
        if (!record || (soundWriter_ && !iso::IsSoundRecord(record->bytes))) {
            noteDamagedRecord(blockNumber, pos);
            pos = nextRecordSound(block, pos + length) ? pos + length
                                                       : nextSoundRecordAfter(block, pos);
            continue;
        }
        if (!takeRecord(*record)) {
            return false;
        }
        pos += length;
    }
    return true;
}

bool DirectoryWalk::takeRecord(const DirectoryRecord& record) {
    const bool multiExtent = kind_.extentLists && (record.flags & iso::record::kMultiExtentFlag);
    if (continuation_) {
        continuation_ = multiExtent;
        return appendExtent(record);
    }
    const std::string name = entryName(record);
    FileNode* node = NewFileNode(name, false, __FILE__, __LINE__);
    if (node == nullptr) {
        return false;
    }
    AdvanceProgress();
    if (last_ != nullptr) {
        last_->next = node;
        node->previous = last_;
    } else {
        first_ = node;
    }
    last_ = node;
    node->parent = &directory_;
    node->track = directory_.track;

    const std::int32_t limit = scan_.state.VolumeEndLimit;
    const std::int64_t start = AdjustedBlock(scan_, record.extent, kind_.addShift);
    node->startBlock = static_cast<std::int32_t>(start);
    node->size = record.dataLength;
    TakeRecordingDate(record.bytes, *node);
    if (!IsDotEntry(*node)) {
        ++directory_.count;
    }
    if (start > limit) {
        IsoLog("File missing from disc: %s %d end:%d", node->name, start, limit);
        if (!Options().showAll) {
            node->startBlock = -1;
        }
    }
    if (multiExtent) {
        auto* extents = static_cast<FileExtent*>(
            TrackedAlloc(sizeof(FileExtent) * kExtentStep, __FILE__, __LINE__));
        if (extents == nullptr) {
            return false;
        }
        node->flags |= node_flags::kExtentList;
        node->extents = extents;
        node->extents[0] = {node->startBlock, record.dataLength};
        node->count = 1;
        continuation_ = true;
    }
    if (record.flags & iso::record::kDirectoryFlag) {
        node->flags |= node_flags::kDirectory;
        readSubdirectory(*node, start, record.dataLength);
    }
    return true;
}

// Subdirectories are read where their node says they are, with the shift
// and the offset applied, as the root is.
void DirectoryWalk::readSubdirectory(FileNode& node, std::int64_t block, std::uint32_t size) {
    IsoScanState& state = scan_.state;
    if (IsDotEntry(node)) {
        return;
    }
    if (node.startBlock == -1) {
        noteCutOff(scan_, node, blocksFor(size));
        return;
    }
    if (state.depth + 1 >= kMaxDirectoryDepth) {
        IsoLog("Directory %s at sector %d lies too deep, not read.", node.name, block);
        if (state.foldersLeftUnread++ == 0) {
            state.firstFolderLeftUnread = node.name;
        }
        return;
    }
    ++state.depth;
    node.firstChild = readDirectory(scan_, kind_, node, block, size);
    if (node.firstChild != nullptr) {
        directory_.count += node.count;
    }
    --state.depth;
}

bool DirectoryWalk::appendExtent(const DirectoryRecord& record) {
    FileNode& node = *last_;
    if (node.count % kExtentStep == 0) {
        const std::size_t grown = std::size_t{node.count} + kExtentStep;
        auto* extents = static_cast<FileExtent*>(TrackedAlloc(
            static_cast<std::int32_t>(sizeof(FileExtent) * grown), __FILE__, __LINE__));
        if (extents == nullptr) {
            return false;
        }
        std::copy_n(node.extents, node.count, extents);
        TrackedFree(node.extents, __FILE__, __LINE__);
        node.extents = extents;
    }
    const std::int64_t start = AdjustedBlock(scan_, record.extent, kind_.addShift);
    node.extents[node.count] = {static_cast<std::int32_t>(start), record.dataLength};
    node.size += record.dataLength;
    ++node.count;
    return true;
}

std::string DirectoryWalk::entryName(const DirectoryRecord& record) {
    const Bytes identifier = record.identifier;
    if (kind_.jolietNames && identifier.size() > 1) {
        std::string name;
        if (!UcsToText(identifier, kMaxJolietName, name)) {
            scan_.state.jolietNameError = true;
        }
        return name;
    }
    if (kind_.rockRidgeNames) {
        if (std::optional<std::string> alternate = RockRidgeName(scan_, record.systemUse)) {
            scan_.track.flags |= track_flags::kRockRidge;
            return std::move(*alternate);
        }
    }
    return {identifier.begin(), identifier.end()};
}

}  // namespace

FileNode* ReadIsoDirectory(IsoScan& scan, FileNode& directory, std::int64_t firstBlock,
                           std::uint32_t size) {
    return readDirectory(scan, kIsoKind, directory, firstBlock, size);
}

FileNode* ReadJolietDirectory(IsoScan& scan, FileNode& directory, std::int64_t firstBlock,
                              std::uint32_t size) {
    return readDirectory(scan, kJolietKind, directory, firstBlock, size);
}

FileNode* ReadHsgDirectory(IsoScan& scan, FileNode& directory, std::int64_t firstBlock,
                           std::uint32_t size) {
    return readDirectory(scan, kHsgKind, directory, firstBlock, size);
}

}  // namespace kel::diag

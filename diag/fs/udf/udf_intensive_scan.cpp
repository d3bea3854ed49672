/*
 * Recovers entries that the directory tree does not reach. IntensiveUdfScan reads each block from
 * the partition start to ScanEnd that the used-block bitmap leaves unmarked. Blocks holding sound
 * file identifiers, extended attribute headers or file entries become nodes under a new collection
 * node, and Collection appends them in block order. A non-empty collection is hung after the
 * root's last child and an empty one is freed. Duplicate entries are then removed and extent
 * overlaps checked over the whole track. scanMode stays set for the whole run, which changes how
 * ReadUdfFileEntry treats entries.
 */
#include <array>
#include <string>

#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/duplicates/duplicate_entries.h"
#include "diag/fs/duplicates/extent_overlaps.h"
#include "diag/fs/readers.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/used_block_bitmap.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/state/pane_hooks.h"
#include "diag/state/program_flags.h"

namespace kel::diag {
namespace {

using namespace udf;

constexpr std::size_t kRunLineLength = 80;
// A drive that reports "out of range" this often in a row has reached the
// end of what it can read.
constexpr int kOutOfRangeLimit = 33;
constexpr std::uint8_t kOutOfRange = 0x21;

// Logs the unmarked blocks as runs; unused blocks 10, 11, 12 and 15 give "10-12 15 ".
void LogUnusedRuns(std::int32_t from, std::int32_t to) {
    DebugLog("Block scan from %d to %d:", from, to);
    std::string line;
    for (std::int32_t block = from; block < to; ++block) {
        if (IsBlockUsed(block)) {
            continue;
        }
        std::int32_t last = block;
        while (last + 1 < to && !IsBlockUsed(last + 1)) {
            ++last;
        }
        line += last > block ? std::to_string(block) + "-" + std::to_string(last) + " "
                             : std::to_string(block) + " ";
        if (line.size() >= kRunLineLength) {
            DebugLog("%s", line);
            line.clear();
        }
        // Jumps to the run's end, so the loop's increment resumes after the run.
        block = last;
    }
    if (!line.empty()) {
        DebugLog("%s", line);
    }
}

// The end is the next writable address, or the track end if there is none; a following
// continuation track's next writable address extends it, and an end below the partition start
// falls back to the track end.
std::int32_t ScanEnd(const TrackInfo& track, std::int32_t partitionStart) {
    std::int32_t end = track.nextWritable != 0 ? track.nextWritable : track.end;
    const TrackInfo* next = NextTrack(track);
    if (next != nullptr && (next->flags & track_flags::kContinuation) != 0 &&
        next->nextWritable != 0) {
        end = next->nextWritable;
    }
    return end < partitionStart ? track.end : end;
}

// The collection node's list, kept with its last node so that what the scan
// finds is appended in block order.
class Collection {
public:
    explicit Collection(FileNode& node) : node_(node) {}
    FileNode* last() const { return last_; }
    // `list` may be a whole chain; last_ walks to its end so the next append goes after all of it.
    void append(FileNode* list) {
        if (list == nullptr) {
            return;
        }
        if (last_ == nullptr) {
            node_.firstChild = list;
        } else if (last_ != list) {
            last_->next = list;
            list->previous = last_;
        }
        last_ = list;
        while (last_->next != nullptr) {
            last_ = last_->next;
        }
    }

private:
    FileNode& node_;
    FileNode* last_ = nullptr;
};

bool IsVatCandidate(std::span<const std::uint8_t> entry, std::int32_t partitionStart) {
    return Le8(entry, entry_field::kFileType) == 0 &&
           Le16(entry, entry_field::kAccessTime + 2) == 0 &&
           Le8(entry, entry_field::kAccessTime + 4) == 0 && IsVatFileEntry(entry, partitionStart);
}

// The block scan reads the block where it found the entry; the tag is made
// to say so, as the entry may have been copied from elsewhere.
void Relocate(std::span<std::uint8_t, 2048> entry, std::int32_t block) {
    // Writes the block number little-endian into the four location bytes.
    for (int i = 0; i < 4; ++i) {
        entry[tag_field::kLocation + i] = static_cast<std::uint8_t>(block >> (8 * i));
    }
    unsigned sum = 0;
    // The tag checksum is the sum of the 16 tag bytes except the checksum byte itself, cut to its
    // low 8 bits.
    for (std::size_t i = 0; i < tag_field::kSize; ++i) {
        if (i != tag_field::kChecksum) {
            sum += entry[i];
        }
    }
    entry[tag_field::kChecksum] = static_cast<std::uint8_t>(sum);
}

}  // namespace

bool IntensiveUdfScan(FileNode& root, std::int32_t partitionStart,
                      std::span<std::uint8_t, 2048> buffer) {
    ReaderState& state = State();
    TrackInfo& track = root.track != nullptr ? *root.track : *state.track;
    if (CdDevice* device = Device()) {
        device->cancelled = 0;
    }
    state.scanMode = true;
    const std::int32_t end = ScanEnd(track, partitionStart);
    // The partition's first block is marked so that the scan never reads it.
    MarkBlockUsed(partitionStart);
    if (DebugOn()) {
        LogUnusedRuns(partitionStart, end);
    }
    FileNode* collected = NewFileNode(LoadResString(180), false, __FILE__, __LINE__);
    if (collected == nullptr) {
        state.scanMode = false;
        return true;
    }
    collected->flags = node_flags::kDirectory | udf_node_flags::kFoundByScan;
    collected->startBlock = partitionStart;
    collected->size = 32767;
    collected->parent = &root;
    collected->track = &track;
    // The stop flag and the file counter are reset so that the status line counts only this scan's
    // finds.
    StopScan() = false;
    state.filesRead = 0;

    Collection found(*collected);
    int blocksRead = 0;
    int errors = 0;
    int outOfRange = 0;
    {
        QuietReads quiet;
        std::int32_t shownHundred = -1;
        for (std::int32_t block = std::max(partitionStart, 0); block < end; ++block) {
            if (Cancelled()) {
                break;
            }
            if (IsBlockUsed(block)) {
                continue;
            }
            AdvanceProgress();
            // The status is refreshed once for each hundred blocks; blocks 200 to 299 share
            // hundred 2.
            if (block / 100 != shownHundred) {
                shownHundred = block / 100;
                StatusCountText(184, {10048, 10049, 10050}, block, end, Counted(state.filesRead),
                                Counted(errors));
            }
            ++blocksRead;
            if (!ReadEntryBlock(block, buffer)) {
                ++errors;
                const CdDevice* device = Device();
                if (device == nullptr) {
                    break;
                }
                // One maker's drives report the end of the recorded area so.
                if (device->senseAsc == 0xC6 && device->senseAscq == 0x01 &&
                    device->DeviceDescription().starts_with("HP")) {
                    break;
                }
                // Only consecutive out-of-range errors count; any other error or a good read
                // resets the count, and 33 in a row end the scan.
                outOfRange = device->senseAsc == kOutOfRange ? outOfRange + 1 : 0;
                if (outOfRange >= kOutOfRangeLimit) {
                    break;
                }
                continue;
            }
            outOfRange = 0;
            const std::uint16_t id = TagId(buffer);
            if ((id == tag::kExtendedAttributeHeader || id == tag::kFileIdentifier) &&
                CheckUdfTag(buffer, nullptr)) {
                // When the block's first identifier is a parent link, its ICB names the parent
                // directory's file entry. That directory is then read as a whole as well.
                const bool parentFirst =
                    id == tag::kFileIdentifier &&
                    (buffer[identifier_field::kCharacteristics] & identifier_field::kParent) != 0;
                const std::int32_t parentEntry =
                    TranslateUdfBlock(Block32(buffer, identifier_field::kIcbBlock),
                                      Le16(buffer, identifier_field::kIcbPartition));
                found.append(
                    ParseFileIdentifiers(buffer, *collected, IdentifierData::kScannedBlock));
                std::array<std::uint8_t, 2048> entry{};
                if (parentFirst && ReadEntryBlock(parentEntry, entry) &&
                    IsValidTag(entry, tag::kFileEntry)) {
                    found.append(ReadUdfDirectory(*collected, entry));
                }
            } else if (id == tag::kFileEntry && CheckUdfTag(buffer, nullptr) &&
                       !IsVatCandidate(buffer, partitionStart)) {
                // The tag's location must name this block before ReadUdfFileEntry takes its entry
                // block from it.
                Relocate(buffer, block);
                // ReadUdfFileEntry already links the node after found.last(); append then moves
                // the end marker.
                found.append(ReadUdfFileEntry(*collected, found.last(), buffer));
            }
        }
    }
    if (DebugOn()) {
        DebugLog("Intensive scan completed, %d blocks read, %d files found, %d errors", blocksRead,
                 state.filesRead, errors);
    }
    if (collected->firstChild != nullptr) {
        // The collection goes after the root's last child, or becomes the first child when the
        // root has none.
        FileNode* last = root.firstChild;
        while (last != nullptr && last->next != nullptr) {
            last = last->next;
        }
        if (last == nullptr) {
            root.firstChild = collected;
        } else {
            last->next = collected;
            collected->previous = last;
        }
    } else {
        FreeTreeKeepingTable(collected);
    }
    // What the scan found again through the directories goes, then the
    // extents of the whole tree, finds included, are checked for overlaps.
    RemoveDuplicateEntries(&track);
    CheckExtentOverlaps(track);
    state.scanMode = false;
    return true;
}

}  // namespace kel::diag

// ReadUdfVolume: from the anchor to the root directory, with the fallbacks
// that discs of packet-writing programs need (reserve sequence, fixed
// layouts, backward then forward VAT search, an earlier VAT, the file set
// descriptor searched for, and the block scan).
#include <array>
#include <string_view>

#include "diag/fs/iso/iso_format.h"
#include "diag/fs/readers.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/udf_volume.h"
#include "diag/fs/udf/used_block_bitmap.h"
#include "diag/services/debug_log.h"
#include "diag/services/format_text.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/state/pane_hooks.h"
#include "diag/state/volume_label.h"

namespace kel::diag {
namespace {

using namespace udf;

// Each pass either reads a tree or starts the retry with an earlier VAT,
// which ends the passes; the bound only guards against a loop.
constexpr int kMaxAllocationPasses = 4;
// The volume recognition sequence: from block 16 of the track, a few blocks.
constexpr std::int32_t kRecognitionStart = 16;
constexpr std::int32_t kRecognitionBlocks = 16;

// 0 until the partition start is known.
std::int32_t PartitionStart() {
    return State().partitionKnown ? State().partitionStart : 0;
}

// Plain and compressed file set descriptors are both accepted.
bool IsFileSet(std::span<const std::uint8_t> block) {
    const std::uint16_t id = TagId(block);
    return id == tag::kFileSet || id == tag::kCompressedFileSet;
}

// One attempt to read a UDF volume on a track. Run rejects ISO tracks whose block 256 holds
// something else, finds the anchor, and reads the descriptor sequences or takes a layout without
// an anchor. It then clamps the volume end and reads the tree. The members starting with root
// carry the root entry from the file set steps to MakeRoot and the directory reads.
class VolumeReading {
public:
    VolumeReading(TrackInfo& track, std::span<std::uint8_t, 2048> buffer)
        : track_(track), buffer_(buffer), state_(State()) {}

    bool Run() {
        // A non-packet ISO 9660 track whose block 256 holds something other than an anchor is left
        // to its ISO reading, with status 'i'.
        if (!IsPacket(track_) && (track_.flags & track_flags::kIso9660) != 0 &&
            HoldsOtherThanAnchorAt256()) {
            track_.udfStatus = 'i';
            return false;
        }
        bool cancelled = false;
        const Anchor anchor = FindAnchor(track_, buffer_, cancelled);
        if (cancelled) {
            return false;
        }
        // With an anchor the descriptor sequences are read; without one, a guessed layout is
        // tried.
        if (anchor.found ? !ReadSequences(anchor) : !TakeLayoutWithoutAnchor(anchor)) {
            return false;
        }
        LimitVolumeEnd();
        StatusText(173, track_.track, descriptors_.label);
        if (!ReadTree()) {
            return false;
        }
        // On success the track is marked UDF instead of ISO 9660.
        track_.flags = (track_.flags & ~track_flags::kIso9660) | track_flags::kUdf;
        return true;
    }

private:
    // Root means the root entry is read and its folder can be listed. RootAlone makes a root node
    // without reading its contents. Repeat searches the allocation again. GiveUp stops.
    enum class Pass { Root, RootAlone, Repeat, GiveUp };
    enum class Allocation { Found, NotFound, IsoBridge };

    // A short ISO 9660 track has no block 256; that is no error to show.
    bool HoldsOtherThanAnchorAt256() {
        QuietReads quiet;
        // An unreadable block 256 gives false, so the check rejects only a track that has some
        // other content there.
        return ReadBlocks(256, buffer_) && !(IsValidTag(buffer_, tag::kAnchor) &&
                                             Block32(buffer_, tag_field::kLocation) == 256);
    }

    bool ReadSequences(const Anchor& anchor) {
        if (DebugOn()) {
            DebugLog("Located track %d AVDP at %d pointing to %d for %d bytes", track_.track,
                     anchor.block, anchor.main.location, anchor.mainBytes);
        }
        TrackInfo* next = NextTrack(track_);
        // A main sequence past the track's end, followed by an incremental data track, makes that
        // track a continuation and extends this track's end over it.
        if (anchor.main.location >= track_.end && next != nullptr && IsDataTrack(*next) &&
            IsIncremental(*next)) {
            next->flags |= track_flags::kContinuation;
            track_.end = next->end;
        }
        Extent sequence = anchor.main;
        bool reserveLeft = true;
        // The main sequence is tried first, then the reserve sequence once.
        for (;;) {
            const SequenceResult result =
                ReadVolumeSequence(sequence, track_, buffer_, descriptors_);
            if (result != SequenceResult::Read) {
                return false;
            }
            TrackInfo& first = FirstTrack(track_);
            // A sparable map with no table loaded is flagged on the disc's first track.
            if ((first.flags & udf_track_flags::kSparableMap) != 0 &&
                state_.map.kind == MapTable::Kind::None) {
                first.flags |= track_flags::kUdfSparableWithoutTable;
            }
            if (descriptors_.complete()) {
                return true;
            }
            if (!reserveLeft) {
                break;
            }
            reserveLeft = false;
            sequence = anchor.reserve;
            if (DebugOn()) {
                DebugLog("Switching to reserve VRS at %d for %d", sequence.location,
                         sequence.blocks);
            }
            // A reserve extent of zero blocks is read as 16 blocks.
            if (sequence.blocks == 0) {
                sequence.blocks = 16;
            }
        }
        if (DebugOn()) {
            DebugLog("Error reading last VRS, trying to proceed.");
        }
        // Only the disc's first track may fall back to the fixed layout.
        return &FirstTrack(track_) == &track_ && TakeFixedLayout(track_, descriptors_, false);
    }

    bool TakeLayoutWithoutAnchor(const Anchor& anchor) {
        track_.udfStatus = 'j';
        // A guessed layout is tried only when the anchor read failed, on the disc's first track,
        // and when the track is not a plain ISO 9660 recording.
        if (!anchor.readFailed || &FirstTrack(track_) != &track_ || NamesOnlyIso9660()) {
            return false;
        }
        return TakeErasableLayout(track_, descriptors_) ||
               TakeFixedLayout(track_, descriptors_, true);
    }

    // A packet-written track without an anchor is taken for a UDF volume
    // that lost it, unless its recognition sequence from block 16 is an ISO
    // 9660 descriptor set that names no UDF volume: a plain ISO 9660 track
    // written in packets, whose invented layout would hide its files.
    bool NamesOnlyIso9660() {
        QuietReads quiet;
        const std::int64_t first = std::int64_t{track_.start} + kRecognitionStart;
        // An unreadable first block gives false. A read failure after it counts as the end of an
        // ISO-only sequence, so it gives true.
        for (std::int64_t block = first; block < first + kRecognitionBlocks; ++block) {
            if (!ReadBlocks(static_cast<std::int32_t>(block), buffer_)) {
                return block > first;
            }
            const std::string_view id(reinterpret_cast<const char*>(buffer_.data()) + 1, 5);
            if (id == "NSR02" || id == "NSR03") {
                return false;
            }
            if (block == first && !iso::HasStandardIdentifier(buffer_)) {
                return false;
            }
        }
        return true;
    }

    void LimitVolumeEnd() {
        // With partition start 1000 and length 50000 the end is 51000. If the track after this
        // one, skipping a continuation, starts at 40000, the track is flagged, and the end is cut
        // to 40000 unless errors are accepted.
        state_.volumeEnd = state_.partitionStart + state_.partitionLength;
        TrackInfo* next = NextTrack(track_);
        if (next == nullptr) {
            return;
        }
        const TrackInfo* after =
            (next->flags & track_flags::kContinuation) != 0 ? next->next : next;
        if (after != nullptr && state_.volumeEnd > after->start) {
            track_.flags |= track_flags::kUdfBeyondNextTrack;
            if (Options().acceptErrors == 0) {
                state_.volumeEnd = after->start;
            }
        }
    }

    bool ReadTree() {
        // A pass retries only when it is not already a retry, directories were enabled and no file
        // was read. The track must also carry neither the allocation-not-found nor the
        // forward-search flag, and structure errors must have occurred. A VAT found backward, or a
        // file set read without a VAT, can thus lead to one retry.
        for (int pass = 0; pass < kMaxAllocationPasses; ++pass) {
            if (!ReadRoot()) {
                return false;
            }
            const std::uint32_t found =
                track_.flags & (track_flags::kUdfAllocationNotFound | track_flags::kUdfVatBySearch);
            // A root read without fault that holds nothing is an empty
            // volume (freshly formatted, or emptied by its last session), not
            // a damaged table: an earlier VAT is sought only after errors.
            if ((track_.flags & udf_track_flags::kEarlierVatRetry) != 0 ||
                !state_.directoriesEnabled || state_.filesRead != 0 || found != 0 ||
                !state_.structureErrors) {
                // The block scan runs only with a used-block bitmap, and after errors or when the
                // intensive scan option is set.
                if (UsedBlockBitmap() != nullptr &&
                    (state_.structureErrors || Options().intensiveUdfScan != 0)) {
                    // The scan's overlap pass reads file entries relative to
                    // the track's partition start.
                    track_.partitionStart = PartitionStart();
                    IntensiveUdfScan(*track_.root, state_.partitionStart, buffer_);
                }
                break;
            }
            // A VAT disc of which no file could be read: the last session's
            // VAT may be the damaged part, so an earlier one is tried.
            if (DebugOn()) {
                DebugLog("Trying to locate prior VAT due to errors...");
            }
            state_.structureErrors = false;
            track_.flags |= udf_track_flags::kEarlierVatRetry;
            // The tree is dropped; the next FindVat sees kEarlierVatRetry and searches below the
            // remembered VAT.
            FreeFileTree(track_.root);
            track_.root = nullptr;
        }
        return track_.root != nullptr;
    }

    // Steps from the allocation information to the root node; false when
    // the track holds no usable UDF volume after all.
    bool ReadRoot() {
        // Repeats while FindFileSet asks for it, bounded by kMaxAllocationPasses. A Repeat still
        // pending at the bound ends the reading.
        Pass pass = Pass::Repeat;
        for (int round = 0; round < kMaxAllocationPasses && pass == Pass::Repeat; ++round) {
            const Allocation allocation = FindAllocation();
            if (allocation == Allocation::IsoBridge) {
                return false;
            }
            pass = allocation == Allocation::Found ? FindFileSet() : Pass::RootAlone;
        }
        if (pass == Pass::GiveUp || pass == Pass::Repeat) {
            return false;
        }
        FileNode* root = MakeRoot();
        if (root == nullptr) {
            return false;
        }
        // Folders are read only from a root entry taken without structure errors; otherwise the
        // root stays empty.
        if (pass == Pass::Root && !state_.structureErrors) {
            state_.directoriesRead = {rootBlock_};
            ClearTreeFindings();
            root->firstChild = ReadUdfDirectory(*root, rootEntry_);
        }
        RetryWithoutChecksums(*root, pass == Pass::Root);
        return true;
    }

    Allocation FindAllocation() {
        // A type 2 map or a read-only volume needs no VAT.
        if (state_.type2Map || descriptors_.readOnly) {
            state_.directoriesEnabled = true;
            return Allocation::Found;
        }
        // The order is a backward VAT search, the ISO bridge check (skipped on the retry), a
        // forward search, then a file set written in place.
        if (FindVat(buffer_, track_, state_.partitionStart, false)) {
            return Allocation::Found;
        }
        if ((track_.flags & udf_track_flags::kEarlierVatRetry) == 0 &&
            IsIsoBridge(track_, buffer_)) {
            if (DebugOn()) {
                DebugLog("Switching to ISO-9660 directory");
            }
            return Allocation::IsoBridge;
        }
        if (FindVat(buffer_, track_, state_.partitionStart, true)) {
            return Allocation::Found;
        }
        if (HoldsPlainFileSet()) {
            return Allocation::Found;
        }
        // Clears the device's cancel flag, so a cancel that ended the VAT search no longer stops
        // the loops that follow.
        if (CdDevice* device = Device()) {
            device->cancelled = 0;
        }
        // With no allocation found, the root is made alone and directories are not read.
        track_.flags |= track_flags::kUdfAllocationNotFound;
        state_.directoriesEnabled = false;
        state_.structureErrors = true;
        rootBlock_ = 0;
        return Allocation::NotFound;
    }

    // A partition written in place needs no VAT: its file set lies where
    // the logical volume says, untranslated.
    bool HoldsPlainFileSet() {
        // Reference 1 maps the location through the partition. Without a loaded table that only
        // adds the partition start.
        const std::int32_t block = TranslateUdfBlock(descriptors_.fileSetLocation, 1);
        if (!descriptors_.writtenInPlace || state_.map.kind != MapTable::Kind::None ||
            !ReadBlocks(block, buffer_) || !IsFileSet(buffer_)) {
            return false;
        }
        if (DebugOn()) {
            DebugLog("No VAT found, reading the partition as a plain one");
        }
        track_.udfStatus = 0;
        state_.directoriesEnabled = true;
        return true;
    }

    Pass FindFileSet() {
        StatusText(173, track_.track, descriptors_.label);
        if (state_.map.kind != MapTable::Kind::None) {
            state_.directoriesEnabled = true;
        }
        // A zero result makes the file set descriptor be searched for. The search runs from the
        // last descriptor block read to the end of the next track, or of this one.
        std::int32_t block = MarkBlockUsed(TranslateUdfBlock(descriptors_.fileSetLocation, 1));
        if (block == 0) {
            const TrackInfo* next = NextTrack(track_);
            block = FindFileSetDescriptor(descriptors_.lastBlockRead,
                                          (next != nullptr ? next->end : track_.end) - 1, buffer_);
            // Nothing found on track 1 or earlier ends the reading.
            if (block == 0 && track_.track <= 1) {
                if (DebugOn()) {
                    DebugLog("No file descriptor found, nothing to process here");
                }
                return Pass::GiveUp;
            }
        }
        // An unreadable descriptor block still gives a root node, with errors recorded.
        if (!ReadBlocks(block, buffer_)) {
            state_.structureErrors = true;
            rootBlock_ = 0;
            return Pass::RootAlone;
        }
        Dump(buffer_, "File Set Descriptor");
        if (IsFileSet(buffer_)) {
            return TakeFileSet();
        }
        // With no valid file set descriptor, partition block 1 is tried. If it holds a file
        // identifier, it is used as the root's data directly.
        const std::int32_t first = TranslateUdfBlock(1, 1);
        if (first >= state_.partitionStart && first < state_.volumeEnd &&
            ReadBlocks(first, buffer_) && IsValidTag(buffer_, tag::kFileIdentifier)) {
            if (DebugOn()) {
                DebugLog("Invalid FSD, able to read root at %d, continuing.", first);
            }
            rootBlock_ = first;
            std::copy(buffer_.begin(), buffer_.end(), rootEntry_.begin());
            return Pass::Root;
        }
        // The untranslated location is tried next, with reference 0 adding only the partition
        // start.
        if (ReadBlocks(TranslateUdfBlock(descriptors_.fileSetLocation, 0), buffer_) &&
            IsFileSet(buffer_)) {
            return TakeFileSet();
        }
        // On the earlier-VAT retry the retry is abandoned. filesRead 1 keeps ReadTree from
        // starting it again, and Repeat reruns the allocation search without the retry limit.
        if ((track_.flags & udf_track_flags::kEarlierVatRetry) != 0) {
            state_.filesRead = 1;
            track_.flags &= ~udf_track_flags::kEarlierVatRetry;
            state_.structureErrors = true;
            return Pass::Repeat;
        }
        // Last resort: the whole partition is searched for the descriptor.
        if (FindFileSetDescriptor(state_.partitionStart - 1, state_.volumeEnd - 1, buffer_) == 0) {
            return Pass::GiveUp;
        }
        return TakeFileSet();
    }

    // The file set descriptor is in the buffer.
    Pass TakeFileSet() {
        if (TagId(buffer_) == tag::kCompressedFileSet) {
            track_.flags |= udf_track_flags::kCompressedFileSet;
        }
        const std::int32_t logical = Block32(buffer_, file_set_field::kRootBlock);
        const std::uint16_t reference = Le16(buffer_, file_set_field::kRootPartition);
        // The root's block is translated through the partition reference that the descriptor
        // gives.
        rootBlock_ = MarkBlockUsed(TranslateUdfBlock(logical, reference));
        rootSize_ = Le32(buffer_, file_set_field::kRootLength);
        rootDate_ = UdfTimestampToDate(Tail(buffer_, file_set_field::kRecordingTime));
        if (DebugOn()) {
            DebugLog("Partition starts at %d for %d, Root directory at %d(%d), translated to %d",
                     state_.partitionStart, state_.partitionLength, logical, reference, rootBlock_);
        }
        // A root outside the partition's readable range, or unreadable, gives a root node alone.
        if (rootBlock_ < state_.partitionStart || rootBlock_ >= state_.volumeEnd ||
            !ReadEntryBlock(rootBlock_, rootEntry_)) {
            state_.structureErrors = true;
            return Pass::RootAlone;
        }
        return Pass::Root;
    }

    FileNode* MakeRoot() {
        SetCurrentVolumeLabel(descriptors_.label);
        const FormatArg args[] = {FormatArg(descriptors_.label), FormatArg(track_.session)};
        // The name is cut to kRootNameRoom.
        const std::string name = FormatText("\\ %s (Session %d)", args, kRootNameRoom);
        FileNode* root = NewFileNode(name, true, __FILE__, __LINE__);
        if (root == nullptr) {
            return nullptr;
        }
        root->track = &track_;
        root->startBlock = rootBlock_;
        root->size = rootSize_;
        root->recordingDate = rootDate_;
        // The root's translated block and the logical volume descriptor's block are kept in the
        // reserved fields.
        root->reserved1 = static_cast<std::uint32_t>(rootBlock_);
        root->reserved2 = static_cast<std::uint32_t>(descriptors_.logicalVolumeBlock);
        root->flags = node_flags::kDirectory;
        track_.root = root;
        return root;
    }

    // Rereads the tree with checksums ignored only when a checksum error occurred, no file was
    // read and checksums were not already ignored. This happens at most once per reading.
    void RetryWithoutChecksums(FileNode& root, bool rootReadable) {
        if (!state_.checksumError) {
            return;
        }
        if (DebugOn()) {
            DebugLog("Checksum error in UDF file entries, recycling...FileCount=%d, bIgnCkSum=%d",
                     state_.filesRead, state_.ignoreChecksums);
        }
        if (state_.filesRead != 0 || state_.ignoreChecksums) {
            return;
        }
        track_.flags |= track_flags::kUdfChecksumsIgnored;
        state_.checksumError = false;
        state_.structureErrors = false;
        state_.ignoreChecksums = true;
        // The table is kept because the reread still translates blocks through it.
        FreeTreeKeepingTable(root.firstChild);
        root.firstChild = nullptr;
        root.count = 0;
        // Without a readable root entry, the root stays empty after the reset.
        if (rootReadable) {
            state_.directoriesRead = {rootBlock_};
            ClearTreeFindings();
            root.firstChild = ReadUdfDirectory(root, rootEntry_);
        }
    }

    TrackInfo& track_;
    std::span<std::uint8_t, 2048> buffer_;
    ReaderState& state_;
    VolumeDescriptors descriptors_;
    std::array<std::uint8_t, 2048> rootEntry_{};
    std::int32_t rootBlock_ = 0;
    std::uint32_t rootSize_ = 0;
    std::array<std::uint8_t, 7> rootDate_{};
};

}  // namespace

bool ReadUdfVolume(TrackInfo& track, std::span<std::uint8_t, 2048> buffer) {
    if (DebugOn()) {
        DebugLog("Checking for UDF filesystem on track %d", track.track);
    }
    // Emptied before ResetState, which carries the table over, so each reading starts without one.
    FreeUdfTable();
    ResetState(track);
    // A failed bitmap allocation only shows a message; the reading continues without the block
    // scan.
    if (!AllocateUsedBlockBitmap(State().discEnd)) {
        ShowMessage(179);
    }
    const bool made = VolumeReading(track, buffer).Run();
    if (made) {
        // Findings are reported only for a volume that was read.
        ReportFoldersLeftUnread(track, State().foldersLeftUnread, State().firstFolderLeftUnread);
        ShowCountMessage(State().damagedIdentifiers, 10023, 279, track.track,
                         State().firstDamagedIdentifierFolder);
        ShowCountMessage(static_cast<std::int64_t>(State().unreadableEntries.size()), 10024, 280,
                         track.track, State().firstUnreadableEntry);
    }
    // Stored on the track whether or not the reading succeeded; it is 0 when the start never
    // became known.
    track.partitionStart = PartitionStart();
    FreeUsedBlockBitmap();
    // The table is released after each reading, as it was at its start.
    FreeUdfTable();
    return made;
}

}  // namespace kel::diag

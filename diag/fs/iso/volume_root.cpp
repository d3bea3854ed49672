// What the ISO 9660, Joliet and High Sierra volume readers do alike: the
// volume's end, its label, its root node and the closing report.
#include <algorithm>

#include "diag/fs/iso/iso_scan.h"
#include "diag/fs/readers.h"
#include "diag/services/messages.h"
#include "diag/state/volume_label.h"

namespace kel::diag {

// When another track follows, the volume ends with this track. Otherwise it is start plus volume
// size, capped at kMaxVolumeEnd: start 100 and size 1000 give 1100.
std::int32_t VolumeEndFor(const TrackInfo& track, std::uint32_t volumeSpaceSize) {
    if (track.next != nullptr) {
        return track.end;
    }
    const std::int64_t end = std::int64_t{track.start} + volumeSpaceSize;
    return static_cast<std::int32_t>(std::min<std::int64_t>(end, iso::kMaxVolumeEnd));
}

// directoryEnd is the smallest of VolumeEndLimit + 1, the track's end (only when that lies past
// its start) and start + size (only when size is not zero). With start 100, size 1000 and no next
// track, the limit is 1100, and 1101 drops to 1100.
void SetVolumeEnd(IsoScan& scan, std::uint32_t volumeSpaceSize) {
    const TrackInfo& track = scan.track;
    scan.state.VolumeEndLimit = VolumeEndFor(track, volumeSpaceSize);
    std::int64_t end = std::int64_t{scan.state.VolumeEndLimit} + 1;
    if (track.end > track.start) {
        end = std::min<std::int64_t>(end, track.end);
    }
    if (volumeSpaceSize != 0) {
        end = std::min(end, std::int64_t{track.start} + volumeSpaceSize);
    }
    scan.state.directoryEnd = end;
}

// The label is cut at the first NUL; when there is none, find gives npos and min keeps the whole
// text. Trailing spaces are then removed, so "DISC  " becomes "DISC". A label of spaces only
// becomes empty, because npos + 1 wraps to 0.
std::string VolumeLabel(std::string_view identifier) {
    std::string label(identifier);
    label.resize(std::min(label.size(), label.find('\0')));
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

// The volume label is set before the node is allocated, so it stays set even when null is
// returned. A null return leaves track.root as it was.
FileNode* MakeRootNode(IsoScan& scan, std::string_view label) {
    SetCurrentVolumeLabel(label);
    const FormatArg args[] = {label, static_cast<int>(scan.track.session)};
    const std::string name = FormatText("\\ %s (Session %d)", args, kRootNameRoom);
    FileNode* root = NewFileNode(name, true, __FILE__, __LINE__);
    if (root == nullptr) {
        return nullptr;
    }
    root->track = &scan.track;
    root->flags = node_flags::kDirectory;
    scan.track.root = root;
    return root;
}

// The path-table shift is added first. Only a block still below the track's start is moved by the
// track's start, and only on an offset image. For example, a recorded block 20 on a track starting
// at 1000 becomes 1020.
std::int64_t AdjustedBlock(const IsoScan& scan, std::uint32_t recorded, bool addShift) {
    std::int64_t block = recorded;
    if (addShift) {
        block += scan.state.PathTableShift;
    }
    if (block < scan.track.start && scan.state.OffsetImage) {
        block += scan.track.start;
    }
    return block;
}

// Reads rootBlock relative to the track's start. It accepts the block only when the record length
// is between kDotRecordLength and 127, the directory flag is set and the dot identifier is
// present. Only then does it set OffsetImage, which AdjustedBlock depends on.
bool ProbeOffsetImage(IsoScan& scan, std::uint32_t rootBlock) {
    TrackedBuffer buffer(iso::kBlockSize, __FILE__, __LINE__);
    if (!buffer) {
        return false;
    }
    const std::span<std::uint8_t> data = buffer.bytes();
    const std::int64_t block = std::int64_t{rootBlock} + scan.track.start;
    if (!ReadBlock(scan.device, block, data)) {
        return false;
    }
    if (Options().debugMode) {
        DumpSector(data, static_cast<int>(block), "Root directory block");
    }
    const std::uint8_t length = data[iso::record::kLength];
    if (length < iso::record::kDotRecordLength || length > 127 ||
        (data[iso::record::kIsoFlags] & iso::record::kDirectoryFlag) == 0 ||
        !iso::HasDotIdentifier(data)) {
        return false;
    }
    scan.state.OffsetImage = true;
    IsoLog("Image offset detected, processing offset image");
    return true;
}

// Exactly one error gives message 10020, several give message 241 with the count, and none gives
// no message. The two reports that follow are made in every case.
void ReportDirectoryReadErrors(const IsoScan& scan) {
    if (scan.state.DirectoryReadErrors == 1) {
        ShowMessage(10020);
    } else if (scan.state.DirectoryReadErrors != 0) {
        ShowMessage(241, scan.state.DirectoryReadErrors);
    }
    ReportFoldersLeftUnread(scan.track, scan.state.foldersLeftUnread,
                            scan.state.firstFolderLeftUnread);
    ReportDirectoryDamage(scan);
}

}  // namespace kel::diag

// The ISO 9660 path: a primary volume descriptor's tree, read with ISO
// identifiers and Rock Ridge names.
#include "diag/fs/iso/iso_scan.h"
#include "diag/fs/readers.h"
#include "diag/services/messages.h"
#include "diag/state/pane_hooks.h"
#include "diag/state/program_flags.h"

namespace kel::diag {
namespace {

// True when the program is closing or the drive's reading was cancelled. CloseRequested is asked
// on every call, and in debug mode a log line records which of the two stopped the scan.
bool abortRequested(const IsoScan& scan) {
    const bool close = CloseRequested();
    if (!close && !scan.device.cancelled) {
        return false;
    }
    IsoLog("Abort requested during directory scan, Abort=%d, CloseReq=%d",
           static_cast<int>(scan.device.cancelled), static_cast<int>(close));
    return true;
}

}  // namespace

// The order matters: the offset probe must run before SetVolumeEnd, FindPathTableShift and
// AdjustedBlock, because AdjustedBlock reads OffsetImage and PathTableShift. Once a root node
// exists the result is true, even if its directory gives no entries.
bool ReadIsoVolume(IsoScan& scan, iso::Bytes descriptor) {
    TrackInfo& track = scan.track;
    if (abortRequested(scan)) {
        return false;
    }
    if (StopScan()) {
        ShowMessage(155, static_cast<int>(track.track));
        return false;
    }
    const iso::Bytes rootRecord =
        iso::Field(descriptor, iso::descriptor::kRootRecord, iso::record::kDotRecordLength);
    const std::uint32_t rootBlock = iso::Le32(rootRecord, iso::record::kExtent);
    // An image mastered to start at block 0 but written further on: its
    // root lies at its recorded block plus the track start.
    if (std::int64_t{rootBlock} < track.start) {
        IsoLog("Directory before track, trying offset: %d, %d", rootBlock, track.start);
        // If no . record is found at the offset place, the track is given up with a message
        // instead of reading directories from blocks before the track start.
        if (!ProbeOffsetImage(scan, rootBlock)) {
            ShowMessage(204, static_cast<int>(track.track));
            return false;
        }
    }
    // Either mark, the system identifier or the XA label, sets the CD-i flag.
    if (iso::Matches(descriptor, iso::descriptor::kSystemId, iso::descriptor::kCdiBridge) ||
        iso::Matches(descriptor, iso::descriptor::kXaLabelAt, iso::descriptor::kXaLabel)) {
        track.flags |= track_flags::kCdiBridge;
    }
    // The volume end has to be set before the directory walk, which stops at directoryEnd.
    SetVolumeEnd(scan, iso::Le32(descriptor, iso::descriptor::kVolumeSpaceSize));
    FindPathTableShift(scan, iso::Le32(descriptor, iso::descriptor::kPathTableL), rootBlock);

    const iso::Bytes identifier =
        iso::Field(descriptor, iso::descriptor::kVolumeId, iso::descriptor::kVolumeIdLength);
    const std::string label =
        VolumeLabel({reinterpret_cast<const char*>(identifier.data()), identifier.size()});
    FileNode* root = MakeRootNode(scan, label);
    if (root == nullptr) {
        IsoLog("No directory information collected.");
        return false;
    }
    // The recorded root block gets the path-table shift, and for an offset image also the track
    // start. For example, recorded block 20 with shift 2 becomes block 22, or 15022 on an offset
    // image whose track starts at 15000.
    const std::int64_t start = AdjustedBlock(scan, rootBlock, true);
    root->startBlock = static_cast<std::int32_t>(start);
    // A root that claims no length still has its one block.
    const std::uint32_t length = iso::Le32(rootRecord, iso::record::kDataLength);
    root->size = length != 0 ? length : iso::kBlockSize;
    TakeRecordingDate(rootRecord, *root);

    StatusText(129, static_cast<int>(track.track), label);
    // Drive reads stay quiet for the whole walk and are loud again before the tree is shown.
    scan.device.quiet = 1;
    root->firstChild = ReadIsoDirectory(scan, *root, start, root->size);
    scan.device.quiet = 0;
    // Called here only for its log line; whatever the walk read is still added to the tree.
    abortRequested(scan);
    AddDirectoryToTree(*root);
    ReportDirectoryReadErrors(scan);
    return true;
}

}  // namespace kel::diag

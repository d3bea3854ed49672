/*
 * Turns a file node into the list of disc byte runs that hold its data, choosing a reader by the
 * track's flags: HFS allocation blocks found through the volume and its catalog, UDF allocation
 * descriptors read from the file entry and its continuation blocks, or otherwise the node's extent
 * list or start block. Every run goes through AddRun, which cuts it so that the runs together
 * never exceed the node's size. FileRunsOf then names a problem when the runs fall short of that
 * size. A failure leaves a problem text, and the runs gathered before it stay in the result.
 */
#include "diag/ui/copy/file_runs.h"

#include <algorithm>
#include <array>

#include "diag/device/device_access.h"
#include "diag/fs/hfs/hfs_catalog_extents.h"
#include "diag/fs/hfs/hfs_volume.h"
#include "diag/fs/udf/extended_file_entry.h"
#include "diag/fs/udf/udf_entry.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/model/track_info.h"
#include "diag/ui/copy/hfs_fork.h"

namespace kel::diag {
namespace {

// A chain of allocation extents longer than this is damage, not a file.
constexpr int kMaxContinuations = 256;
// HFS flag: the data fork is empty or lies in more than one piece.
constexpr std::uint16_t kHfsNotOnePiece = 8;

using Block = std::array<std::uint8_t, kCopyBlockBytes>;

bool ReadBlock(std::int64_t block, Block& out) {
    CdDevice* device = CurrentDevice();
    // The range check keeps a negative or too-large block from wrapping in the cast to an unsigned
    // sector number; with no current device the read fails.
    return device != nullptr && block >= 0 && block <= INT32_MAX &&
           device->ReadSectors(static_cast<std::uint32_t>(block), out, 1);
}

// Adds a run, cut so that the runs never hold more than `size` bytes.
void AddRun(FileRuns& result, DiscRun run, std::uint64_t size) {
    // Example: with size 5000 and earlier runs holding 4096 bytes, a 2048-byte run is cut to 904.
    // If earlier runs already hold the whole size, the inner min keeps the subtraction at 0
    // instead of wrapping, and the empty run is dropped.
    std::uint64_t held = 0;
    for (const DiscRun& earlier : result.runs) {
        held += earlier.length;
    }
    run.length = std::min(run.length, size - std::min(size, held));
    if (!run.embedded.empty()) {
        // Embedded bytes are trimmed along with the length, so the copy loop never writes past the
        // file's size.
        run.embedded.resize(static_cast<std::size_t>(run.length));
    }
    if (run.length > 0) {
        result.runs.push_back(std::move(run));
    }
}

DiscRun BlockRun(std::int64_t block, std::uint64_t length) {
    // Converts a block number to a disc byte address: block 10 starts at byte 20480.
    return {static_cast<std::uint64_t>(block) * kCopyBlockBytes, length, false, {}};
}

void IsoRuns(const FileNode& node, FileRuns& result) {
    if ((node.flags & node_flags::kExtentList) != 0 && node.extents != nullptr) {
        for (std::uint32_t i = 0; i < node.count; ++i) {
            const FileExtent& extent = node.extents[i];
            // A negative extent start ends the search with a problem, but runs added for earlier
            // extents stay in the result.
            if (extent.start < 0) {
                result.problem = "an extent lies beyond the volume";
                return;
            }
            AddRun(result, BlockRun(extent.start, extent.length), node.size);
        }
        return;
    }
    // Without an extent list the file is taken as one contiguous run from its start block, as long
    // as its size.
    AddRun(result, BlockRun(node.startBlock, node.size), node.size);
}

// The allocation blocks start where the reader finds the catalog.
bool HfsRuns(const FileNode& node, FileRuns& result) {
    hfs::HfsAccess access;
    if (node.track == nullptr || !hfs::OpenHfsVolume(*node.track, access)) {
        result.problem = "the HFS volume cannot be opened";
        return false;
    }
    if (access.allocationBlockSize == 0) {
        result.problem = "the HFS volume records no allocation block size";
        return false;
    }
    if (!hfs::FindHfsCatalog(access)) {
        result.problem = "the HFS catalog cannot be found";
        return false;
    }
    // blocksStart is the byte address where allocation block 0 begins; a file's allocation block n
    // then starts at blocksStart plus n times the allocation block size.
    const std::uint64_t blocksStart = (access.base + access.allocationStart) * hfs::kBlockBytes;
    const std::uint64_t blockBytes = access.allocationBlockSize;
    // With the flag clear the fork is one piece at startBlock. Example: with an allocation block
    // size of 4096 and startBlock 3, it begins 12288 bytes after blocksStart.
    if ((node.flags & kHfsNotOnePiece) == 0) {
        AddRun(result,
               {blocksStart + static_cast<std::uint32_t>(node.startBlock) * blockBytes,
                node.size,
                false,
                {}},
               node.size);
        return true;
    }
    // A fork in several pieces is looked up in the catalog by the parent's id, held in reserved1,
    // together with the name; a node without a parent cannot be looked up.
    const auto extents = node.parent == nullptr
                             ? std::nullopt
                             : FindHfsDataExtents(access, node.parent->reserved1, node.name);
    if (!extents) {
        result.problem = "its catalog record cannot be read";
        return false;
    }
    std::uint64_t held = 0;
    for (const hfs::HfsExtent& extent : *extents) {
        AddRun(result,
               {blocksStart + extent.start * blockBytes, extent.count * blockBytes, false, {}},
               node.size);
        // Extents cover whole allocation blocks, so held may exceed the size; AddRun has already
        // cut the runs to it. held only falls short when the record's extents end before the data
        // does.
        held += extent.count * blockBytes;
    }
    if (held < node.size) {
        result.problem = "its data fork goes on in the extents overflow file";
        return false;
    }
    return true;
}

std::int64_t UdfExtentBlock(const FileNode& node, const udf::AllocationDescriptor& descriptor,
                            udf::AllocationType type) {
    const TrackInfo& track = *node.track;
    // Later tracks of some discs record their files with absolute blocks.
    if (type == udf::AllocationType::Long && descriptor.partition == 0 && track.track > 2) {
        return descriptor.position;
    }
    // Otherwise the position counts from the partition start: with partitionStart 100, position 10
    // is disc block 110.
    return std::int64_t{track.partitionStart} + descriptor.position;
}

void UdfRuns(const FileNode& node, FileRuns& result) {
    Block entry{};
    // For UDF nodes, reserved1 holds the block of the file's entry.
    if (!ReadBlock(node.reserved1, entry)) {
        result.problem = "the file entry cannot be read";
        return;
    }
    udf::ToPlainFileEntry(entry);
    if (udf::Le16(entry, udf::tag_field::kIdentifier) != udf::tag::kFileEntry) {
        result.problem = "the file entry is damaged";
        return;
    }
    const udf::AllocationType type = udf::EntryAllocationType(entry);
    std::span<const std::uint8_t> area = udf::AllocationArea(entry);
    if (type == udf::AllocationType::Embedded) {
        // Embedded data lies inside the entry's allocation area; it becomes one run that AddRun
        // trims to the file's size.
        AddRun(result, {0, area.size(), false, {area.begin(), area.end()}}, node.size);
        return;
    }
    if (type == udf::AllocationType::Extended) {
        result.problem = "extended allocation descriptors are not read";
        return;
    }
    Block continuation{};
    int continuations = 0;
    for (std::size_t at = 0;;) {
        udf::AllocationDescriptor descriptor;
        // The loop's normal end is an empty or unreadable descriptor; if the runs gathered by then
        // are short, FileRunsOf reports it.
        if (!udf::DescriptorAt(area, at, type, descriptor) || descriptor.empty()) {
            return;
        }
        at += udf::DescriptorSize(type);
        if (descriptor.type == udf::kNextExtentType) {
            // Each continuation replaces the descriptor area with the one in the next allocation
            // extent block. The counter stops a chain that loops back on itself after 256 blocks.
            if (++continuations > kMaxContinuations ||
                !ReadBlock(UdfExtentBlock(node, descriptor, type), continuation) ||
                udf::Le16(continuation, udf::tag_field::kIdentifier) !=
                    udf::tag::kAllocationExtent) {
                result.problem = "a block of allocation descriptors cannot be read";
                return;
            }
            const std::span<const std::uint8_t> descriptors =
                std::span<const std::uint8_t>(continuation)
                    .subspan(udf::extent_field::kDescriptors);
            // The recorded allocation length limits the area, capped at what the block holds after
            // its header.
            area = descriptors.first(std::min<std::size_t>(
                udf::Le32(continuation, udf::extent_field::kAllocationLength), descriptors.size()));
            at = 0;
            continue;
        }
        // The packet writer's compressed extents hold other bytes than the
        // file's; only the reader's own data access expands them.
        if ((node.track->flags & udf_track_flags::kCompressedFileSet) != 0 &&
            descriptor.useFlags != 0 && descriptor.compressedLength > 0 &&
            descriptor.compressedLength < descriptor.length) {
            result.problem = "its data is stored compressed";
            return;
        }
        // Type 0 is recorded data; any other type becomes a run of zeros that reads nothing from
        // the disc.
        if (descriptor.type == 0) {
            AddRun(result, BlockRun(UdfExtentBlock(node, descriptor, type), descriptor.length),
                   node.size);
        } else {
            AddRun(result, {0, descriptor.length, true, {}}, node.size);
        }
    }
}

}  // namespace

FileRuns FileRunsOf(const FileNode& node) {
    FileRuns result;
    // An empty file gets no runs and no problem, so the copy still creates it as an empty file.
    if (node.size == 0) {
        return result;
    }
    if (node.startBlock < 0 || node.track == nullptr) {
        result.problem = "the reader found no place for its data";
        return result;
    }
    const std::uint32_t flags = node.track->flags;
    if ((flags & track_flags::kHfs) != 0) {
        HfsRuns(node, result);
    } else if ((flags & track_flags::kUdf) != 0) {
        UdfRuns(node, result);
    } else {
        IsoRuns(node, result);
    }
    // Runs are only ever cut, never lengthened, so held can reach node.size but never exceed it; a
    // shortfall with no earlier problem becomes the problem here.
    std::uint64_t held = 0;
    for (const DiscRun& run : result.runs) {
        held += run.length;
    }
    if (result.problem.empty() && held < node.size) {
        result.problem = "its extents hold less than its size";
    }
    return result;
}

}  // namespace kel::diag

/*
 * Opens an HFS volume on a data track and fills an HfsAccess for it. It checks block 0's driver
 * descriptor, walks the partition map for the Apple_HFS entry, moves the base to that partition
 * and parses its master directory block. Every read goes through ReadHfsBlock, which turns a
 * 512-byte block, relative to access.base, into one disc block read from the current device.
 * UsedExtents and FileAllocationBlock map a file's allocation block index through its extents.
 */
#include "diag/fs/hfs/hfs_volume.h"

#include <algorithm>
#include <array>
#include <limits>

#include "diag/device/device_access.h"
#include "diag/fs/hfs/mac_roman.h"
#include "diag/services/debug_log.h"

namespace kel::diag::hfs {

namespace {

// One disc block read holds kBlocksPerDiscBlock partition blocks.
constexpr std::size_t kDiscBlockBytes = kBlockBytes * kBlocksPerDiscBlock;
// A map of more entries than this is damage, not a layout to walk.
constexpr std::uint32_t kMaxMapEntries = 1024;

bool debugOn() {
    return logSwitches().debugMode;
}

// The partition map entry of type Apple_HFS; its physical start, or false.
bool FindHfsPartition(HfsAccess& access, std::uint64_t& physicalStart) {
    std::array<std::uint8_t, kBlockBytes> entry{};
    // Starts at 1 so that entry 1 is read; that entry then gives the real count.
    std::uint32_t entries = 1;
    for (std::uint32_t index = 1; index <= entries; ++index) {
        if (!ReadHfsBlock(access, index, entry)) {
            return false;
        }
        const BigEndianBytes in(entry);
        // A block without the entry signature ends the search with false, even before the count is
        // reached.
        if (in.u16(partition_entry::kSignature) != partition_entry::kSignatureValue) {
            return false;
        }
        if (index == 1) {
            // Capped: a map claiming 5000 entries is walked only to 1024.
            entries = std::min(in.u32(partition_entry::kMapEntries), kMaxMapEntries);
        }
        if (in.text(partition_entry::kType, partition_entry::kTextRoom) !=
            partition_entry::kHfsType) {
            continue;
        }
        // A volume that does not start at the partition's first block is
        // not one this reader knows how to place.
        if (in.u32(partition_entry::kDataStart) != 0) {
            return false;
        }
        access.partitionName =
            MacRomanToText(in.text(partition_entry::kName, partition_entry::kTextRoom));
        physicalStart = in.u32(partition_entry::kPhysicalStart);
        if (debugOn()) {
            DumpBlock(entry, kBlockBytes, "Partition Map");
        }
        return true;
    }
    return false;
}

}  // namespace

std::vector<HfsExtent> UsedExtents(const ExtentRecord& record) {
    std::vector<HfsExtent> used;
    for (const HfsExtent& extent : record) {
        // The first extent with a zero count ends the record; any after it are ignored.
        if (extent.count == 0) {
            break;
        }
        used.push_back(extent);
    }
    return used;
}

std::optional<std::uint32_t> FileAllocationBlock(std::span<const HfsExtent> extents,
                                                 std::uint32_t index) {
    for (const HfsExtent& extent : extents) {
        // Worked example: extents {10,3},{50,4} and index 5: 5 is not below 3, so index becomes 2,
        // then 2 < 4 gives block 52.
        if (index < extent.count) {
            return std::uint32_t{extent.start} + index;
        }
        index -= extent.count;
    }
    return std::nullopt;
}

bool ReadHfsBlock(const HfsAccess& access, std::uint64_t index,
                  std::span<std::uint8_t, kBlockBytes> out) {
    CdDevice* device = CurrentDevice();
    const std::uint64_t block = access.base + index;
    // Worked example with four blocks to a disc block: base 400 and index 6 give block 406, disc
    // block 101, and the slice at 2 times kBlockBytes.
    const std::uint64_t discBlock = block / kBlocksPerDiscBlock;
    if (device == nullptr || discBlock > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    std::array<std::uint8_t, kDiscBlockBytes> sector{};
    if (!device->ReadSectors(static_cast<std::uint32_t>(discBlock), sector, 1)) {
        return false;
    }
    const std::size_t quarter = static_cast<std::size_t>(block % kBlocksPerDiscBlock);
    std::copy_n(sector.begin() + static_cast<std::ptrdiff_t>(quarter * kBlockBytes), kBlockBytes,
                out.begin());
    return true;
}

bool OpenHfsVolume(const TrackInfo& track, HfsAccess& access) {
    if (track.start < 0) {
        return false;
    }
    // track.start counts disc blocks, so it is scaled to 512-byte blocks; the partition map is
    // read relative to this.
    access.base = static_cast<std::uint64_t>(track.start) * kBlocksPerDiscBlock;
    std::array<std::uint8_t, kBlockBytes> block0{};
    if (!ReadHfsBlock(access, 0, block0) ||
        BigEndianBytes(block0).u16(driver_descriptor::kSignature) !=
            driver_descriptor::kSignatureValue) {
        return false;
    }
    std::uint64_t physicalStart = 0;
    if (!FindHfsPartition(access, physicalStart)) {
        return false;
    }
    if (debugOn()) {
        DumpBlock(block0, kBlockBytes, "HFS Block 0");
    }
    // From here on, block numbers are relative to the partition, so the master directory block is
    // read inside it.
    access.base += physicalStart;
    std::array<std::uint8_t, kBlockBytes> master{};
    if (!ReadHfsBlock(access, kMasterDirectoryBlock, master)) {
        return false;
    }
    if (debugOn()) {
        DumpBlock(master, kBlockBytes, "HFS Master Directory Block");
    }
    access.master = ParseMasterDirectoryBlock(master);
    access.allocationBlockSize = access.master.allocationBlockSize;
    access.allocationStart = access.master.allocationStart;
    // The catalog's extents become the ones that later B-tree reads map through.
    access.extents = UsedExtents(access.master.catalogExtents);
    return true;
}

}  // namespace kel::diag::hfs

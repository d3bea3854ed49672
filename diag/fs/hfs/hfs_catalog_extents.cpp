/*
 * Locates the catalog file and completes its extent list. FindHfsCatalog tries the recorded
 * allocation start, then one computed just past the volume bitmap, and then calls
 * AddOverflowCatalogExtents. That function reads the extents overflow file as a B-tree of its own
 * when the master block's extents are shorter than the catalog. Records for the catalog's data
 * fork are gathered from every leaf into a map ordered by start block, then appended for as long
 * as each begins where the extents so far end.
 */
#include "diag/fs/hfs/hfs_catalog_extents.h"

#include <map>

#include "diag/fs/hfs/hfs_catalog.h"
#include "diag/services/debug_log.h"

namespace kel::diag::hfs {

namespace {

// Sums block counts in 64 bits, so three 16-bit counts cannot overflow.
std::uint64_t Blocks(const std::vector<HfsExtent>& extents) {
    std::uint64_t blocks = 0;
    for (const HfsExtent& extent : extents) {
        blocks += extent.count;
    }
    return blocks;
}

// The catalog's extent records in one leaf of the overflow tree, by the
// catalog allocation block each begins at.
void CollectCatalogRecords(const HfsNode& leaf, std::map<std::uint32_t, ExtentRecord>& records) {
    bool countDamaged = false;
    const std::vector<std::size_t> offsets = RecordOffsets(leaf, countDamaged);
    const BigEndianBytes in(leaf.bytes);
    const std::size_t tableStart = leaf.bytes.size() - 2 * offsets.size();
    for (const std::size_t at : offsets) {
        const std::size_t keyLength = in.u8(at);
        // Key and length byte are padded to an even length: a key length of 7 puts the data at 8,
        // one of 8 at 10.
        const std::size_t dataAt = at + ((keyLength + 2) & ~std::size_t{1});
        // Skips a key too short for an extents key, and a record whose three extents would run
        // into the offset table.
        if (keyLength + 1 < extents_key::kBytes ||
            dataAt + kExtentsPerRecord * kExtentBytes > tableStart) {
            continue;
        }
        if (in.u8(at + extents_key::kForkType) == extents_key::kDataFork &&
            in.u32(at + extents_key::kFileId) == extents_key::kCatalogFileId) {
            // emplace keeps the first record met for a start block and drops a later duplicate.
            records.emplace(in.u16(at + extents_key::kStartBlock), ParseExtentRecord(in, dataAt));
        }
    }
}

}  // namespace

void AddOverflowCatalogExtents(HfsAccess& access) {
    // Allocation blocks the catalog spans, rounded up: 10000 bytes in 4096-byte blocks need 3.
    const std::uint64_t needed =
        (std::uint64_t{access.master.catalogBytes} + access.allocationBlockSize - 1) /
        access.allocationBlockSize;
    if (Blocks(access.extents) >= needed) {
        return;
    }
    // The overflow file's own extents are all in the master block.
    HfsAccess tree;
    tree.base = access.base;
    tree.master = access.master;
    tree.allocationBlockSize = access.allocationBlockSize;
    tree.allocationStart = access.allocationStart;
    tree.extents = UsedExtents(access.master.extentsFileExtents);
    if (!CatalogHeaderFound(tree)) {
        if (logSwitches().debugMode) {
            DebugLog("HFS: no extents overflow file for the catalog's further extents");
        }
        return;
    }
    const std::optional<HfsNode> header = GetHfsNode(tree, 0);
    if (!header || !TakeTreeHeader(tree, *header)) {
        return;
    }
    std::map<std::uint32_t, ExtentRecord> records;
    WalkLeafChain(tree, access.master.extentsFileBytes, [&records](const HfsNode& leaf) {
        CollectCatalogRecords(leaf, records);
        // Returning false walks the whole chain, since the catalog's records may lie in any leaf.
        return false;
    });
    // Each record goes on where the extents so far end; a gap leaves the
    // rest of the catalog unreachable.
    for (const auto& [start, record] : records) {
        if (start != Blocks(access.extents)) {
            break;
        }
        const std::vector<HfsExtent> more = UsedExtents(record);
        access.extents.insert(access.extents.end(), more.begin(), more.end());
    }
}

bool FindHfsCatalog(HfsAccess& access) {
    const std::uint32_t recordedStart = access.allocationStart;
    if (!CatalogHeaderFound(access)) {
        const std::uint64_t bitmapBytes = (std::uint64_t{access.master.allocationBlocks} + 7) / 8;
        const std::uint64_t size = access.allocationBlockSize;
        // Bitmap bytes rounded up to whole allocation blocks, counted in 512-byte blocks from the
        // bitmap's start: 1000 allocation blocks need 125 bytes, one 512-byte block, so a bitmap
        // at block 3 gives 4.
        const std::uint64_t pastBitmap =
            size == 0
                ? 0
                : (bitmapBytes + size - 1) / size * size / kBlockBytes + access.master.bitmapStart;
        access.allocationStart = static_cast<std::uint32_t>(pastBitmap);
        if (!CatalogHeaderFound(access)) {
            if (logSwitches().debugMode) {
                DebugLog("No valid node 0 found at any location. drAlBlSt=%d, past bitmap=%d",
                         recordedStart, pastBitmap);
            }
            return false;
        }
    }
    if (logSwitches().debugMode) {
        DebugLog("HFS: PartBegin=%d, BlkSize=%d, AlBegin=%d, CatTreeBase=%d", access.base,
                 access.allocationBlockSize, access.allocationStart,
                 access.master.catalogExtents[0].start);
    }
    AddOverflowCatalogExtents(access);
    return true;
}

}  // namespace kel::diag::hfs

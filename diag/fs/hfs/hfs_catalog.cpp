#include "diag/fs/hfs/hfs_catalog.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "diag/device/device_access.h"
#include "diag/fs/hfs/hfs_damage.h"
#include "diag/fs/hfs/hfs_leaf_records.h"
#include "diag/fs/hfs/hfs_tree.h"
#include "diag/services/debug_log.h"

namespace kel::diag::hfs {

namespace {

constexpr std::uint32_t kMaxDiscBlocksPerRead = 16;
constexpr std::uint8_t kHeaderRecords = 3;

bool debugOn() {
    return logSwitches().debugMode;
}

// Whole multiples of 512 bytes, and small enough for the node cache.
bool UsableAllocationBlockSize(std::uint32_t size) {
    return size != 0 && size % kBlockBytes == 0 && size <= kMaxAllocationBlockSize;
}

// Reads `count` 512-byte blocks from `first` (relative to base) into `out`:
// whole disc blocks at once where the blocks line up with them.
bool ReadHfsBlocks(const HfsAccess& access, std::uint64_t first, std::uint32_t count,
                   std::span<std::uint8_t> out) {
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint64_t absolute = access.base + first + done;
        const std::uint32_t left = count - done;
        auto target = out.subspan(static_cast<std::size_t>(done) * kBlockBytes);
        if (absolute % kBlocksPerDiscBlock == 0 && left >= kBlocksPerDiscBlock) {
            CdDevice* device = CurrentDevice();
            const std::uint64_t discBlock = absolute / kBlocksPerDiscBlock;
            const std::uint32_t discBlocks =
                std::min(left / kBlocksPerDiscBlock, kMaxDiscBlocksPerRead);
            if (device == nullptr || discBlock + discBlocks > 0x7FFFFFFF ||
                !device->ReadSectors(static_cast<std::uint32_t>(discBlock),
                                     target.first(discBlocks * kBlockBytes * kBlocksPerDiscBlock),
                                     discBlocks)) {
                if (debugOn()) {
                    DebugLog("Error reading HFS block %d", static_cast<std::int64_t>(first + done));
                }
                return false;
            }
            done += discBlocks * kBlocksPerDiscBlock;
            continue;
        }
        if (!ReadHfsBlock(access, first + done, target.first<kBlockBytes>())) {
            if (debugOn()) {
                DebugLog("Error reading HFS block %d", static_cast<std::int64_t>(first + done));
            }
            return false;
        }
        ++done;
    }
    return true;
}

// The header node's map record: which nodes the catalog has in use. Nodes
// past the map, or all of them when the map cannot be found, count as free.
std::vector<bool> NodesInUse(const HfsNode& header, std::uint32_t nodes) {
    constexpr std::size_t kMapRecord = 2;
    const std::size_t size = header.bytes.size();
    const BigEndianBytes in(header.bytes);
    const std::size_t mapStart = in.u16(size - 2 * (kMapRecord + 1));
    const std::size_t mapEnd = in.u16(size - 2 * (kMapRecord + 2));
    std::vector<bool> inUse(nodes, false);
    if (mapStart < node::kDescriptorBytes || mapEnd <= mapStart ||
        mapEnd > size - 2 * (kMapRecord + 2)) {
        return inUse;
    }
    for (std::uint32_t n = 0; n < nodes && n / 8 < mapEnd - mapStart; ++n) {
        inUse[n] = (in.u8(mapStart + n / 8) & (0x80 >> (n % 8))) != 0;
    }
    return inUse;
}

// Collects the catalog's leaf records: along the leaf chain and, where a
// missing node (outside the catalog, unreadable or not a leaf) or a link
// back breaks it, from the leaves in use that the chain no longer reaches.
// Each damage is reported with a message.
class LeafWalk {
public:
    LeafWalk(HfsAccess& access, const TrackInfo& track, HfsTreeBuilder& builder)
        : access_(access), track_(track), builder_(builder) {}

    void run() {
        const std::uint32_t nodes = TreeNodes(access_, access_.master.catalogBytes);
        if (access_.header.firstLeaf == 0 || access_.header.firstLeaf >= nodes) {
            ReportCatalogDamage(CatalogDamage::HeaderUnusable, track_, 0);
            return;
        }
        if (!followChain(nodes)) {
            takeUnreachedLeaves(nodes);
        }
        takeUncounted();
        if (lost_ != 0) {
            ReportCatalogDamage(CatalogDamage::RecordsLost, track_, firstLoss_, lost_);
        }
    }

private:
    // False when the chain broke before its end.
    bool followChain(std::uint32_t nodes) {
        for (std::uint32_t n = access_.header.firstLeaf; n != 0;) {
            // A damaged chain may loop back: each node is taken once.
            if (!visited_.insert(n).second) {
                ReportCatalogDamage(CatalogDamage::LeafChainLoops, track_, n);
                return false;
            }
            const std::optional<HfsNode> node = n < nodes ? GetHfsNode(access_, n) : std::nullopt;
            // Only leaves hold catalog records: an index, header or map
            // node's bytes read as records would give entries the volume
            // never had.
            if (!node || node->descriptor.kind != node::kLeafKind) {
                ReportCatalogDamage(CatalogDamage::NodeMissing, track_, n);
                return false;
            }
            take(n, *node);
            n = node->descriptor.forwardLink;
        }
        return true;
    }

    // A node freed from the catalog may still look like a leaf and hold
    // records long deleted, so only nodes the map has in use are taken.
    void takeUnreachedLeaves(std::uint32_t nodes) {
        const std::optional<HfsNode> header = GetHfsNode(access_, 0);
        if (!header) {
            return;
        }
        const std::vector<bool> inUse = NodesInUse(*header, nodes);
        for (std::uint32_t n = 1; n < nodes; ++n) {
            if (!inUse[n] || visited_.count(n) != 0) {
                continue;
            }
            const std::optional<HfsNode> node = GetHfsNode(access_, n);
            if (node && node->descriptor.kind == node::kLeafKind && node->descriptor.height == 1) {
                visited_.insert(n);
                take(n, *node);
            }
        }
    }

    void take(std::uint32_t n, const HfsNode& node) {
        if (debugOn()) {
            DumpBlock(node.bytes, static_cast<int>(node.bytes.size()), "Catalog node");
        }
        LeafRecords leaf = CatalogLeafRecords(node);
        if (leaf.countDamaged) {
            ReportCatalogDamage(CatalogDamage::RecordCount, track_, n);
        }
        if (leaf.tableDamaged) {
            ReportCatalogDamage(CatalogDamage::OffsetTable, track_, n);
        }
        if (leaf.lost != 0) {
            if (debugOn()) {
                DebugLog("HFS: %d catalog records of node %d are damaged", leaf.lost, n);
            }
            firstLoss_ = lost_ == 0 ? n : firstLoss_;
            lost_ += leaf.lost;
        }
        counted_ += leaf.records.size();
        for (CatalogRecord& record : leaf.records) {
            builder_.Collect(std::move(record));
        }
        for (CatalogRecord& record : leaf.uncounted) {
            uncounted_.emplace_back(n, std::move(record));
        }
    }

    // Records listed past a node's count were deleted, unless the nodes'
    // counts fall short of the header's count of leaf records: then as
    // many as are missing are taken, and their node is named.
    void takeUncounted() {
        std::size_t missing =
            access_.header.leafRecords > counted_ ? access_.header.leafRecords - counted_ : 0;
        for (auto& [n, record] : uncounted_) {
            if (missing-- == 0) {
                break;
            }
            ReportCatalogDamage(CatalogDamage::OffsetTable, track_, n);
            builder_.Collect(std::move(record));
        }
    }

    HfsAccess& access_;
    const TrackInfo& track_;
    HfsTreeBuilder& builder_;
    std::unordered_set<std::uint32_t> visited_;
    std::size_t lost_ = 0;
    std::uint32_t firstLoss_ = 0;
    std::size_t counted_ = 0;
    std::vector<std::pair<std::uint32_t, CatalogRecord>> uncounted_;
};

}  // namespace

bool UsableNodeSize(std::uint32_t nodeSize, std::uint32_t allocationBlockSize) {
    return nodeSize >= kBlockBytes && nodeSize % kBlockBytes == 0 &&
           nodeSize <= allocationBlockSize && allocationBlockSize % nodeSize == 0;
}

std::vector<std::size_t> RecordOffsets(const HfsNode& node, bool& countDamaged) {
    const std::size_t size = node.bytes.size();
    const std::size_t room = (size - node::kDescriptorBytes) / 2;
    countDamaged = node.descriptor.records > room;
    const std::size_t count = countDamaged ? room : node.descriptor.records;
    const BigEndianBytes table(node.bytes);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = size - 2 * (i + 1);
        const std::size_t offset = table.u16(at);
        // Without a count, the table ends where its offsets stop rising
        // through the node's records: the free space holds no table.
        if (countDamaged && (offset < node::kDescriptorBytes || offset >= at ||
                             (!offsets.empty() && offset <= offsets.back()))) {
            break;
        }
        offsets.push_back(offset);
    }
    return offsets;
}

std::optional<HfsNode> GetHfsNode(HfsAccess& access, std::uint32_t n) {
    if (!UsableAllocationBlockSize(access.allocationBlockSize) ||
        !UsableNodeSize(access.nodeSize, access.allocationBlockSize)) {
        return std::nullopt;
    }
    const std::uint32_t nodesPerBlock = access.allocationBlockSize / access.nodeSize;
    const std::uint32_t index = n / nodesPerBlock;
    const std::uint32_t first = index * nodesPerBlock;
    if (access.cacheFirstNode != first) {
        access.cacheFirstNode.reset();
        access.cache.resize(access.allocationBlockSize);
        const std::uint32_t blocksPerAllocation = access.allocationBlockSize / kBlockBytes;
        const std::optional<std::uint32_t> block = FileAllocationBlock(access.extents, index);
        if (!block) {
            if (debugOn()) {
                DebugLog("HFS: node %d lies beyond the extents of its file", n);
            }
            return std::nullopt;
        }
        const std::uint64_t start =
            access.allocationStart + std::uint64_t{*block} * blocksPerAllocation;
        if (!ReadHfsBlocks(access, start, blocksPerAllocation, access.cache)) {
            if (debugOn()) {
                DebugLog("Error reading HFS node %d", n);
            }
            return std::nullopt;
        }
        access.cacheFirstNode = first;
    }
    const auto bytes =
        std::span<const std::uint8_t>(access.cache)
            .subspan(static_cast<std::size_t>(n - first) * access.nodeSize, access.nodeSize);
    const BigEndianBytes in(bytes);
    return HfsNode{bytes,
                   {in.u32(node::kForwardLink), in.u32(node::kBackwardLink), in.u8(node::kKind),
                    in.u8(node::kHeight), in.u16(node::kRecords)}};
}

bool TakeTreeHeader(HfsAccess& access, const HfsNode& node0) {
    access.header = ParseCatalogHeader(BigEndianBytes(node0.bytes));
    if (!UsableNodeSize(access.header.nodeSize, access.allocationBlockSize)) {
        return false;
    }
    if (access.header.nodeSize != access.nodeSize) {
        access.nodeSize = access.header.nodeSize;
        access.cacheFirstNode.reset();
    }
    return true;
}

std::uint32_t TreeNodes(const HfsAccess& access, std::uint32_t fileBytes) {
    // What lies past the file's end is not part of the tree.
    return std::min(access.header.totalNodes, fileBytes / access.nodeSize);
}

void WalkLeafChain(HfsAccess& access, std::uint32_t fileBytes,
                   const std::function<bool(const HfsNode&)>& visit) {
    const std::uint32_t nodes = TreeNodes(access, fileBytes);
    std::unordered_set<std::uint32_t> visited;
    for (std::uint32_t n = access.header.firstLeaf;
         n != 0 && n < nodes && visited.insert(n).second;) {
        const std::optional<HfsNode> leaf = GetHfsNode(access, n);
        if (!leaf || leaf->descriptor.kind != node::kLeafKind || visit(*leaf)) {
            return;
        }
        n = leaf->descriptor.forwardLink;
    }
}

bool CatalogHeaderFound(HfsAccess& access) {
    access.nodeSize = kBlockBytes;
    access.cacheFirstNode.reset();
    const std::optional<HfsNode> node0 = GetHfsNode(access, 0);
    return node0 && node0->descriptor.kind == node::kHeaderKind && node0->descriptor.height == 0 &&
           node0->descriptor.records == kHeaderRecords;
}

void ReadHfsCatalog(HfsAccess& access, TrackInfo& track) {
    std::optional<HfsNode> node0 = GetHfsNode(access, 0);
    if (!node0) {
        ReportCatalogDamage(CatalogDamage::HeaderUnusable, track, 0);
        return;
    }
    if (debugOn()) {
        DumpBlock(node0->bytes, static_cast<int>(node0->bytes.size()), "1st Catalog block");
    }
    if (!TakeTreeHeader(access, *node0)) {
        if (debugOn()) {
            DebugLog("HFS: catalog node size %d is not usable", access.header.nodeSize);
        }
        ReportCatalogDamage(CatalogDamage::HeaderUnusable, track, 0);
        return;
    }
    HfsTreeBuilder builder(track, access.master.volumeName);
    LeafWalk(access, track, builder).run();
    builder.Build();
}

}  // namespace kel::diag::hfs

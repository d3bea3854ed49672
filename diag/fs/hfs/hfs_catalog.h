// The catalog B-tree of an HFS volume: its nodes, read an allocation block
// at a time, and the walk along its leaf chain that builds the track's tree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "diag/fs/hfs/hfs_volume.h"
#include "diag/model/track_info.h"

namespace kel::diag::hfs {

struct HfsNode {
    std::span<const std::uint8_t> bytes;  // access.nodeSize bytes, valid until the next read
    NodeDescriptor descriptor;
};

// Node `n` of the B-tree file whose extents the access holds. Nothing when
// no extent reaches it or after a read failure, which is logged.
std::optional<HfsNode> GetHfsNode(HfsAccess& access, std::uint32_t n);

// A node size that tiles the allocation block exactly, so that no node
// straddles two cached blocks.
bool UsableNodeSize(std::uint32_t nodeSize, std::uint32_t allocationBlockSize);

// The offsets of a node's records, from the offset table at its end. A
// record count that the table cannot hold sets `countDamaged`; the offsets
// are then taken while they rise and stay below the table.
std::vector<std::size_t> RecordOffsets(const HfsNode& node, bool& countDamaged);

// Takes the header of a B-tree from its node 0 and moves the access to the
// tree's own node size; false when that size does not tile the allocation
// block, and the tree cannot be read.
bool TakeTreeHeader(HfsAccess& access, const HfsNode& node0);

// How many nodes the tree has: no more than its file of `fileBytes` holds,
// whatever a damaged header claims.
std::uint32_t TreeNodes(const HfsAccess& access, std::uint32_t fileBytes);

// Calls `visit` with each leaf along the chain from the header's first leaf
// for as long as the chain is sound: it ends at a link of 0 or past the
// tree's nodes, at a leaf met before, and at a node that cannot be read or
// is no leaf. `visit` gives true when it needs no further leaf.
void WalkLeafChain(HfsAccess& access, std::uint32_t fileBytes,
                   const std::function<bool(const HfsNode&)>& visit);

// Whether node 0, read with a node size of 512 at the access's allocation
// start, is the catalog's header node.
bool CatalogHeaderFound(HfsAccess& access);

// Reads the header and walks the leaf chain, hanging the tree on `track`
// (no root when the header is unusable); damage is reported by message.
void ReadHfsCatalog(HfsAccess& access, TrackInfo& track);

}  // namespace kel::diag::hfs

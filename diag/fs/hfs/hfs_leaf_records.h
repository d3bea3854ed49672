// The records of a catalog leaf node: found through the offset table at the
// node's end, or, where that table is impossible, by walking the records,
// which lie one after another from the node's descriptor on.
#pragma once

#include <cstddef>
#include <vector>

#include "diag/fs/hfs/hfs_catalog.h"
#include "diag/fs/hfs/hfs_tree.h"

namespace kel::diag::hfs {

// The records come out already split into key and data and checked to lie
// whole inside the node, so that no caller reads the node's bytes again.
struct LeafRecords {
    std::vector<CatalogRecord> records;  // in the node's order
    bool countDamaged = false;           // the node counts more records than it can hold
    bool tableDamaged = false;           // records were found where the table names none
    std::size_t lost = 0;                // records counted that neither way could read
    // Whole records the table lists back to back past the node's count:
    // hidden by a count too small, or deleted from a sound node.
    std::vector<CatalogRecord> uncounted;
};

LeafRecords CatalogLeafRecords(const HfsNode& node);

}  // namespace kel::diag::hfs

// The records of a catalog leaf node: found through the offset table at the
// node's end, or, where that table is impossible, by walking the records,
// which lie one after another from the node's descriptor on.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "diag/fs/hfs/hfs_catalog.h"
#include "diag/fs/hfs/hfs_tree.h"

namespace kel::diag::hfs {

struct LeafRecords {
    std::vector<std::size_t> offsets;  // rising, each the start of a whole record
    std::size_t recordsEnd = 0;        // where the offset table begins
    bool countDamaged = false;         // the node counts more records than it can hold
    bool tableDamaged = false;         // records were found where the table names none
    std::size_t lost = 0;              // records counted that neither way could read
    // Whole records the table lists back to back past the node's count:
    // hidden by a count too small, or deleted from a sound node.
    std::vector<std::size_t> uncounted;
};

LeafRecords CatalogLeafRecords(const HfsNode& node);

// The catalog record at `offset`, split into key and data; nothing when no
// whole directory, file or thread record lies there before `recordsEnd`.
std::optional<CatalogRecord> RecordAt(const HfsNode& node, std::size_t offset,
                                      std::size_t recordsEnd);

}  // namespace kel::diag::hfs

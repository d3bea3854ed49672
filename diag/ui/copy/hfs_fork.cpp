#include "diag/ui/copy/hfs_fork.h"

#include <algorithm>
#include <unordered_set>

#include "diag/fs/hfs/hfs_catalog.h"
#include "diag/fs/hfs/hfs_leaf_records.h"

namespace kel::diag {

std::optional<hfs::ExtentRecord> FindHfsDataExtents(hfs::HfsAccess& access, std::uint32_t parentId,
                                                    const std::string& name) {
    const std::optional<hfs::HfsNode> header = hfs::GetHfsNode(access, 0);
    if (!header) {
        return std::nullopt;
    }
    access.header = hfs::ParseCatalogHeader(hfs::BigEndianBytes(header->bytes));
    const std::uint32_t nodeSize = access.header.nodeSize;
    if (!hfs::UsableNodeSize(nodeSize, access.allocationBlockSize)) {
        return std::nullopt;
    }
    access.nodeSize = nodeSize;
    access.cacheFirstNode.reset();
    const std::uint32_t nodes =
        std::min(access.header.totalNodes, access.master.catalogBytes / nodeSize);
    std::unordered_set<std::uint32_t> visited;
    for (std::uint32_t n = access.header.firstLeaf; n != 0 && n < nodes;) {
        const std::optional<hfs::HfsNode> leaf = hfs::GetHfsNode(access, n);
        if (!visited.insert(n).second || !leaf || leaf->descriptor.kind != hfs::node::kLeafKind) {
            return std::nullopt;
        }
        for (const hfs::CatalogRecord& record : hfs::CatalogLeafRecords(*leaf).records) {
            if (record.parentId == parentId && record.type() == hfs::catalog_record::kFile &&
                record.name == name) {
                return hfs::ParseExtentRecord(record.data(), hfs::file_record::kDataExtents);
            }
        }
        n = leaf->descriptor.forwardLink;
    }
    return std::nullopt;
}

}  // namespace kel::diag

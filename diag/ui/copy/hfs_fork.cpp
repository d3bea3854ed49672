/*
 * Finds a file's data-fork extent record: it reads the catalog tree's header node, then walks the
 * leaf chain for a file record whose parent id and name match, and its callback returns true once
 * one is found. The result is empty when the header cannot be read or no record matches.
 */
#include "diag/ui/copy/hfs_fork.h"

#include "diag/fs/hfs/hfs_catalog.h"
#include "diag/fs/hfs/hfs_leaf_records.h"

namespace kel::diag {

std::optional<hfs::ExtentRecord> FindHfsDataExtents(hfs::HfsAccess& access, std::uint32_t parentId,
                                                    const std::string& name) {
    const std::optional<hfs::HfsNode> header = hfs::GetHfsNode(access, 0);
    if (!header || !hfs::TakeTreeHeader(access, *header)) {
        return std::nullopt;
    }
    std::optional<hfs::ExtentRecord> found;
    hfs::WalkLeafChain(access, access.master.catalogBytes, [&](const hfs::HfsNode& leaf) {
        for (const hfs::CatalogRecord& record : hfs::CatalogLeafRecords(leaf).records) {
            if (record.parentId == parentId && record.type() == hfs::catalog_record::kFile &&
                record.name == name) {
                found = hfs::ParseExtentRecord(record.data(), hfs::file_record::kDataExtents);
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace kel::diag

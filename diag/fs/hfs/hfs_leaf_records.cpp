#include "diag/fs/hfs/hfs_leaf_records.h"

#include <algorithm>

#include "diag/fs/hfs/mac_roman.h"

namespace kel::diag::hfs {
namespace {

// The data record's length by its type; a leaf of the catalog holds no
// other kind, and the walk cannot step over a record of unknown length.
std::optional<std::size_t> DataLength(std::uint8_t type) {
    switch (type) {
        case catalog_record::kDirectory:
            return directory_record::kBytes;
        case catalog_record::kFile:
            return file_record::kBytes;
        case catalog_record::kDirectoryThread:
        case catalog_record::kFileThread:
            return thread_record::kBytes;
        default:
            return std::nullopt;
    }
}

// The catalog record at `offset`, split into key and data; nothing when no
// whole directory, file or thread record lies there before `recordsEnd`.
std::optional<CatalogRecord> RecordAt(const HfsNode& node, std::size_t offset,
                                      std::size_t recordsEnd) {
    if (offset < node::kDescriptorBytes || offset >= recordsEnd || offset % 2 != 0) {
        return std::nullopt;
    }
    const auto whole = node.bytes.subspan(offset, recordsEnd - offset);
    const BigEndianBytes record(whole);
    const std::size_t keyLength = record.u8(0);
    // A deleted record keeps a zero key length.
    if (keyLength < catalog_key::kName || !record.holds(0, keyLength + 1)) {
        return std::nullopt;
    }
    const std::size_t nameLength = record.u8(catalog_key::kName);
    if (nameLength > catalog_key::kNameRoom || catalog_key::kName + nameLength > keyLength) {
        return std::nullopt;
    }
    const std::size_t dataAt = (keyLength + 2) & ~std::size_t{1};
    const std::uint8_t type = record.u8(dataAt);
    const std::optional<std::size_t> length = DataLength(type);
    // Only thread records go without a name; an empty one would read as ".".
    const bool thread = length == thread_record::kBytes;
    if (!length || !record.holds(dataAt, *length) || (!thread && nameLength == 0)) {
        return std::nullopt;
    }
    const auto kept = whole.first(dataAt + *length);
    return CatalogRecord{
        record.u32(catalog_key::kParent),
        MacRomanToText(record.pascalText(catalog_key::kName, catalog_key::kNameRoom)),
        std::vector<std::uint8_t>(kept.begin(), kept.end()), dataAt};
}

// A count too small, or cleared, hides records the node still lists: its
// table goes on past the counted records, each further offset where the
// record before it ends, as far as whole records follow back to back in
// the catalog's order of parents. Gives the records listed so, none when
// the node's bytes do not bear that out. A record deleted last from a
// sound node is listed so too.
std::vector<CatalogRecord> UncountedRecords(const HfsNode& node,
                                            const std::vector<CatalogRecord>& counted,
                                            std::size_t countedEnd) {
    const std::size_t size = node.bytes.size();
    const BigEndianBytes table(node.bytes);
    const auto entryAt = [&](std::size_t i) { return size - 2 * (i + 1); };
    std::size_t i = counted.size();
    // The first entry past the count names where the counted records end,
    // or where the descriptor ends when the node counts none.
    if (entryAt(i) < node::kDescriptorBytes || table.u16(entryAt(i)) != countedEnd) {
        return {};
    }
    std::size_t end = countedEnd;
    std::uint32_t parent = counted.empty() ? 0 : counted.back().parentId;
    std::vector<CatalogRecord> hidden;
    for (++i; entryAt(i) >= node::kDescriptorBytes; ++i) {
        std::optional<CatalogRecord> record = RecordAt(node, end, entryAt(i));
        if (!record || record->parentId < parent ||
            table.u16(entryAt(i)) != end + record->whole.size()) {
            break;
        }
        end += record->whole.size();
        parent = record->parentId;
        hidden.push_back(std::move(*record));
    }
    return hidden;
}

}  // namespace

LeafRecords CatalogLeafRecords(const HfsNode& node) {
    LeafRecords leaf;
    const std::vector<std::size_t> table = RecordOffsets(node, leaf.countDamaged);
    const std::size_t recordsEnd = node.bytes.size() - 2 * table.size();
    // A table offset is taken when a whole record begins there, past the
    // record before it: an offset that goes back would read a record, or
    // part of one, a second time. Gives where the last record taken ends.
    const auto takeFromTable = [&](std::size_t from) {
        for (const std::size_t offset : table) {
            if (leaf.records.size() == table.size()) {
                break;
            }
            if (offset < from) {
                continue;
            }
            if (std::optional<CatalogRecord> record = RecordAt(node, offset, recordsEnd)) {
                from = offset + record->whole.size();
                leaf.records.push_back(std::move(*record));
            }
        }
        return from;
    };
    const std::size_t countedEnd = takeFromTable(node::kDescriptorBytes);
    if (leaf.records.size() == table.size()) {
        if (!leaf.countDamaged) {
            leaf.uncounted = UncountedRecords(node, leaf.records, countedEnd);
        }
        return leaf;
    }
    // Walk the records from the first on, as far as they read whole, then
    // take what the table still names beyond; never more records than the
    // node counts, for its free space may hold records deleted long ago.
    leaf.records.clear();
    std::size_t at = node::kDescriptorBytes;
    while (leaf.records.size() < table.size()) {
        std::optional<CatalogRecord> record = RecordAt(node, at, recordsEnd);
        if (!record) {
            break;
        }
        leaf.tableDamaged =
            leaf.tableDamaged || std::find(table.begin(), table.end(), at) == table.end();
        at += record->whole.size();
        leaf.records.push_back(std::move(*record));
    }
    takeFromTable(at);
    // Without a count, the table's last rising offset is where the free
    // space begins, which names no record.
    leaf.lost = leaf.countDamaged ? 0 : table.size() - leaf.records.size();
    return leaf;
}

}  // namespace kel::diag::hfs

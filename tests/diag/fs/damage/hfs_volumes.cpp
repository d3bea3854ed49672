// The HFS rows of the damage table: a volume whose first catalog leaf holds
// the root, two folders and a file, and whose eight files in each folder
// fill the leaves after it; damaged in a leaf's offset table and record
// count, in a record and in the chain of leaves.
#include <map>

#include "tests/diag/fs/damage/damage_table.h"
#include "tests/diag/fs/hfs/hfs_builder.h"

namespace kel::diag::testing {
namespace {

constexpr std::uint32_t kRootId = 2;
constexpr std::size_t kRecordsPerLeaf = 4;
constexpr std::size_t kNodeBytes = 512;

struct HfsVolume {
    HfsBuilder builder;
    std::vector<std::uint8_t> image;
    std::vector<KnownEntry> known;

    // Leaf `leaf`'s offset of record `record`, from its table.
    std::size_t tableEntry(std::uint32_t leaf, std::size_t record) const {
        return builder.nodeOffset(leaf) + kNodeBytes - 2 * (record + 1);
    }
    std::size_t recordAt(std::uint32_t leaf, std::size_t record) const {
        const std::size_t entry = tableEntry(leaf, record);
        return builder.nodeOffset(leaf) + (image[entry] << 8 | image[entry + 1]);
    }
};

HfsVolume build() {
    HfsVolume v;
    v.builder.recordsPerLeaf = kRecordsPerLeaf;
    v.builder.directory(1, "Vol", kRootId, 3);
    const std::pair<const char*, std::uint32_t> folders[] = {{"Docs", 16}, {"Last", 17}};
    for (const auto& [name, id] : folders) {
        v.builder.directory(kRootId, name, id, 8);
    }
    v.builder.file(kRootId, "ReadMe", 18, 20, 100);
    std::uint32_t nextId = 20;
    for (const auto& [name, id] : folders) {
        for (int i = 0; i < 8; ++i) {
            v.builder.file(id, "File" + std::to_string(i), nextId++, 30, 10);
        }
    }
    v.image = v.builder.build();
    // Record i lies in leaf node 1 + i / kRecordsPerLeaf; the root's own
    // record is no entry of the tree.
    std::map<std::uint32_t, std::string> paths{{kRootId, ""}};
    for (std::size_t i = 1; i < v.builder.records.size(); ++i) {
        const HfsRecord& r = v.builder.records[i];
        const std::string& parent = paths.at(r.parentId);
        const std::string path = parent.empty() ? r.name : parent + "/" + r.name;
        if (r.directory) {
            paths[r.id] = path;
        }
        const auto leaf = static_cast<std::uint32_t>(1 + i / kRecordsPerLeaf);
        v.known.push_back({path, static_cast<std::uint32_t>(v.builder.nodeOffset(leaf) / 2048)});
    }
    return v;
}

struct HfsDamage {
    std::string name;
    void (*apply)(HfsVolume&);
};

const HfsDamage kHfsDamages[] = {
    {"Intact", [](HfsVolume&) {}},
    // The first leaf's offsets of the two folders point into the table and
    // before the node's descriptor.
    {"BadOffsetTable",
     [](HfsVolume& v) {
         PutBig16(v.image, v.tableEntry(1, 1), 510);
         PutBig16(v.image, v.tableEntry(1, 2), 4);
     }},
    // The first leaf's forward link leads out of the catalog.
    {"BrokenLeafChain", [](HfsVolume& v) { PutBig32(v.image, v.builder.nodeOffset(1), 99999); }},
    // The second leaf links back to the first.
    {"LoopingLeafChain", [](HfsVolume& v) { PutBig32(v.image, v.builder.nodeOffset(2), 1); }},
    // The first leaf's record count cleared, and set too small.
    {"RecordCountZero", [](HfsVolume& v) { PutBig16(v.image, v.builder.nodeOffset(1) + 10, 0); }},
    {"RecordCountTooSmall",
     [](HfsVolume& v) { PutBig16(v.image, v.builder.nodeOffset(1) + 10, 1); }},
    // Docs's record is of no known type.
    {"BadRecord",
     [](HfsVolume& v) {
         const std::size_t record = v.recordAt(1, 1);
         v.image[record + ((v.image[record] + 2) & ~1u)] = 9;
     }},
};

}  // namespace

std::vector<DamageCase> HfsDamageCases() {
    std::vector<DamageCase> cases;
    for (const HfsDamage& damage : kHfsDamages) {
        cases.push_back({"Hfs", damage.name, [apply = damage.apply] {
                             HfsVolume volume = build();
                             apply(volume);
                             DamagedDisc disc;
                             disc.image = std::move(volume.image);
                             disc.known = std::move(volume.known);
                             return disc;
                         }});
    }
    return cases;
}

}  // namespace kel::diag::testing

// The ISO 9660 rows of the damage table: one tree recorded with plain
// identifiers, with Rock Ridge names, and as a Joliet tree beside the
// primary one; each damaged in the ways that discs are found damaged.
//
// Layout: 16 primary descriptor, 17 Joliet descriptor or terminator,
// 18 terminator, 19 and 20 the path tables, 21 the files' data, then the
// primary tree's directories from 22 on, depth first, and the Joliet tree's
// after them, so that the last folder of the tree read ("Big", several
// blocks long) ends the disc.
#include <algorithm>
#include <cctype>
#include <map>

#include "tests/diag/fs/damage/damage_table.h"
#include "tests/diag/fs/iso/iso_builder.h"

namespace kel::diag::testing {
namespace {

constexpr std::uint32_t kBlock = 2048;
constexpr std::uint32_t kPathTable = 19;
constexpr std::uint32_t kJolietPathTable = 20;
constexpr std::uint32_t kData = 21;
constexpr std::uint32_t kFirstDirectory = 22;

struct TreeNode {
    std::string name;
    bool folder = false;
    std::vector<TreeNode> children;
};

TreeNode file(std::string name) {
    return {std::move(name), false, {}};
}
TreeNode folder(std::string name, std::vector<TreeNode> children) {
    return {std::move(name), true, std::move(children)};
}

// Big spans several blocks in every naming, so that a cut can fall inside it.
TreeNode sampleTree() {
    std::vector<TreeNode> big;
    for (int i = 0; i < 100; ++i) {
        big.push_back(file("File" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"));
    }
    return folder(
        "", {file("ReadMe.txt"),
             folder("Docs",
                    {file("A.txt"), file("B.txt"), file("C.txt"), folder("Deep", {file("D.txt")})}),
             folder("Last", {file("E.txt"), file("F.txt")}), folder("Big", std::move(big))});
}

enum class Naming { kIso, kRockRidge, kJoliet };

std::string isoIdentifier(const TreeNode& node) {
    std::string id = node.name;
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return node.folder ? id : id + ";1";
}

std::string listedName(const TreeNode& node, Naming naming) {
    return naming == Naming::kIso ? isoIdentifier(node) : node.name;
}

// Rock Ridge writers give every record system-use entries, so the . record
// of a directory is longer than the bare 34 bytes; the root's also opens
// with the SUSP indicator.
std::vector<std::uint8_t> attributesEntry() {
    std::vector<std::uint8_t> entry(36, 0);
    entry[0] = 'P';
    entry[1] = 'X';
    entry[2] = 36;
    entry[3] = 1;
    return entry;
}
std::vector<std::uint8_t> suspIndicator() {
    return {'S', 'P', 7, 1, 0xBE, 0xEF, 0};
}

struct RecordAt {
    std::uint32_t block = 0;
    std::size_t offset = 0;
};

// Where one tree's directories and records lie.
struct TreeLayout {
    std::uint32_t rootBlock = 0;
    std::uint32_t rootSize = 0;
    std::uint32_t end = 0;  // first block after the tree
    // By the tree's own paths ("Docs/Deep"); the root is "".
    std::map<std::string, std::uint32_t> folderBlock;
    std::map<std::string, RecordAt> records;
    std::vector<KnownEntry> known;
};

class TreeWriter {
public:
    TreeWriter(ImageBuilder& image, Naming naming) : image_(image), naming_(naming) {}

    TreeLayout write(const TreeNode& root, std::uint32_t firstBlock) {
        layout_ = {};
        layout_.end = firstBlock;
        place(root, "");
        image_.bytes.resize(std::max(image_.bytes.size(), std::size_t{layout_.end} * kBlock));
        layout_.rootBlock = layout_.folderBlock[""];
        layout_.rootSize = sizes_[""];
        writeFolder(root, "", "", layout_.rootBlock);
        return layout_;
    }

private:
    static std::string join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    std::uint32_t blockOf(const std::string& path) const {
        const auto it = layout_.folderBlock.find(path);
        return it == layout_.folderBlock.end() ? 0 : it->second;
    }
    std::uint32_t sizeOf(const std::string& path) const {
        const auto it = sizes_.find(path);
        return it == sizes_.end() ? 0 : it->second;
    }

    // Before the folders are placed their blocks and sizes read as 0: the
    // records' lengths do not depend on them.
    Entry entryFor(const TreeNode& node, const std::string& path) const {
        const std::string id = naming_ == Naming::kJoliet
                                   ? Ucs2(std::u16string(node.name.begin(), node.name.end()))
                                   : isoIdentifier(node);
        Entry entry = node.folder ? Entry{id, blockOf(path), sizeOf(path), kDirectory}
                                  : Entry{id, kData, 100};
        if (naming_ == Naming::kRockRidge) {
            entry.systemUse = NameEntry(node.name);
        }
        return entry;
    }

    std::vector<Entry> recordsOf(const TreeNode& folder, const std::string& path,
                                 std::uint32_t parentBlock) const {
        std::vector<Entry> records = DotEntries(blockOf(path), parentBlock);
        records[0].size = sizeOf(path);
        if (naming_ == Naming::kRockRidge) {
            records[0].systemUse = attributesEntry();
            records[1].systemUse = attributesEntry();
            if (path.empty()) {
                const std::vector<std::uint8_t> sp = suspIndicator();
                records[0].systemUse.insert(records[0].systemUse.begin(), sp.begin(), sp.end());
            }
        }
        for (const TreeNode& child : folder.children) {
            records.push_back(entryFor(child, join(path, child.name)));
        }
        return records;
    }

    // Gives every folder its blocks, depth first, before any record is
    // written: a record names the blocks of the folder it describes.
    void place(const TreeNode& folder, const std::string& path) {
        const std::vector<Entry> records = recordsOf(folder, path, 0);
        std::size_t pos = 0;
        std::uint32_t blocks = 1;
        for (const Entry& entry : records) {
            const std::size_t length = RecordBytes(entry).size();
            if (pos + length > kBlock) {
                ++blocks;
                pos = 0;
            }
            pos += length;
        }
        layout_.folderBlock[path] = layout_.end;
        sizes_[path] = blocks * kBlock;
        layout_.end += blocks;
        for (const TreeNode& child : folder.children) {
            if (child.folder) {
                place(child, join(path, child.name));
            }
        }
    }

    void writeFolder(const TreeNode& folder, const std::string& path, const std::string& listedPath,
                     std::uint32_t parentBlock) {
        const std::vector<Entry> records = recordsOf(folder, path, parentBlock);
        image_.directory(layout_.folderBlock.at(path), records);
        // Where each record landed, as ImageBuilder::directory packs them.
        std::uint32_t block = layout_.folderBlock.at(path);
        std::size_t pos = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t length = RecordBytes(records[i]).size();
            if (pos + length > kBlock) {
                ++block;
                pos = 0;
            }
            if (i >= 2) {
                const TreeNode& child = folder.children[i - 2];
                const std::string childPath = join(path, child.name);
                layout_.records[childPath] = {block, pos};
                layout_.known.push_back({join(listedPath, listedName(child, naming_)), block});
            }
            pos += length;
        }
        for (const TreeNode& child : folder.children) {
            if (child.folder) {
                const std::string childPath = join(path, child.name);
                writeFolder(child, childPath, join(listedPath, listedName(child, naming_)),
                            layout_.folderBlock.at(path));
            }
        }
    }

    ImageBuilder& image_;
    Naming naming_;
    TreeLayout layout_;
    std::map<std::string, std::uint32_t> sizes_;
};

// A volume of one naming, with the layout of the tree the reader reads.
struct IsoVolume {
    DamagedDisc disc;
    TreeLayout tree;
    std::uint32_t descriptorBlock = 16;

    std::span<std::uint8_t> at(std::uint32_t block, std::size_t offset) {
        return std::span<std::uint8_t>(disc.image).subspan(std::size_t{block} * kBlock + offset);
    }
    std::span<std::uint8_t> record(const std::string& path) {
        const RecordAt place = tree.records.at(path);
        return at(place.block, place.offset);
    }
    // The folder's own . record.
    std::span<std::uint8_t> dotRecord(const std::string& path) {
        return at(tree.folderBlock.at(path), 0);
    }
};

IsoVolume buildVolume(Naming naming) {
    const TreeNode tree = sampleTree();
    ImageBuilder image(kFirstDirectory);
    const TreeLayout primary =
        TreeWriter(image, naming == Naming::kRockRidge ? Naming::kRockRidge : Naming::kIso)
            .write(tree, kFirstDirectory);
    IsoVolume volume;
    volume.tree = primary;
    if (naming == Naming::kJoliet) {
        volume.tree = TreeWriter(image, Naming::kJoliet).write(tree, primary.end);
        volume.descriptorBlock = 17;
    }
    const std::uint32_t blocks = volume.tree.end;
    image.descriptor(16, "DAMAGED", blocks, primary.rootBlock, primary.rootSize, kPathTable);
    image.pathTable(kPathTable, primary.rootBlock);
    if (naming == Naming::kJoliet) {
        image.descriptor(17, Ucs2(u"DAMAGED"), blocks, volume.tree.rootBlock, volume.tree.rootSize,
                         kJolietPathTable, "%/E");
        image.pathTable(kJolietPathTable, volume.tree.rootBlock);
        image.terminator(18);
    } else {
        image.terminator(17);
    }
    volume.disc.image = std::move(image.bytes);
    volume.disc.known = volume.tree.known;
    return volume;
}

constexpr std::uint32_t kAbsurdFolderSize = 0x7FFFFFFF;
constexpr std::uint32_t kAbsurdRootSize = 0xFFFFFFFF;
constexpr std::size_t kRootRecord = 156;
constexpr std::size_t kRecordLength = 0;
constexpr std::size_t kExtent = 2;
constexpr std::size_t kDataLength = 10;
constexpr std::size_t kIdentifierLength = 32;

struct IsoDamage {
    std::string name;
    void (*apply)(IsoVolume&);
};

const IsoDamage kIsoDamages[] = {
    {"Intact", [](IsoVolume&) {}},
    // An identifier length that runs past its record, early in a block
    // whose later records are intact.
    {"BadRecord", [](IsoVolume& v) { v.record("Big/File05.txt")[kIdentifierLength] = 200; }},
    // The same record with its length damaged too, so that it leads into
    // the middle of the next record.
    {"BadRecordAndLength",
     [](IsoVolume& v) {
         const std::span<std::uint8_t> record = v.record("Big/File05.txt");
         record[kIdentifierLength] = 200;
         record[kRecordLength] = 40;
     }},
    // A record's length too long by a few bytes: it leads into the middle
    // of the next record, whose bytes are no record.
    {"LengthTooLong", [](IsoVolume& v) { v.record("Big/File05.txt")[kRecordLength] += 10; }},
    // A record's length byte cleared: it looks like the padding that ends
    // a block, but the records after it are intact.
    {"ZeroRecordLength",
     [](IsoVolume& v) {
         v.record("Big/File05.txt")[kRecordLength] = 0;
         // And the first record of the folder's second block.
         const std::uint32_t second = v.tree.folderBlock.at("Big") + 1;
         v.at(second, 0)[kRecordLength] = 0;
     }},
    // The disc ends one block into the last folder.
    {"CutOffDirectory",
     [](IsoVolume& v) {
         v.disc.image.resize(std::size_t{v.tree.folderBlock.at("Big") + 1} * kBlock);
     }},
    // A folder that points at the directory holding it.
    {"LoopingFolder", [](IsoVolume& v) { PutBoth32(v.record("Docs"), kExtent, v.tree.rootBlock); }},
    // A folder whose extent leads to the system area's zeros, not to a
    // directory of its own.
    {"FolderOffItsDirectory", [](IsoVolume& v) { PutBoth32(v.record("Docs/Deep"), kExtent, 0); }},
    {"ZeroFolderSize", [](IsoVolume& v) { PutBoth32(v.record("Docs"), kDataLength, 0); }},
    {"AbsurdFolderSize",
     [](IsoVolume& v) { PutBoth32(v.record("Docs"), kDataLength, kAbsurdFolderSize); }},
    {"AbsurdRootSize",
     [](IsoVolume& v) {
         PutBoth32(v.at(v.descriptorBlock, kRootRecord), kDataLength, kAbsurdRootSize);
     }},
    // The folders' own . records agree with the absurd sizes.
    {"AbsurdSizesEverywhere",
     [](IsoVolume& v) {
         PutBoth32(v.at(v.descriptorBlock, kRootRecord), kDataLength, kAbsurdRootSize);
         PutBoth32(v.dotRecord(""), kDataLength, kAbsurdRootSize);
         PutBoth32(v.record("Docs"), kDataLength, kAbsurdFolderSize);
         PutBoth32(v.dotRecord("Docs"), kDataLength, kAbsurdFolderSize);
     }},
    {"UnreadableDescriptor", [](IsoVolume& v) { v.disc.failing.insert(16); }},
};

}  // namespace

std::vector<DamageCase> IsoDamageCases() {
    const std::pair<const char*, Naming> volumes[] = {
        {"Iso", Naming::kIso}, {"RockRidge", Naming::kRockRidge}, {"Joliet", Naming::kJoliet}};
    std::vector<DamageCase> cases;
    for (const auto& [volume, naming] : volumes) {
        for (const IsoDamage& damage : kIsoDamages) {
            cases.push_back({volume, damage.name, [naming = naming, apply = damage.apply] {
                                 IsoVolume built = buildVolume(naming);
                                 apply(built);
                                 return built.disc;
                             }});
        }
    }
    return cases;
}

}  // namespace kel::diag::testing

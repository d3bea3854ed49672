// The UDF rows of the damage table: one volume whose folders hold a file
// with data, an empty file and a subfolder, damaged in its identifiers and
// its file entries. The block scan lists what it recovers under
// "Unattached Items" (scan_finds.cpp says how those finds are matched).
#include <algorithm>
#include <map>

#include "tests/diag/fs/damage/damage_table.h"
#include "tests/diag/fs/udf/udf_builder.h"

namespace kel::diag::testing {
namespace {

constexpr std::int32_t kPartitionStart = 300;

struct UdfFolder {
    std::string path;  // "" for the root
    std::int32_t entry = 0;
    std::int32_t data = 0;
};

// Logical blocks: the file set at 0; each folder's entry and identifiers
// as listed below; the files' entries from 30 on, their data from 60 on.
const UdfFolder kFolders[] = {{"", 1, 2}, {"DOCS", 4, 5}, {"DOCS/DEEP", 6, 7}, {"LAST", 8, 9}};

struct UdfFile {
    std::string path;
    std::uint32_t length = 0;
};

const UdfFile kFiles[] = {{"README.TXT", 100},   {"DOCS/A.TXT", 10},      {"DOCS/B.TXT", 3000},
                          {"DOCS/EMPTY.TXT", 0}, {"DOCS/DEEP/D.TXT", 20}, {"LAST/E.TXT", 5},
                          {"LAST/F.TXT", 0}};

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Where each entry's file entry and identifier lie, for the damages.
struct UdfVolume {
    MemoryDevice device{0};
    UdfBuilder udf{device, kPartitionStart};
    std::map<std::string, std::int32_t> entryBlock;
    // The identifier's offset in its folder's identifier block.
    std::map<std::string, std::size_t> identifierAt;
    std::vector<KnownEntry> known;
    // Where the image ends, when it is cut short.
    std::uint32_t cutAt = UINT32_MAX;

    std::span<std::uint8_t> identifier(const std::string& path) {
        const std::int32_t data =
            std::find_if(std::begin(kFolders), std::end(kFolders), [&](const UdfFolder& f) {
                return f.path == parentOf(path);
            })->data;
        return udf.logical(data).subspan(identifierAt.at(path));
    }
    std::span<std::uint8_t> fileEntry(const std::string& path) {
        return udf.logical(entryBlock.at(path));
    }

    DamagedDisc disc() {
        DamagedDisc disc;
        disc.known = known;
        for (std::uint32_t block = 0; block < std::min(device.blockCount(), cutAt); ++block) {
            const auto bytes = device.block(block);
            disc.image.insert(disc.image.end(), bytes.begin(), bytes.end());
        }
        return disc;
    }
};

void build(UdfVolume& v) {
    v.udf.anchor(256, 32);
    v.udf.sequence(32, "KELUDF", 0);
    v.udf.fileSet(0, 1);
    for (const UdfFolder& folder : kFolders) {
        v.entryBlock[folder.path] = folder.entry;
    }
    std::int32_t nextEntry = 30;
    std::int32_t nextData = 60;
    for (const UdfFile& file : kFiles) {
        v.entryBlock[file.path] = nextEntry;
        if (file.length == 0) {
            v.udf.fileEntry(nextEntry, 5, 0, {});
        } else {
            v.udf.fileEntry(nextEntry, 5, file.length, {{nextData, file.length}});
            v.udf.data(nextData, Bytes(file.length, 'd'));
            nextData += static_cast<std::int32_t>((file.length + 2047) / 2048);
        }
        ++nextEntry;
    }
    for (const UdfFolder& folder : kFolders) {
        const std::int32_t parent = v.entryBlock.at(parentOf(folder.path));
        std::vector<Bytes> identifiers{Fid("", folder.path.empty() ? 1 : parent, 0x0A)};
        std::size_t at = identifiers.back().size();
        std::vector<std::string> children;
        for (const UdfFolder& sub : kFolders) {
            if (!sub.path.empty() && parentOf(sub.path) == folder.path) {
                children.push_back(sub.path);
            }
        }
        for (const UdfFile& file : kFiles) {
            if (parentOf(file.path) == folder.path) {
                children.push_back(file.path);
            }
        }
        for (const std::string& child : children) {
            const bool isFolder = v.entryBlock.at(child) < 30;
            identifiers.push_back(
                Fid(nameOf(child), v.entryBlock.at(child), isFolder ? 0x02 : 0x00));
            v.identifierAt[child] = at;
            at += identifiers.back().size();
            v.known.push_back({child, static_cast<std::uint32_t>(kPartitionStart + folder.data)});
        }
        v.udf.directory(folder.entry, folder.data, identifiers);
    }
}

struct UdfDamage {
    std::string name;
    void (*apply)(UdfVolume&);
};

const UdfDamage kUdfDamages[] = {
    {"Intact", [](UdfVolume&) {}},
    // A file's identifier whose tag is no identifier's.
    {"BadFileIdentifier", [](UdfVolume& v) { v.identifier("DOCS/B.TXT")[0] = 0; }},
    // A damaged tag checksum: of a folder's first identifier, and of a
    // file entry.
    {"BadTagChecksum",
     [](UdfVolume& v) {
         v.udf.logical(9)[4] ^= 0xFF;
         v.fileEntry("DOCS/DEEP/D.TXT")[4] ^= 0xFF;
     }},
    // The root's identifier of DOCS runs far past its folder's data; the
    // block scan recovers DOCS, whose empty file has no data and one of
    // whose file entries is damaged.
    {"DamagedFolderIdentifier",
     [](UdfVolume& v) {
         const auto fid = v.identifier("DOCS");
         Put16(fid, 36, 0x07F0);
         Checksum(fid);
         v.fileEntry("DOCS/A.TXT")[4] ^= 0xFF;
     }},
    // A folder's file entry wiped: the block scan finds its identifiers,
    // and those of its parent again.
    {"WipedFolderEntry",
     [](UdfVolume& v) {
         const auto entry = v.fileEntry("DOCS/DEEP");
         std::fill(entry.begin(), entry.end(), 0);
     }},
    // The image ends before DOCS/DEEP's file entry: it, LAST's and every
    // file's lie past the end.
    {"CutOffImage", [](UdfVolume& v) { v.cutAt = kPartitionStart + v.entryBlock.at("DOCS/DEEP"); }},
};

}  // namespace

std::vector<DamageCase> UdfDamageCases() {
    std::vector<DamageCase> cases;
    for (const UdfDamage& damage : kUdfDamages) {
        cases.push_back({"Udf", damage.name, [apply = damage.apply] {
                             UdfVolume volume;
                             build(volume);
                             apply(volume);
                             return volume.disc();
                         }});
    }
    return cases;
}

}  // namespace kel::diag::testing

/*
 * Looks for an El Torito boot catalog on a data track and lists what its first entries say. Block
 * 17 after the track's start must be a boot record naming the El Torito system; otherwise nothing
 * is added at all. When it is, a rule line opens the section and the catalog's block number
 * follows. The catalog block is then read, and its validation entry and default entry become two
 * or three more lines. Both reads run with the drive quiet, so a failed catalog read appears as an
 * analysis line carrying the drive's sense codes.
 */
#include <array>
#include <string>
#include <string_view>

#include "diag/device/device_access.h"
#include "diag/disc/analysis/analysis.h"
#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/disc_reads.h"
#include "diag/fs/iso/iso_format.h"
#include "diag/fs/le_fields.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// The boot record volume descriptor follows the primary one.
constexpr std::int64_t kBootRecordBlock = 17;
// The boot system a boot record names after its version byte.
constexpr std::size_t kBootSystemId = 7;
// The explicit length keeps the NUL padding in the view; a view built from the literal alone would
// stop at the first NUL.
constexpr std::string_view kBootSystem{"EL TORITO SPECIFICATION\0", 24};
constexpr std::size_t kCatalogPointer = 71;

// Validation entry and default entry of the boot catalog.
constexpr std::size_t kHeaderId = 0;
constexpr std::size_t kPlatform = 1;
constexpr std::size_t kDeveloper = 4;
constexpr std::size_t kDeveloperLength = 24;
constexpr std::size_t kKey55 = 30;
constexpr std::size_t kKeyAA = 31;
constexpr std::size_t kBootIndicator = 32;
constexpr std::size_t kMedia = 33;
constexpr std::size_t kLoadSegment = 34;
constexpr std::size_t kSectorCount = 38;
constexpr std::size_t kLoadBlock = 40;
constexpr std::size_t kNextEntry = 64;
// Only this byte value counts as bootable; any other indicator reads as not bootable.
constexpr std::uint8_t kBootable = 0x88;
constexpr std::uint16_t kDefaultLoadSegment = 0x7C0;

std::string_view platformName(std::uint8_t platform) {
    static constexpr std::array<std::string_view, 3> kNames = {"80x86", "PowerPC", "Mac"};
    // Platform ids 0 to 2 have names; any higher id shows as undefined instead of indexing past
    // the table.
    return platform < kNames.size() ? kNames[platform] : "** Undefined **";
}

std::string mediaName(std::uint8_t media) {
    static constexpr std::array<std::string_view, 5> kNames = {"No emulation", "1.2MB", "1.44MB",
                                                               "2.88MB", "Hard Disk"};
    // The low four bits pick the emulation kind, and kinds 5 to 15 fall back to the first name.
    // Bits 0x40 and 0x80 add suffixes, so 0x42 gives "1.44MB,ATAPI".
    const std::size_t kind = media & 0x0F;
    std::string name(kind < kNames.size() ? kNames[kind] : kNames[0]);
    if ((media & 0x40) != 0) {
        name += ",ATAPI";
    }
    if ((media & 0x80) != 0) {
        name += ",SCSI";
    }
    return name;
}

// One of the two texts of message 15175, "bootable;not bootable".
std::string bootableText(bool bootable) {
    const std::string both = LoadResString(15175);
    const std::size_t split = both.find(';');
    // Without a separator, the whole text serves as the bootable form and the other form is empty.
    if (split == std::string::npos) {
        return bootable ? both : std::string();
    }
    return bootable ? both.substr(0, split) : both.substr(split + 1);
}

void reportCatalog(const Sector& catalog) {
    // A validation entry needs header id 1 and the key bytes 0x55 and 0xAA. Otherwise only the two
    // key bytes are reported, and the default entry is not decoded.
    if (catalog[kHeaderId] != 1 || catalog[kKey55] != 0x55 || catalog[kKeyAA] != 0xAA) {
        AddAnalysisLine(15173, int{catalog[kKey55]}, int{catalog[kKeyAA]});
        return;
    }
    const std::uint8_t platform = catalog[kPlatform];
    // A developer field that starts with NUL counts as absent and shows message 15178 instead.
    const std::string developer = catalog[kDeveloper] == 0
                                      ? LoadResString(15178)
                                      : FieldText(catalog, kDeveloper, kDeveloperLength);
    AddAnalysisLine(15174, developer, platformName(platform));

    std::uint32_t load = Le16(catalog, kLoadSegment);
    // A zero load segment means the default 0x7C0. For any platform other than 0 the segment is
    // multiplied by 16, so the default shows as 0x7C00 there; platform 0 keeps the segment value.
    if (load == 0) {
        load = kDefaultLoadSegment;
    }
    if (platform != 0) {
        load *= 16;
    }
    // The sector count is shown signed, so a stored 0xFFFF reads as -1.
    const auto sectors = static_cast<std::int16_t>(Le16(catalog, kSectorCount));
    AddAnalysisLine(15176, bootableText(catalog[kBootIndicator] == kBootable),
                    mediaName(catalog[kMedia]), int{sectors}, load, Le32(catalog, kLoadBlock));
    // A non-zero byte at offset 64 means more entries follow the default one; only that fact is
    // reported.
    if (catalog[kNextEntry] != 0) {
        AddAnalysisLine(15177);
    }
}

}  // namespace

void CheckBootCatalog(const TrackInfo& first) {
    // Quiet for both reads: a missing boot record is normal, and a failed catalog read is reported
    // here instead.
    const QuietDrive quiet;
    Sector block{};
    if (!ReadSector(std::int64_t{first.start} + kBootRecordBlock, block) ||
        !iso::IsDescriptor(block, iso::descriptor::kBootRecord) ||
        !iso::Matches(block, kBootSystemId, kBootSystem)) {
        return;
    }
    AddAnalysisRule();
    // The catalog pointer is used as an absolute block number, not offset by the track's start
    // like the boot record.
    const std::uint32_t catalogBlock = Le32(block, kCatalogPointer);
    AddAnalysisLine(15171, catalogBlock);
    if (!ReadSector(catalogBlock, block)) {
        const CdDevice* device = CurrentDevice();
        // Without a drive object, both sense codes show as 0.
        AddAnalysisLine(15172, device ? int{device->senseAsc} : 0,
                        device ? int{device->senseAscq} : 0);
        return;
    }
    reportCatalog(block);
}

}  // namespace kel::diag

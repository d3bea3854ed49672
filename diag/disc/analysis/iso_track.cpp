/*
 * Checks the ISO 9660 or High Sierra volume on a data track and adds its findings to the analysis.
 * Both kinds take the same path through analyzeVolume. It reads the primary volume descriptor 16
 * blocks into the track, then checks XA mode, volume and block sizes, identifiers, the directory
 * tree, the post-gap and files linked from earlier sessions. A DescriptorLayout supplies the field
 * offsets, which differ between the two kinds, and its highSierra flag turns off the checks a High
 * Sierra volume is not held to. Findings that make replication questionable go through finding or
 * MarkQuestionable; the others only add lines.
 */
#include <optional>
#include <string_view>

#include "diag/device/cd_device.h"
#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/track_checks.h"
#include "diag/disc/analysis/track_order.h"
#include "diag/disc/analysis/tree_counts.h"
#include "diag/fs/le_fields.h"
#include "diag/model/track_list.h"

namespace kel::diag {
namespace {

constexpr std::int64_t kVolumeDescriptorBlock = 16;
// A mastering program may leave this many blocks behind the volume's end
// before the next track without anything being wrong.
constexpr std::int64_t kVolumeSizeSlack = 26000;
constexpr std::uint16_t kExpectedBlockSize = 2048;
// Deeper directories break the ISO 9660 rule and some CD-ROM extensions.
constexpr std::int32_t kMaxDepth = 8;

// Where the two kinds of primary volume descriptor keep the fields the
// checks read.
struct DescriptorLayout {
    bool highSierra;
    std::size_t volumeSpaceLittle;
    std::size_t volumeSpaceBig;
    std::size_t blockSizeLittle;
    std::size_t blockSizeBig;
    std::size_t volumeId;
};
// High Sierra fields sit 8 bytes further in than ISO ones; for example, the volume space size is
// at 88 instead of 80.
constexpr DescriptorLayout kIsoLayout{false, 80, 84, 128, 130, 40};
constexpr DescriptorLayout kHighSierraLayout{true, 88, 92, 136, 138, 48};

constexpr std::size_t kVolumeIdLength = 32;
constexpr std::size_t kSystemId = 8;
constexpr std::size_t kSystemIdLength = 32;
constexpr std::size_t kRootDirectoryLength = 166;
constexpr std::size_t kPublisher = 318;
constexpr std::size_t kDataPreparer = 446;
constexpr std::size_t kApplicationId = 574;
constexpr std::size_t kLongIdLength = 128;

// The checks compare classes by order (less or greater than kACharacters), so they rely on the
// numeric order of the iso_chars constants.
int fieldClass(const Sector& block, std::size_t at, std::size_t length) {
    const std::string_view field(reinterpret_cast<const char*>(block.data()) + at, length);
    return ClassifyIsoChars(field, length, false);
}

bool hasFlag(const TrackInfo& track, std::uint32_t flag) {
    return (track.flags & flag) != 0;
}

void finding(int id) {
    AddAnalysisLine(id);
    MarkQuestionable();
}

// High Sierra only notes an XA track; the comparison against the disc's XA flag applies to ISO
// volumes alone.
void checkXaMode(const TrackInfo& track, const DescriptorLayout& layout) {
    if (layout.highSierra) {
        if (hasFlag(track, track_flags::kCdRomXa)) {
            AddAnalysisLine(15034);
        }
        return;
    }
    const bool xaImage = hasFlag(track, track_flags::kCdiBridge);
    if (xaImage || hasFlag(track, track_flags::kCdRomXa)) {
        AddAnalysisLine(15034);
    }
    // The disc counts as XA when its first track has the XA flag. A mismatch with this track's
    // bridge flag is questionable in either direction.
    const TrackInfo* first = Tracks().first;
    const bool xaDisc = first != nullptr && hasFlag(*first, track_flags::kCdRomXa);
    if (xaDisc && !xaImage) {
        finding(15054);
    } else if (!xaDisc && xaImage) {
        finding(15055);
    }
}

// The blocks from the track's start up to the next record, when that record
// lies behind it; a record in front of it (the lead-out of the sessions
// before an open one) leaves the track's own recorded end, and nothing when
// that is not known either.
std::optional<std::int64_t> trackBlocks(const TrackInfo& track, const DescriptorLayout& layout) {
    if (track.next == nullptr) {
        return std::nullopt;
    }
    // The High Sierra layout takes the very next record; ISO takes NextNonTwin's record instead.
    const TrackInfo& next = layout.highSierra ? *track.next : NextNonTwin(track);
    // For example, a track starting at 0 with the next record at 300000 gives 300000 blocks.
    if (next.start > track.start) {
        return std::int64_t{next.start} - track.start;
    }
    if (!EndKnown(track) || track.end <= track.start) {
        return std::nullopt;
    }
    return std::int64_t{track.end} - track.start;
}

void checkSizes(const TrackInfo& track, const Sector& block, const DescriptorLayout& layout) {
    const std::uint32_t volumeSize = Le32(block, layout.volumeSpaceLittle);
    if (const std::optional<std::int64_t> distance = trackBlocks(track, layout)) {
        // For example, 330000 blocks of room and a volume size of 300000 leave 30000 spare, more
        // than the slack, so message 15009 is added. A negative spare means the volume claims more
        // blocks than lie before the next record.
        const std::int64_t spare = *distance - volumeSize;
        if (spare < 0 || spare > kVolumeSizeSlack) {
            AddCountLine(15009, {10059}, volumeSize, Counted(*distance));
            MarkQuestionable();
        }
    }
    // The descriptor stores each size twice, little- and big-endian, and the two copies must
    // agree.
    const std::uint32_t volumeSizeBig =
        Swap32(std::span(block).subspan(layout.volumeSpaceBig).first<4>());
    if (volumeSizeBig != volumeSize) {
        AddAnalysisLine(15010, volumeSize, volumeSizeBig);
        MarkQuestionable();
    }
    const std::uint16_t blockSize = Le16(block, layout.blockSizeLittle);
    const std::uint16_t blockSizeBig =
        Swap16(std::span(block).subspan(layout.blockSizeBig).first<2>());
    if (blockSize != blockSizeBig) {
        AddAnalysisLine(15011, blockSize, blockSizeBig);
        MarkQuestionable();
    }
    // Any block size other than 2048 is questionable, even when both copies agree.
    if (blockSize != kExpectedBlockSize) {
        AddAnalysisLine(15013, blockSize);
        MarkQuestionable();
    }
}

void checkIdentifiers(const TrackInfo& track, const Sector& block, const DescriptorLayout& layout) {
    const int volumeClass = fieldClass(block, layout.volumeId, kVolumeIdLength);
    // A blank volume identifier is questionable on either layout. Characters outside the
    // d-characters count only on ISO, and only without Joliet.
    if (volumeClass == iso_chars::kBlank) {
        finding(15012);
    } else if (!layout.highSierra && volumeClass != iso_chars::kDCharacters &&
               !hasFlag(track, track_flags::kJoliet)) {
        finding(15017);
    }
    // The fields below are read at ISO offsets, so High Sierra volumes stop here.
    if (layout.highSierra) {
        return;
    }
    if (fieldClass(block, kSystemId, kSystemIdLength) > iso_chars::kACharacters) {
        AddAnalysisLine(15018);
    }
    const int publisherClass = fieldClass(block, kPublisher, kLongIdLength);
    // A blank publisher together with a blank preparer is noted but leaves the verdict alone. The
    // application identifier is always listed, as text up to its first NUL.
    if (publisherClass == iso_chars::kBlank &&
        fieldClass(block, kDataPreparer, kLongIdLength) == iso_chars::kBlank) {
        AddAnalysisLine(15014);
    }
    if (publisherClass > iso_chars::kACharacters) {
        AddAnalysisLine(15019);
    }
    AddAnalysisLine(15015, FieldText(block, kApplicationId, kLongIdLength));
}

void checkTree(const TrackInfo& track, const DescriptorLayout& layout) {
    const bool joliet = hasFlag(track, track_flags::kJoliet);
    // Joliet entry rules apply only to the ISO layout; a High Sierra track is counted with ISO
    // rules even when it has the Joliet flag.
    const EntryRules rules = joliet && !layout.highSierra ? EntryRules::Joliet : EntryRules::Iso;
    const TreeCounts counts = CountTree(track, rules);
    ReportTreeCounts(counts);
    if (counts.secondNotDotDot) {
        finding(15020);
    }
    if (counts.firstNotDot) {
        finding(15021);
    }
    // Joliet and UDF names are not held to the ISO 9660 character sets.
    const bool isoNames = layout.highSierra || !(joliet || hasFlag(track, track_flags::kUdf));
    if (isoNames) {
        if (counts.nameClass < iso_chars::kACharacters) {
            AddAnalysisLine(15022, "ISO-9660");
        } else if (counts.nameClass == iso_chars::kOther) {
            AddAnalysisLine(15022, "MS-DOS");
        } else if (counts.nameClass == iso_chars::kNotForDos) {
            AddAnalysisLine(15023);
        }
        // A depth above 8 is questionable; the message chosen depends on whether the names kept to
        // ISO 9660 characters.
        if (track.depth > kMaxDepth) {
            AddAnalysisLine(counts.nameClass < iso_chars::kACharacters ? 15029 : 15030,
                            track.depth);
            MarkQuestionable();
        }
    }
    ReportMissingFiles(counts);
    if (isoNames) {
        // A tree in which no name has a version number gets 15028 in place of 15026.
        if (counts.noVersionAnywhere) {
            AddAnalysisLine(15028);
        } else if (counts.someWithoutVersion) {
            AddAnalysisLine(15026);
        }
    }
}

void analyzeVolume(const TrackInfo& track, const DescriptorLayout& layout) {
    // The track's header line comes first, so that even a failed descriptor read is listed under
    // it.
    AddAnalysisLine(15032, int{track.track}, int{track.session});
    Sector block{};
    const std::int64_t descriptor = std::int64_t{track.start} + kVolumeDescriptorBlock;
    if (!ReadSector(descriptor, block)) {
        // Without the descriptor, none of the other checks can run.
        AddAnalysisLine(15008, descriptor, int{track.track});
        return;
    }
    if (!layout.highSierra && Le32(block, kRootDirectoryLength) == 0) {
        finding(15071);
    }
    checkXaMode(track, layout);
    checkSizes(track, block, layout);
    checkIdentifiers(track, block, layout);
    // Without a root directory, the tree, post-gap and linked-file checks are skipped.
    if (track.root == nullptr) {
        finding(15016);
        return;
    }
    checkTree(track, layout);
    // Only a track in session 2 or later can point at blocks of an earlier session.
    const bool linkedFiles = track.session > 1;
    // High Sierra lists linked files before the post-gap check and ISO lists them after the packet
    // note; only the order of the lines differs.
    if (layout.highSierra && linkedFiles) {
        ReportLinkedFiles(track);
    }
    if (!IsTwin(track)) {
        // The descriptor's buffer, whose checks are done, is handed on to CheckPostGap.
        std::span<std::uint8_t, kSectorBytes> spare(block);
        CheckPostGap(track, &spare);
    }
    if (hasFlag(track, track_flags::kPacket)) {
        AddAnalysisLine(15066);
    }
    if (!layout.highSierra && linkedFiles) {
        ReportLinkedFiles(track);
    }
}

}  // namespace

void AnalyzeIsoTrack(const TrackInfo& track) {
    analyzeVolume(track, kIsoLayout);
}

void AnalyzeHighSierraTrack(const TrackInfo& track) {
    // High Sierra discs predate the rules the checks hold a disc to: their
    // findings inform, they don't decide.
    const bool passed = AnalysisPassed();
    analyzeVolume(track, kHighSierraLayout);
    // Any questionable mark set by the volume checks is dropped, while a verdict that had already
    // failed before stays failed.
    RestoreAnalysisVerdict(passed);
}

}  // namespace kel::diag

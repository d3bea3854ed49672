/*
 * Builds the table of contents as text, one line per track record in list order with the
 * tab-separated fields session:track, type, volume name, start block and file count, each line at
 * most kMaxLine characters. The same lines are laid out in fixed text columns under a header for
 * the clipboard.
 */
#include "diag/disc/scan/toc_lines.h"

#include <array>
#include <string_view>

#include "diag/dialogs/list_clipboard.h"
#include "diag/disc/scan/volume_names.h"
#include "diag/model/disc_info.h"
#include "diag/model/track_list.h"
#include "diag/services/format_text.h"

namespace kel::diag {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::array<int, 4> kTextColumns = {15, 30, 45, 55};
// The column header above the lines.
constexpr int kHeaderId = 176;
// Track numbers end at 99; the numbers above are the TOC's pointers, shown
// in hex (AA for the lead-out).
constexpr int kLastTrackNumber = 99;

std::string sessionAndTrack(const TrackInfo& r) {
    const FormatArg args[] = {int{r.session}, int{r.track}};
    // Pointers above 99 are shown in hex, so session 1 with pointer 0xAA gives "1:AA", while track
    // 3 gives "1:3".
    return FormatText(r.track > kLastTrackNumber ? "%d:%X" : "%d:%d", args, kMaxLine);
}

std::string_view adrName(std::uint8_t adr) {
    static constexpr std::array<std::string_view, 4> kNames = {"None", "Pos", "UPC", "ISRC"};
    return adr < kNames.size() ? kNames[adr] : "???";
}

std::string_view controlName(std::uint8_t control) {
    // These two values are tested before the mask, so they never reach the Audio/Data split.
    if (control == 5 || control == 6) {
        return "UDF";
    }
    switch (control & 0x0C) {
        case 0x00:
            return "Audio";
        case control_bits::kData:
            return "Data";
        default:
            return "Other";
    }
}

std::string trackType(const TrackInfo& r) {
    if (IsLeadOut(r)) {
        return DiscIsOpen(r) ? "Lead out (open)" : "Lead out";
    }
    // The low nibble is the control and the high nibble the ADR: 0x14 gives "Pos" with control 4.
    const std::uint8_t control = r.control & 0x0F;
    std::string type(adrName(r.control >> 4));
    type += '/';
    type += controlName(control);
    // A trailing '*' marks a track whose copy-permitted bit is clear.
    if ((control & control_bits::kCopyPermitted) == 0) {
        type += '*';
    }
    if ((r.flags & (track_flags::kCdRomXa | track_flags::kCdiBridge)) != 0) {
        type += " XA";
    }
    return type;
}

std::string fileCount(const TrackInfo& r) {
    // Lead-out records and tracks without a file tree leave the file column empty.
    if (r.root == nullptr || IsLeadOut(r)) {
        return {};
    }
    const FormatArg args[] = {static_cast<int>(r.root->count)};
    return FormatText("%d", args, kMaxLine);
}

}  // namespace

std::vector<std::string> TocLines() {
    std::vector<std::string> lines;
    for (const TrackInfo* r = Tracks().first; r != nullptr; r = r->next) {
        // The HFS twin records a second reading of the track in front of it and gets no line of
        // its own.
        if ((r->flags & track_flags::kHfsTwin) != 0) {
            continue;
        }
        // The arguments refer to these texts, so they are kept until the line is made.
        const std::string position = sessionAndTrack(*r);
        const std::string type = trackType(*r);
        const std::string volume = r->root != nullptr ? TocVolumeName(*r->root) : std::string();
        const std::string files = fileCount(*r);
        const FormatArg args[] = {position, type, volume, r->start, files};
        lines.push_back(FormatText("  %s\t%s\t%s\t%d\t%s", args, kMaxLine));
    }
    return lines;
}

std::string TocClipboardText(const std::vector<std::string>& lines) {
    // Reuses the list's own lines, so the clipboard matches the dialog.
    return ListClipboardText(lines, kTextColumns, kHeaderId);
}

}  // namespace kel::diag

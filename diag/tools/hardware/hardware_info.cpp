/*
 * Builds the lines of the hardware information list, each a label string, a tab and a value.
 * FillHardwareInfo collects the drive's INQUIRY data, capabilities page, command codes and
 * settings into HardwareFacts. HardwareInfoLines then walks kItems in order and turns each entry
 * into a line through itemLine. The Settings entry adds the mode-10 flag and the optional reason
 * code itself, and ends the walk when the drive gave no capabilities page. The inactivity time
 * always follows, and a named entry of message 5006 comes last when the page exists.
 */
#include "diag/tools/hardware/hardware_info.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <span>

#include "diag/services/format_text.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// Where an item's value comes from: the description text, a byte range of the INQUIRY data, one of
// three command codes, the page (any other source reads the capabilities page), or the Settings
// marker that HardwareInfoLines expands.
enum class Source {
    Description,
    Inquiry,
    CddaCommand,
    RawCommand,
    TrackInfoCommand,
    Settings,
    Page
};
enum class Kind { Text, Hex, Decimal, Speed, Flag, Named, Settings };

// One item of the list. For the number kinds a non-zero mask first takes
// (number >> shift) & mask; a flag is set when (byte & mask) == value.
struct InfoItem {
    Source source;
    Kind kind;
    // Message id of the label. A Named item's value names are the strings that follow it, starting
    // at label + 1.
    int label;
    std::size_t offset;  // into the INQUIRY data or the capabilities page
    std::size_t width;   // 0: zero-terminated text; else bytes or characters
    std::uint8_t mask;
    std::uint8_t shiftOrValue;
};

// The order here is the list's order. Every entry after Settings reads the capabilities page, and
// the walk stops at Settings when there is none. For example, the Named entry reads page byte 6,
// and 0xA0 gives (0xA0 >> 5) & 7 = 5.
constexpr InfoItem kItems[] = {
    {Source::Description, Kind::Text, 5002, 0, 0, 0, 0},
    {Source::Inquiry, Kind::Text, 5003, 32, 4, 0, 0},
    {Source::Inquiry, Kind::Text, 5004, 36, 8, 0, 0},
    {Source::CddaCommand, Kind::Hex, 5007, 0, 1, 0, 0},
    {Source::RawCommand, Kind::Hex, 5033, 0, 1, 0, 0},
    {Source::TrackInfoCommand, Kind::Hex, 5034, 0, 1, 0, 0},
    {Source::Settings, Kind::Settings, 0, 0, 0, 0, 0},
    {Source::Page, Kind::Named, 5022, 6, 1, 7, 5},
    {Source::Page, Kind::Flag, 5008, 5, 1, 0x80, 0x80},
    {Source::Page, Kind::Flag, 5009, 5, 1, 0x40, 0x40},
    {Source::Page, Kind::Flag, 5010, 5, 1, 0x20, 0x20},
    {Source::Page, Kind::Speed, 5011, 8, 2, 0, 0},
    {Source::Page, Kind::Decimal, 5012, 12, 2, 0, 0},
    {Source::Page, Kind::Flag, 5013, 4, 1, 0x40, 0x40},
    {Source::Page, Kind::Flag, 5016, 4, 1, 0x10, 0x10},
    {Source::Page, Kind::Flag, 5015, 4, 1, 0x20, 0x20},
    {Source::Page, Kind::Flag, 5017, 4, 1, 0x04, 0x04},
    {Source::Page, Kind::Flag, 5018, 4, 1, 0x08, 0x08},
    {Source::Page, Kind::Flag, 5019, 4, 1, 0x01, 0x01},
    {Source::Page, Kind::Flag, 5020, 5, 1, 0x01, 0x01},
    {Source::Page, Kind::Flag, 5021, 5, 1, 0x02, 0x02},
};
static_assert(std::size(kItems) == 21);

constexpr int kKbpsPerSpeedFactor = 176;

// Indexed by the low four bits of the drive's inactivity timer value, as InactivityText takes
// them.
constexpr const char* kInactivityTexts[16] = {
    "Infinite",  ".125 seconds", ".25 seconds", ".5 seconds", "1 second", "2 seconds",
    "4 seconds", "8 seconds",    "16 seconds",  "32 seconds", "1 minute", "2 minutes",
    "4 minutes", "8 minutes",    "16 minutes",  "32 minutes",
};

// The `index`th ";"-separated part of a message ("" past its end).
std::string messagePart(int id, std::size_t index) {
    const std::string text = LoadResString(id);
    std::size_t start = 0;
    // Each pass moves start just past the next ';'. Running out of separators before index means
    // the part does not exist.
    for (std::size_t i = 0; i < index; ++i) {
        start = text.find(';', start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    // When no ';' follows, find gives npos and substr takes the rest. In "No;Yes", index 0 gives
    // "No" and index 1 gives "Yes".
    return text.substr(start, text.find(';', start) - start);
}

std::string format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return FormatText(pattern, std::span<const FormatArg>(args.begin(), args.size()), 100);
}

// A fixed-width text from the drive: cut at its width (and at a NUL, which
// ends a text), trailing blanks removed.
std::string fixedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte == 0) {
            break;
        }
        text += static_cast<char>(byte);
    }
    // For an empty or all-blank field, find_last_not_of gives npos and npos + 1 wraps to 0, so the
    // whole text is erased and the result is "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The first byte is the most significant: {0x05, 0x83} gives 0x0583, which is 1411.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t number = 0;
    for (std::uint8_t byte : bytes) {
        number = number << 8 | byte;
    }
    return number;
}

// The item's bytes in the INQUIRY data or the capabilities page.
std::span<const std::uint8_t> itemBytes(const HardwareFacts& facts, const InfoItem& item) {
    // Only Inquiry items read the INQUIRY data. Every other source that reaches here reads the
    // capabilities page.
    const std::span<const std::uint8_t> source =
        item.source == Source::Inquiry ? std::span<const std::uint8_t>(facts.inquiry)
                                       : std::span<const std::uint8_t>(facts.capabilitiesPage);
    return source.subspan(item.offset, item.width);
}

std::uint32_t itemNumber(const HardwareFacts& facts, const InfoItem& item) {
    // The three command sources are numbers held in HardwareFacts, not bytes. Other number items
    // decode their bytes big-endian.
    switch (item.source) {
        case Source::CddaCommand:
            return facts.cddaCommand;
        case Source::RawCommand:
            return facts.rawCommand;
        case Source::TrackInfoCommand:
            return facts.trackInfoCommand;
        default:
            return bigEndian(itemBytes(facts, item));
    }
}

std::string itemLine(const HardwareFacts& facts, const InfoItem& item) {
    if (item.kind == Kind::Text) {
        // The description comes from the device as a string. INQUIRY texts are fixed-width fields
        // cleaned by fixedText.
        return AddInfoLine(item.label, item.source == Source::Description
                                           ? facts.description
                                           : fixedText(itemBytes(facts, item)));
    }
    if (item.kind == Kind::Flag) {
        // A flag tests only the item's first byte.
        return AddInfoFlagLine(item.label,
                               (itemBytes(facts, item)[0] & item.mask) == item.shiftOrValue);
    }
    std::uint32_t number = itemNumber(facts, item);
    // A zero mask leaves the number whole, as for the command codes and the speed.
    if (item.mask != 0) {
        number = (number >> item.shiftOrValue) & item.mask;
    }
    switch (item.kind) {
        case Kind::Hex:
            return AddInfoLine(item.label, format("0x%x", {number}));
        case Kind::Speed:
            return AddInfoLine(item.label,
                               format("%d Kbps, %dX", {number, number / kKbpsPerSpeedFactor}));
        case Kind::Named:
            // The value picks a string after the label. With label 5022, a value of 5 loads string
            // 5028.
            return AddInfoLine(item.label,
                               LoadResString(item.label + 1 + static_cast<int>(number)));
        default:
            // Decimal items, and any other number kind, print as plain decimals.
            return AddInfoLine(item.label, format("%d", {number}));
    }
}

}  // namespace

std::string AddInfoLine(int labelId, const std::string& value) {
    return LoadResString(labelId) + '\t' + value;
}

std::string AddInfoFlagLine(int labelId, bool value) {
    return AddInfoLine(labelId, messagePart(5001, value ? 1 : 0));
}

const char* InactivityText(std::uint8_t timerValue) {
    // Only the low nibble counts, so 0x25 shows "2 seconds".
    return kInactivityTexts[timerValue & 0x0F];
}

std::vector<std::string> HardwareInfoLines(const HardwareFacts& facts, int reasonCode) {
    std::vector<std::string> lines;
    for (const InfoItem& item : kItems) {
        // The Settings entry has no bytes of its own. It stands for the lines built from the
        // settings and the reason code.
        if (item.kind == Kind::Settings) {
            lines.push_back(AddInfoFlagLine(5031, facts.mode10));
            if (reasonCode != 0) {
                lines.push_back(AddInfoLine(5035, format("%d", {reasonCode})));
            }
            if (!facts.hasCapabilitiesPage) {
                // Every item after Settings reads the capabilities page. Without the page those
                // items are skipped, and only the inactivity line follows.
                break;
            }
            continue;
        }
        lines.push_back(itemLine(facts, item));
    }
    lines.push_back(AddInfoLine(5014, InactivityText(facts.inactivityTimer)));
    if (facts.hasCapabilitiesPage) {
        const std::array<std::uint8_t, kCapabilitiesBytes>& page = facts.capabilitiesPage;
        // The low two bits of page byte 3 become bits 2 and 3, and the low two bits of byte 2
        // become bits 0 and 1. Byte 3 = 1 and byte 2 = 2 give entry 6, the seventh part of message
        // 5006.
        const std::size_t entry = static_cast<std::size_t>(((page[3] & 3) << 2) | (page[2] & 3));
        lines.push_back(AddInfoLine(5005, messagePart(5006, entry)));
    }
    return lines;
}

std::vector<std::string> FillHardwareInfo(CdDevice& device, int reasonCode) {
    HardwareFacts facts;
    if (!device.Inquiry(facts.inquiry)) {
        // Without INQUIRY data the list is a single line, message 5000.
        return {LoadResString(5000)};
    }
    // The drive's data ends where its additional length says: what lies
    // beyond is not the drive's answer, however the transfer filled it.
    const std::size_t returned = std::min<std::size_t>(kInquiryBytes, facts.inquiry[4] + 5u);
    std::fill(facts.inquiry.begin() + static_cast<std::ptrdiff_t>(returned), facts.inquiry.end(),
              std::uint8_t{0});
    facts.description = device.DeviceDescription();
    facts.hasCapabilitiesPage = device.GetCapabilitiesPage(facts.capabilitiesPage);
    facts.cddaCommand = device.CDDACmd();
    facts.rawCommand = device.RawCmd();
    facts.trackInfoCommand = device.TrkInfo();
    facts.mode10 = device.Mode10();
    facts.inactivityTimer = device.page0dByte3;
    return HardwareInfoLines(facts, reasonCode);
}

}  // namespace kel::diag

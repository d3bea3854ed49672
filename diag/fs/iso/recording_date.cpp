// Dates of directory entries as the list pane and the folder listing show them.
#include <QDate>
#include <QLocale>
#include <QTime>
#include <system_error>

#include "diag/fs/iso/iso_scan.h"
#include "diag/fs/readers.h"
#include "diag/services/format_text.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

constexpr std::size_t kMaxClockText = 32;

bool isPossible(std::span<const std::uint8_t, 7> date) {
    return QDate(1900 + date[0], date[1], date[2]).isValid() &&
           QTime(date[3], date[4], date[5]).isValid();
}

}  // namespace

void TakeRecordingDate(iso::Bytes record, FileNode& node) {
    const iso::Bytes date = iso::Field(record, iso::record::kDate, iso::record::kDateLength);
    node.recordingDate = {};
    if (date.size() == node.recordingDate.size() &&
        isPossible(std::span<const std::uint8_t, 7>(date.data(), 7))) {
        std::copy(date.begin(), date.end(), node.recordingDate.begin());
    }
}

std::string FormatRecordingDate(std::span<const std::uint8_t, 7> date) {
    if (date[0] == 0) {
        return "-- N/A --";
    }
    if (!isPossible(date)) {
        ShowMessage(113, std::generic_category().message(EINVAL));
        return {};
    }
    const QDate day(1900 + date[0], date[1], date[2]);
    std::string text = QLocale::system().toString(day, QLocale::ShortFormat).toStdString();
    const FormatArg args[] = {date[3], date[4], date[5]};
    std::string clock = FormatText("  %d:%02d:%02d", args, kMaxClockText);
    // Times line up in a column: a two-digit hour takes one of the two blanks.
    if (date[3] >= 10) {
        clock.erase(0, 1);
    }
    return text + clock;
}

}  // namespace kel::diag

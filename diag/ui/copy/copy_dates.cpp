/*
 * Turns a node's recorded date into a file time and sets that time on a copied file or folder.
 * Dates on HFS or UDF tracks are read as local time through mktime; all other dates are taken as
 * UTC less their own recorded offset.
 */
#include "diag/ui/copy/copy_dates.h"

#include <chrono>
#include <ctime>

#include "diag/model/track_info.h"

namespace kel::diag {

std::optional<std::filesystem::file_time_type> NodeFileTime(const FileNode& node) {
    using namespace std::chrono;
    const auto& date = node.recordingDate;
    if (date[0] == 0) {
        return std::nullopt;
    }
    const year_month_day day{year{1900 + date[0]}, month{date[1]}, std::chrono::day{date[2]}};
    // year_month_day checks only the date, so hour, minute and second (up to 60) are checked here.
    if (!day.ok() || date[3] > 23 || date[4] > 59 || date[5] > 60) {
        return std::nullopt;
    }
    const seconds clock = hours{date[3]} + minutes{date[4]} + seconds{date[5]};
    sys_seconds at;
    const bool local =
        node.track != nullptr && (node.track->flags & (track_flags::kHfs | track_flags::kUdf)) != 0;
    if (local) {
        std::tm parts{};
        parts.tm_year = date[0];
        parts.tm_mon = date[1] - 1;
        parts.tm_mday = date[2];
        parts.tm_hour = date[3];
        parts.tm_min = date[4];
        parts.tm_sec = date[5];
        // -1 lets mktime decide whether daylight saving applies.
        parts.tm_isdst = -1;
        const std::time_t time = std::mktime(&parts);
        if (time == static_cast<std::time_t>(-1)) {
            return std::nullopt;
        }
        at = sys_seconds{seconds{time}};
    } else {
        // The offset is a signed count of 15-minute steps east of GMT.
        const minutes offset{static_cast<std::int8_t>(date[6]) * 15};
        // Example: an offset byte of 4 means +60 minutes, so 12:00 becomes 11:00 UTC; 0xFC is -4
        // and adds an hour.
        at = sys_days{day} + clock - offset;
    }
    return file_clock::from_sys(at);
}

void KeepNodeTime(const FileNode& node, const std::filesystem::path& path) {
    if (const auto time = NodeFileTime(node)) {
        // The error_code form does not throw, and the error is ignored, so a time that cannot be
        // set leaves the copy untouched.
        std::error_code error;
        std::filesystem::last_write_time(path, *time, error);
    }
}

}  // namespace kel::diag

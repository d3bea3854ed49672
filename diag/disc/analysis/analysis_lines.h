// The lines of one analysis run: every finding is a string-table message
// formatted with its arguments, and keeps its message number, which is also
// the number of the help topic that explains it. A run also carries one
// verdict: it passes until a check finds a condition that makes the disc
// questionable for replication.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "diag/dialogs/list_line_codes.h"
#include "diag/services/format_text.h"

namespace kel::diag {

struct AnalysisLine {
    std::string text;
    int id = 0;  // 0 for a rule line
};

// Text columns of the list's copy on the clipboard.
inline constexpr int kAnalysisTextColumns[] = {10, 20, 30, 40, 50, 60};

// Longest message text taken from the string table, in characters.
inline constexpr std::size_t kMaxAnalysisMessage = 200;

// Empties the lines and sets the passed flag: the start of a run.
void StartAnalysisLines();
// The lines so far, in order.
const std::vector<AnalysisLine>& AnalysisLines();

// Line `id` with the text of message `textId`.
void AddAnalysisLineArgs(int id, int textId, std::span<const FormatArg> args);
// Message `id` formatted with `args` as the last line; in debug mode the
// text goes to the debug log too.
template <typename... Args>
void AddAnalysisLine(int id, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg(0)};
    AddAnalysisLineArgs(id, id, std::span<const FormatArg>(packed, sizeof...(Args)));
}

// An argument that counts things, whose noun the text gives in the singular
// when the count is one.
struct Counted {
    template <std::integral T>
    constexpr explicit Counted(T count) : value(static_cast<std::int64_t>(count)) {}
    std::int64_t value;
};

namespace count_line {
template <typename T>
FormatArg arg(const T& value) {
    return FormatArg(value);
}
inline FormatArg arg(const Counted& count) {
    return FormatArg(count.value);
}
template <typename T>
void addOne(const T&, std::size_t&, std::size_t&) {}
inline void addOne(const Counted& count, std::size_t& ones, std::size_t& bit) {
    ones |= count.value == 1 ? bit : 0;
    bit <<= 1;
}
}  // namespace count_line

// Line `id` whose arguments hold counts: while none of them is one it shows
// message `id`; otherwise message `forms[m - 1]`, where bit i of m is set
// when the i-th count is one. The line keeps `id` (its help topic) whichever
// text it shows.
template <std::size_t N, typename... Args>
void AddCountLine(int id, const int (&forms)[N], const Args&... args) {
    constexpr std::size_t kCounts = (std::size_t{0} + ... + std::is_same_v<Args, Counted>);
    static_assert(N == (std::size_t{1} << kCounts) - 1, "a text for each set of counts of one");
    std::size_t ones = 0;
    std::size_t bit = 1;
    (count_line::addOne(args, ones, bit), ...);
    const FormatArg packed[] = {count_line::arg(args)..., FormatArg(0)};
    AddAnalysisLineArgs(id, ones == 0 ? id : forms[ones - 1],
                        std::span<const FormatArg>(packed, sizeof...(Args)));
}

void AddAnalysisRule();

// The verdict of the run.
bool AnalysisPassed();
// A finding that makes replication questionable.
void MarkQuestionable();
// For checks whose findings never change the verdict: what it was before.
void RestoreAnalysisVerdict(bool passed);

}  // namespace kel::diag

/*
 * Reports a finished copy in up to three messages: where a failing target stopped it and what it
 * never reached, the blocks that were lost, and the entries that could not be copied. Each message
 * appears only when its part has content, so a copy without trouble shows nothing. Long lists are
 * cut to their first eight lines plus a count of the rest.
 */
#include "diag/ui/copy/copy_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// Lines of lost blocks and entries that one message holds.
constexpr std::size_t kListedLines = 8;
constexpr std::size_t kMaxPart = 400;

std::string ListedLines(const std::vector<std::string>& lines) {
    std::string text;
    // Example: 11 lines give the first 8 followed by "... and 3 more".
    for (std::size_t i = 0; i < std::min(lines.size(), kListedLines); ++i) {
        text += lines[i] + "\n";
    }
    if (lines.size() > kListedLines) {
        text += "... and " + std::to_string(lines.size() - kListedLines) + " more\n";
    }
    return text;
}

// Message `one` for a single line, else `many` with the count first.
void ShowCounted(int one, int many, const std::vector<std::string>& lines) {
    // Callers pass only non-empty lists, so a size other than 1 means several lines.
    if (lines.size() == 1) {
        ShowMessage(static_cast<std::uint32_t>(one), ListedLines(lines));
    } else {
        ShowMessage(static_cast<std::uint32_t>(many), lines.size(), ListedLines(lines));
    }
}

std::string NotCopiedText(const std::vector<std::string>& notCopied) {
    if (notCopied.empty()) {
        return LoadResString(10013);
    }
    // The arguments point into the list, which must outlive them.
    const std::string listed = ListedLines(notCopied);
    if (notCopied.size() == 1) {
        const FormatArg args[] = {listed};
        return FormatText(LoadResString(10012), args, kMaxPart);
    }
    const FormatArg args[] = {notCopied.size(), listed};
    return FormatText(LoadResString(10011), args, kMaxPart);
}

}  // namespace

void ShowCopyOutcome(const CopyOutcome& outcome) {
    if (!outcome.stoppedAt.empty()) {
        ShowMessage(10010, outcome.stoppedAt, outcome.stopReason, NotCopiedText(outcome.notCopied));
    }
    if (!outcome.lost.empty()) {
        std::vector<std::string> lines;
        for (const LostBlock& lost : outcome.lost) {
            // Example: block 17 lost in dir/a.txt reads "dir/a.txt: block 17".
            lines.push_back(lost.what + ": block " + std::to_string(lost.block));
        }
        ShowCounted(10008, 10005, lines);
    }
    if (!outcome.problems.empty()) {
        ShowCounted(10009, 10006, outcome.problems);
    }
}

}  // namespace kel::diag

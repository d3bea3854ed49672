/*
 * Parses a plain-text help file into numbered topics and renders one topic as HTML.
 * ParseHelpDocument reads the file line by line: lines starting with '#' are skipped, "@N Title"
 * opens topic N, and other lines go to the current topic's text. The first fault ends parsing with
 * a message that names the line. HelpTopicHtml turns a topic's text into paragraphs and bullet
 * lists, and turns "[[N]]" into a link only when the document holds topic N, so rendering needs
 * the whole document.
 */
#include "diag/dialogs/help_document.h"

#include <charconv>
#include <limits>

#include <QString>

namespace kel::diag {
namespace {

// Help contexts are 16-bit numbers, as message ids are.
constexpr int kMaxContext = std::numeric_limits<std::uint16_t>::max();

// Numbers count from 1, as the parser increments before reading each line.
std::string lineError(std::size_t number, std::string_view what) {
    return "line " + std::to_string(number) + ": " + std::string(what);
}

// "@N Title": the number and the title, or nothing.
std::optional<std::pair<int, std::string>> heading(std::string_view line) {
    // The caller passes a line that starts with '@'. from_chars accepts a leading '-', so
    // negatives are rejected below. Example: "@12 Setup" gives (12, "Setup"), while "@12Setup",
    // "@12 " and "@70000 X" give nothing.
    line.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data() || number < 0 || number > kMaxContext) {
        return std::nullopt;
    }
    std::string_view title = line.substr(static_cast<std::size_t>(end - line.data()));
    if (title.empty() || title.front() != ' ') {
        return std::nullopt;
    }
    title.remove_prefix(title.find_first_not_of(' ') == std::string_view::npos
                            ? title.size()
                            : title.find_first_not_of(' '));
    if (title.empty()) {
        return std::nullopt;
    }
    return std::make_pair(number, std::string(title));
}

// Only spaces and tabs count as blank, and so does an empty line.
bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

QString escaped(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// Escapes the text and turns each "[[N]]" into a link named by its target.
QString withLinks(const HelpDocument& document, std::string_view text) {
    QString html;
    for (;;) {
        const std::size_t open = text.find("[[");
        // A "[[" with no later "]]" leaves the rest as plain text.
        const std::size_t close = open == std::string_view::npos ? open : text.find("]]", open);
        if (close == std::string_view::npos) {
            html += escaped(text);
            return html;
        }
        html += escaped(text.substr(0, open));
        const std::string_view inside = text.substr(open + 2, close - open - 2);
        int target = 0;
        const auto [end, error] =
            std::from_chars(inside.data(), inside.data() + inside.size(), target);
        // The whole text between the brackets must be the number: "[[ 5]]", "[[5a]]" and unknown
        // topics stay as literal text. Example: "See [[3]]." with topic 3 titled "Drives" gives a
        // link reading "Drives".
        const HelpTopic* topic = error == std::errc() && end == inside.data() + inside.size()
                                     ? document.Find(target)
                                     : nullptr;
        if (topic != nullptr) {
            html += QString("<a href=\"help:%1\">%2</a>").arg(target).arg(escaped(topic->title));
        } else {
            html += escaped(text.substr(open, close + 2 - open));
        }
        text.remove_prefix(close + 2);
    }
}

}  // namespace

const HelpTopic* HelpDocument::Find(int context) const {
    const auto found = topics.find(context);
    return found != topics.end() ? &found->second : nullptr;
}

HelpParse ParseHelpDocument(std::string_view text) {
    // The size limit is checked before any line is read.
    if (text.size() > kMaxHelpDocument) {
        return {std::nullopt,
                "the file is larger than " + std::to_string(kMaxHelpDocument) + " bytes"};
    }
    HelpDocument document;
    HelpTopic* current = nullptr;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without an LF is taken whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // '#' lines are skipped inside topic text too, so no text line can begin with '#'.
        if (line.starts_with('#')) {
            continue;
        }
        if (line.starts_with('@')) {
            const auto found = heading(line);
            if (!found) {
                return {std::nullopt, lineError(number, "not a topic heading (\"@number title\")")};
            }
            // A number used twice is an error, not a merge.
            const auto [slot, added] = document.topics.try_emplace(found->first);
            if (!added) {
                return {std::nullopt,
                        lineError(number, "topic " + std::to_string(found->first) + " again")};
            }
            slot->second.title = found->second;
            current = &slot->second;
            continue;
        }
        // Only blank lines may come before the first heading, and they are dropped.
        if (current == nullptr) {
            if (!blank(line)) {
                return {std::nullopt, lineError(number, "text before the first topic")};
            }
            continue;
        }
        // Each line is kept with its LF, blank lines included, since HelpTopicHtml uses blank
        // lines to end paragraphs and lists.
        current->text.append(line).push_back('\n');
    }
    if (document.topics.empty()) {
        return {std::nullopt, "the file holds no topic"};
    }
    return {std::move(document), {}};
}

// Consecutive text lines are joined with spaces into one paragraph, and "- " lines become items of
// one list. A blank line closes both, and a text line after list items closes the list. Example:
// "a\nb\n- x\n\nc" gives <p>a b</p><ul><li>x</li></ul><p>c</p>.
std::string HelpTopicHtml(const HelpDocument& document, const HelpTopic& topic) {
    QString html = "<h3>" + escaped(topic.title) + "</h3>";
    QString paragraph;
    bool inList = false;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty()) {
            html += "<p>" + paragraph + "</p>";
            paragraph.clear();
        }
    };
    const auto endList = [&] {
        if (inList) {
            html += "</ul>";
            inList = false;
        }
    };
    std::string_view text = topic.text;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (blank(line)) {
            endParagraph();
            endList();
        } else if (line.starts_with("- ")) {
            endParagraph();
            if (!inList) {
                html += "<ul>";
                inList = true;
            }
            html += "<li>" + withLinks(document, line.substr(2)) + "</li>";
        } else {
            endList();
            paragraph += (paragraph.isEmpty() ? "" : " ") + withLinks(document, line);
        }
    }
    // Closes whatever paragraph or list is still open when the text ends without a blank line.
    endParagraph();
    endList();
    return html.toStdString();
}

}  // namespace kel::diag

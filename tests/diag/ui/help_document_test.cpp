// The help document's own format: what a topic is, what refuses a file, and
// how a topic turns into rich text.
#include "diag/dialogs/help_document.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::diag {
namespace {

TEST(HelpDocument, TopicsAreNumberedSectionsWithNotesLeftOut) {
    // The # notes are dropped and CRLF becomes \n. The blank line before the next heading stays in
    // the first topic's text as "\n\n". Spaces after the number are skipped, and a final line with
    // no newline gets one.
    const HelpParse parse = ParseHelpDocument(
        "# a note\r\n\r\n@0 Contents\r\nFirst line.\r\n# not shown\r\n\r\n@15044   Last "
        "track\nText");
    ASSERT_TRUE(parse.document) << parse.error;
    const HelpDocument& document = *parse.document;
    ASSERT_EQ(document.topics.size(), 2u);
    EXPECT_EQ(document.Find(0)->title, "Contents");
    EXPECT_EQ(document.Find(0)->text, "First line.\n\n");
    EXPECT_EQ(document.Find(15044)->title, "Last track");
    EXPECT_EQ(document.Find(15044)->text, "Text\n");
    EXPECT_EQ(document.Find(1), nullptr);
}

TEST(HelpDocument, ABrokenFileIsRefusedWithItsLine) {
    // Each bad text must give no document and this exact error; line numbers count from 1. A
    // heading needs digits, one space and a non-empty title, and numbers are refused from 65536
    // up, including those that overflow. A repeated number is reported at the second heading's
    // line.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the file holds no topic"},
        {"# only notes\n\n", "the file holds no topic"},
        {"stray\n@1 One\n", "line 1: text before the first topic"},
        {"@1 One\n@x Two\n", "line 2: not a topic heading (\"@number title\")"},
        {"@1\n", "line 1: not a topic heading (\"@number title\")"},
        {"@1   \n", "line 1: not a topic heading (\"@number title\")"},
        {"@1Title\n", "line 1: not a topic heading (\"@number title\")"},
        {"@-1 Minus\n", "line 1: not a topic heading (\"@number title\")"},
        {"@65536 Too far\n", "line 1: not a topic heading (\"@number title\")"},
        {"@99999999999999999999 Huge\n", "line 1: not a topic heading (\"@number title\")"},
        {"@1 One\n\n@1 Again\n", "line 3: topic 1 again"},
    };
    for (const auto& c : cases) {
        const HelpParse parse = ParseHelpDocument(c.text);
        EXPECT_FALSE(parse.document) << c.text;
        EXPECT_EQ(parse.error, c.error) << c.text;
    }
    // The topic is valid, but the text is kMaxHelpDocument bytes plus the heading, so its size
    // alone refuses the file.
    const std::string huge = "@1 One\n" + std::string(kMaxHelpDocument, 'a');
    EXPECT_FALSE(ParseHelpDocument(huge).document);
}

TEST(HelpDocument, TopicHtmlEscapesTextAndNamesItsLinks) {
    const HelpParse parse = ParseHelpDocument(
        "@1 Results <all>\nA & B\nsee [[2]], [[3]], [[x]] and [[2\n\n- one\n- two\nafter\n"
        "@2 Table of \"Contents\"\n");
    ASSERT_TRUE(parse.document) << parse.error;
    // The title goes in h3 and all text is HTML-escaped. Lines of a paragraph are joined with a
    // space, and a blank line ends the paragraph. [[2]] becomes a help:2 link named by topic 2's
    // escaped title, while the unknown [[3]], the non-number [[x]] and the unclosed [[2 stay as
    // written. Lines that start with "- " become list items.
    EXPECT_EQ(HelpTopicHtml(*parse.document, *parse.document->Find(1)),
              "<h3>Results &lt;all&gt;</h3>"
              "<p>A &amp; B see <a href=\"help:2\">Table of &quot;Contents&quot;</a>, [[3]], "
              "[[x]] and [[2</p><ul><li>one</li><li>two</li></ul><p>after</p>");
}

}  // namespace
}  // namespace kel::diag

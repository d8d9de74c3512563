/*
 * Checks, mostly by exact string comparison, how plain text, inline marks and a small Markdown
 * subset become roff source for a manual page. The two text functions are tested alone first, then
 * through a page builder whose calls append to one growing text in call order. The builder writes
 * its title line on construction, so a test either compares that line too or cuts it off first.
 * Expected strings are C++ literals: each doubled backslash stands for one backslash in the page.
 */
#include "cli/roff.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::man {
namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(RoffEscape, KeepsTextAndMarksWhatRoffWouldReadOtherwise) {
    const TextCase cases[] = {
        {"plain words stay", "plain words stay"},
        {"a\\b", "a\\eb"},                                   // a backslash starts an escape in roff
        {"--files-dir DIR", "\\-\\-files\\-dir DIR"},        // an option is typed with ASCII hyphens
        {"read-only folder", "read-only folder"},            // a hyphen inside a word is a hyphen
        {"give -x or --pty", "give \\-x or \\-\\-pty"},
        {"vornctl - the tools", "vornctl \\- the tools"},    // the dash of a NAME line
        {"{\"a\",\"b\"}, c", "{\"a\",\\:\"b\"}, c"},        // a long list may break after its commas
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escape(c.input), c.expected) << c.input;
}

// Code keeps its option escaping inside the bold: a-b between backticks gives a\-b, while the same
// hyphen in plain text would stay bare.
TEST(RoffInline, CodeBoldAndItalicsBecomeFonts) {
    const TextCase cases[] = {
        {"`--out` FILE", "\\fB\\-\\-out\\fR FILE"},
        {"**vornctl** runs", "\\fBvornctl\\fR runs"},
        {"the *command* word", "the \\fIcommand\\fR word"},
        {"2 * 3 is six", "2 * 3 is six"},                    // a lone star is text
        {"an `open quote", "an `open quote"},                // nothing to close it: text
        {"`a-b`-c", "\\fBa\\-b\\fR-c"},                      // a hyphen after code is not an option
        {"instead of ***", "instead of ***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Inline(c.input), c.expected) << c.input;
}

// getline drops each newline and yields nothing after a final one, so a page ending in a newline
// adds no empty entry, while a blank line in the middle shows up as an empty string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a page must never hold: a text line that roff would take for a request or a blank line.
void ExpectNoStrayRequests(const std::string& page, const std::vector<std::string>& requests) {
    for (const auto& line : Lines(page)) {
        EXPECT_FALSE(line.empty()) << "blank line in\n" << page;
        if (line.front() == '.' || line.front() == '\'') {
            // A request without arguments has no space, so find gives npos and substr keeps the
            // whole line: .PP is looked up as it stands.
            const std::string name = line.substr(0, line.find(' '));
            EXPECT_NE(std::find(requests.begin(), requests.end(), name), requests.end())
                << "text taken for a request: " << line;
        }
    }
}

// A dot or an apostrophe makes a request only at the start of a line; the zero-width \& in front
// takes that position. The second line of a paragraph and the text below an item's tag need it as
// much as the first line does.
TEST(RoffPage, TextThatLooksLikeARequestStaysText) {
    RoffPage page("demo", "1", "Demo 1.0", "User Commands");
    page.Paragraph(".hidden would be a request\n'and so would this");
    page.Item("--opt", "VALUE", ".starts with a dot");
    // The empty entry comes out as a bare \&, which still takes up a line in the block without
    // being blank in the source.
    page.Verbatim({".nf inside", "", "'quote"});
    const std::string text = page.Text();
    EXPECT_NE(text.find("\\&.hidden would be a request\n\\&'and so would this\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\fB\\-\\-opt\\fR \\fIVALUE\\fR\n\\&.starts with a dot\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".nf\n\\&.nf inside\n\\&\n\\&'quote\n.fi\n"), std::string::npos) << text;
    ExpectNoStrayRequests(text, {".TH", ".PP", ".TP", ".RS", ".RE", ".nf", ".fi"});
}

// A heading is one quoted argument, so a quote inside it becomes \(dq or it would end the argument
// early. Section's capitals must not reach that escape: the dq stays in lower case around HI.
TEST(RoffPage, TitleAndHeadingsQuoteTheirArguments) {
    RoffPage page("vornctl", "1", "Vorn Utility 0.1.0", "User Commands");
    page.Section("Say \"hi\"");
    page.SubSection("params");
    EXPECT_EQ(page.Text(), ".TH \"VORNCTL\" 1 \"\" \"Vorn Utility 0.1.0\" \"User Commands\"\n"
                           ".SH \"SAY \\(dqHI\\(dq\"\n"
                           ".SS \"params\"\n");
}

struct MarkdownCase {
    const char* name;
    // The level a single # takes: 1 makes it a .SH in capitals, 2 a .SS in its own case, with the
    // deeper headings of that case turned into bold paragraphs.
    int topLevel;
    const char* markdown;
    const char* roff; // the page after its title line
};

TEST(RoffMarkdown, ReadsTheSubsetOurDocumentsUse) {
    const MarkdownCase cases[] = {
        {"heading as section", 1, "# Profile format\n\nOne\nparagraph.\n\nAnother.",
         ".SH \"PROFILE FORMAT\"\n.PP\nOne\nparagraph.\n.PP\nAnother.\n"},
        {"heading one level down", 2, "# Profile format\n## Faults\n### Deeper",
         ".SS \"Profile format\"\n.PP\n\\fBFaults\\fR\n.PP\n\\fBDeeper\\fR\n"},
        {"three-column table", 1,
         "| Member | Type | Meaning |\n|---|---|---|\n| `model` | text | informative only |\n"
         "| `faults` | object | see `--log` below |",
         ".TP\n\\fBmodel\\fR (text)\ninformative only\n.TP\n\\fBfaults\\fR (object)\nsee \\fB\\-\\-log\\fR below\n"},
        {"two-column table", 1, "| Option | Meaning |\n|:--|--:|\n| `--pty` | a serial port |",
         ".TP\n\\fB\\-\\-pty\\fR\na serial port\n"},
        {"a bar inside code stays in its cell", 1, "| Value | Meaning |\n|---|---|\n| `A|B` | either |",
         ".TP\n\\fBA|B\\fR\neither\n"},
        {"list with a continued item", 1, "Before:\n\n- one\n  more\n- two\n\nAfter.",
         ".PP\nBefore:\n.IP \\(bu 2\none\nmore\n.IP \\(bu 2\ntwo\n.PP\nAfter.\n"},
        {"fenced block", 1, "```\nvornctl --json printers\n.not a request\n```",
         ".PP\n.RS 4\n.nf\nvornctl \\-\\-json printers\n\\&.not a request\n.fi\n.RE\n"},
        {"fence left open ends with the text", 1, "```\nlast line",
         ".PP\n.RS 4\n.nf\nlast line\n.fi\n.RE\n"},
        {"CR LF lines", 1, "# Title\r\n\r\ntext\r\n", ".SH \"TITLE\"\n.PP\ntext\n"},
    };
    for (const auto& c : cases) {
        RoffPage page("t", "1", "s", "m");
        // The title line is already in the page; measuring it before Markdown appends lets substr
        // compare just what this case produced.
        const std::size_t head = page.Text().size();
        page.Markdown(c.markdown, c.topLevel);
        EXPECT_EQ(page.Text().substr(head), c.roff) << c.name;
    }
}

} // namespace
} // namespace vorn::man

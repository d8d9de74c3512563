#pragma once
// Manual pages in the man macro package, written from the same texts as the programs' help. A small
// writer (sections, paragraphs, tagged items, verbatim blocks) and a reader of the plain Markdown our
// own READMEs use (headings, paragraphs, "-" lists, tables, `code`, fenced blocks), so a document kept
// for the repository can also be a section of a manual page. Pure functions; no I/O.

#include <string>
#include <string_view>
#include <vector>

namespace vorn::man {

/// `text` safe to stand in a roff text line: backslashes are written as \e, a "." or "'" that would
/// start a request is guarded, hyphens inside words that start with "-" (options) become \- so
/// they copy and search as the ASCII character, and a comma inside a word may break the line.
std::string Escape(std::string_view text);

/// Escape, then `code` spans in bold and *stars* in italics; other text as it stands.
std::string Inline(std::string_view text);

/// One manual page, built from top to bottom.
class RoffPage {
public:
    /// The title line: `name` and `section` ("1"), the source ("Vorn Utility 0.1.0") and the manual
    /// ("User Commands"). No date: the page of a version is the same whenever it is built.
    RoffPage(std::string_view name, std::string_view section, std::string_view source, std::string_view manual);

    void Section(std::string_view title);    ///< .SH, upper case as man pages have it
    void SubSection(std::string_view title); ///< .SS
    /// A paragraph of plain text (Inline applies).
    void Paragraph(std::string_view text);
    /// An item with a tag line in bold (`tag`, escaped) followed by `argument` in italics, and the
    /// text below it, indented.
    void Item(std::string_view tag, std::string_view argument, std::string_view text);
    /// Lines shown as they are, indented, not filled.
    void Verbatim(const std::vector<std::string>& lines);
    /// Starts and ends a block indented one step further (nested items).
    void Indent();
    void Unindent();
    /// Markdown (see above); `topLevel` is what a "#" heading becomes: 1 for .SH, 2 for .SS
    /// (deeper headings become .SS or bold lines).
    void Markdown(std::string_view markdown, int topLevel);

    const std::string& Text() const { return text_; }

private:
    void Line(std::string_view roff);
    std::string text_;
};

} // namespace vorn::man

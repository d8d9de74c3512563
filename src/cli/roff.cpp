/*
 * Turns plain text and a small part of Markdown into a page of the man macros. Markdown() cuts its
 * input into blocks; their text goes through Inline, which finds the marks and escapes what lies
 * between them, then through TextLines, which guards the line starts, and last to Line, which
 * appends to text_. The page only grows, so calls must come in page order. Text has to be escaped
 * exactly once, before any guard or font change is added, since another pass would print their
 * backslashes.
 */
#include "cli/roff.h"

#include <cctype>

namespace vorn::man {
namespace {

// The casts matter: isspace is undefined for a negative char, which bytes outside ASCII can be.
std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Has to run before escaping, or it would turn \(dq into \(DQ.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The argument of a request such as .SH: between double quotes, a quote inside written as \(dq.
std::string QuotedArgument(std::string_view text) {
    // Quotes are replaced after Escape, which leaves them alone; done before, the backslash of
    // \(dq would itself be escaped. The text a "b" comes out as "a \(dqb\(dq".
    std::string out = "\"";
    for (char c : Escape(text))
        out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out + "\"";
}

// Every hyphen as \-: inside code and option names a hyphen is the ASCII character the user types.
std::string EscapeCode(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// The row below a Markdown table's header, with cells such as "---" or ":--:". A single empty cell
// makes it an ordinary row.
bool IsTableSeparator(const std::vector<std::string>& cells) {
    for (const auto& cell : cells)
        if (cell.empty() || cell.find_first_not_of("-: ") != std::string::npos)
            return false;
    return !cells.empty();
}

// The outer bars go first, or they would give an empty cell at each end: | a | `x|y` | yields "a"
// and "`x|y`". The backticks stay in the cell for Inline to read.
std::vector<std::string> TableCells(std::string_view line) {
    std::string row = Trim(line);
    if (!row.empty() && row.front() == '|')
        row.erase(0, 1);
    if (!row.empty() && row.back() == '|')
        row.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    bool inCode = false;
    for (char c : row) {
        // A "|" inside `code` belongs to the cell ("A|B" as a value).
        if (c == '`')
            inCode = !inCode;
        if (c == '|' && !inCode) {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no bar after it. It is pushed even when empty, so the result holds at
    // least one cell.
    cells.push_back(Trim(cell));
    return cells;
}

} // namespace

// Hyphens are escaped only in a word that starts with one: "--no-wait read-only" becomes
// "\-\-no\-wait read-only". Options thus print the character the user types, while ordinary words
// keep a normal hyphen.
std::string Escape(std::string_view text) {
    std::string out;
    bool wordStart = true;
    bool inOption = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            wordStart = true;
            inOption = false;
            out += c;
            continue;
        }
        if (wordStart && c == '-')
            inOption = true;
        wordStart = false;
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && inOption)
            out += "\\-";
        else if (c == ',' && i + 1 < text.size() && !std::isspace(static_cast<unsigned char>(text[i + 1])))
            out += ",\\:"; // a list written without spaces ("a","b",...) may still break after a comma
        else
            out += c;
    }
    return out;
}

// Marks are tried in the order code, bold, italic, and do not nest: backticks inside bold are
// printed as they stand. A mark without its partner falls through to the plain text step.
std::string Inline(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '`') {
            const std::size_t close = text.find('`', pos + 1);
            if (close != std::string_view::npos) {
                out += "\\fB" + EscapeCode(text.substr(pos + 1, close - pos - 1)) + "\\fR";
                pos = close + 1;
                continue;
            }
        }
        if (c == '*' && pos + 1 < text.size() && text[pos + 1] == '*') {
            const std::size_t close = text.find("**", pos + 2);
            if (close != std::string_view::npos) {
                out += "\\fB" + Escape(text.substr(pos + 2, close - pos - 2)) + "\\fR";
                pos = close + 2;
                continue;
            }
        }
        // An asterisk before a space is no mark, so "2 * 3" stays as it is.
        if (c == '*' && pos + 1 < text.size() && !std::isspace(static_cast<unsigned char>(text[pos + 1]))) {
            const std::size_t close = text.find('*', pos + 1);
            // The second test refuses an empty italic, which the two asterisks of an unclosed bold
            // mark would otherwise give.
            if (close != std::string_view::npos && close > pos + 1) {
                out += "\\fI" + Escape(text.substr(pos + 1, close - pos - 1)) + "\\fR";
                pos = close + 1;
                continue;
            }
        }
        // Plain text up to the next mark, escaped as a whole so options keep their \- hyphens.
        std::size_t next = text.find_first_of("`*", pos + 1);
        // The search began one past pos, so an unmatched mark is itself taken as text and the loop
        // moves on by at least one character.
        if (next == std::string_view::npos)
            next = text.size();
        // A word split at a mark must still know whether it started with "-".
        const bool midWord = pos > 0 && !std::isspace(static_cast<unsigned char>(text[pos - 1]));
        std::string piece = Escape(text.substr(pos, next - pos));
        // Escape sees only the piece and takes its first character for a word start. In
        // "`--out`-style" the piece "-style" comes back as "\-style", and the hyphen is made plain
        // again.
        if (midWord && c == '-' && piece.rfind("\\-", 0) == 0)
            piece.replace(0, 2, "-");
        out += piece;
        pos = next;
    }
    return out;
}

RoffPage::RoffPage(std::string_view name, std::string_view section, std::string_view source,
                   std::string_view manual) {
    // The empty third field is the date. Quoted arguments keep a text with spaces, such as the
    // source, in one field.
    text_ = ".TH " + QuotedArgument(Upper(name)) + " " + std::string(section) + " \"\" " + QuotedArgument(source) +
            " " + QuotedArgument(manual) + "\n";
}

// Takes requests as well as text, so it cannot guard a leading dot itself: text must come through
// TextLines or be guarded by the caller, as Verbatim does.
void RoffPage::Line(std::string_view roff) {
    std::string line(roff);
    // A text line must never pass for a request; an empty line would be a blank line on the page.
    if (line.empty())
        return;
    text_ += line + "\n";
}

void RoffPage::Section(std::string_view title) {
    Line(".SH " + QuotedArgument(Upper(title)));
}

void RoffPage::SubSection(std::string_view title) {
    Line(".SS " + QuotedArgument(title));
}

namespace {
// Lines of roff text from escaped text: each source line on its own line, a leading "." or "'"
// guarded so it is never read as a request.
std::string TextLines(const std::string& escaped) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= escaped.size()) {
        std::size_t end = escaped.find('\n', pos);
        if (end == std::string::npos)
            end = escaped.size();
        // Trimmed because leading spaces in roff input break the line and indent it. Blank lines
        // are dropped, as they would add vertical space.
        std::string line = Trim(std::string_view(escaped).substr(pos, end - pos));
        if (!line.empty()) {
            if (line.front() == '.' || line.front() == '\'')
                line.insert(0, "\\&");
            out += line + "\n";
        }
        pos = end + 1;
    }
    // Line puts the last newline back.
    if (!out.empty())
        out.pop_back();
    return out;
}
} // namespace

void RoffPage::Paragraph(std::string_view text) {
    Line(".PP");
    Line(TextLines(Inline(text)));
}

void RoffPage::Item(std::string_view tag, std::string_view argument, std::string_view text) {
    Line(".TP");
    std::string head = "\\fB" + EscapeCode(tag) + "\\fR";
    if (!argument.empty())
        head += " \\fI" + Escape(argument) + "\\fR";
    Line(TextLines(head));
    Line(TextLines(Inline(text)));
}

void RoffPage::Verbatim(const std::vector<std::string>& lines) {
    Line(".PP");
    Line(".RS 4");
    Line(".nf");
    for (const auto& line : lines) {
        // TextLines is not used here because it would trim the indentation and drop blank lines.
        // An empty line becomes \&, which prints nothing but keeps its place; Line would skip an
        // empty string.
        std::string escaped = EscapeCode(line);
        if (escaped.empty())
            escaped = "\\&";
        else if (escaped.front() == '.' || escaped.front() == '\'')
            escaped.insert(0, "\\&");
        Line(escaped);
    }
    Line(".fi");
    Line(".RE");
}

// Needs a matching Unindent. Items written between the two sit one level deeper, below the item
// before them.
void RoffPage::Indent() {
    Line(".RS");
}

void RoffPage::Unindent() {
    Line(".RE");
}

// Works line by line, with at most one of paragraph, list item and table open at a time; starting
// another block flushes the open one, which keeps the page in source order. `topLevel` shifts the
// headings: with 1, "#" is a section, "##" a subsection and deeper ones bold paragraphs; with 2,
// "#" is already a subsection.
void RoffPage::Markdown(std::string_view markdown, int topLevel) {
    std::string paragraph;
    std::string listItem;
    bool inList = false;
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> fence;
    bool inFence = false;

    auto flushParagraph = [&] {
        if (!Trim(paragraph).empty())
            Paragraph(paragraph);
        paragraph.clear();
    };
    auto flushItem = [&] {
        if (inList && !Trim(listItem).empty()) {
            Line(".IP \\(bu 2");
            Line(TextLines(Inline(Trim(listItem))));
        }
        listItem.clear();
        inList = false;
    };
    auto flushTable = [&] {
        // The header row names the columns; each row becomes an item tagged with its first cell (and
        // the second in parentheses when there are three or more), the rest below it.
        for (std::size_t row = 1; row < table.size(); ++row) {
            const auto& cells = table[row];
            if (cells.empty())
                continue;
            std::string tag = Inline(cells[0]);
            std::size_t rest = 1;
            // With the header Key | Unit | Meaning, the row a | mm | width gives the tag "a (mm)"
            // and the body "width". With two columns the second cell is the body.
            if (table[0].size() >= 3 && cells.size() >= 3) {
                tag += " (" + Inline(cells[1]) + ")";
                rest = 2;
            }
            std::string body;
            for (std::size_t i = rest; i < cells.size(); ++i)
                body += (body.empty() ? "" : " ") + cells[i];
            Line(".TP");
            Line(TextLines(tag));
            Line(TextLines(Inline(body)));
        }
        table.clear();
    };
    auto flushAll = [&] {
        flushParagraph();
        flushItem();
        flushTable();
    };

    std::size_t pos = 0;
    // The <= lets a last line without a newline through; after a final newline it adds one empty
    // pass, which only flushes.
    while (pos <= markdown.size()) {
        std::size_t end = markdown.find('\n', pos);
        if (end == std::string_view::npos)
            end = markdown.size();
        std::string line(markdown.substr(pos, end - pos));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        const std::string trimmed = Trim(line);

        // Tested before everything else, so "#", "|" or "-" inside a fence stay code. The
        // untrimmed line is stored to keep its indentation.
        if (inFence) {
            if (trimmed.rfind("```", 0) == 0) {
                Verbatim(fence);
                fence.clear();
                inFence = false;
            } else {
                fence.push_back(line);
            }
            continue;
        }
        if (trimmed.rfind("```", 0) == 0) {
            flushAll();
            inFence = true;
            continue;
        }
        if (trimmed.empty()) {
            flushAll();
            continue;
        }
        // Looks at the untrimmed line, so only a "#" in the first column makes a heading.
        if (line.front() == '#') {
            flushAll();
            std::size_t level = line.find_first_not_of('#');
            const std::string title = Trim(std::string_view(line).substr(level == std::string::npos ? line.size() : level));
            const int depth = static_cast<int>(level) + topLevel - 1;
            if (depth <= 1)
                Section(title);
            else if (depth == 2)
                SubSection(title);
            else
                Paragraph("**" + title + "**");
            continue;
        }
        if (trimmed.front() == '|') {
            flushParagraph();
            flushItem();
            auto cells = TableCells(trimmed);
            // Dropping the separator leaves the header as row 0, which flushTable relies on.
            if (!IsTableSeparator(cells))
                table.push_back(std::move(cells));
            continue;
        }
        if (!table.empty())
            flushTable();
        // Tested on the trimmed line, so nested lists come out as one flat level.
        if (trimmed.rfind("- ", 0) == 0 || trimmed.rfind("* ", 0) == 0) {
            flushParagraph();
            flushItem();
            inList = true;
            listItem = trimmed.substr(2);
            continue;
        }
        if (inList) {
            // Following lines belong to the item until a blank line or another block; roff fills
            // the newline as a space.
            listItem += "\n" + trimmed;
            continue;
        }
        paragraph += (paragraph.empty() ? "" : "\n") + trimmed;
    }
    // A fence left open at the end of the input is still printed.
    if (inFence)
        Verbatim(fence);
    flushAll();
}

} // namespace vorn::man

/*
 * Turns the typed text and size fields of the print-text windows into printer commands, without
 * sending them. The field checks correct what the user typed, and the line and whole-text helpers
 * prepare the text for the builders. Label builders return a list of writes, each with its own
 * code page, while the receipt builder returns one string plus any box corrections. Field checks
 * and CPCL builders share one number parser, so they agree on what counts as a number. No builder
 * tests for blank text, so a caller that must not send an empty job has to ask PrintTextBlank
 * first.
 */
#include "tools/print_text_jobs.h"

#include "platform/text_fill.h"
#include "platform/text_source.h"
#include "tools/user_text.h"

#include <array>
#include <charconv>

namespace vorn {
namespace {

constexpr std::string_view kCrLf = "\r\n";
/// Dots per millimetre of the portable CPCL printers (203 dpi).
constexpr int kDotsPerMm = 8;
constexpr int kLineStep = 54;
constexpr int kFirstLineY = 10;

std::string_view Trimmed(std::string_view text) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative,
    // count as blank and be cut off the ends of the text.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// A whole decimal number of at most nine digits; nullopt for anything else.
std::optional<int> Number(std::string_view text) {
    text = Trimmed(text);
    // Nine characters at most keeps the largest value, 999999999, inside a 32-bit int. A leading
    // minus is accepted and uses one of the nine; a leading plus is refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping before the end means trailing characters, so "30mm" is refused rather than read as
    // 30.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Keeps empty parts, so "a,,b" gives three parts and an empty text gives one. The pairing by index
// in ParseCodePageEntries relies on this.
std::vector<std::string> SplitCommas(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// A quote inside a quoted TEXT string would end the string early and turn the rest of the line into
// commands; both languages have an escape for it.
std::string TsplQuoted(std::string_view line) {
    return ReplaceAll(std::string(line), "\"", "\\[\"]");
}
std::string EplQuoted(std::string_view line) {
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would itself be doubled and the quote would end the string.
    return ReplaceAll(ReplaceAll(std::string(line), "\\", "\\\\"), "\"", "\\\"");
}

// Vertical position of line i in dots: 10, 64, 118 for the first three lines.
std::string Y(std::size_t i) {
    return std::to_string(kFirstLineY + kLineStep * static_cast<int>(i));
}

// Three lines give 262 dots. The last of them starts at 118, so 144 dots remain for its height and
// the bottom margin; the same holds for any count above zero.
std::string LabelLength(std::size_t n) {
    return std::to_string(static_cast<int>(n) * kLineStep + 100);
}

} // namespace

std::string_view PrintTextWindowClass(int window) {
    switch (window) {
    case 1:
        return "T_frmPrintTextLabelCpclPeskbt";
    case 2:
        return "T_frmPrintTextLabel";
    case 3:
        return "T_frmPrintText";
    default:
        return {};
    }
}

std::vector<CodePageEntry> ParseCodePageEntries(std::string_view names, std::string_view codes) {
    const std::vector<std::string> nameList = SplitCommas(names);
    const std::vector<std::string> codeList = SplitCommas(codes);
    std::vector<CodePageEntry> entries;
    for (std::size_t i = 0; i < nameList.size() && i < codeList.size(); ++i) {
        const auto code = Number(codeList[i]);
        // Drops only this pair; later ones keep their partners. Names "A,B,C" with codes
        // "1252,x,936" give A with 1252 and C with 936.
        if (!code || Trimmed(nameList[i]).empty())
            continue;
        entries.push_back({std::string(Trimmed(nameList[i])), *code});
    }
    return entries;
}

std::vector<CodePageEntry> PrintTextLanguages(const TextSource& texts) {
    return ParseCodePageEntries(texts.textOf("FormPrintText_cmbLanguage_Item"),
                                texts.textOf("FormPrintText_cmbLanguage_ItemCode"));
}

bool AcceptsSizeFieldKey(int key) {
    return (key >= '0' && key <= '9') || key == 8 || key == 13 || key == 127;
}

SizeFieldCheck CheckWidthField(std::string_view text, std::string_view paperWidth) {
    const auto value = Number(text);
    if (!value)
        return {};
    // When the paper width is no number, the height limit of 210 serves as the upper bound.
    const int paper = Number(paperWidth).value_or(kMaxHeight);
    if (*value > paper)
        return {true, std::to_string(paper)};
    if (*value < kMinSize)
        return {true, std::to_string(kMinSize)};
    // A value in range goes back as typed apart from the blanks around it, so "050" keeps its
    // zero.
    return {true, std::string(Trimmed(text))};
}

SizeFieldCheck CheckHeightField(std::string_view text) {
    const auto value = Number(text);
    if (!value)
        return {};
    if (*value > kMaxHeight)
        return {true, std::to_string(kMaxHeight)};
    if (*value < kMinSize)
        return {true, std::to_string(kMinSize)};
    return {true, std::string(Trimmed(text))};
}

std::vector<std::string> PrintTextLines(std::string_view text) {
    return SplitTextLines(text);
}

std::string PrintTextWhole(std::string_view text) {
    std::string whole;
    whole.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Adds a CR only where the LF has none, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and existing
        // pairs are not doubled. A CR without LF passes unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            whole += '\r';
        whole += text[i];
    }
    return whole;
}

bool PrintTextBlank(std::string_view text) {
    return Trimmed(text).empty();
}

std::vector<JobWrite> TsplLabelJob(const LabelJobInput& in) {
    const int ansi = in.ansiCodePage;
    // Both conditions are needed: with the UTF-8 entry ticked on another model, the lines use the
    // ordinary fonts and no mode frame is sent.
    const bool utf8Font = in.lirnox && in.utf8;
    std::vector<JobWrite> writes;
    if (utf8Font)
        writes.push_back({std::string(kVietModeFrame), ansi});
    writes.push_back({"CLS\r\n", ansi});
    writes.push_back({"SIZE " + std::string(Trimmed(in.width)) + " mm," + std::string(Trimmed(in.height)) +
                          " mm" + std::string(kCrLf),
                      ansi});
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
        const std::string position = "TEXT 10," + Y(i) + ",";
        const std::string text = "\"" + TsplQuoted(in.lines[i]) + "\"" + std::string(kCrLf);
        // Tested before the vector font, so font "Z" wins when both apply. Commands around the
        // lines travel in the ANSI code page and only these writes use another, which is why each
        // write carries its own.
        if (utf8Font)
            writes.push_back({position + "\"Z\",0,1,1," + text, kUtf8CodePage});
        else if (in.vectorFont)
            writes.push_back({position + "\"9\",0,50,50," + text, in.textCodePage});
        else
            writes.push_back({position + "\"0\",0,1,1," + text, in.textCodePage});
    }
    writes.push_back({"PRINT 1\r\n", ansi});
    return writes;
}

std::vector<JobWrite> CpclLabelPerLineJob(const LabelJobInput& in) {
    std::vector<JobWrite> writes;
    // An empty line still produces a label, and an empty list produces no writes. The size fields
    // play no part here.
    for (const std::string& line : in.lines)
        writes.push_back({"! 0 200 200 80 1\r\nTEXT 5 0 30 40 " + line + "\r\nPRINT\r\n", in.textCodePage});
    return writes;
}

std::vector<JobWrite> CpclLabelJob(const LabelJobInput& in) {
    const int ansi = in.ansiCodePage;
    const auto height = Number(in.height);
    const auto width = Number(in.width);
    // A height of 30 mm becomes 240 dots. The fallbacks equal 210 mm and 72 mm at 8 dots per
    // millimetre.
    const int h = height ? *height * kDotsPerMm : 1680;
    const int w = width ? *width * kDotsPerMm : 576;
    std::vector<JobWrite> writes;
    writes.push_back({"! 0 200 200 " + std::to_string(h) + " 1\r\n", ansi});
    writes.push_back({" PW " + std::to_string(w) + "\r\n", ansi});
    for (std::size_t i = 0; i < in.lines.size(); ++i)
        writes.push_back({"TEXT 5 0 10 " + Y(i) + " " + in.lines[i] + "\r\n", in.textCodePage});
    writes.push_back({std::string(in.form ? "FORM\r\n" : "") + "PRINT\r\n", ansi});
    return writes;
}

ReceiptJob BuildReceiptJob(const ReceiptJobInput& in) {
    ReceiptJob job;
    std::string& t = job.text;
    const std::size_t n = in.lines.size();
    switch (in.type) {
    case 1:
        t = "^XA\r\n^LL" + LabelLength(n);
        for (std::size_t i = 0; i < n; ++i)
            t += "^FO0," + Y(i) + "^A@N,50,50,E:SIMSUN.TTF^FD" + in.lines[i] + "^FS\r\n";
        t += "^XZ\r\n";
        break;
    case 3:
        // The order decides: a UTF-8 job on such a model takes this branch even when kempaEsc is
        // set.
        if (in.lirnox && in.utf8) {
            t = std::string(kVietModeFrame) + "^XA\r\n^CI32\r\n^LL" + LabelLength(n) + "\r\n^LH0,0\r\n";
            for (std::size_t i = 0; i < n; ++i)
                t += "^FO0," + Y(i) + "^AZN,24,12^FD" + in.lines[i] + "^FS\r\n";
            t += "^XZ\r\n";
        } else if (in.kempaEsc) {
            t = in.wholeText;
            // Seven line breaks follow the text, since this branch sends plain text with no label
            // length to move the paper.
            for (int i = 0; i < 7; ++i)
                t += kCrLf;
        } else {
            t = "^XA\r\n^LL" + LabelLength(n) + "\r\n^LH0,0\r\n";
            for (std::size_t i = 0; i < n; ++i)
                t += "^FO0," + Y(i) + "^CI14^A@N,24,24,E:SIMSUN.TTF^FD" + in.lines[i] + "^FS\r\n";
            t += "^XZ\r\n";
        }
        break;
    case 4:
        t = "N\r\n";
        for (std::size_t i = 0; i < n; ++i)
            t += "A10," + Y(i) + ",0,1,2,2,N,\"" + EplQuoted(in.lines[i]) + "\"\r\n";
        t += "P1\r\n";
        break;
    case 5:
        t = in.wholeText + "\n";
        break;
    case 6: {
        int h = 80;
        if (in.heightChoice) {
            // The box is read only when the model offers the choice; otherwise the height stays 80
            // and no correction is reported. With an unreadable box, 80 is used and handed back so
            // that the window can show it.
            if (const auto chosen = Number(in.printableHeight))
                h = *chosen;
            else
                job.printableHeight = "80";
        }
        t = "! 0 200 200 " + std::to_string(h) + " 1\r\n";
        if (in.multiLine) {
            int step = 30;
            if (in.rowHeightChoice) {
                if (const auto chosen = Number(in.rowHeight))
                    step = *chosen;
                else
                    job.rowHeight = "30";
            }
            // Text rows start at 40 and move down by the step: 40, 70, 100 with a step of 30.
            for (std::size_t i = 0; i < n; ++i)
                t += "TEXT 5 0 30 " + std::to_string(40 + step * static_cast<int>(i)) + " " + in.lines[i] +
                     "\r\n";
        } else {
            t += "TEXT 5 0 30 40 " + in.wholeText + "\r\n";
        }
        t += "PRINT\r\n";
        break;
    }
    case 2:
    // Any type outside 1 to 6 is also sent as plain text.
    default:
        t = in.wholeText + "\r\n";
        break;
    }
    return job;
}

} // namespace vorn

#include "tools/console_text.h"

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/text_fill.h"
#include "platform/text_source.h"
#include "protocol/hex_text.h"
#include "tools/user_text.h"

#include <charconv>

namespace vorn {
namespace {

constexpr std::array<ControlCodeSet, 3> kSets = {{
    {"standard", "FormPrintTextLabel_lblStandard", {0x01, 0x02, 0x0D, 0x1B, 0x5E}, 0x02, 'S'},
    {"alternate", "FormPrintTextLabel_lblAlternate", {0x5E, 0x7E, 0x0D, 0x1B, 0x40}, 0x7E, '1'},
    {"alternate-2", "FormPrintTextLabel_lblAlternate2", {0x5E, 0x7E, 0x7C, 0x1B, 0x40}, 0x7E, '2'},
}};

std::string_view Trimmed(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// The pieces of a hexadecimal page: "0x" removed, line breaks, tabs and commas as spaces, the
/// placeholders of a DPL set as their codes, empty pieces dropped.
std::vector<std::string> HexPieces(std::string_view text, const ControlCodeSet* dplSet) {
    std::string t = ReplaceAll(std::string(text), "0x", "");
    for (char& c : t)
        if (c == '\r' || c == '\n' || c == '\t' || c == ',')
            c = ' ';
    t = std::string(Trimmed(t));
    if (dplSet != nullptr)
        for (std::size_t i = 0; i < kControlPlaceholders.size(); ++i)
            t = ReplaceAll(std::move(t), kControlPlaceholders[i],
                           BytesToHex(std::span(&dplSet->codes[i], 1)));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= t.size()) {
        const std::size_t space = t.find(' ', start);
        const std::size_t end = space == std::string::npos ? t.size() : space;
        if (end > start)
            pieces.push_back(t.substr(start, end - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return pieces;
}

/// Line breaks as CR LF, whatever the editor used.
std::string CrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

std::span<const ControlCodeSet> ControlCodeSets() {
    return kSets;
}

const ControlCodeSet* FindControlCodeSet(std::string_view reply) {
    reply = Trimmed(reply);
    for (const ControlCodeSet& set : kSets)
        if (set.name == reply)
            return &set;
    return nullptr;
}

std::vector<std::uint8_t> ControlCodeSetCommand(const ControlCodeSet* current, const ControlCodeSet& chosen) {
    return {current != nullptr ? current->prefix : std::uint8_t{0x00},
            'K',
            'c',
            'C',
            'C',
            static_cast<std::uint8_t>(chosen.selector)};
}

std::string ControlCodeCaption(const TextSource& texts, const ControlCodeSet* current) {
    std::string caption = texts.textOf("FormPrintTextLabel_lblControlCode") + ":";
    if (current != nullptr)
        caption += texts.textOf(current->buttonKey);
    return caption;
}

ConsoleBytes CreateSendByteArray(const TextSource& texts, std::string_view text,
                                 const ControlCodeSet* dplSet) {
    ConsoleBytes result;
    const std::vector<std::string> pieces = HexPieces(text, dplSet);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        bool hex = true;
        for (char c : piece)
            hex = hex && IsHexDigit(c);
        if (!hex) {
            // Sending the bytes before the typo and dropping the rest would put half a command on
            // the printer; nothing goes out instead.
            result.badPiece = HexPiece{i, piece};
            result.bytes.clear();
            result.message =
                texts.textOf("FormCommandTest_MSGCommandError") + std::to_string(i) + "|" + piece;
            return result;
        }
        if (piece.size() > 2)
            result.truncated.push_back(HexPiece{i, piece});
        result.bytes.push_back(static_cast<std::uint8_t>(HexToInt(piece) & 0xFFu));
    }
    result.ok = true;
    return result;
}

ConsoleBytes TextSendBytes(const TextSource& texts, std::string_view text, const ControlCodeSet* dplSet,
                           int ansiCodePage) {
    std::string t = CrLfLines(text);
    if (dplSet != nullptr)
        for (std::size_t i = 0; i < kControlPlaceholders.size(); ++i)
            t = ReplaceAll(std::move(t), kControlPlaceholders[i],
                           std::string(1, static_cast<char>(dplSet->codes[i])));
    ConsoleBytes result;
    PrinterText encoded = EncodeForPrinter(t, ansiCodePage);
    if (!encoded.ok) {
        result.missing = encoded.missing;
        result.message = EncodeFailureText(texts, ansiCodePage, encoded);
        return result;
    }
    result.ok = true;
    result.bytes = std::move(encoded.bytes);
    return result;
}

ConsoleBytes PageSendBytes(const TextSource& texts, std::string_view page, ConsoleDataType type,
                           const ControlCodeSet* dplSet, int ansiCodePage) {
    return type == ConsoleDataType::Hex ? CreateSendByteArray(texts, page, dplSet)
                                        : TextSendBytes(texts, page, dplSet, ansiCodePage);
}

PageConversion ConvertPage(const TextSource& texts, std::string_view page, ConsoleDataType to,
                           bool dplPrinter, int ansiCodePage) {
    PageConversion result;
    if (page.empty())
        return result;
    if (dplPrinter) {
        // Placeholders mean different things in the two modes; the page starts over.
        return result;
    }
    if (to == ConsoleDataType::Hex) {
        const ConsoleBytes bytes = TextSendBytes(texts, page, nullptr, ansiCodePage);
        if (!bytes.ok)
            return {false, std::string(page), bytes.message};
        result.text = BytesToHexSpaced(bytes.bytes);
        return result;
    }
    const ConsoleBytes bytes = CreateSendByteArray(texts, page, nullptr);
    if (!bytes.ok)
        return {false, std::string(page), bytes.message};
    const codepage::Decoded decoded = codepage::toUtf8(bytes.bytes, ansiCodePage);
    if (!decoded.ok || decoded.replaced > 0)
        return {false, std::string(page),
                ReplaceAll(texts.textOf("FormCommandTest_MSGNotText"), "{0}", std::to_string(ansiCodePage))};
    // The text mode sends line breaks as CR LF; the editor keeps LF.
    result.text = ReplaceAll(decoded.text, "\r\n", "\n");
    return result;
}

std::optional<std::string> ControlCodeInsertion(const ControlCodeSet* set, std::size_t button,
                                                ConsoleDataType type) {
    if (set == nullptr || button >= kControlPlaceholders.size())
        return std::nullopt;
    if (type == ConsoleDataType::Hex)
        return BytesToHexSpaced(std::span(&set->codes[button], 1));
    return std::string(kControlPlaceholders[button]);
}

std::string CorrectInterval(std::string_view text) {
    text = Trimmed(text);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < kMinIntervalMs)
        return std::to_string(kMinIntervalMs);
    return std::string(text);
}

std::string CorrectReadLength(std::string_view text) {
    text = Trimmed(text);
    if (text.empty())
        text = "0";
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && value > kMaxReadLength))
        return std::to_string(kMaxReadLength);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        return "1";
    return std::to_string(value);
}

bool AcceptsHexKey(int key) {
    return key == 8 || key == 13 || key == ' ' || key == 127 || (key >= '0' && key <= '9') ||
           (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f');
}

bool AcceptsDigitKey(int key) {
    return key == 8 || key == 13 || key == 127 || (key >= '0' && key <= '9');
}

LoadedPage LoadConsoleFile(const std::string& path, ConsoleDataType type, int ansiCodePage) {
    LoadedPage page;
    const paths::FileContents file = paths::readFile(path, kMaxConsoleFileBytes);
    switch (file.status) {
    case paths::ReadStatus::Ok:
        break;
    case paths::ReadStatus::Missing:
        page.problem = ConsoleFileProblem::Missing;
        return page;
    case paths::ReadStatus::TooLarge:
        page.problem = ConsoleFileProblem::TooLarge;
        return page;
    case paths::ReadStatus::NotRegularFile:
        page.problem = ConsoleFileProblem::NotRegularFile;
        return page;
    case paths::ReadStatus::Error:
        page.problem = ConsoleFileProblem::Unreadable;
        return page;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.bytes.data()),
                                              file.bytes.size());
    page.ok = true;
    if (type == ConsoleDataType::Hex) {
        page.text = BytesToHexSpaced(bytes);
        return page;
    }
    for (const std::string& line : SplitTextLines(DecodeTextFile(bytes, ansiCodePage)))
        page.text += line + "\r\n";
    return page;
}

// The message gives the limit in MB.
static_assert(kMaxConsoleFileBytes % (1u << 20) == 0);

std::string ConsoleFileMessage(const TextSource& texts, const std::string& path, ConsoleFileProblem problem) {
    switch (problem) {
    case ConsoleFileProblem::None:
        break;
    case ConsoleFileProblem::Missing:
        return texts.textOf("_Err_FileNotExist") + " " + path;
    case ConsoleFileProblem::TooLarge:
        return FillNumbered(texts.textOf("_Err_FileLargerThanMB"),
                            {path, std::to_string(kMaxConsoleFileBytes / (1u << 20))});
    case ConsoleFileProblem::NotRegularFile:
        return FillNumbered(texts.textOf("_Err_FileNotRegular"), {path});
    case ConsoleFileProblem::Unreadable:
        return FillNumbered(texts.textOf("_Err_FileUnreadable"), {path});
    }
    return {};
}

} // namespace vorn

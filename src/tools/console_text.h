#pragma once
// What the command console does with the text of its pages before anything is sent: the hexadecimal
// conversion (CreateSendByteArray, also `vornctl send --hex`), the text mode with the DPL control-code
// placeholders, switching a page between text and hexadecimal, the control-code sets and the 6-byte
// command that switches them, the field rules and key filters, and loading a file into a page.
// Everything here is pure except LoadConsoleFile, which reads the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TextSource;

// --- control-code sets ------------------------------------------------------------------------------

/// The placeholders of the five code buttons, in button order; also the buttons' captions.
inline constexpr std::array<std::string_view, 5> kControlPlaceholders = {"<SOH>", "<STX>", "<CR>", "<ESC>",
                                                                         "<Count By>"};

/// One control-code set of a DPL printer.
struct ControlCodeSet {
    std::string_view name;             ///< as the printer reports it: "standard", "alternate", "alternate-2"
    std::string_view buttonKey;        ///< language key of the button that selects it
    std::array<std::uint8_t, 5> codes; ///< what the placeholders stand for, in placeholder order
    std::uint8_t prefix; ///< the set's command prefix (its STX), first byte of the switch command
    char selector;       ///< last byte of the switch command
};

/// "standard", "alternate", "alternate-2", in button order.
std::span<const ControlCodeSet> ControlCodeSets();
/// The set the printer named (blanks around the reply ignored); nullptr for an empty or unknown name.
const ControlCodeSet* FindControlCodeSet(std::string_view reply);

/// The 6-byte command that switches to `chosen`: the current set's prefix (00 when no set is known),
/// "KcCC", then "S", "1" or "2".
std::vector<std::uint8_t> ControlCodeSetCommand(const ControlCodeSet* current, const ControlCodeSet& chosen);

/// The group caption: the text of "FormPrintTextLabel_lblControlCode", ":" and the set's button text.
std::string ControlCodeCaption(const TextSource& texts, const ControlCodeSet* current);

// --- pages ----------------------------------------------------------------------------------------

enum class ConsoleDataType { Text, Hex };

/// One piece of a hexadecimal page: its position among the pieces (from 0) and its text.
struct HexPiece {
    std::size_t position = 0;
    std::string piece;
    bool operator==(const HexPiece&) const = default;
};

/// The bytes a page sends, or why it sends nothing.
struct ConsoleBytes {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    /// Hexadecimal: the first piece that is not a hexadecimal number; nothing is sent then.
    std::optional<HexPiece> badPiece;
    /// Hexadecimal: pieces longer than two digits, of which only the last two (the low 8 bits) count.
    std::vector<HexPiece> truncated;
    /// Text: the characters the code page lacks (see EncodeForPrinter); nothing is sent then.
    std::string missing;
    /// The message for a failure, ready to show.
    std::string message;
};

/// The hexadecimal conversion of the console (and of `vornctl send --hex`): every "0x" removed, line
/// breaks, tabs and commas read as spaces, for a DPL printer each placeholder replaced by its code's
/// two digits, split at spaces with empty pieces dropped, each piece read as a hexadecimal number of
/// which the byte is the low 8 bits. A piece that is not hexadecimal stops the conversion:
/// "Command Error!" with its position and the piece. `dplSet` is the set of a DPL printer, else null.
ConsoleBytes CreateSendByteArray(const TextSource& texts, std::string_view text,
                                 const ControlCodeSet* dplSet);

/// The text mode: for a DPL printer every placeholder becomes its code; line breaks are sent as CR LF;
/// the text in `ansiCodePage`. A character the code page lacks stops the send with a message naming it.
ConsoleBytes TextSendBytes(const TextSource& texts, std::string_view text, const ControlCodeSet* dplSet,
                           int ansiCodePage);

/// The bytes of a page in its data type.
ConsoleBytes PageSendBytes(const TextSource& texts, std::string_view page, ConsoleDataType type,
                           const ControlCodeSet* dplSet, int ansiCodePage);

/// A page switched to another data type. For a DPL printer the page is emptied. Otherwise text becomes
/// its bytes in `ansiCodePage` as hexadecimal ("41 42 "), and hexadecimal becomes the text of its bytes
/// in that code page. A page that cannot be converted (a bad piece, a character or byte the code page
/// has no place for) stays as it was: ok is false with the message.
struct PageConversion {
    bool ok = true;
    std::string text;
    std::string message;
};
PageConversion ConvertPage(const TextSource& texts, std::string_view page, ConsoleDataType to,
                           bool dplPrinter, int ansiCodePage);

/// What a code button inserts: in hexadecimal the code as "7C ", in text the placeholder. nullopt when
/// no set is known (the caller shows "FormCommandTest_MSGSelectControlCode" with the last result).
std::optional<std::string> ControlCodeInsertion(const ControlCodeSet* set, std::size_t button,
                                                ConsoleDataType type);

// --- fields and keys ------------------------------------------------------------------------------

inline constexpr std::string_view kDefaultInterval = "1000";
inline constexpr std::string_view kDefaultReadLength = "256";
inline constexpr int kMinIntervalMs = 100;
inline constexpr int kMaxReadLength = 256;
inline constexpr int kIntervalDigits = 6;
inline constexpr int kReadLengthDigits = 3;

/// The interval field when it is left: below 100 (or empty) becomes "100".
std::string CorrectInterval(std::string_view text);
/// The read length field when it is left: empty becomes "0" first; more than 256 becomes "256", 0 or
/// less becomes "1".
std::string CorrectReadLength(std::string_view text);
/// Keys of a page in hexadecimal mode: Backspace, Enter, space, 0-9, A-F, a-f, Delete.
bool AcceptsHexKey(int key);
/// Keys of the interval and read-length fields: Backspace, Enter, digits, Delete.
bool AcceptsDigitKey(int key);

// --- load file ------------------------------------------------------------------------------------

/// A file is loaded whole; larger files belong to the storage or firmware tools.
inline constexpr std::size_t kMaxConsoleFileBytes = 1u << 20;

/// Why a file gave no page.
enum class ConsoleFileProblem { None, Missing, TooLarge, NotRegularFile, Unreadable };

struct LoadedPage {
    bool ok = false;
    ConsoleFileProblem problem = ConsoleFileProblem::None;
    std::string text; ///< the new page
};
/// The page a file gives: hexadecimal, its bytes as "1B 40 "; text, its lines (see DecodeTextFile) each
/// followed by CR LF, the last one too.
LoadedPage LoadConsoleFile(const std::string& path, ConsoleDataType type, int ansiCodePage);
/// The message of a file LoadConsoleFile could not load, naming the file: "_Err_FileNotExist" and the
/// path, "_Err_FileLargerThanMB", "_Err_FileNotRegular" or "_Err_FileUnreadable".
std::string ConsoleFileMessage(const TextSource& texts, const std::string& path, ConsoleFileProblem problem);

} // namespace vorn

#pragma once
// The jobs of the print-text windows, built as text before anything is sent: the TSPL label, one CPCL
// label per line, the CPCL label of the portable printers, and the six jobs of the receipt window
// (ZPL with a TrueType font, plain text, ZPL, EPL, plain text with LF, CPCL). Also the rules of the
// size fields and the language box. Everything here is pure; print_text.h sends the jobs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TextSource;

/// The print-text windows, numbered as the main window chooses them.
enum class PrintTextWindow {
    CpclPeskbt = 1, ///< T_frmPrintTextLabelCpclPeskbt: portable label printers with a CPCL label mode
    Label = 2,      ///< T_frmPrintTextLabel: TSPL label printers
    Text = 3,       ///< T_frmPrintText: receipt and mixed printers
};

/// The window class name of a window number ("T_frmPrintTextLabel"); "" for another number.
std::string_view PrintTextWindowClass(int window);

/// The text a developer's receipt window opens with.
inline constexpr std::string_view kPrintTextSample = "[abc测试123def設置機器碼][Установить машинный код]";

/// The code page of UTF-8 jobs.
inline constexpr int kUtf8CodePage = 65001;

// --- language box ---------------------------------------------------------------------------------

/// One entry of the language box: the name shown and its Windows code page.
struct CodePageEntry {
    std::string name;
    int codePage = 0;
    bool operator==(const CodePageEntry&) const = default;
};

/// The entries from "FormPrintText_cmbLanguage_Item" (names) and "FormPrintText_cmbLanguage_ItemCode"
/// (code pages), both comma-separated and paired in order. A pair whose code is not a number, and
/// names without a code, are left out. Pure.
std::vector<CodePageEntry> ParseCodePageEntries(std::string_view names, std::string_view codes);
/// ParseCodePageEntries of the two texts of the current language.
std::vector<CodePageEntry> PrintTextLanguages(const TextSource& texts);

// --- size fields (windows 1 and 2) ----------------------------------------------------------------

/// Default printable width and height, in millimetres.
inline constexpr std::string_view kDefaultSizeField = "30";
/// At most this many digits in a size field.
inline constexpr int kSizeFieldDigits = 3;
inline constexpr int kMinSize = 10;
inline constexpr int kMaxHeight = 210;

/// Keys a size field accepts: the digits, Backspace (8), Enter (13) and Delete (127).
bool AcceptsSizeFieldKey(int key);

/// A size field when it is left: the corrected text, or no text when it is empty or no number (the
/// window then says the number is invalid).
struct SizeFieldCheck {
    bool valid = false;
    std::string text;
};
/// Width: above the paper width becomes the paper width, below 10 becomes "10".
SizeFieldCheck CheckWidthField(std::string_view text, std::string_view paperWidth);
/// Height: above 210 becomes "210", below 10 becomes "10".
SizeFieldCheck CheckHeightField(std::string_view text);

// --- jobs -----------------------------------------------------------------------------------------

/// One write of a job: its text (UTF-8) and the code page it travels in.
struct JobWrite {
    std::string text;
    int codePage = 0;
    bool operator==(const JobWrite&) const = default;
};

/// The lines of the text box (CR LF counts as LF; empty lines in between are kept).
std::vector<std::string> PrintTextLines(std::string_view text);
/// The whole text as the receipt jobs send it: every line break as CR LF.
std::string PrintTextWhole(std::string_view text);
/// True when the text holds nothing but blanks and line breaks.
bool PrintTextBlank(std::string_view text);

/// The control-protocol frame that puts the printer's text into UTF-8 before a UTF-8 job.
inline constexpr std::string_view kVietModeFrame = "\x1B\x1C& V1 setval \"viet_mode\" \"2\"\r\n";

/// What the label jobs of windows 1 and 2 are built from.
struct LabelJobInput {
    std::vector<std::string> lines;
    std::string width{kDefaultSizeField};  ///< as typed, trimmed when used
    std::string height{kDefaultSizeField}; ///< as typed, trimmed when used
    int ansiCodePage = 1252;
    /// The code page the lines travel in: the language box's entry when it is ticked, else ANSI.
    int textCodePage = 1252;
    /// The language box is ticked with the UTF-8 entry.
    bool utf8 = false;
    bool lirnox = false;     ///< "Lirnox_PrintText"
    bool vectorFont = false; ///< "UseVectorFont"
    bool form = false;       ///< the CPCL label ends with FORM (paper mode query)
};

/// The TSPL label: the viet_mode frame for a UTF-8 job of a "Lirnox_PrintText" model, CLS, SIZE, one
/// TEXT per line at x 10, y 10 + 54 x i (font "9" scaled 50 for vector-font models, font "Z" in UTF-8
/// for the UTF-8 job, else font "0"), PRINT 1. Each a write of its own.
std::vector<JobWrite> TsplLabelJob(const LabelJobInput& in);
/// One CPCL label per line, each label one write.
std::vector<JobWrite> CpclLabelPerLineJob(const LabelJobInput& in);
/// The CPCL label of the portable printers: header with the height in dots (8 per mm; 1680 when the
/// height is no number), PW with the width in dots (576 when no number), one TEXT per line, and FORM
/// (when asked) with PRINT in the last write.
std::vector<JobWrite> CpclLabelJob(const LabelJobInput& in);

/// What the receipt window's job is built from.
struct ReceiptJobInput {
    int type = 2; ///< 1..6
    std::vector<std::string> lines;
    std::string wholeText; ///< PrintTextWhole of the text box
    bool lirnox = false;   ///< "Lirnox_PrintText"
    bool utf8 = false;     ///< the language box is ticked with the UTF-8 entry
    /// The model named "Kempa" whose printer answered "esc" to the language question.
    bool kempaEsc = false;
    bool heightChoice = false;    ///< GroupPrintHeightChoice: the printable height box counts
    std::string printableHeight;  ///< the printable height box
    bool multiLine = false;       ///< GroupPrintMultiLine
    bool rowHeightChoice = false; ///< GroupPrintRowHeight: the row height box counts
    std::string rowHeight;        ///< the row height box
};

/// The receipt job as one text, and the box values the CPCL job had to correct (a box that held no
/// number is set to the value used).
struct ReceiptJob {
    std::string text;
    std::optional<std::string> printableHeight;
    std::optional<std::string> rowHeight;
};
ReceiptJob BuildReceiptJob(const ReceiptJobInput& in);

/// The printable height box choices of the receipt window, and its default.
inline constexpr std::string_view kPrintableHeightChoices[] = {"80", "160"};
inline constexpr std::string_view kDefaultPrintableHeight = "160";
/// The row height box choice and default.
inline constexpr std::string_view kDefaultRowHeight = "30";

} // namespace vorn

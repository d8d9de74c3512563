#pragma once
// Test printing: the three print-text windows print a few typed lines on the current printer. What a
// model gets (fields, language box, job variant) is decided once from the catalogue
// (PrintTextRulesFor); PrintText then opens the port, asks what the job needs, builds the job, sends
// it and closes the port on every path. Messages go through the context's Prompter. The windows and
// `vornctl print-text` both call PrintText and get back every byte they wrote.
//
// A job is built and converted whole before its first byte is written: a text whose characters the
// code page cannot hold is refused with a message naming them, never sent with question marks.

#include "protocol/context.h"
#include "tools/print_text_jobs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class PrinterSelection;

/// What the catalogue says about the current printer, for the print-text windows.
struct PrintTextRules {
    // Windows 1 and 2.
    bool sizeFieldsHidden = false; ///< "FTNNo_PrintableWidth_NotVisible"
    bool languageHidden = false;   ///< "FTNNo_PrintTextLanguage_NotVisible"
    bool type1 = false;            ///< "FTNNo_PrintText_Type1": the CPCL jobs
    bool type1Excluded = false;    ///< the listed model is in GroupPrintTextType1Excluded
    bool getPaperMode = false;     ///< "FTNNo_PrintText_GetPaperMode"
    bool vectorFont = false;       ///< "UseVectorFont"
    // All windows.
    bool languageDisabled = false; ///< "Pesk_PrintTextLanguageDisable"
    bool lirnox = false;           ///< "Lirnox_PrintText"
    // Window 3.
    bool tarsk = false;           ///< "Tarsk_PrintText": job type 1
    bool send1B53First = false;   ///< "Send1B53First"
    bool kempa = false;           ///< the model named "Kempa"
    bool heightChoice = false;    ///< GroupPrintHeightChoice
    bool multiLine = false;       ///< GroupPrintMultiLine
    bool rowHeightChoice = false; ///< GroupPrintRowHeight
    bool cpclModeQuery = false;   ///< GroupCpclModeQuery
    bool cpclQueryA = false, cpclQueryB = false;
    bool cpclReplyOne = false, cpclReplyZero = false;
    bool extraFeeds = false; ///< GroupExtraFeeds
    /// The SDK model name window 3 creates its printer object for ("Lirnet" for GroupPrintTextSdkAlias).
    std::string sdkModel;
    int protocol = 1; ///< CurrentProtocol
    bool debugMode = false;
    /// Window 3 opens with the sample text (DebugMode or a developer machine).
    bool sampleText = false;
    /// The code page commands are written in (the ANSI code page of the system language).
    int ansiCodePage = 1252;
};

/// The rules of the current selection (lists read now or as copied by the main window).
PrintTextRules PrintTextRulesFor(const PrinterSelection& selection);

/// The window the main window opens for the current printer whose language the tool button asked
/// (`PrintTextWindowChoice`); in DebugMode an input box ("Title:Test - PrintType", "PrintType:")
/// offers the number for change (1 to 3; anything else keeps the choice).
int ChoosePrintTextWindow(PrinterSelection& selection, int protocol);

/// The feed settings of the selected printer that a receipt print changes while it runs.
struct FeedSettings {
    bool plainFeed = false; ///< the job is plain text that wants extra feeds after it
    int extraFeedCount = 0; ///< CR LF written after such a job
    bool operator==(const FeedSettings&) const = default;
};
/// The number of extra feeds of a plain job on a GroupExtraFeeds printer.
inline constexpr int kExtraFeeds = 3;

/// What the user gave the window.
struct PrintTextInput {
    std::string text; ///< the text box (UTF-8, any line breaks)
    std::string width{kDefaultSizeField};
    std::string height{kDefaultSizeField};
    bool languageTicked = false;
    /// The code page of the language box's entry; 0 when none is selected.
    int codePage = 0;
    std::string printableHeight{kDefaultPrintableHeight}; ///< window 3
    std::string rowHeight{kDefaultRowHeight};             ///< window 3
};

enum class PrintTextOutcome {
    Printed,
    OpenFailed,     ///< the port did not open (message shown); nothing was sent
    EmptyText,      ///< "_Err_ImportNull" shown; nothing was sent
    CodePageFailed, ///< the text does not fit the code page (message shown); nothing of the job sent
    WriteFailed,    ///< "_Err_WriteData" shown; the job ended at that write
};

struct PrintTextResult {
    PrintTextOutcome outcome = PrintTextOutcome::Printed;
    /// Every write of the job in order, the failing one included.
    std::vector<std::vector<std::uint8_t>> writes;
    int lastResult = 0;
    // Window 1.
    bool form = false; ///< the paper mode asked for FORM
    // Window 3.
    std::string printerLanguage; ///< the answer to getval "ppl"
    int jobType = 0;
    std::optional<std::string> modeReply; ///< the printer mode byte as decimal text, when one came
    /// Boxes the CPCL job corrected (a box that held no number shows the value used).
    std::optional<std::string> printableHeight, rowHeight;
};

/// Prints with window `window` (1, 2 or 3). Windows 1 and 2 open the TSPL object's port; window 3
/// creates the printer object of CurrentProtocol for the rules' SDK model and opens through it.
/// `feed` is the selection's feed settings: window 3 changes them for the print and gives them back
/// as they were whatever happens. The port is closed on every path after it opened.
PrintTextResult PrintText(ProtocolContext& ctx, const PrintTextRules& rules, int window,
                          const PrintTextInput& input, FeedSettings& feed);

/// True when the window lets the user tick the language box: never for "Pesk_PrintTextLanguageDisable",
/// and not in windows 1 and 2 for "FTNNo_PrintTextLanguage_NotVisible".
bool LanguageBoxUsable(const PrintTextRules& rules, int window);

/// The receipt window's job type for the language answer and the mode query's reply; pure. `reply`
/// is nullopt when the mode query got no byte. `plain` is set when the mode query chose plain text
/// (the job that gets extra feeds), `askFailed` when the "could not read" box is due.
struct ReceiptJobChoice {
    int type = 2;
    bool plain = false;
    bool askFailed = false;
};
ReceiptJobChoice ChooseReceiptJobType(const PrintTextRules& rules, const std::optional<std::string>& reply);
/// True when window 3 asks the printer mode (CPCL printer in GroupCpclModeQuery, GroupCpclQueryA and
/// GroupCpclQueryB, not "Tarsk_PrintText").
bool ReceiptAsksPrinterMode(const PrintTextRules& rules);

} // namespace vorn

/*
 * Prints typed text as a label or a receipt. PrintTextRulesFor gathers what the model lists and
 * switches say into one set of rules, and PrintText sends window 3 to PrintReceipt and other
 * windows to PrintLabel. Both open the port, build the job as text, convert the whole job to bytes
 * and only then write it, so a character the code page lacks stops the print before any of the job
 * is sent. The receipt path first asks the printer for its language and, for some models, its
 * mode, because the answers shape the job. One PrintTextResult collects the outcome, the last code
 * and the pieces handed to the port.
 */
#include "tools/print_text.h"

#include "app/printer_selection.h"
#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/text_fill.h"
#include "protocol/fixed_commands.h"
#include "protocol/frames.h"
#include "protocol/hex_text.h"
#include "protocol/key_exchange.h"
#include "protocol/text_exchange.h"
#include "tools/simple_actions.h"
#include "tools/user_text.h"

#include <array>

namespace vorn {
namespace {

/// Key of the paper or detection mode, read by the portable printers' CPCL label.
constexpr std::uint16_t kPaperModeKey = 0x00CE;
/// Wait before the printer mode byte is read.
constexpr int kModeReplyWaitMs = 50;

void ShowError(ProtocolContext& ctx, const std::string& text) {
    ctx.prompter.error(ctx.texts.textOf("_MSG_Title_Error"), text);
}

/// Gives the selection's feed settings back as they were when the print ends, however it ends.
class FeedRestore {
public:
    // The copy is taken at construction, so the guard has to exist before the print changes the
    // settings, and `feed` has to outlive it.
    explicit FeedRestore(FeedSettings& feed) : feed_(feed), saved_(feed) {}
    ~FeedRestore() { feed_ = saved_; }
    FeedRestore(const FeedRestore&) = delete;
    FeedRestore& operator=(const FeedRestore&) = delete;

private:
    FeedSettings& feed_;
    FeedSettings saved_;
};

/// Converts every write of a job; on the first text the code page cannot hold, the message names
/// the characters and nothing is returned.
std::optional<std::vector<std::vector<std::uint8_t>>> EncodeJob(ProtocolContext& ctx,
                                                                const std::vector<JobWrite>& job) {
    std::vector<std::vector<std::uint8_t>> bytes;
    // Pieces already converted are thrown away when a later one fails; the caller gets the whole
    // job or nothing.
    for (const JobWrite& write : job) {
        PrinterText encoded = EncodeForPrinter(write.text, write.codePage);
        if (!encoded.ok) {
            ShowError(ctx, EncodeFailureText(ctx.texts, write.codePage, encoded));
            return std::nullopt;
        }
        bytes.push_back(std::move(encoded.bytes));
    }
    return bytes;
}

/// Writes one piece of the job; a failure shows "_Err_WriteData" with its code. True when written.
bool WriteChecked(ProtocolContext& ctx, PrintTextResult& result, std::vector<std::uint8_t> bytes) {
    // The write comes before the move: the other way round the port would be given an emptied
    // vector. The piece is recorded even when its write fails, so the last entry of `writes` may
    // not have reached the printer.
    result.lastResult = ctx.link.WritePort(bytes);
    result.writes.push_back(std::move(bytes));
    if (result.lastResult == SdkOk)
        return true;
    ShowError(ctx, ErrorTextWithCode(ctx.texts, "_Err_WriteData", result.lastResult));
    result.outcome = PrintTextOutcome::WriteFailed;
    return false;
}

bool WriteAll(ProtocolContext& ctx, PrintTextResult& result, std::vector<std::vector<std::uint8_t>> writes) {
    // Stops at the first failure, as the remaining pieces would continue a job that is already
    // broken.
    for (auto& bytes : writes)
        if (!WriteChecked(ctx, result, std::move(bytes)))
            return false;
    return true;
}

/// The language box counts only where the window lets the user tick it.
bool LanguageTicked(const PrintTextRules& rules, int window, const PrintTextInput& input) {
    // A code page of 0 stands for no entry, so a ticked box without one counts as not ticked and
    // TextCodePage falls back to the ANSI code page.
    return input.languageTicked && input.codePage != 0 && LanguageBoxUsable(rules, window);
}

/// The language box's code page when it is ticked with an entry, else the ANSI code page.
int TextCodePage(const PrintTextRules& rules, int window, const PrintTextInput& input) {
    return LanguageTicked(rules, window, input) ? input.codePage : rules.ansiCodePage;
}

bool Utf8Job(const PrintTextRules& rules, int window, const PrintTextInput& input) {
    // Only the user's choice counts: with the box unticked this is false even if the ANSI code
    // page is itself UTF-8.
    return LanguageTicked(rules, window, input) && input.codePage == kUtf8CodePage;
}

PrintTextResult PrintLabel(ProtocolContext& ctx, const PrintTextRules& rules, int window,
                           const PrintTextInput& input) {
    PrintTextResult result;
    PortGuard port(ctx.link, SdkKind::Tspl);
    if (!port.opened()) {
        ctx.link.ReportOpenFailure(port.result());
        result.outcome = PrintTextOutcome::OpenFailed;
        result.lastResult = port.result();
        return result;
    }

    LabelJobInput job;
    job.lines = PrintTextLines(input.text);
    job.width = input.width;
    job.height = input.height;
    job.ansiCodePage = rules.ansiCodePage;
    job.textCodePage = TextCodePage(rules, window, input);
    job.utf8 = Utf8Job(rules, window, input);
    job.lirnox = rules.lirnox;
    job.vectorFont = rules.vectorFont;

    std::vector<JobWrite> writes;
    // Picks one of three builders. Window 1 of a type1 model gets the CPCL label, another window
    // of such a model the per-line CPCL label, unless the model is excluded, and everything else
    // gets TSPL.
    if (rules.type1 && window == 1) {
        if (rules.getPaperMode) {
            // Starts at 0 because the result of the query is not looked at: if the byte is left
            // alone, the job is built with `form` false.
            std::uint8_t mode = 0;
            GetKeyByte(ctx, kAccessNormal, kPaperModeKey, mode, false);
            job.form = mode != 0;
        }
        result.form = job.form;
        writes = CpclLabelJob(job);
    } else if (rules.type1 && !rules.type1Excluded) {
        writes = CpclLabelPerLineJob(job);
    } else {
        // Only the TSPL job refuses blank text. The port is already open by now, and the guard
        // closes it on this return.
        if (PrintTextBlank(input.text)) {
            ShowError(ctx, ctx.texts.textOf("_Err_ImportNull"));
            result.outcome = PrintTextOutcome::EmptyText;
            return result;
        }
        writes = TsplLabelJob(job);
    }

    auto bytes = EncodeJob(ctx, writes);
    if (!bytes) {
        result.outcome = PrintTextOutcome::CodePageFailed;
        return result;
    }
    // The result needs no test here, since WriteChecked has already put the outcome and the code
    // of a failure into `result`.
    WriteAll(ctx, result, std::move(*bytes));
    return result;
}

std::string AskDebugText(ProtocolContext& ctx, const PrintTextRules& rules, const std::string& caption,
                         const std::string& prompt, const std::string& value) {
    if (!rules.debugMode)
        return value;
    // A cancelled box keeps the value that was offered.
    return ctx.prompter.askText(caption, prompt, value).value_or(value);
}

/// The printer mode byte: the fixed getkey frame of key 0x0138 through the current object, 50 ms, one
/// byte. nullopt when no byte (or more than one: that is no answer to this question) came.
std::optional<std::string> AskPrinterMode(ProtocolContext& ctx) {
    const auto frame = HexTextToBytes(kPrinterModeGetKeyHex, HexTextByteCount(kPrinterModeGetKeyHex));
    if (!frame || ctx.link.WritePort(*frame) != SdkOk)
        return std::nullopt;
    // Gives the printer time to answer, as the read below is tried only once.
    ctx.link.clock().sleepMs(kModeReplyWaitMs);
    std::array<std::uint8_t, 1> reply{};
    std::uint32_t count = 0, extra = 0;
    if (ctx.link.ReadPortKnownLength(reply.data(), 1, count, extra) != SdkOk || count != 1 || extra != 0)
        return std::nullopt;
    // The byte is turned into its decimal number, not taken as a character: 0x01 gives "1", while
    // the ASCII digit '1' (0x31) gives "49". ChooseReceiptJobType compares with these texts.
    return std::to_string(reply[0]);
}

std::string TrimmedReply(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

PrintTextResult PrintReceipt(ProtocolContext& ctx, const PrintTextRules& rules, const PrintTextInput& input,
                             FeedSettings& feed) {
    // Declared first and so destroyed last: each return below, early or not, gives the caller's
    // feed settings back.
    FeedRestore restore(feed);
    PrintTextResult result;
    PrinterLink& link = ctx.link;

    std::string sdkModel = AskDebugText(ctx, rules, "set PrinterModel", "PrinterModel", rules.sdkModel);
    // Tested after the debug box, so a model name typed there is replaced in the same way.
    if (InBuiltinGroup(sdkModel, BuiltinGroupId::GroupPrintTextSdkAlias))
        sdkModel = "Lirnet";
    // Has to come before the guard, so that the port is opened with the object of this model.
    link.CreatePrinterObject(sdkModel);

    PortGuard port(link);
    if (!port.opened()) {
        link.ReportOpenFailure(port.result());
        result.outcome = PrintTextOutcome::OpenFailed;
        result.lastResult = port.result();
        return result;
    }
    // DebugMode lets blank text through, so the questions and the job type can be tried without
    // typing any.
    if (!rules.debugMode && PrintTextBlank(input.text)) {
        ShowError(ctx, ctx.texts.textOf("_Err_ImportNull"));
        result.outcome = PrintTextOutcome::EmptyText;
        return result;
    }

    // The answer is trimmed because it is compared whole with "esc" below, and a line end left on
    // it would make that fail.
    result.printerLanguage = TrimmedReply(QueryGetval(ctx, "\"ppl\""));
    if (ReceiptAsksPrinterMode(rules))
        result.modeReply = AskPrinterMode(ctx);
    ReceiptJobChoice choice = ChooseReceiptJobType(rules, result.modeReply);
    // A failed question only shows a message; the print goes on with type 2, which the choice
    // holds in that case.
    if (choice.askFailed) {
        ctx.prompter.information(ctx.texts.textOf("_MSG_Title_Message"),
                                 FillNumbered(ctx.texts.textOf("Lang_All_00010011_11"),
                                              {ctx.texts.textOf("Lang_Word_ProtocolType")}));
    }
    if (rules.debugMode) {
        const std::string typed = AskDebugText(ctx, rules, "PrintTextType:", "Title:Test - PrintTextType",
                                               std::to_string(choice.type));
        // Takes a single digit from 1 to 6. "12", "7" or an empty text keep the chosen type, and
        // `plain` stays as chosen whatever is typed.
        if (typed.size() == 1 && typed[0] >= '1' && typed[0] <= '6')
            choice.type = typed[0] - '0';
    }
    result.jobType = choice.type;
    // Changes the caller's settings for the length of this print only, as `restore` undoes it.
    if (choice.plain) {
        feed.plainFeed = true;
        feed.extraFeedCount = rules.extraFeeds ? kExtraFeeds : 0;
    }

    const bool kempaEsc = rules.kempa && result.printerLanguage == "esc";
    ReceiptJobInput job;
    job.type = choice.type;
    job.lines = PrintTextLines(input.text);
    job.wholeText = PrintTextWhole(input.text);
    job.lirnox = rules.lirnox;
    // The 3 is the receipt window, where LanguageBoxUsable does not look at languageHidden.
    job.utf8 = Utf8Job(rules, 3, input);
    job.kempaEsc = kempaEsc;
    job.heightChoice = rules.heightChoice;
    job.printableHeight = input.printableHeight;
    job.multiLine = rules.multiLine;
    job.rowHeightChoice = rules.rowHeightChoice;
    job.rowHeight = input.rowHeight;
    ReceiptJob built = BuildReceiptJob(job);
    result.printableHeight = built.printableHeight;
    result.rowHeight = built.rowHeight;

    const int codePage = TextCodePage(rules, 3, input);
    // Converted before the lead-in bytes are written, so a text that does not fit the code page
    // leaves nothing of the job on the printer. The list has one entry, which is why front() below
    // is the whole text.
    auto bytes = EncodeJob(ctx, {{built.text, codePage}});
    if (!bytes) {
        result.outcome = PrintTextOutcome::CodePageFailed;
        return result;
    }
    // A model that meets both conditions still gets these two bytes once, as a write of their own
    // ahead of the text.
    if (rules.send1B53First || kempaEsc) {
        if (!WriteChecked(ctx, result, {0x1B, 0x53}))
            return result;
    }
    if (!WriteChecked(ctx, result, std::move(bytes->front())))
        return result;
    // Tests `feed` rather than `choice`, so a plain feed the caller had already set also applies,
    // with the caller's count. A count of 0 writes nothing.
    if (feed.plainFeed) {
        for (int i = 0; i < feed.extraFeedCount; ++i)
            if (!WriteChecked(ctx, result, {'\r', '\n'}))
                return result;
    }
    return result;
}

} // namespace

// A snapshot: later changes of model or protocol do not reach rules already built, so the protocol
// has to be settled on the link before this is called. The lists are matched against CurrentModel,
// except for the type1 exclusion, which looks at ListedModel.
PrintTextRules PrintTextRulesFor(const PrinterSelection& selection) {
    AppState& app = selection.App();
    const std::string& cur = app.CurrentModel;
    const auto in = [&](BuiltinGroupId group) { return InBuiltinGroup(cur, group); };
    PrintTextRules r;
    r.sizeFieldsHidden = selection.FeatureSwitchOn("FTNNo_PrintableWidth_NotVisible");
    r.languageHidden = selection.FeatureSwitchOn("FTNNo_PrintTextLanguage_NotVisible");
    r.type1 = selection.FeatureSwitchOn("FTNNo_PrintText_Type1");
    r.type1Excluded = InBuiltinGroup(app.ListedModel, BuiltinGroupId::GroupPrintTextType1Excluded);
    r.getPaperMode = selection.FeatureSwitchOn("FTNNo_PrintText_GetPaperMode");
    r.vectorFont = InGroupTrailing(cur, selection.List("UseVectorFont"));
    r.languageDisabled = InGroup(cur, selection.List("Pesk_PrintTextLanguageDisable"));
    r.lirnox = InGroup(cur, selection.List("Lirnox_PrintText"));
    r.tarsk = InGroup(cur, selection.List("Tarsk_PrintText"));
    r.send1B53First = InGroupTrailing(cur, selection.List("Send1B53First"));
    r.kempa = InGroup(cur, ",Kempa,");
    r.heightChoice = in(BuiltinGroupId::GroupPrintHeightChoice);
    r.multiLine = in(BuiltinGroupId::GroupPrintMultiLine);
    r.rowHeightChoice = in(BuiltinGroupId::GroupPrintRowHeight);
    r.cpclModeQuery = in(BuiltinGroupId::GroupCpclModeQuery);
    r.cpclQueryA = in(BuiltinGroupId::GroupCpclQueryA);
    r.cpclQueryB = in(BuiltinGroupId::GroupCpclQueryB);
    r.cpclReplyOne = in(BuiltinGroupId::GroupCpclReplyOne);
    r.cpclReplyZero = in(BuiltinGroupId::GroupCpclReplyZero);
    r.extraFeeds = in(BuiltinGroupId::GroupExtraFeeds);
    r.sdkModel = app.CurrentMapModel;
    r.protocol = app.Link().CurrentProtocol();
    r.debugMode = app.DebugMode;
    r.sampleText = app.DebugMode || app.Markers().DeveloperMachine();
    r.ansiCodePage = app.SystemAnsiCodePage();
    return r;
}

int ChoosePrintTextWindow(PrinterSelection& selection, int protocol) {
    AppState& app = selection.App();
    int window = PrintTextWindowChoice(selection.FeatureSwitchOn("FTNNo_btnPrintText_Form1"), app.ListedModel,
                                       protocol);
    if (app.DebugMode) {
        const auto typed =
            app.prompter().askText("Title:Test - PrintType", "PrintType:", std::to_string(window));
        // Anything but a single digit from 1 to 3, a cancelled box included, leaves the window as
        // chosen.
        if (typed && typed->size() == 1 && (*typed)[0] >= '1' && (*typed)[0] <= '3')
            window = (*typed)[0] - '0';
    }
    return window;
}

bool LanguageBoxUsable(const PrintTextRules& rules, int window) {
    // A disabled language box is unusable in each window, whereas a hidden one still counts as
    // usable in window 3.
    if (rules.languageDisabled)
        return false;
    return window == 3 || !rules.languageHidden;
}

bool ReceiptAsksPrinterMode(const PrintTextRules& rules) {
    // Both query groups must hold the model. If one is missing the printer is not asked, and
    // ChooseReceiptJobType then reports askFailed.
    return !rules.tarsk && rules.protocol == ProtocolCpcl && rules.cpclModeQuery && rules.cpclQueryA &&
           rules.cpclQueryB;
}

ReceiptJobChoice ChooseReceiptJobType(const PrintTextRules& rules, const std::optional<std::string>& reply) {
    ReceiptJobChoice choice;
    // Comes before the protocol, so these models get type 1 whatever language the printer speaks.
    if (rules.tarsk) {
        choice.type = 1;
        return choice;
    }
    switch (rules.protocol) {
    case ProtocolZpl:
        choice.type = 3;
        return choice;
    case ProtocolEpl:
        choice.type = 4;
        return choice;
    case ProtocolCpcl:
        break;
    default:
        choice.type = 5;
        return choice;
    }
    // The type for CPCL as long as nothing below changes it; it also stands when the question
    // failed.
    choice.type = 2;
    if (!rules.cpclModeQuery)
        return choice;
    // Also makes sure that there is a reply before it is dereferenced below.
    if (!(rules.cpclQueryA && rules.cpclQueryB) || !reply) {
        choice.askFailed = true;
        return choice;
    }
    enum class Mode { None, Three, Four, Plain } mode = Mode::None;
    // The same reply means different things by group. Under cpclReplyOne "1" leads to type 6 and
    // anything else to type 3. Under cpclReplyZero "0" leads to type 6 and anything else keeps
    // type 2 with plain feeds. A model in both groups follows the first, and one in neither keeps
    // type 2 without a failure.
    if (rules.cpclReplyOne)
        mode = *reply == "1" ? Mode::Three : Mode::Four;
    else if (rules.cpclReplyZero)
        mode = *reply == "0" ? Mode::Three : Mode::Plain;
    switch (mode) {
    case Mode::Three:
        choice.type = 6;
        break;
    case Mode::Four:
        choice.type = 3;
        break;
    case Mode::Plain:
        choice.plain = true;
        break;
    case Mode::None:
        break;
    }
    return choice;
}

PrintTextResult PrintText(ProtocolContext& ctx, const PrintTextRules& rules, int window,
                          const PrintTextInput& input, FeedSettings& feed) {
    // Any other number takes the label path, which never touches `feed`.
    if (window == 3)
        return PrintReceipt(ctx, rules, input, feed);
    return PrintLabel(ctx, rules, window, input);
}

} // namespace vorn

#include "tools/command_console.h"

#include "catalogue/builtin_groups.h"
#include "protocol/key_table.h"
#include "protocol/text_exchange.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

std::string LowerTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

CommandConsole::CommandConsole(ProtocolContext ctx, bool askDpl) : ctx_(ctx), askDpl_(askDpl) {}

CommandConsole::~CommandConsole() {
    Close();
}

void CommandConsole::showError(const std::string& text) {
    ctx_.prompter.error(ctx_.texts.textOf("_MSG_Title_Error"), text);
}

ConsoleShowResult CommandConsole::Show() {
    ConsoleShowResult result;
    loopCount_ = 0;
    PrinterLink& link = ctx_.link;
    result.createResult = link.CreateTsplPrinterObject(kConsoleSdkModel);
    if (result.createResult != SdkOk)
        showError(ErrorTextWithCode(ctx_.texts, "_Err_CreatePrinter", result.createResult));
    if (!askDpl_)
        return result;

    result.asked = true;
    PortGuard port(link, SdkKind::Tspl);
    if (!port.opened()) {
        link.ReportOpenFailure(port.result());
        result.portOpened = false;
        return result;
    }
    printerLanguage_ = QueryGetval(ctx_, KeyText(TextKey::Ppl));
    result.printerLanguage = printerLanguage_;
    dpl_ = LowerTrimmed(printerLanguage_) == "dpl";
    if (!dpl_)
        return result;
    result.showControlCodes = true;
    controlCodes_ = QueryGetval(ctx_, KeyText(TextKey::ControlCodes));
    result.controlCodes = controlCodes_;
    if (controlCodes_.empty()) {
        showError(ctx_.texts.textOf("_Err_ReadData"));
        result.readFailed = true;
        return result;
    }
    set_ = FindControlCodeSet(controlCodes_);
    return result;
}

ConsoleBytes CommandConsole::Prepare(std::string_view page, ConsoleDataType type) const {
    return PageSendBytes(ctx_.texts, page, type, PlaceholderSet(), ctx_.codePage);
}

bool CommandConsole::openPort() {
    if (port_)
        return true;
    port_.emplace(ctx_.link, SdkKind::Tspl);
    if (port_->opened())
        return true;
    const int code = port_->result();
    port_.reset();
    ctx_.link.ReportOpenFailure(code);
    return false;
}

ConsoleExchange CommandConsole::Send(std::string_view page, const ConsoleSendOptions& options) {
    ConsoleExchange result;
    if (page.empty() || looping_)
        return result;
    ConsoleBytes bytes = Prepare(page, options.type);
    result.truncated = bytes.truncated;
    if (!bytes.ok) {
        showError(bytes.message);
        return result;
    }
    if (bytes.bytes.empty())
        return result;
    if (!openPort())
        return result;
    sendBuffer_ = std::move(bytes.bytes);
    result.written = sendBuffer_;
    PrinterLink& link = ctx_.link;
    result.lastResult = link.WritePort(sendBuffer_);
    if (result.lastResult != SdkOk) {
        showError(ErrorTextWithCode(ctx_.texts, "_Err_WriteData", result.lastResult));
        return result;
    }
    result.sent = true;
    if (options.showTip)
        ctx_.prompter.information(ctx_.texts.textOf("_MSG_Title_Message"), ctx_.texts.textOf("SendTip"));
    if (!options.readLength)
        return result;

    link.clock().sleepMs(options.readWaitMs.value_or(kConsoleSendReadWaitMs));
    result.received.resize(*options.readLength);
    std::uint32_t count = 0;
    result.lastResult = link.ReadPort(result.received.data(), *options.readLength, count);
    result.received.resize(std::min(count, *options.readLength));
    if (result.received.empty()) {
        result.readFailed = true;
        if (result.lastResult == SdkOk)
            showError(ctx_.texts.textOf("_Err_ReadData"));
        else
            showError(ErrorTextWithCode(ctx_.texts, "_Err_ReadData", result.lastResult));
    }
    return result;
}

bool CommandConsole::StartLoop(std::string_view page, ConsoleDataType type, int intervalMs,
                               std::optional<std::uint32_t> readLength) {
    if (page.empty())
        return false;
    ConsoleBytes bytes = Prepare(page, type);
    if (!bytes.ok) {
        showError(bytes.message);
        return false;
    }
    if (bytes.bytes.empty() || !openPort())
        return false;
    sendBuffer_ = std::move(bytes.bytes);
    intervalMs_ = std::max(intervalMs, kMinIntervalMs);
    loopReadLength_ = readLength;
    looping_ = true;
    return true;
}

ConsoleExchange CommandConsole::LoopStep() {
    ConsoleExchange result;
    if (!looping_ || !port_)
        return result;
    PrinterLink& link = ctx_.link;
    result.written = sendBuffer_;
    result.lastResult = link.WritePort(sendBuffer_);
    if (result.lastResult != SdkOk) {
        // A printer that went away would otherwise be written to for ever.
        StopLoop();
        showError(ErrorTextWithCode(ctx_.texts, "_Err_WriteData", result.lastResult));
        result.loopCount = loopCount_;
        return result;
    }
    result.sent = true;
    result.loopCount = ++loopCount_;
    if (loopReadLength_) {
        link.clock().sleepMs(kConsoleLoopReadWaitMs);
        result.received.resize(*loopReadLength_);
        std::uint32_t count = 0;
        link.ReadPort(result.received.data(), *loopReadLength_, count);
        result.received.resize(std::min(count, *loopReadLength_));
    }
    result.again = true;
    result.nextMs = intervalMs_;
    return result;
}

void CommandConsole::StopLoop() {
    looping_ = false;
    port_.reset();
}

ConsoleExchange CommandConsole::Read(std::uint32_t length) {
    ConsoleExchange result;
    // The loop owns the port until it stops.
    if (looping_ || !openPort())
        return result;
    result.received.resize(length);
    std::uint32_t count = 0;
    result.lastResult = ctx_.link.ReadPortRetry(result.received.data(), length, count, kConsoleReadAttempts,
                                                kConsoleReadIntervalMs);
    result.received.resize(std::min(count, length));
    result.readFailed = result.received.empty();
    port_.reset();
    return result;
}

bool CommandConsole::SwitchControlCodes(const ControlCodeSet& chosen) {
    if (looping_)
        return false;
    if (!openPort())
        return false;
    const std::vector<std::uint8_t> command = ControlCodeSetCommand(set_, chosen);
    const int written = ctx_.link.WritePort(command);
    if (written != SdkOk) {
        port_.reset();
        showError(ErrorTextWithCode(ctx_.texts, "_Err_WriteData", written));
        return false;
    }
    set_ = &chosen;
    controlCodes_ = std::string(chosen.name);
    ctx_.prompter.information(ctx_.texts.textOf("_MSG_Title_Message"),
                              ctx_.texts.textOf("SendOkTip") + "\n" + ctx_.texts.textOf("msgSRP"));
    // The printer takes the new set after a restart; the port is still open for the command.
    if (SendDoFrame(ctx_, KeyText(TextKey::ResetPrinter), false))
        showError(ErrorTextWithCode(ctx_.texts, "_Err_WriteData", ctx_.link.LastResult()));
    port_.reset();
    return true;
}

void CommandConsole::Close() {
    looping_ = false;
    port_.reset();
}

int RecreatePrinterObjectAfterConsole(ProtocolContext& ctx, const std::string& mapModel) {
    static constexpr std::array<std::pair<BuiltinGroupId, std::string_view>, 4> kNames = {{
        {BuiltinGroupId::GroupSdkLirnet, "Lirnet"},
        {BuiltinGroupId::GroupSdkLirnox, "Lirnox"},
        {BuiltinGroupId::GroupSdkPesk, "Pesk"},
        {BuiltinGroupId::GroupSdkOsselo, "Osselo"},
    }};
    std::string model = mapModel;
    for (const auto& [group, name] : kNames) {
        if (InBuiltinGroup(mapModel, group)) {
            model = std::string(name);
            break;
        }
    }
    const int result = ctx.link.CreateTsplPrinterObject(model);
    if (result != SdkOk)
        ctx.prompter.error(ctx.texts.textOf("_MSG_Title_Error"),
                           ErrorTextWithCode(ctx.texts, "_Err_CreatePrinter", result));
    return result;
}

} // namespace vorn

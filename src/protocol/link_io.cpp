#include "protocol/link_io.h"

#include "platform/log_sink.h"

#include <string>

namespace vorn {

int WriteFrame(ProtocolContext& ctx, const std::optional<Frame>& frame) {
    if (!frame) {
        logMessage(LogLevel::Error, "protocol",
                   "frame not sent: code page " + std::to_string(ctx.codePage) + " is not known");
        ctx.link.SetLastResult(SdkBadArgument);
        return SdkBadArgument;
    }
    return ctx.link.WritePort(*frame);
}

int OpenTsplPort(PrinterLink& link) {
    const int protocol = link.CurrentProtocol();
    if (link.CurrentSdkKind() == SdkKind::Tspl) {
        return link.OpenPort(link.CurrentPortString());
    }
    // The link opens through the SDK of the current language; borrow the TSPL language for the open
    // only, so the TSPL path's serial-port bookkeeping and its retry on 5 apply.
    link.SetCurrentProtocol(ProtocolTspl);
    const int result = link.OpenPort(link.CurrentPortString());
    link.SetCurrentProtocol(protocol);
    return result;
}

void CloseTsplPort(PrinterLink& link) {
    link.ClosePort(link.CurrentPortString());
}

void ReportTsplOpenFailure(ProtocolContext& ctx, int code) {
    ctx.prompter.error(ctx.texts.textOf("_MSG_Title_Error"), std::to_string(code) + ":" +
                                                                 ctx.texts.textOf("_Err_OpenPort") + " (" +
                                                                 ResultCodeText(code) + ")");
}

} // namespace vorn

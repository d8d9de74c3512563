/*
 * Holds the link steps several exchanges share: writing an optional frame, opening and closing the
 * port for TSPL, and showing why an open failed.
 */
#include "protocol/link_io.h"

#include "platform/log_sink.h"

#include <string>

namespace vorn {

int WriteFrame(ProtocolContext& ctx, const std::optional<Frame>& frame) {
    if (!frame) {
        logMessage(LogLevel::Error, "protocol",
                   "frame not sent: its text does not fit code page " + std::to_string(ctx.codePage));
        ctx.link.SetLastResult(SdkBadArgument);
        return SdkBadArgument;
    }
    return ctx.link.WritePort(*frame);
}

int OpenTsplPort(PrinterLink& link) {
    return link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
}

void CloseTsplPort(PrinterLink& link) {
    // The port string is fetched again here, not remembered from the open.
    link.ClosePort(link.CurrentPortString());
}

void ReportTsplOpenFailure(ProtocolContext& ctx, int code) {
    std::string text = std::to_string(code) + ":" + ctx.texts.textOf("_Err_OpenPort");
    // The second line appears only when the code has a hint; otherwise the box shows just the code
    // and the general text.
    if (const std::string hint = ResultCodeHint(ctx.texts, code); !hint.empty())
        text += "\n" + hint;
    ctx.prompter.error(ctx.texts.textOf("_MSG_Title_Error"), text);
}

} // namespace vorn

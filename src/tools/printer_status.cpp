/*
 * Asks the printer for its status word and turns the set bits into lines in the current language.
 * RefreshPrinterStatus holds the port for a single query and passes a reply of the right length to
 * DecodePrinterStatus, which walks one constant table. That table's order is the order of the
 * lines.
 */
#include "tools/printer_status.h"

#include "protocol/link_io.h"
#include "protocol/text_exchange.h"

#include <array>

namespace vorn {
namespace {

// Each row holds a byte index into the reply, a bit mask and a language key. The array size is
// written out, so it must grow with a new row.
constexpr std::array<StatusConditionRow, 14> kConditions{{
    {18, 0x01, "FormPrinterStatus_HeadTooHot"},
    {18, 0x02, "FormPrinterStatus_StandBy"},
    {18, 0x04, "FormPrinterStatus_Printing"},
    {18, 0x08, "FormPrinterStatus_TOF_Error"},
    {18, 0x10, "FormPrinterStatus_LabelEnd"},
    {18, 0x20, "FormPrinterStatus_RibbonEnd"},
    {18, 0x40, "FormPrinterStatus_LabelSeizing"},
    {18, 0x80, "FormPrinterStatus_LabelJumpping"},
    {17, 0x01, "FormPrinterStatus_LabelCalibrating"},
    {17, 0x02, "FormPrinterStatus_CutterError"},
    {17, 0x04, "FormPrinterStatus_FormError"},
    {17, 0x08, "FormPrinterStatus_MemoryWriteError"},
    {17, 0x10, "FormPrinterStatus_IllegalCommand"},
    {17, 0x20, "FormPrinterStatus_CoverOpen"},
}};

} // namespace

std::span<const StatusConditionRow> StatusConditionTable() {
    return kConditions;
}

std::vector<StatusCondition> DecodePrinterStatus(std::span<const std::uint8_t> reply,
                                                 const TextSource& texts) {
    std::vector<StatusCondition> set;
    for (const StatusConditionRow& row : kConditions) {
        // The index test keeps a shorter reply from being read past its end. With byte 18 at 0x41
        // and byte 17 at 0x20, the result is HeadTooHot, LabelSeizing, CoverOpen.
        if (row.byte < reply.size() && (reply[row.byte] & row.mask) != 0)
            set.push_back({std::string(row.key), texts.textOf(row.key)});
    }
    return set;
}

PrinterStatus RefreshPrinterStatus(ProtocolContext& ctx) {
    PrinterStatus status;
    // Opened through the TSPL object on every printer, and closed through it when the guard ends.
    PortGuard port(ctx.link, SdkKind::Tspl);
    if (!port.opened()) {
        // The status text stays empty on this path, as the message goes to the prompter instead.
        status.code = port.result();
        ctx.prompter.error(ctx.texts.textOf("_MSG_Title_Error"), ctx.texts.textOf("_Err_OpenPort"));
        return status;
    }
    status.portOpened = true;
    std::array<std::uint8_t, kStatusReplyLength> buffer{};
    // A reply of another length (a short one, or one with bytes beyond the 20) is not a status word.
    const int received = ReadGetvalBytes(ctx, "\"printer_status\"", buffer);
    if (received == static_cast<int>(kStatusReplyLength)) {
        status.replyOk = true;
        status.conditions = DecodePrinterStatus(buffer, ctx.texts);
        for (const StatusCondition& condition : status.conditions)
            status.text += condition.text + "\r\n";
    } else {
        status.text = ctx.texts.textOf("_Err_ReadData");
        status.code = ctx.link.LastResult();
    }
    return status;
}

} // namespace vorn

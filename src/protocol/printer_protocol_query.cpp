#include "protocol/printer_protocol_query.h"

#include "protocol/fixed_commands.h"
#include "protocol/key_table.h"
#include "protocol/text_exchange.h"

#include <array>
#include <string>
#include <utility>

namespace vorn {
namespace {

constexpr int kLanguageReplyWaitMs = 100;

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

int QueryPrinterProtocol(ProtocolContext& ctx, const PrinterProtocolLists& lists, std::string_view model) {
    if (!lists.InParameterSetList("HaveTwoProtocol", model)) {
        static constexpr std::array<std::pair<std::string_view, int>, 4> kLists{{
            {"CPCL", ProtocolCpcl},
            {"TSPL", ProtocolTspl},
            {"ESC", ProtocolEsc},
            {"ZPL", ProtocolZpl},
        }};
        for (const auto& [name, protocol] : kLists) {
            if (lists.InProtocolList(name, model)) {
                return protocol;
            }
        }
        return ProtocolTspl;
    }

    if (lists.InParameterSetList("GDS", model)) {
        const std::string reply = UpperAscii(QueryGetval(ctx, KeyText(TextKey::Ppl)));
        if (reply == "TSC") {
            return ProtocolTspl;
        }
        if (reply == "EPL") {
            return ProtocolEpl;
        }
        return ProtocolZpl;
    }

    PrinterLink& link = ctx.link;
    if (link.WritePortWith(SdkKind::Tspl, kLanguageQuery) != SdkOk) {
        return ProtocolEsc;
    }
    link.clock().sleepMs(kLanguageReplyWaitMs);
    std::array<std::uint8_t, 1> language{};
    std::uint32_t count = 0;
    if (link.ReadPortWith(SdkKind::Tspl, language.data(), 1, count) != SdkOk || count == 0) {
        return ProtocolEsc;
    }
    return language[0];
}

} // namespace vorn

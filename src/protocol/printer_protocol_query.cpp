/*
 * Decides a model's command language, from the lists alone where possible and otherwise by one
 * question to the printer. Models outside "HaveTwoProtocol" return before the link is touched. The
 * others are asked either through a getval text frame or through a fixed query answered by one
 * byte. Both ways record a port failure in the answer and return early, leaving the protocol at
 * its default.
 */
#include "protocol/printer_protocol_query.h"

#include "protocol/fixed_commands.h"
#include "protocol/frames.h"
#include "protocol/key_table.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"

#include <array>
#include <string>
#include <utility>

namespace vorn {
namespace {

constexpr int kLanguageReplyWaitMs = 100;

// Changes only a to z, so the result does not depend on the locale and other bytes pass through.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

ProtocolAnswer QueryPrinterProtocol(ProtocolContext& ctx, const PrinterProtocolLists& lists,
                                    std::string_view model) {
    ProtocolAnswer answer;
    if (!lists.InParameterSetList("HaveTwoProtocol", model)) {
        static constexpr std::array<std::pair<std::string_view, int>, 4> kLists{{
            {"CPCL", ProtocolCpcl},
            {"TSPL", ProtocolTspl},
            {"ESC", ProtocolEsc},
            {"ZPL", ProtocolZpl},
        }};
        answer.protocol = ProtocolTspl;
        // The order of the array decides for a model found in several lists: one in both CPCL and
        // TSPL gets CPCL. Without a match the TSPL set above stays.
        for (const auto& [name, protocol] : kLists) {
            if (lists.InProtocolList(name, model)) {
                answer.protocol = protocol;
                break;
            }
        }
        return answer;
    }

    answer.asked = true;
    PrinterLink& link = ctx.link;
    if (lists.InParameterSetList("GDS", model)) {
        const auto frame = BuildGetvalFrame(KeyText(TextKey::Ppl), ctx.codePage);
        if (const int written = WriteFrame(ctx, frame); written != SdkOk) {
            answer.failure = written;
            answer.failedWriting = true;
            return answer;
        }
        // The frame is written; what follows is QueryGetval's wait and read of the reply.
        const std::string reply = UpperAscii(QueryGetval(ctx, ""));
        // QueryGetval returns an empty string for a failed read as well as for silence. Without
        // this test a broken port would fall through to the comparison below and pass for ZPL.
        if (link.LastResult() != SdkOk) {
            answer.failure = link.LastResult();
            return answer;
        }
        answer.protocol = reply == "TSC" ? ProtocolTspl : reply == "EPL" ? ProtocolEpl : ProtocolZpl;
        return answer;
    }

    if (const int written = link.WritePortWith(SdkKind::Tspl, kLanguageQuery); written != SdkOk) {
        answer.failure = written;
        answer.failedWriting = true;
        return answer;
    }
    link.clock().sleepMs(kLanguageReplyWaitMs);
    std::array<std::uint8_t, 1> language{};
    std::uint32_t count = 0;
    // A successful read may still bring no byte; that is not a failure and is settled by count
    // below.
    if (const int read = link.ReadPortWith(SdkKind::Tspl, language.data(), 1, count); read != SdkOk) {
        answer.failure = read;
        return answer;
    }
    // A printer that keeps silent runs the default language of these models.
    answer.protocol = count == 0 ? static_cast<int>(ProtocolEsc) : language[0];
    return answer;
}

} // namespace vorn

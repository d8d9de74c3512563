// Hexadecimal command text (the console's pages, vornctl send --hex) and its conversions to text.
#include "protocol/hex_text.h"

#include "fuzz_input.h"
#include "platform/text_source.h"
#include "tools/console_text.h"

#include <cstdlib>

// Runs one text through the converters with a code page and an optional control code set, both
// picked by the first byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    const std::string text = in.RestText();
    static const vorn::MapTextSource texts;
    static const int codePages[] = {1252, 936, 950, 932, 949, 65001, 437};
    const int codePage = codePages[choice % std::size(codePages)];
    const auto sets = vorn::ControlCodeSets();
    // Bit 0x80 turns a set on and the high nibble picks it: 0x93 gives index 9 modulo the count,
    // while 0x93 % 7 = 0 selects 1252. The empty check prevents a modulo by zero.
    const vorn::ControlCodeSet* dpl =
        (choice & 0x80) && !sets.empty() ? &sets[(choice >> 4) % sets.size()] : nullptr;

    const std::size_t count = vorn::HexTextByteCount(text);
    if (const auto bytes = vorn::HexTextToBytes(text, count)) {
        // Bytes written as hexadecimal read back as the same bytes.
        const std::string spaced = vorn::BytesToHexSpaced(*bytes);
        // Counting afresh tests the counter on the writer's output too.
        const auto again = vorn::HexTextToBytes(spaced, vorn::HexTextByteCount(spaced));
        if (!again || *again != *bytes)
            std::abort();
    }
    (void)vorn::HexToInt(text);
    // A successful conversion must not also report a bad piece; the calls after this check discard
    // their results, so they only exercise the code.
    const auto sent = vorn::CreateSendByteArray(texts, text, dpl);
    if (sent.ok && sent.badPiece)
        std::abort();
    (void)vorn::TextSendBytes(texts, text, dpl, codePage);
    (void)vorn::ConvertPage(texts, text, vorn::ConsoleDataType::Hex, dpl != nullptr, codePage);
    (void)vorn::ConvertPage(texts, text, vorn::ConsoleDataType::Text, dpl != nullptr, codePage);
    (void)vorn::FindControlCodeSet(text);
    (void)vorn::CorrectInterval(text);
    (void)vorn::CorrectReadLength(text);
    return 0;
}

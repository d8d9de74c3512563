// Code-page conversion both ways, for every code page the program offers.
#include "platform/codepage.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::fuzz::FuzzInput in(data, size);
    static const int codePages[] = {437,  850,  852,  866,  874,  932,  936,  949,   950, 1250, 1251,
                                    1252, 1253, 1254, 1255, 1256, 1257, 1258, 65001, 0,   -1,   12345};
    const int codePage = codePages[in.Byte() % std::size(codePages)];
    const auto bytes = in.Rest();
    const auto decoded = vorn::codepage::toUtf8(bytes, codePage);
    if (decoded.ok) {
        const auto encoded = vorn::codepage::fromUtf8(decoded.text, codePage);
        // Text decoded without a loss encodes back to bytes a printer reads as the same text.
        if (encoded.ok && decoded.replaced == 0 && encoded.replaced == 0) {
            const auto again = vorn::codepage::toUtf8(encoded.bytes, codePage);
            if (!again.ok || again.text != decoded.text)
                std::abort();
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    (void)vorn::codepage::fromUtf8(text, codePage);
    (void)vorn::codepage::iconvName(codePage);
    return 0;
}

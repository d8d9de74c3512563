// Binary key replies (getkey): text, byte, word and fixed-length values read from a printer.
#include "device/system_sdk.h"
#include "fake_printer.h"
#include "protocol/key_exchange.h"

#include <array>
#include <cstdlib>
#include <vector>

// Picks one key reader by the first byte, lets it run against the queued replies, then parses a
// leftover one as a serial number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    const std::uint8_t length = in.Byte();
    fuzz::FakePrinter p;
    p.QueueReplies(in);
    switch (choice % 4) {
    case 0: {
        const std::string text = GetKeyText(p.ctx, 1, 0x0069, length);
        if (text.size() > 4 * 128)
            std::abort(); // at most the read buffer (each byte at most four in UTF-8)
        break;
    }
    case 1: {
        // Bit 0x10 sets the last argument independently of the reader choice: 0x01 and 0x11 both
        // land here, the second with it true.
        std::uint8_t value = 0;
        (void)GetKeyByte(p.ctx, 1, 0x00CB, value, choice & 0x10);
        break;
    }
    case 2: {
        std::uint16_t value = 0;
        const int n = GetKeyWord(p.ctx, 1, 0x00D0, value);
        if (n > 2)
            std::abort();
        break;
    }
    default: {
        // Length 0 becomes 1, so the buffer is never empty. The result must be all or nothing: a
        // length of 5 allows -1, 0 or 5 and aborts on 3.
        std::vector<std::uint8_t> buffer(length == 0 ? 1 : length);
        const int n = GetKeyBytes(p.ctx, 1, 0x0065, buffer);
        if (n != -1 && n != 0 && n != static_cast<int>(buffer.size()))
            std::abort();
        break;
    }
    }
    std::array<std::uint8_t, 32> serial{};
    const auto rest =
        p.sdks.tspl.reads.empty() ? std::vector<std::uint8_t>{} : p.sdks.tspl.reads.front().bytes;
    SerialNumberFromReply(rest, serial);
    return 0;
}

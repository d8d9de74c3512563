#include "sim/param_block_layouts.h"

#include "protocol/checksums.h"

#include <span>

namespace vorn::sim {
namespace {

using Block = std::array<std::uint8_t, 256>;

void put(Block& b, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t v : bytes)
        b[offset++] = v;
}

void putText(Block& b, std::size_t offset, std::string_view text) {
    for (char c : text)
        b[offset++] = static_cast<std::uint8_t>(c);
}

void layoutA(Block& b) {
    b[4] = 0;                    // 9600 baud
    putText(b, 9, "BT-Printer"); // Bluetooth name (9..24)
    putText(b, 25, "1234");      // Bluetooth password
    b[31] = 1;                   // simple pairing
    b[34] = 8;                   // density
    b[55] = 16;                  // code page WPC1252
    b[56] = 0;                   // U.S.A.
    b[58] = 1;                   // label paper
    b[59] = 1;                   // detection: label
    b[61] = 1;                   // command set
    put(b, 68, {0x20, 0x03});    // longest black mark 100 mm
    put(b, 70, {0x40, 0x06});    // longest label 200 mm
    b[76] = 0;                   // direct thermal
    b[83] = 1;                   // label positioning at power-on
    b[84] = 1;                   // address mode
    put(b, 88, {192, 168, 1, 100});
    put(b, 92, {255, 255, 255, 0});
    put(b, 96, {192, 168, 1, 1});
    b[100] = 1; // reprint after error
    b[113] = 1; // reprint notice
    b[114] = 5; // anti-adhesive minutes
    b[104] = 5;
    b[126] = 4;                    // speed
    put(b, 128, {0xF6, 0xFF});     // heat -10
    put(b, 130, {0x05, 0x00});     // heat 5
    b[132] = 4;                    // speed
    put(b, 134, {0x50, 0x00});     // shortest label 10 mm
    putText(b, 199, "BT-Printer"); // second Bluetooth name field
}

void layoutB(Block& b) {
    b[8] = 3; // print-stop position
    b[12] = 0;
    b[14] = 0;
    b[52] = 0; // 9600 baud
    b[57] = 8; // density
    b[58] = 2; // code page PC850
    b[60] = 1; // paper type
    b[68] = 2; // buzzer
    b[69] = 2; // back-light
    b[76] = 1;
    b[78] = 4; // speed
    b[80] = 1;
    b[82] = 0;
    put(b, 84, {0x00, 0x00});
    putText(b, 215, "BT-Printer");
    putText(b, 231, "1234");
    b[236] = 1;
}

void layoutC(Block& b) {
    b[4] = 0;
    putText(b, 10, "BT-Print"); // at most 9 characters before the password
    putText(b, 20, "1234");
    b[34] = 8;
    b[55] = 0;
    b[56] = 0;
    b[58] = 1;
    b[59] = 1;
    b[61] = 0;
    put(b, 62, {0xD9, 0x04}); // gap voltage 1.0 V
    put(b, 64, {0x40, 0x01}); // shortest label 40 mm
    b[66] = 50;               // noise threshold
    put(b, 68, {0x20, 0x03});
    put(b, 70, {0x40, 0x06});
    b[82] = 1;
    put(b, 90, {0x00, 0x00});
    b[92] = 4;
}

} // namespace

bool applyBlockLayout(std::string_view layout, std::array<std::uint8_t, 256>& block) {
    Block b{};
    if (layout == "A")
        layoutA(b);
    else if (layout == "B")
        layoutB(b);
    else if (layout == "C")
        layoutC(b);
    else
        return false;
    b[0] = 0x78;
    const std::uint16_t sum = ByteSum16(std::span(b).first(254));
    b[254] = static_cast<std::uint8_t>(sum & 0xFF);
    b[255] = static_cast<std::uint8_t>(sum >> 8);
    block = b;
    return true;
}

} // namespace vorn::sim

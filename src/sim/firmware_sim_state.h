#pragma once
// The firmware part of the simulated printer's state: its settings from the profile member
// "firmware" and what its download and update modes received (see sim/firmware_sim.h).

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::sim {

/// One section header the printer took.
struct FirmwareSectionSeen {
    std::uint32_t type = 0;
    std::string name;
    std::string version;
    std::uint32_t size = 0;
    std::uint8_t result = 0; ///< what the printer answered
    bool complete = false;   ///< the whole body arrived
};

/// Firmware settings (from the profile) and what the printer received.
struct FirmwareSimState {
    // --- profile -----------------------------------------------------------------------------------
    std::uint32_t packLength = 4096;          ///< answer to getval "pack_length" in update mode
    std::vector<std::uint8_t> sectionResults; ///< result byte of header i (missing: 0, accepted)
    std::uint8_t packageResult = 0;           ///< result of the whole package
    int packageEndQuietMs = 500;              ///< quiet line after the last body before that result
    int corruptPacket = -1;                   ///< packet index whose payload arrives damaged
    int silentFromPacket = -1;                ///< no answer to this packet and every later one
    int silentFromSection = -1;               ///< no answer to this section header and anything after

    // --- what happened ------------------------------------------------------------------------------
    enum class Mode {
        Normal,   ///< ordinary commands
        Download, ///< after do "dfu": takes a firmware package
        Update,   ///< after do "enter_ota" or 1D 75 55 AA: takes OtaPackets
        UsbDfu,   ///< after ZZZDFUMODE: gone to USB DFU mode (served by a DFU tool, not on this line)
    };
    Mode mode = Mode::Normal;
    /// Update mode: the payloads accepted so far, in order, and their Crc32Zero.
    std::vector<std::uint8_t> image;
    std::uint32_t imageCrc32 = 0;
    /// A packet shorter than the packet size arrived: the image is whole.
    bool imageComplete = false;
    int packetsReceived = 0;
    int packetsRefused = 0;
    /// Download mode: every package byte taken (headers and bodies), the headers seen, and whether
    /// the package was answered as a whole.
    std::vector<std::uint8_t> package;
    std::vector<FirmwareSectionSeen> sections;
    bool packageAnswered = false;
};

} // namespace vorn::sim

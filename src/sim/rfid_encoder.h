#pragma once
// The simulated printer's RFID encoder. A job arrives as setval "rfid_wr" with a text such as
// "r,h,2,1,12" (read 12 bytes), "w,h,2,1,ABCD..." (write hexadecimal data) or "s,h,2,1,12,ABCD..."
// (write, then read back); the encoder answers once the label has gone through it, `delayMs` later:
// the data read as upper-case hexadecimal text, "ok\0ok\0" or "NG\0NG\0" for a write, "NG\0" or
// "error" when it cannot do the job. One label gets one answer: a job that arrives while the
// previous job's answer is still on its way replaces that answer (a write followed by a read on the
// same label answers with the read-back).
//
// Profile member "rfid" (every member optional):
//   {"tag": "E28011700000020A1B2C3D4E",   tag memory as hexadecimal text (at most 32 bytes)
//    "no_tag": false,                    no tag in the field: reads "NG\0", writes "NG\0NG\0",
//                                        write-and-read "error"
//    "delay_ms": 800,                    a label's way through the encoder
//    "silent": false,                    the encoder never answers a job
//    "answer_on_print": false,           jobs wait for a label job with a print line (CPCL printers)
//    "power": "100", "rssi": "120",      the levels getval answers (setval stores 0..150, 0..255)
//    "version": "RFID V1.0.3"}           getval "rfid_version"; "" gives no answer

#include "sim/wire_parser.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sim {

struct RfidEncoder {
    std::vector<std::uint8_t> tag{0xE2, 0x80, 0x11, 0x70, 0x00, 0x00, 0x02, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    bool tagPresent = true;
    int delayMs = 800;
    bool silent = false;
    bool answerOnPrint = false;
    std::string power = "100";
    std::string rssi = "120";
    std::string version = "RFID V1.0.3";
    /// do "rfid_calibrate" received.
    int calibrations = 0;
    /// Jobs waiting for their label (answerOnPrint).
    std::vector<std::string> queued;
};

/// The encoder's part of the printer's answers: setval "rfid_wr", getval and setval of the two
/// levels, getval "rfid_version", do "rfid_calibrate", and (answerOnPrint) the label job that runs
/// the queued jobs. nullopt for every other event. A job's answer carries its delay in
/// event.replyAfterMs and replaces an answer not yet sent.
std::optional<std::vector<std::uint8_t>> respondRfid(Event& event, RfidEncoder& encoder);

/// Reads the profile member "rfid" over `encoder`; throws std::runtime_error on a bad member.
void applyRfidProfile(const nlohmann::json& j, RfidEncoder& encoder);

} // namespace vorn::sim

// What the simulated printer does with each thing it understood, and the JSON line it logs for it.

#include "protocol/checksums.h"
#include "protocol/secret_keys.h"
#include "sim/ethernet_keys.h"
#include "sim/firmware_sim.h"
#include "sim/print_console_events.h"
#include "sim/simulator.h"
#include "sim/storage_responder.h"

#include <nlohmann/json.hpp>

namespace vorn::sim {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Notes pile up on one event, joined by "; ", so a later step adds to what an earlier one wrote.
// isError can raise the error flag but not clear it.
void note(Event& e, std::string text, bool isError = false) {
    if (isError)
        e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += std::move(text);
}

// A factory reset brings back the parameters; firmware version, serial number, counters and
// status are the printer's own and stay.
void restoreParameters(PrinterState& state, const PrinterState& defaults) {
    state.values = defaults.values;
    state.keys = defaults.keys;
    state.block = defaults.block;
}

// Works on a copy, so the faults spoil the reply and not the stored block. The marker goes in
// before the sum is taken, because the sum covers bytes 0..253 and the marker is one of them: with
// corruptBlockMarker alone the sum still fits the wrong marker.
std::vector<std::uint8_t> blockReply(const PrinterState& state, const Faults& faults) {
    std::vector<std::uint8_t> block(state.block.begin(), state.block.end());
    block[0] = faults.corruptBlockMarker ? 0x00 : 0x78;
    std::uint16_t sum = ByteSum16(std::span(block).first(254));
    if (faults.corruptBlockSum)
        ++sum;
    // Low byte first: a sum of 0x1234 leaves as 34 12, the order in which WriteBlock reads it
    // back.
    block[254] = static_cast<std::uint8_t>(sum & 0xFF);
    block[255] = static_cast<std::uint8_t>(sum >> 8);
    return block;
}

} // namespace

// Fills in the event's note and error as it goes and returns the bytes to send; an empty result
// means that nothing is sent. Each device responder returns nullopt to pass the event on, and the
// first that returns a value ends the search, even when that value is empty. The state is shared
// by the clients, so handleEvents holds the mutex during the call.
std::vector<std::uint8_t> respond(Event& event, PrinterState& state, const PrinterState& defaults,
                                  const Faults& faults, std::unique_ptr<StreamReceiver>* receiver) {
    // The devices beside the print engine answer their own commands first.
    if (auto reply = respondRfid(event, state.rfid))
        return *reply;
    if (auto reply = respondScanner(event, state.scanner))
        return *reply;
    if (auto reply = respondEthernet(event, state.values))
        return *reply;
    if (auto answer = respondFirmware(event, state, receiver))
        return *answer;
    if (auto stored = respondStorage(event, state, receiver))
        return *stored;
    switch (event.kind) {
    case EventKind::Getval: {
        // Replies are the bare value: no quotes, no line end (the product compares them as they come).
        std::vector<std::uint8_t> reply;
        // The status is raw bytes, not text, so it returns before the step that may add a zero
        // byte.
        if (event.key == "printer_status")
            return {state.status.begin(), state.status.end()};
        // The serial number has its own field, so a "serial_no" entry in state.values has no
        // effect on this answer.
        if (event.key == "serial_no") {
            reply = bytesOf(state.serialNumber);
        } else {
            auto it = state.values.find(event.key);
            if (it == state.values.end()) {
                note(event, "no value: not answered");
                return {};
            }
            reply = bytesOf(it->second);
        }
        // With this flag "abc" leaves as four bytes. An empty value then still gives a one-byte
        // reply, while without the flag it gives an empty one, which is not sent.
        if (state.textReplyNul)
            reply.push_back(0);
        return reply;
    }
    case EventKind::Setval:
        // An event already marked as an error when it gets here changes nothing. Otherwise a key
        // not seen before is simply added.
        if (!event.error) {
            state.values[event.key] = event.value;
            note(event, "stored");
        }
        return {};
    case EventKind::Do:
        if (event.key == "factory_default") {
            restoreParameters(state, defaults);
            note(event, "factory defaults restored");
        }
        return {};
    case EventKind::Getkey: {
        auto it = state.keys.find(static_cast<std::uint16_t>(event.keyNumber));
        if (it == state.keys.end()) {
            note(event, "key not held: not answered");
            return {};
        }
        // A wrong length is logged as an error, yet the whole key goes out: asking 4 bytes of a
        // 6-byte key returns all 6. A negative length becomes a huge unsigned number and so counts
        // as a mismatch too.
        if (static_cast<std::size_t>(event.length) != it->second.size())
            note(event,
                 "asked " + std::to_string(event.length) + " bytes of a " +
                     std::to_string(it->second.size()) + "-byte key",
                 true);
        return it->second;
    }
    case EventKind::Setkey: {
        if (event.error)
            return {};
        auto number = static_cast<std::uint16_t>(event.keyNumber);
        // A key already held fixes its size: 8 bytes for a 6-byte key are rejected and the old
        // bytes stay. A number not held yet takes data of any size.
        auto it = state.keys.find(number);
        if (it != state.keys.end() && it->second.size() != event.data.size()) {
            note(event,
                 "rejected: " + std::to_string(event.data.size()) + " bytes for a " +
                     std::to_string(it->second.size()) + "-byte key",
                 true);
            return {};
        }
        state.keys[number] = event.data;
        note(event, "stored");
        return {};
    }
    case EventKind::ReadBlock:
        return blockReply(state, faults);
    case EventKind::WriteBlock: {
        // Relies on event.data holding the block's 256 bytes. The sum sits in the last two, low
        // byte first: 34 12 reads as 0x1234.
        std::uint16_t sum = ByteSum16(std::span(event.data).first(254));
        std::uint16_t sent = static_cast<std::uint16_t>(event.data[254] | (event.data[255] << 8));
        // The marker is checked first, so a block wrong in both ways is reported for its marker
        // alone. The stored block is replaced only when both checks pass, and then as a whole.
        if (event.data[0] != 0x78) {
            note(event, "rejected: marker " + hexSpaced(std::span(event.data).first(1)) + " is not 78", true);
        } else if (sum != sent) {
            note(event, "rejected: sum " + std::to_string(sent) + " should be " + std::to_string(sum), true);
        } else {
            std::copy(event.data.begin(), event.data.end(), state.block.begin());
            note(event, "stored");
        }
        return {};
    }
    case EventKind::Version:
        return state.versionBytes;
    case EventKind::Journey:
        return state.journeyBytes;
    case EventKind::LanguageQuery:
        return {static_cast<std::uint8_t>(state.language)};
    case EventKind::Action:
        if (event.key == kControlCodeAction) {
            applyControlCodeCommand(event, state);
            return {};
        }
        if (event.key == "ZZZFRONT") {
            // Front sensor learning answers with the sensor's AD reading as text.
            auto it = state.values.find("front_ad");
            // Without a "front_ad" value the reply is empty, so nothing is sent.
            return it == state.values.end() ? std::vector<std::uint8_t>{} : bytesOf(it->second);
        }
        // These two raw commands have the same effect as do "factory_default".
        if (event.key == "1B 1B 20" || event.key == "1B 21 52") {
            restoreParameters(state, defaults);
            note(event, "factory defaults restored");
        }
        return {};
    // These kinds get here when no responder above took them; they are logged and get no answer.
    case EventKind::Job:
    case EventKind::Firmware:
    case EventKind::Storage:
    case EventKind::Error:
        return {};
    }
    return {};
}

// Optional members are written only when they carry something; a negative access, key number or
// length means that there is none. The result is one line, since logEvents ends each record with a
// line feed.
std::string eventToJsonLine(const Event& e) {
    nlohmann::json j;
    j["kind"] = std::string(eventKindName(e.kind));
    if (!e.key.empty())
        j["key"] = e.key;
    if (e.kind == EventKind::Getval || e.kind == EventKind::Setval || e.kind == EventKind::Do)
        j["quoted"] = e.keyQuoted;
    if (!e.argument.empty())
        j["argument"] = e.argument;
    // Secrets (Wi-Fi and Bluetooth passwords) never go into the log.
    // A frame cut before its end, or text that carries one, is judged by its bytes (isSecretEvent).
    const bool secret = isSecretEvent(e);
    if (e.hasValue || e.kind == EventKind::Job)
        j["value"] = secret ? std::string(kMaskedSecret) : e.value;
    if (e.kind == EventKind::Job)
        j["lines"] = secret ? std::vector<std::string>{std::string(kMaskedSecret)} : e.lines;
    if (e.access >= 0)
        j["access"] = e.access;
    if (e.keyNumber >= 0)
        j["key_number"] = e.keyNumber;
    if (e.length >= 0)
        j["length"] = e.length;
    // The header is what raw holds before the data, so raw must end with the data: 260 raw bytes
    // with 256 of data leave a 4-byte header. "raw" is put together from the masked text, because
    // printing e.raw itself would bring the password back.
    if (e.kind == EventKind::WriteBlock && !secret) {
        // The block keeps its bytes in the log but for the Bluetooth password places.
        std::string data = hexSpaced(e.data);
        MaskParamBlockSecretHex(data);
        j["data"] = data;
        const std::size_t header = e.raw.size() - e.data.size();
        j["raw"] = hexSpaced(std::span(e.raw).first(header)) + " " + data;
    } else {
        if (!e.data.empty())
            j["data"] = secret ? std::string(kMaskedSecret) : hexSpaced(e.data);
        // For a secret event the raw bytes are left out altogether, as they would repeat what is
        // masked above.
        if (!secret)
            j["raw"] = hexSpaced(e.raw);
    }
    j["error"] = e.error;
    if (!e.note.empty())
        j["note"] = e.note;
    // Jobs and values may hold bytes that are not UTF-8; replace rather than fail.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vorn::sim

/*
 * Plays the printer's end of two firmware transfers. respondFirmware turns a parsed command into a
 * mode change in FirmwareSimState and, for do "dfu" and do "ota", hands back a StreamReceiver for
 * the raw bytes after the command. PackageReceiver stays for a whole package of sections and ends
 * on a refusal or a quiet line. OtaPacketReceiver lives for one packet, so the image, its CRC and
 * the packet count are kept in the state between packets. Update mode has to be entered before
 * packets are accepted.
 */
#include "sim/firmware_sim.h"

#include "protocol/checksums.h"
#include "sim/printer_state.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vorn::sim {
namespace {

// onHeader reads the size at 4, the type at 8 and two 32-byte texts at 12 and 44, so the last
// field ends at 44 + 32 = 76.
constexpr std::size_t kSectionHeaderSize = 76;
constexpr std::size_t kPacketFieldsSize = 12; // offset, length, CRC-32 after the do "ota" frame

/// Status byte 7 of a packet reply.
enum PacketStatus : std::uint8_t {
    // These values go out as the last byte of the reply, so the numbers are part of the protocol.
    PacketAccepted = 0,
    PacketBadCrc = 1,
    PacketBadOffset = 2,
    PacketBadLength = 3,
    PacketNotInUpdateMode = 4,
};

// Low byte first: 00 10 00 00 gives 4096. Each byte is widened before its shift, since a promoted
// int would overflow for a p[3] of 0x80 or more. The caller must provide four readable bytes.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A zero, a space or any other byte up to 0x20 ends the text; a field filled to the end stops at
// n.
std::string headerText(const std::uint8_t* p, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n && p[i] > 0x20; ++i)
        text += static_cast<char>(p[i]);
    return text;
}

std::string hex32(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", value);
    return buf;
}

Event firmwareEvent(std::string key, std::string note, bool error = false) {
    Event e;
    e.kind = EventKind::Firmware;
    e.key = std::move(key);
    e.note = std::move(note);
    e.error = error;
    return e;
}

// Joins notes with "; ". The flag can only set the event's error, so a later plain note does not
// clear it.
void addNote(Event& e, const std::string& text, bool isError = false) {
    if (isError)
        e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += text;
}

// Entering again drops a partly received image and restarts the packet numbers at 0, from which
// corruptPacket and silentFromPacket count.
void enterUpdateMode(FirmwareSimState& fw) {
    fw.mode = FirmwareSimState::Mode::Update;
    fw.image.clear();
    fw.imageCrc32 = Crc32Zero({}, 0, 0);
    fw.imageComplete = false;
    fw.packetsReceived = 0;
    fw.packetsRefused = 0;
}

/// The download mode's side of a firmware package: 76-byte headers answered with a result byte,
/// bodies taken silently, and the result of the whole package once the line has been quiet.
class PackageReceiver final : public StreamReceiver {
public:
    // Cuts the stream into headers and bodies wherever the chunks happen to split; header_ and
    // bodyLeft_ carry the position to the next call. With a 100-byte body, a first chunk of 80
    // bytes gives 76 to the header and 4 to the body, leaving bodyLeft_ at 96. Fewer bytes than
    // offered are used only after a refusal.
    std::size_t take(std::span<const std::uint8_t> bytes, std::uint64_t nowMs, PrinterState& state,
                     std::vector<std::uint8_t>& reply, std::vector<Event>& events, bool& finished) override {
        FirmwareSimState& fw = state.firmware;
        std::size_t used = 0;
        lastByteMs_ = nowMs;
        while (used < bytes.size()) {
            // Tested on each pass, because onHeader may set silent_ while bytes of the same chunk
            // are still left.
            if (silent_) {
                // A printer that hangs takes everything and answers nothing.
                fw.package.insert(fw.package.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                                  bytes.end());
                return bytes.size();
            }
            if (bodyLeft_ == 0) {
                const std::size_t n = std::min(kSectionHeaderSize - header_.size(), bytes.size() - used);
                header_.insert(header_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                               bytes.begin() + static_cast<std::ptrdiff_t>(used + n));
                fw.package.insert(fw.package.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(used + n));
                used += n;
                if (header_.size() < kSectionHeaderSize)
                    break;
                if (!onHeader(fw, reply, events)) {
                    finished = true;
                    return used;
                }
                continue;
            }
            const std::size_t n = std::min<std::size_t>(bodyLeft_, bytes.size() - used);
            fw.package.insert(fw.package.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                              bytes.begin() + static_cast<std::ptrdiff_t>(used + n));
            used += n;
            bodyLeft_ -= static_cast<std::uint32_t>(n);
            if (bodyLeft_ == 0)
                onBodyDone(fw, events);
        }
        return used;
    }

    // Time left until idle is due, or -1 while no result can come: before the first body is
    // complete, inside a header or body, or once silent. A last byte at 1000 with 500 ms of quiet
    // gives 300 at 1200 and 0 from 1500 on. sectionDone_ stays set after the first body, so in
    // later sections header_ and bodyLeft_ hold the result back.
    int msUntilIdle(std::uint64_t nowMs) const override {
        if (silent_ || !sectionDone_ || bodyLeft_ != 0 || !header_.empty())
            return -1;
        const std::uint64_t due = lastByteMs_ + static_cast<std::uint64_t>(quietMs_);
        return due <= nowMs ? 0 : static_cast<int>(due - nowMs);
    }

    // Tests neither the time nor the position, so it must be called only once msUntilIdle has
    // reached 0. The quiet line is what ends an accepted package, as onHeader reads no section
    // count.
    void idle(std::uint64_t, PrinterState& state, std::vector<std::uint8_t>& reply,
              std::vector<Event>& events, bool& finished) override {
        FirmwareSimState& fw = state.firmware;
        reply.push_back(fw.packageResult);
        fw.packageAnswered = true;
        fw.mode = FirmwareSimState::Mode::Normal;
        events.push_back(
            firmwareEvent("package_end", std::to_string(fw.sections.size()) + " sections, " +
                                             std::to_string(fw.package.size()) + " bytes; answered " +
                                             std::to_string(fw.packageResult) + "; back to normal mode"));
        finished = true;
    }

    // A close between sections or after falling silent adds no event, since header_ is empty and
    // bodyLeft_ is 0 then.
    void ended(PrinterState& state, std::vector<Event>& events) override {
        if (bodyLeft_ != 0 || !header_.empty())
            events.push_back(firmwareEvent("package_cut",
                                           "the connection ended inside section " +
                                               std::to_string(state.firmware.sections.size()),
                                           true));
    }

    explicit PackageReceiver(int quietMs) : quietMs_(quietMs) {}

private:
    // False when the printer refuses the section: it leaves its download mode.
    bool onHeader(FirmwareSimState& fw, std::vector<std::uint8_t>& reply, std::vector<Event>& events) {
        FirmwareSectionSeen seen;
        seen.size = le32(header_.data() + 4);
        seen.type = le32(header_.data() + 8);
        seen.name = headerText(header_.data() + 12, 32);
        seen.version = headerText(header_.data() + 44, 32);
        // The index is the number of sections already in the state. With sectionResults {0, 5} the
        // second header is answered 5 and a third one 0.
        const std::size_t index = fw.sections.size();
        seen.result = index < fw.sectionResults.size() ? fw.sectionResults[index] : 0;
        Event e = firmwareEvent("section", "section " + std::to_string(index + 1) + " \"" + seen.name +
                                               "\" " + seen.version + " type " + std::to_string(seen.type) +
                                               ", " + std::to_string(seen.size) + " bytes");
        e.raw = header_;
        // Cleared only after the fields and e.raw have been copied out; take needs it empty to
        // collect the next header.
        header_.clear();
        // Returning true keeps the receiver in place so that take swallows the rest; false would
        // finish it.
        if (fw.silentFromSection >= 0 && index >= static_cast<std::size_t>(fw.silentFromSection)) {
            silent_ = true;
            fw.sections.push_back(seen);
            addNote(e, "silent from here on");
            events.push_back(std::move(e));
            return true;
        }
        reply.push_back(seen.result);
        fw.sections.push_back(seen);
        if (seen.result != 0) {
            addNote(e, "refused with " + std::to_string(seen.result) + "; back to normal mode", true);
            fw.mode = FirmwareSimState::Mode::Normal;
            events.push_back(std::move(e));
            return false;
        }
        addNote(e, "accepted");
        events.push_back(std::move(e));
        bodyLeft_ = seen.size;
        // A section of size 0 has no body byte that would bring take to onBodyDone. Without this
        // call it would stay incomplete, and a package of only such sections would get no final
        // result.
        if (bodyLeft_ == 0)
            onBodyDone(fw, events);
        return true;
    }

    // Works on the last entry of fw.sections, so onHeader must push the section before its body
    // can end.
    void onBodyDone(FirmwareSimState& fw, std::vector<Event>& events) {
        sectionDone_ = true;
        if (!fw.sections.empty())
            fw.sections.back().complete = true;
        events.push_back(firmwareEvent("section_body",
                                       "section " + std::to_string(fw.sections.size()) + " body complete (" +
                                           std::to_string(fw.sections.back().size) + " bytes)"));
    }

    int quietMs_;
    std::vector<std::uint8_t> header_;
    std::uint32_t bodyLeft_ = 0;
    bool sectionDone_ = false;
    bool silent_ = false;
    std::uint64_t lastByteMs_ = 0;
};

/// One OtaPacket after its do "ota" frame: offset, length and CRC-32, then the payload.
class OtaPacketReceiver final : public StreamReceiver {
public:
    explicit OtaPacketReceiver(Event frame) : frame_(std::move(frame)) {}

    // Gathers the 12 field bytes and then the payload over as many calls as needed, and judges the
    // packet once length_ bytes are there. Bytes after the payload are left to the caller.
    std::size_t take(std::span<const std::uint8_t> bytes, std::uint64_t, PrinterState& state,
                     std::vector<std::uint8_t>& reply, std::vector<Event>& events, bool& finished) override {
        FirmwareSimState& fw = state.firmware;
        std::size_t used = 0;
        if (fields_.size() < kPacketFieldsSize) {
            const std::size_t n = std::min(kPacketFieldsSize - fields_.size(), bytes.size());
            fields_.insert(fields_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            used += n;
            if (fields_.size() < kPacketFieldsSize)
                return used;
            offset_ = le32(fields_.data());
            length_ = le32(fields_.data() + 4);
            crc_ = le32(fields_.data() + 8);
            // A length the printer cannot hold is refused before any payload is waited for: a
            // wrong length field would otherwise swallow the following packets.
            if (length_ == 0 || length_ > fw.packLength) {
                answer(fw, PacketBadLength, reply, events,
                       "length " + std::to_string(length_) + " outside 1.." + std::to_string(fw.packLength));
                finished = true;
                return used;
            }
        }
        // Takes at most the rest of this packet: with length 4096, 4000 bytes held and 200
        // offered, 96 are used.
        const std::size_t n = std::min<std::size_t>(length_ - payload_.size(), bytes.size() - used);
        payload_.insert(payload_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                        bytes.begin() + static_cast<std::ptrdiff_t>(used + n));
        used += n;
        if (payload_.size() < length_)
            return used;

        // Refused packets are counted too, so a resent packet has a new index. With corruptPacket
        // 2 the third packet is damaged, and its repeat, index 3, is left intact.
        const int index = fw.packetsReceived;
        if (index == fw.corruptPacket && !payload_.empty())
            payload_[payload_.size() / 2] ^= 0x5A; // damaged on the way in
        const std::uint32_t crc = Crc32Zero(payload_, 0, payload_.size());
        // The first failing test decides the status. The mode is tested only after the payload has
        // been taken, so those bytes are not left behind as if they were commands. The offset must
        // equal the bytes held: packets are accepted in order only, and repeating an accepted one
        // during the update gives PacketBadOffset.
        if (fw.mode != FirmwareSimState::Mode::Update)
            answer(fw, PacketNotInUpdateMode, reply, events, "not in update mode");
        else if (offset_ != fw.image.size())
            answer(fw, PacketBadOffset, reply, events,
                   "offset " + std::to_string(offset_) + " but " + std::to_string(fw.image.size()) +
                       " bytes held");
        else if (crc != crc_)
            answer(fw, PacketBadCrc, reply, events,
                   "CRC-32 " + hex32(crc_) + " sent, " + hex32(crc) + " received");
        else {
            fw.image.insert(fw.image.end(), payload_.begin(), payload_.end());
            fw.imageCrc32 = Crc32Zero(fw.image, 0, fw.image.size());
            std::string note =
                "image " + std::to_string(fw.image.size()) + " bytes, CRC-32 " + hex32(fw.imageCrc32);
            // A short packet marks the end. With packLength 4096, an image of 10000 bytes comes as
            // 4096, 4096 and 1808, and the last one leaves update mode; a further packet then gets
            // PacketNotInUpdateMode.
            if (length_ < fw.packLength) {
                fw.imageComplete = true;
                fw.mode = FirmwareSimState::Mode::Normal;
                note += "; image complete, back to normal mode";
            }
            answer(fw, PacketAccepted, reply, events, note);
        }
        finished = true;
        return used;
    }

    // Does not go through answer, so a packet cut off here changes neither packetsReceived nor
    // packetsRefused.
    void ended(PrinterState& state, std::vector<Event>& events) override {
        (void)state;
        Event e = std::move(frame_);
        e.kind = EventKind::Firmware;
        e.key = "ota_packet";
        addNote(e, "the connection ended inside the packet", true);
        events.push_back(std::move(e));
    }

private:
    // Closes the packet: counts it, turns the stored frame into its event and builds the reply.
    // frame_ is moved away, so this may run once per receiver; take sets finished after each call.
    void answer(FirmwareSimState& fw, PacketStatus status, std::vector<std::uint8_t>& reply,
                std::vector<Event>& events, const std::string& what) {
        const int index = fw.packetsReceived++;
        Event e = std::move(frame_);
        e.kind = EventKind::Firmware;
        e.key = "ota_packet";
        e.keyNumber = index;
        e.length = static_cast<int>(length_);
        e.note.clear();
        addNote(e,
                "packet " + std::to_string(index) + " offset " + std::to_string(offset_) + " length " +
                    std::to_string(length_) + ": " + what,
                status != PacketAccepted);
        if (status != PacketAccepted)
            ++fw.packetsRefused;
        // By now the packet is counted and, if accepted, its payload is in the image. Only the
        // reply is missing, as if it had been lost on the line.
        if (fw.silentFromPacket >= 0 && index >= fw.silentFromPacket) {
            addNote(e, "not answered");
        } else {
            const auto i = static_cast<std::uint32_t>(index);
            // The index goes low byte first: 258 is sent as 02 01 00 00. The assignment replaces
            // whatever reply held.
            reply = {0x1B,
                     0x1C,
                     0x26,
                     static_cast<std::uint8_t>(i),
                     static_cast<std::uint8_t>(i >> 8),
                     static_cast<std::uint8_t>(i >> 16),
                     static_cast<std::uint8_t>(i >> 24),
                     status};
        }
        events.push_back(std::move(e));
    }

    Event frame_;
    std::vector<std::uint8_t> fields_;
    std::vector<std::uint8_t> payload_;
    std::uint32_t offset_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t crc_ = 0;
};

// applyFirmwareProfile passes the current setting as the fallback, so a partial profile changes
// only what it names.
template <typename T> T member(const nlohmann::json& j, const char* name, T fallback) {
    return j.contains(name) ? j.at(name).get<T>() : fallback;
}

} // namespace

std::string firmwareModeName(FirmwareSimState::Mode mode) {
    switch (mode) {
    case FirmwareSimState::Mode::Normal:
        return "normal";
    case FirmwareSimState::Mode::Download:
        return "download";
    case FirmwareSimState::Mode::Update:
        return "update";
    case FirmwareSimState::Mode::UsbDfu:
        return "usb_dfu";
    }
    // Reached only by a value outside the enumerators, as each case returns.
    return "normal";
}

std::optional<std::vector<std::uint8_t>> respondFirmware(Event& event, PrinterState& state,
                                                         std::unique_ptr<StreamReceiver>* receiver) {
    FirmwareSimState& fw = state.firmware;
    // A command already marked as an error must not change the mode or start a transfer.
    if (event.error)
        return std::nullopt;
    if (event.kind == EventKind::Getval && event.key == "pack_length") {
        // The empty vector keeps the printer silent yet marks the command as handled; nullopt
        // would leave it to the responder.
        if (fw.mode != FirmwareSimState::Mode::Update) {
            addNote(event, "not in update mode: not answered");
            return std::vector<std::uint8_t>{};
        }
        const std::uint32_t n = fw.packLength;
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                         static_cast<std::uint8_t>(n >> 16),
                                         static_cast<std::uint8_t>(n >> 24)};
    }
    if (event.kind == EventKind::Do && !event.hasValue) {
        if (event.key == "enter_ota") {
            enterUpdateMode(fw);
            addNote(event, "update mode");
            return std::vector<std::uint8_t>{};
        }
        // Clearing the sections makes the indexes for sectionResults and silentFromSection start
        // at 0. The mode changes even when receiver is null.
        if (event.key == "dfu") {
            fw.mode = FirmwareSimState::Mode::Download;
            fw.package.clear();
            fw.sections.clear();
            fw.packageAnswered = false;
            addNote(event, "download mode");
            if (receiver)
                *receiver = std::make_unique<PackageReceiver>(fw.packageEndQuietMs);
            return std::vector<std::uint8_t>{};
        }
        if (event.key == "ota") {
            // The packet's fields and payload follow the frame at once; the receiver answers.
            if (receiver)
                *receiver = std::make_unique<OtaPacketReceiver>(event);
            // Added after the receiver has copied the event, so this note stays out of the
            // packet's own event.
            addNote(event, "packet follows");
            return std::vector<std::uint8_t>{};
        }
    }
    // Installs no receiver, like do "enter_ota": each packet brings its own do "ota" frame, which
    // does.
    if (event.kind == EventKind::Action && event.key == "1D 75 55 AA") {
        enterUpdateMode(fw);
        addNote(event, "update mode");
        return std::vector<std::uint8_t>{};
    }
    if (event.kind == EventKind::Action && event.key == "ZZZDFUMODE") {
        fw.mode = FirmwareSimState::Mode::UsbDfu;
        addNote(event, "USB DFU mode");
        return std::vector<std::uint8_t>{};
    }
    return std::nullopt;
}

// Unlike do "dfu", this keeps fw.package and fw.sections, so section numbers continue from an
// earlier connection.
std::unique_ptr<StreamReceiver> firmwareModeReceiver(const PrinterState& state) {
    if (state.firmware.mode == FirmwareSimState::Mode::Download)
        return std::make_unique<PackageReceiver>(state.firmware.packageEndQuietMs);
    return nullptr;
}

// Members are checked and stored one after another, so a throw leaves the earlier ones already set
// in out.
void applyFirmwareProfile(const nlohmann::json& j, FirmwareSimState& out) {
    if (!j.is_object())
        throw std::runtime_error("firmware: expected an object");
    // Read as long long so that the range test sees the value before it is narrowed: 4294967296
    // would become 0 in 32 bits.
    const auto packLength = member<long long>(j, "pack_length", out.packLength);
    if (packLength < 0 || packLength > 0xFFFFFFFFLL)
        throw std::runtime_error("firmware: pack_length 0..4294967295");
    out.packLength = static_cast<std::uint32_t>(packLength);
    if (j.contains("section_results")) {
        const auto& results = j.at("section_results");
        if (!results.is_array())
            throw std::runtime_error("firmware: section_results is an array of bytes");
        // The list replaces the old one as a whole; an empty array makes the printer accept each
        // section.
        out.sectionResults.clear();
        for (const auto& r : results) {
            if (!r.is_number_integer() || r.get<long long>() < 0 || r.get<long long>() > 255)
                throw std::runtime_error("firmware: section_results are bytes 0..255");
            out.sectionResults.push_back(static_cast<std::uint8_t>(r.get<int>()));
        }
    }
    const auto packageResult = member<long long>(j, "package_result", out.packageResult);
    if (packageResult < 0 || packageResult > 255)
        throw std::runtime_error("firmware: package_result 0..255");
    out.packageResult = static_cast<std::uint8_t>(packageResult);
    out.packageEndQuietMs = member(j, "package_end_quiet_ms", out.packageEndQuietMs);
    // msUntilIdle casts this to an unsigned 64-bit number, where a negative value would wrap
    // around.
    if (out.packageEndQuietMs < 0)
        throw std::runtime_error("firmware: package_end_quiet_ms is not negative");
    // Indexes count from 0, and a negative value switches the fault off.
    out.corruptPacket = member(j, "corrupt_packet", out.corruptPacket);
    out.silentFromPacket = member(j, "silent_from_packet", out.silentFromPacket);
    out.silentFromSection = member(j, "silent_from_section", out.silentFromSection);
}

} // namespace vorn::sim

/*
 * Answers the RFID commands of the simulated printer and keeps its one tag in memory. respondRfid
 * is the way in: it returns a reply, an empty reply when the event is dealt with in silence, or
 * nullopt to leave the event to others. A job text goes through runJob, which checks it and reads
 * or writes the tag, and the answer then passes through deliver, which sets its delay. With
 * answerOnPrint, jobs wait in `queued` until a label job arrives and runs them in order.
 * applyRfidProfile sets the encoder up from JSON.
 */
#include "sim/rfid_encoder.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vorn::sim {
namespace {

// Limits the tag a profile may set. Reads and writes are held to the size of the current tag
// instead.
constexpr std::size_t kMaxTagBytes = 32;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

void note(Event& e, const std::string& text, bool isError = false) {
    if (isError)
        e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += text;
}

std::string hexText(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

/// Even-length hexadecimal text (either case); nullopt otherwise.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hexadecimal digit, so "1G" parses as
        // 1 and only the end check catches it. Empty text passes as zero bytes; the callers test
        // for that themselves.
        if (ec != std::errc() || end != text.data() + i + 2)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// The whole text must be one number: "", "12a", "+5", "-3" and a value too large for int all give
// nullopt.
std::optional<int> parseNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Empty parts are kept: "r,,2" gives three parts and "" gives one empty part, so the result has at
// least one entry.
std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// Spelled out byte by byte because of the zeros inside: bytesOf on a literal would stop at the
// first one.
const std::vector<std::uint8_t> kWriteOk{'o', 'k', 0, 'o', 'k', 0};
const std::vector<std::uint8_t> kWriteNg{'N', 'G', 0, 'N', 'G', 0};
const std::vector<std::uint8_t> kReadNg{'N', 'G', 0};

/// Writes `data` (hexadecimal text) into the tag from its start; false when it is no data the tag takes.
bool writeTag(RfidEncoder& encoder, std::string_view data, Event& e) {
    const auto bytes = parseHex(data);
    // Everything is checked before the copy, so a refused write leaves the tag as it was.
    if (!bytes || bytes->empty() || bytes->size() > encoder.tag.size()) {
        note(e,
             "rfid: write data \"" + std::string(data) + "\" is not 1.." +
                 std::to_string(encoder.tag.size()) + " bytes of hexadecimal text",
             true);
        return false;
    }
    // Only the start of the tag is overwritten and its size stays: 2 bytes written to a 12-byte
    // tag leave the last 10 alone.
    std::copy(bytes->begin(), bytes->end(), encoder.tag.begin());
    note(e, "rfid: wrote " + std::to_string(bytes->size()) + " bytes");
    return true;
}

std::optional<std::size_t> readLength(const RfidEncoder& encoder, std::string_view text, Event& e) {
    const auto n = parseNumber(text);
    if (!n || *n < 1 || static_cast<std::size_t>(*n) > encoder.tag.size()) {
        note(e,
             "rfid: read length \"" + std::string(text) + "\" is not 1.." +
                 std::to_string(encoder.tag.size()),
             true);
        return std::nullopt;
    }
    return static_cast<std::size_t>(*n);
}

/// Runs one job text on the tag and gives the encoder's answer.
std::vector<std::uint8_t> runJob(const std::string& job, RfidEncoder& encoder, Event& e) {
    const std::vector<std::string> parts = splitCommas(job);
    // The size is tested first, which keeps the indexes in range. "r,h,2,1,12" gives five parts;
    // an "s" job has a sixth for its data.
    const bool header = parts.size() >= 5 && parts[1] == "h" && parts[2] == "2" && parts[3] == "1";
    const std::string kind = parts.empty() ? std::string() : parts[0];
    if (!header || (kind == "s" ? parts.size() != 6 : parts.size() != 5) ||
        (kind != "r" && kind != "w" && kind != "s")) {
        note(e, "rfid: not a job: \"" + job + "\"", true);
        return bytesOf("error");
    }
    if (kind == "r") {
        // The tag is looked for before the length is checked, so a bad length with no tag gives
        // the no-tag answer.
        if (!encoder.tagPresent) {
            note(e, "rfid: no tag");
            return kReadNg;
        }
        const auto n = readLength(encoder, parts[4], e);
        if (!n)
            return bytesOf("error");
        note(e, "rfid: read " + std::to_string(*n) + " bytes");
        return bytesOf(hexText(encoder.tag, *n));
    }
    if (kind == "w") {
        if (!encoder.tagPresent) {
            note(e, "rfid: no tag");
            return kWriteNg;
        }
        return writeTag(encoder, parts[4], e) ? kWriteOk : kWriteNg;
    }
    if (!encoder.tagPresent) {
        note(e, "rfid: no tag");
        return bytesOf("error");
    }
    // The length is checked before the write, so a bad one leaves the tag untouched. The read-back
    // starts at the first byte and may run past the new data: "s,h,2,1,4,ABCD" on the default tag
    // answers ABCD1170.
    const auto n = readLength(encoder, parts[4], e);
    if (!n)
        return bytesOf("error");
    if (!writeTag(encoder, parts[5], e))
        return kReadNg;
    return bytesOf(hexText(encoder.tag, *n));
}

/// A job's answer leaves once the label went through the encoder; it is the label's one answer.
std::vector<std::uint8_t> deliver(std::vector<std::uint8_t> answer, const RfidEncoder& encoder, Event& e) {
    // The job has already run, so a write has changed the tag; only its answer is dropped. An
    // earlier reply still waiting is not replaced either.
    if (encoder.silent) {
        note(e, "rfid: encoder silent, not answered");
        return {};
    }
    e.replyAfterMs = encoder.delayMs;
    e.replacesPendingReply = true;
    return answer;
}

/// A label job that ends with its print line: the label the queued jobs run on.
bool printsLabel(const Event& e) {
    // Completeness is judged by the word "incomplete" in the note, so this test depends on the
    // wording used where the job is parsed.
    return e.kind == EventKind::Job && (e.key == "TSPL" || e.key == "CPCL") &&
           e.note.find("incomplete") == std::string::npos;
}

// The text is stored as it came, so "007" is later read back as "007". On a bad value the old
// level stays.
std::vector<std::uint8_t> setLevel(std::string& level, int max, Event& e) {
    const auto value = parseNumber(e.value);
    if (!value || *value > max) {
        note(e, "rfid: level \"" + e.value + "\" is not 0.." + std::to_string(max), true);
        return bytesOf("NG");
    }
    level = e.value;
    note(e, "stored");
    return bytesOf("ok");
}

} // namespace

std::optional<std::vector<std::uint8_t>> respondRfid(Event& event, RfidEncoder& encoder) {
    switch (event.kind) {
    case EventKind::Setval:
        if (event.error)
            return std::nullopt;
        if (event.key == "rfid_wr") {
            if (encoder.answerOnPrint) {
                // Nothing is checked yet: a malformed job is found out only when its label runs
                // it.
                encoder.queued.push_back(event.value);
                note(event, "rfid: job waits for its label");
                return std::vector<std::uint8_t>{};
            }
            return deliver(runJob(event.value, encoder, event), encoder, event);
        }
        if (event.key == "rfid_power_level")
            return setLevel(encoder.power, 150, event);
        if (event.key == "rfid_rssi_level")
            return setLevel(encoder.rssi, 255, event);
        return std::nullopt;
    case EventKind::Getval:
        if (event.key == "rfid_power_level")
            return bytesOf(encoder.power);
        if (event.key == "rfid_rssi_level")
            return bytesOf(encoder.rssi);
        if (event.key == "rfid_version") {
            // The empty reply is still an answer and not nullopt, so respond stops here and
            // nothing is sent.
            if (encoder.version.empty())
                note(event, "no value: not answered");
            return bytesOf(encoder.version);
        }
        return std::nullopt;
    case EventKind::Do:
        if (event.key == "rfid_calibrate") {
            ++encoder.calibrations;
            note(event, "rfid: calibrated");
            return std::vector<std::uint8_t>{};
        }
        return std::nullopt;
    case EventKind::Job:
        if (encoder.answerOnPrint && !encoder.queued.empty() && printsLabel(event)) {
            std::vector<std::uint8_t> answer;
            // The jobs share the tag and run in order of arrival, each answer replacing the one
            // before: a write followed by a read sends only the read data. Their notes all end up
            // on the label's event.
            for (const std::string& job : encoder.queued)
                answer = runJob(job, encoder, event);
            encoder.queued.clear();
            return deliver(std::move(answer), encoder, event);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// A member that is absent keeps the encoder's present value. Members are applied one by one, so an
// exception leaves those before it in place.
void applyRfidProfile(const nlohmann::json& j, RfidEncoder& encoder) {
    if (!j.is_object())
        throw std::runtime_error("rfid: expected an object");
    if (j.contains("tag")) {
        const auto bytes = parseHex(j.at("tag").get<std::string>());
        if (!bytes || bytes->empty() || bytes->size() > kMaxTagBytes)
            throw std::runtime_error("rfid.tag: 1..32 bytes as hexadecimal text");
        encoder.tag = *bytes;
    }
    if (j.contains("no_tag"))
        encoder.tagPresent = !j.at("no_tag").get<bool>();
    if (j.contains("delay_ms"))
        encoder.delayMs = j.at("delay_ms").get<int>();
    if (encoder.delayMs < 0)
        throw std::runtime_error("rfid.delay_ms: not negative");
    if (j.contains("silent"))
        encoder.silent = j.at("silent").get<bool>();
    if (j.contains("answer_on_print"))
        encoder.answerOnPrint = j.at("answer_on_print").get<bool>();
    if (j.contains("power"))
        encoder.power = j.at("power").get<std::string>();
    if (j.contains("rssi"))
        encoder.rssi = j.at("rssi").get<std::string>();
    if (j.contains("version"))
        encoder.version = j.at("version").get<std::string>();
}

} // namespace vorn::sim

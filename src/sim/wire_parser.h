#pragma once
// What the simulated printer understands of the bytes it receives. The parser is written from the
// wire format alone and never borrows the product's frame builders, so a wrong byte on the product
// side shows up here as an error entry instead of being "understood" the same wrong way.
//
// Recognised input (everything else is an error entry with the bytes in hexadecimal):
//   ESC FS "& V1 " getval KEY CR LF | setval KEY "VALUE" | do KEY | do KEY "VALUE" | do KEY ARG "VALUE"
//   ESC FS "& V1 " getkey CR LF ACCESS KEYLO KEYHI N          (19 bytes)
//   ESC FS "& V1 " setkey CR LF ACCESS KEYLO KEYHI N VALUE[N] (19 + N bytes)
//   "ZZZCR" LF, 12 62                       parameter block read (TSPL form, other form)
//   "ZZZCW ", 12 63, each followed by 256 bytes: parameter block write
//   "ZZZGETVERSION" CR LF, "ZZZGETJOURNEY" CR LF, 1B 1B 08 (language query)
//   fixed actions: "SELFTEST", "ZZZLEARN", "ZZZFRONT", "ZZZDENSITYTST", "ZZZDFUMODE" (each + CR LF),
//                  1B 1B 20, 1B 21 52, 1B 1B 04, 12 56, 1D 75 55 AA, 1D 28 41 02 00 00 m (m = 1 or 2)
//   DPL control-code switch: 02, 7E or 00, "KcCC", then S, 1 or 2 (an Action "KcCC")
//   command-language jobs: TSPL (a job of command lines ending with a PRINT line), CPCL ("! 0 ..."
//   header up to a PRINT line), ZPL (^XA .. ^XZ), EPL (N .. Pn), and plain text.
//
// Pure code: no file descriptors, no clock of its own; the caller passes the time in milliseconds.

#include "sim/wire_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::sim {

enum class EventKind {
    Getval,
    Setval,
    Do,
    Getkey,
    Setkey,
    ReadBlock,     ///< parameter block read; key is "tspl" (ZZZCR) or "other" (12 62)
    WriteBlock,    ///< parameter block write; key as for ReadBlock, data holds the 256 bytes
    Version,       ///< "ZZZGETVERSION\r\n"
    Journey,       ///< "ZZZGETJOURNEY\r\n"
    LanguageQuery, ///< 1B 1B 08
    Action,        ///< a fixed action command; key names it (see actionName below)
    Job,           ///< a command-language job; key is "TSPL", "CPCL", "ZPL", "EPL" or "TEXT"
    Firmware,      ///< a part of a firmware transfer; key names it ("section", "ota_packet", ...)
    Storage,       ///< a storage command of an emulated language (storage_wire.h)
    Error,         ///< bytes that are no valid frame; note is "unparsed" or "bad frame: why"
};

/// The lower-case name used in the JSON log ("getval", "write_block", "language_query", "error"...).
std::string_view eventKindName(EventKind kind);

/// One thing the printer received.
struct Event {
    EventKind kind = EventKind::Error;
    /// Text key without its quotes ("ppl"); a raw marker as sent ("~!F"). ReadBlock/WriteBlock: "tspl"
    /// or "other". Action: "SELFTEST", "ZZZLEARN", "ZZZFRONT", "ZZZDENSITYTST", "ZZZDFUMODE",
    /// "1B 1B 20", "1B 21 52", "1B 1B 04", "12 56", "1D 75 55 AA", "1D 28 41" (m in keyNumber).
    /// Job: the command language.
    std::string key;
    bool keyQuoted = false;         ///< the key stood between double quotes on the wire
    std::string argument;           ///< do with argument: the argument without its quotes ("labels")
    bool hasValue = false;          ///< setval, do with value: a quoted value was present
    std::string value;              ///< setval/do value without its quotes; Job: the whole job text
    int access = -1;                ///< getkey/setkey access byte
    int keyNumber = -1;             ///< getkey/setkey key number; "1D 28 41" action: m
    int length = -1;                ///< getkey: bytes wanted; setkey: value length
    std::vector<std::uint8_t> data; ///< setkey value bytes; WriteBlock: the 256 block bytes
    std::vector<std::uint8_t> raw;  ///< every byte of the frame exactly as received
    std::vector<std::string> lines; ///< Job: the lines of the job text (line ends removed)
    bool error = false;             ///< malformed, unknown key or number, or a rejected block
    /// The bytes may hold a secret (a password frame cut short or unparsed, its rest after a cut):
    /// logs show neither its raw bytes nor its value, and its note names no byte.
    bool secret = false;
    std::string note; ///< why it is an error, or what the printer did ("stored", "incomplete")
    /// Set by the responder: its answer leaves this much later (a device at work), and replaces an
    /// answer not yet sent (one answer per label).
    int replyAfterMs = 0;
    bool replacesPendingReply = false;
};

/// Bytes as "1B 1C 26" (upper-case, single spaces), for notes and the log.
std::string hexSpaced(std::span<const std::uint8_t> bytes);

/// True for a text key of the control-protocol vocabulary (name without quotes), including the
/// keys outside the main table that the product sends ("save_param_zone", "unlock_para", ...).
bool isKnownTextKey(std::string_view name);

/// True for a numbered key that the product sends with getkey/setkey.
bool isKnownKeyNumber(int number);

/// True when received bytes may hold a secret: a quoted secret key name anywhere in them, or a
/// binary key frame of a secret key number. Judged on the bytes alone, so a frame cut before its
/// end is masked as surely as a whole one.
bool mayHoldSecret(std::span<const std::uint8_t> bytes);

/// True when an event's value, data or raw bytes must not be shown (see mayHoldSecret).
bool isSecretEvent(const Event& event);

struct PrinterState;
struct StorageDialect;

/// A binary transfer the printer has agreed to take (a download into its storage, a firmware image):
/// while one is installed on a connection, the bytes that arrive go to it instead of the frame parser.
/// The responder installs it when it answers the command that starts the transfer. Called under the
/// simulator's lock, with the printer state it may change.
class StreamReceiver {
public:
    virtual ~StreamReceiver() = default;
    /// Consumes a prefix of `bytes` (arrived at `nowMs`) and returns how many it took (0: it waits for
    /// more). `reply` gets what the printer answers now (empty: nothing), `events` what the log should
    /// show. Sets `finished` when the transfer is over; the bytes not taken go back to the frame parser.
    virtual std::size_t take(std::span<const std::uint8_t> bytes, std::uint64_t nowMs, PrinterState& state,
                             std::vector<std::uint8_t>& reply, std::vector<Event>& events,
                             bool& finished) = 0;
    /// The connection ended while the transfer was still open; `events` as for take().
    virtual void ended(PrinterState& state, std::vector<Event>& events) {
        (void)state;
        (void)events;
    }
    /// Milliseconds until idle() wants to run (a printer that answers once the line has been quiet
    /// a while); -1 when it waits for bytes only.
    virtual int msUntilIdle(std::uint64_t nowMs) const {
        (void)nowMs;
        return -1;
    }
    /// Runs when msUntilIdle() came to 0 with no byte arriving; arguments as for take().
    virtual void idle(std::uint64_t nowMs, PrinterState& state, std::vector<std::uint8_t>& reply,
                      std::vector<Event>& events, bool& finished) {
        (void)nowMs, (void)state, (void)reply, (void)events, (void)finished;
    }
};

/// Turns a byte stream into events. Feed bytes as they arrive; a frame split across reads is kept
/// until its end arrives. Incomplete input is flushed as an error (or as an incomplete job) when
/// the line has been quiet for `quietFlushMs`, or at the end of the connection (`finish`).
class WireParser {
public:
    explicit WireParser(int quietFlushMs = 300) : quietFlushMs_(quietFlushMs) {}

    /// Appends received bytes (arrived at `nowMs`) and returns the events completed by them.
    std::vector<Event> feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs);

    /// Appends received bytes without parsing them; next() then takes the events one frame at a time,
    /// so a command that hands the line to a StreamReceiver is answered before the bytes after it are
    /// read as frames.
    void append(std::span<const std::uint8_t> bytes, std::uint64_t nowMs);
    /// The events of the next frame in the buffer (an unparsed run before it comes first, as an error
    /// event); empty when the buffer holds no complete frame.
    std::vector<Event> next();
    /// Every buffered byte, for a stream receiver that takes over the line (the buffer is emptied).
    std::vector<std::uint8_t> takeBuffered();
    /// Bytes a stream receiver did not take, back in front of the buffer.
    void putBack(std::span<const std::uint8_t> bytes);

    /// Called when nothing arrived for a while; flushes what waits longer than the quiet gap.
    std::vector<Event> idle(std::uint64_t nowMs);

    /// The connection ended: everything still buffered becomes an event.
    std::vector<Event> finish();

    /// Milliseconds after which idle() has something to flush (or a large unfinished frame is due to
    /// be parsed again: see reparseDue), or -1 when nothing is pending.
    int msUntilFlush(std::uint64_t nowMs) const;

    /// True once a large unfinished frame whose parse was put off may have ended (the line has been
    /// quiet a moment); next() then parses it again.
    bool reparseDue(std::uint64_t nowMs);

    bool hasPending() const { return !buf_.empty(); }
    /// Bytes held for parsing, and the memory they take (the simulator's bounds).
    std::size_t bufferedBytes() const { return buf_.size() + unparsed_.size(); }
    std::size_t bufferCapacity() const { return buf_.capacity() + unparsed_.capacity(); }

    /// Which storage commands of emulated languages are taken (DPL only while the printer runs it).
    void setStorageDialect(const StorageDialect& dialect);

private:
    enum class Step { Done, NeedMore };
    Step parseOne(std::vector<Event>& out, bool atEnd);
    Step parseOneUnmasked(std::vector<Event>& out, bool atEnd);
    std::vector<Event> flush(bool connectionEnds);
    void emitUnparsed(std::vector<Event>& out);
    std::size_t textLineEnd(std::size_t from) const;
    bool mayStartFrame(std::uint8_t b) const;

    WireBuffer buf_;
    std::vector<std::uint8_t> unparsed_;
    std::uint64_t lastByteMs_ = 0;
    /// Buffer size when a large unfinished frame was last tried (0: none put off).
    std::size_t waitSize_ = 0;
    /// The put-off frame was tried again after the last quiet gap; the next try waits for new bytes.
    bool waitQuietDone_ = false;
    /// A frame that may hold a secret was cut (a quiet gap): what follows up to its line end is its
    /// rest and is masked too.
    bool maskUntilLineEnd_ = false;
    /// As maskUntilLineEnd_ for a cut binary key frame: this many bytes are its value's rest.
    std::size_t maskBytes_ = 0;
    /// Set while finish() flushes: the connection ends, so no rest of a cut frame can follow.
    bool ending_ = false;
    int quietFlushMs_;
    std::shared_ptr<StorageDialect> dialect_;
};

} // namespace vorn::sim

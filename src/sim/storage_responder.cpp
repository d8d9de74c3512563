/*
 * Plays the storage side of the simulated printer: a received event goes in, the RAM and flash
 * file tables change, and answer bytes come out. respondStorage() is the entry point and routes by
 * event kind to the key-value commands, to the storage commands of the emulated languages, or to
 * the job texts that touch stored files. A key-value download only answers "OK" and hands back a
 * BlockReceiver, which then takes the raw blocks itself and writes the file at the end.
 * Throughout, nullopt means the event was not claimed here, while an empty vector means it was
 * handled and has no answer. PrinterState carries what the calls share, including the list of
 * printed items and the storage faults.
 */
#include "sim/storage_responder.h"

#include "protocol/checksums.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vorn::sim {
namespace {

using nlohmann::json;

// Opens each transfer block, and the bytes are compared in this wire order. The reply repeats
// them.
constexpr std::array<std::uint8_t, 4> kMagic{0xDD, 0xCC, 0xBB, 0xAA};
constexpr std::size_t kPayload = 1024;
// Magic (4), index (4), payload length (2), payload (1024) and sum (2) make 1036 bytes. A block
// has this size on the wire even when its length field says that less of the payload counts.
constexpr std::size_t kBlock = 10 + kPayload + 2;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Adds to the event's note, joined with "; " when one is there already, so several steps can
// report on one event. The error flag is only ever raised here: a later plain note does not clear
// it.
void note(Event& e, std::string text, bool isError = false) {
    if (isError)
        e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += std::move(text);
}

// Little-endian read without a bounds check: the caller makes sure that at + 3 is inside the span.
// The bytes are widened before shifting so that the top one cannot run into a sign bit.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Maps the key-value names to a kind. The same words serve as getval keys and as the argument of
// download, print and delete.
std::optional<StoredKind> kindOfKey(std::string_view key) {
    if (key == "bitmaps")
        return StoredKind::Picture;
    if (key == "labels")
        return StoredKind::Template;
    if (key == "autoform")
        return StoredKind::AutoTemplate;
    if (key == "fonts")
        return StoredKind::Font;
    return std::nullopt;
}

// Tells the kind from the extension, which is how a TSPL download is classified since it names no
// kind. The comparison is case-sensitive: ".ttf" and ".TTF" match, ".Ttf" gives nullopt.
std::optional<StoredKind> kindOfName(std::string_view name) {
    auto ends = [&](std::string_view ext) {
        return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
    };
    if (ends(".BMP") || ends(".GRF"))
        return StoredKind::Picture;
    if (ends(".BAS"))
        return StoredKind::Template;
    if (ends(".ttf") || ends(".TTF") || ends(".FNT"))
        return StoredKind::Font;
    return std::nullopt;
}

// The language the printer is set to, empty when the key is missing. An empty result matches none
// of the languages, so their storage commands are then refused.
std::string pplOf(const PrinterState& state) {
    auto it = state.values.find("ppl");
    return it == state.values.end() ? std::string() : it->second;
}

/// "R_NAME" -> (RAM, "NAME"); "E_NAME" -> (flash, "NAME"); nullopt for anything else.
std::optional<std::pair<bool, std::string>> prefixed(std::string_view value) {
    // The length test comes first so that value[1] exists, and it also rejects a bare "R_": at
    // least one character of name must follow the prefix.
    if (value.size() < 3 || value[1] != '_' || (value[0] != 'R' && value[0] != 'E'))
        return std::nullopt;
    return std::make_pair(value[0] == 'R', std::string(value.substr(2)));
}

StorageArea& areaOf(StorageState& s, bool ram) {
    return ram ? s.ram : s.flash;
}

/// Key-value listing: every file of the kind, RAM first, each with its prefix.
std::string listing(const StorageState& s, StoredKind kind) {
    std::string out;
    for (bool ram : {true, false}) {
        const StorageArea& area = ram ? s.ram : s.flash;
        for (const auto& [name, file] : area.files) {
            if (file.kind != kind)
                continue;
            // The comma goes in front of every entry but the first, across both areas, giving for
            // example "R_A,R_B,E_C".
            if (!out.empty())
                out += ',';
            out += (ram ? "R_" : "E_") + name;
        }
    }
    return out;
}

/// A block transfer into storage (or the user-font library): takes TransferBlocks, answers each with
/// its 12-byte reply, keeps the payload, and stores the file once it is whole. A transfer that ends
/// any other way (refused block, connection gone) stores nothing.
class BlockReceiver final : public StreamReceiver {
public:
    /// A file of `kind` named `name` in RAM or flash.
    BlockReceiver(bool ram, std::string name, StoredKind kind)
        : ram_(ram), name_(std::move(name)), kind_(kind) {}
    /// The user-font library.
    BlockReceiver() : userFont_(true) {}

    // Handles at most one block per call and returns how many bytes it used. Returning 0 with
    // `finished` unset means a block is still incomplete and more input is needed; returning 0
    // with `finished` set leaves the bytes for whoever parses the next command.
    std::size_t take(std::span<const std::uint8_t> bytes, std::uint64_t, PrinterState& state,
                     std::vector<std::uint8_t>& reply, std::vector<Event>& events, bool& finished) override {
        // Compares only as much of the magic as has arrived. A lone DD may still become a block
        // and is waited for, while DD CC 01 can be told apart at once, without waiting for 1036
        // bytes.
        const std::size_t head = std::min(bytes.size(), kMagic.size());
        if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head), kMagic.begin())) {
            // Something else follows the last block: the transfer is over.
            commit(state, events, "the next command followed");
            finished = true;
            return 0;
        }
        if (bytes.size() < kBlock)
            return 0;
        const std::span<const std::uint8_t> block = bytes.first(kBlock);
        const std::uint32_t index = le32(block, 4);
        const std::uint16_t length = le16(block, 8);
        const std::uint16_t sum = le16(block, 10 + kPayload);

        Event e;
        e.kind = EventKind::Storage;
        e.key = userFont_ ? "userfont" : "block";
        e.argument = "block";
        e.value = std::to_string(index);
        e.length = length;
        // The log keeps just the 10 header bytes, so a long transfer does not copy its payload
        // into the events.
        e.raw.assign(block.begin(), block.begin() + 10);
        std::uint16_t status = 0;
        StorageState& s = state.storage;
        // The checks run in this order because the index and the length mean nothing until the sum
        // has shown the block to be intact. The first failing check decides the status: 1 for a
        // bad block, 2 for no room. Only the first three mark the event as an error.
        if (sum != ByteSum16(block.first(10 + kPayload))) {
            status = 1;
            note(e, "refused: block sum wrong", true);
        } else if (index != expected_) {
            status = 1;
            note(e,
                 "refused: block " + std::to_string(index) + " where " + std::to_string(expected_) +
                     " was due",
                 true);
        } else if (length > kPayload) {
            status = 1;
            note(e, "refused: payload length " + std::to_string(length), true);
        } else if (s.faults.badBlockAt >= 0 && index == static_cast<std::uint32_t>(s.faults.badBlockAt)) {
            status = 1;
            // The collected bytes are not in the area yet, so they are added to the new payload
            // here. With 1500 bytes remaining, a first block of 1024 fits and a second one makes
            // 2048 and is refused. The user font lives outside both areas and skips this test.
            note(e, "fault: block reported bad");
        } else if (!userFont_ &&
                   static_cast<long long>(data_.size() + length) > areaOf(s, ram_).remaining()) {
            status = 2;
            note(e, "refused: storage full");
        } else {
            // Copies only the declared length, leaving out the padding behind it. The length was
            // checked against 1024 above, which keeps this range inside the block.
            data_.insert(data_.end(), block.begin() + 10, block.begin() + 10 + length);
            ++expected_;
            note(e, "accepted");
        }
        // Counts blocks before this one: with silentAfterBlocks at 2, blocks 0 and 1 are answered
        // and block 2 is not. The silence concerns the reply alone, so an accepted block still
        // counts and the transfer goes on.
        const bool silent = s.faults.silentAfterBlocks >= 0 && blocks_ >= s.faults.silentAfterBlocks;
        ++blocks_;
        if (silent) {
            note(e, "fault: no reply");
        } else {
            // The reply is the magic and index of the block, the status in two bytes, low byte
            // first, and a sum over those 10 bytes, also low byte first.
            std::vector<std::uint8_t> answer(block.begin(), block.begin() + 8);
            answer.push_back(static_cast<std::uint8_t>(status & 0xFF));
            answer.push_back(static_cast<std::uint8_t>(status >> 8));
            std::uint16_t replySum = ByteSum16(answer);
            if (s.faults.badReplySumAt >= 0 && index == static_cast<std::uint32_t>(s.faults.badReplySumAt)) {
                // One off is wrong for every value, since 0xFFFF wraps to 0.
                ++replySum;
                note(e, "fault: reply sum wrong");
            }
            answer.push_back(static_cast<std::uint8_t>(replySum & 0xFF));
            answer.push_back(static_cast<std::uint8_t>(replySum >> 8));
            reply.insert(reply.end(), answer.begin(), answer.end());
        }
        // Logged before the outcome below, so the event of the last block precedes its "stored" or
        // "dropped" event.
        events.push_back(std::move(e));
        // A block with less than 1024 payload bytes ends the file, and so does one of length 0.
        // When the last block is full and the file is not a bitmap that knows its size, nothing
        // marks the end here: the file is stored once bytes that are not a block follow.
        if (status != 0) {
            dropped(events, "a block was refused");
            finished = true;
        } else if (length < kPayload || wholeBitmap()) {
            commit(state, events, "last block");
            finished = true;
        }
        return kBlock;
    }

    // Called when no more bytes will come. After a commit or an earlier drop this does nothing,
    // because dropped() checks done_.
    void ended(PrinterState&, std::vector<Event>& events) override {
        dropped(events, "the connection ended");
    }

private:
    /// A printer bitmap says its own size in its first four bytes.
    bool wholeBitmap() const {
        // The user font has no such header, and the four bytes must have arrived before they are
        // read.
        if (userFont_ || kind_ != StoredKind::Picture || data_.size() < 4)
            return false;
        // Two little-endian words, multiplied together and by 8, plus the 4 header bytes: words 10
        // and 3 give 4 + 240 = 244. Such a size is never a multiple of 1024, so this matters when
        // the last block is declared full although the bitmap ends inside it; the surplus bytes
        // are stored too.
        const std::size_t size = 4 + static_cast<std::size_t>(le16(data_, 0)) * le16(data_, 2) * 8;
        // A zero in either word gives a size of 4, which says nothing about the end, so the
        // transfer then relies on a short block.
        return size > 4 && data_.size() >= size;
    }

    // Puts the collected bytes in place in one step, replacing a file of the same name. Until then
    // the old file stays listed and printable.
    void commit(PrinterState& state, std::vector<Event>& events, const std::string& why) {
        if (done_)
            return;
        done_ = true;
        Event e;
        e.kind = EventKind::Storage;
        e.key = userFont_ ? "userfont" : "block";
        e.argument = "stored";
        // A user font has no name, so the event carries the encoding that respondKeyValue()
        // recorded when the transfer began.
        e.value = userFont_ ? state.storage.userFontEncoding : name_;
        if (userFont_) {
            state.storage.userFont = data_;
        } else {
            areaOf(state.storage, ram_).files[name_] = StoredFile{kind_, data_, "key-value"};
        }
        note(e, "stored " + std::to_string(data_.size()) + " bytes (" + why + ")");
        events.push_back(std::move(e));
    }

    // The counterpart of commit(): logs how much was thrown away and leaves storage untouched.
    void dropped(std::vector<Event>& events, const std::string& why) {
        if (done_)
            return;
        done_ = true;
        Event e;
        e.kind = EventKind::Storage;
        e.key = userFont_ ? "userfont" : "block";
        e.argument = "dropped";
        e.value = name_;
        note(e, "transfer cut, " + std::to_string(data_.size()) + " bytes dropped: " + why);
        events.push_back(std::move(e));
    }

    bool userFont_ = false;
    bool ram_ = false;
    std::string name_;
    StoredKind kind_ = StoredKind::Picture;
    std::vector<std::uint8_t> data_;
    // Index the next block must carry. It moves only when a block is accepted, so a repeated or
    // skipped block is refused.
    std::uint32_t expected_ = 0;
    int blocks_ = 0;
    // Set by the first of commit() and dropped(), so one transfer logs one outcome.
    bool done_ = false;
};

// Serves getval and do. Keys that do not concern storage give nullopt, as do commands already
// marked as errors.
std::optional<std::vector<std::uint8_t>> respondKeyValue(Event& event, PrinterState& state,
                                                         std::unique_ptr<StreamReceiver>* receiver) {
    StorageState& s = state.storage;
    if (event.kind == EventKind::Getval) {
        if (auto kind = kindOfKey(event.key))
            return bytesOf(listing(s, *kind));
        if (event.key == "use_capacity")
            return bytesOf(std::to_string(s.flash.used()));
        if (event.key == "remain_capacity")
            return bytesOf(std::to_string(s.flash.remaining()));
        if (event.key == "use_capacity_ram")
            return bytesOf(std::to_string(s.ram.used()));
        if (event.key == "remain_capacity_ram")
            return bytesOf(std::to_string(s.ram.remaining()));
        return std::nullopt;
    }
    if (event.kind != EventKind::Do || event.error)
        return std::nullopt;
    if (event.key == "userfont_download") {
        if (!event.hasValue) {
            note(event, "userfont_download without an encoding", true);
            return std::vector<std::uint8_t>{};
        }
        // Recorded before any block arrives, because commit() reads it back for its event.
        s.userFontEncoding = event.value;
        if (receiver != nullptr)
            *receiver = std::make_unique<BlockReceiver>();
        note(event, "user-font transfer started");
        return bytesOf("OK");
    }
    // The file kind comes from the argument and the action from the key, so both must be known
    // before the command is claimed.
    const auto kind = kindOfKey(event.argument);
    if (!kind || (event.key != "download" && event.key != "print" && event.key != "delete"))
        return std::nullopt;
    if (event.key == "print" && *kind == StoredKind::Picture) {
        // Pictures are printed by their bare name.
        const bool found = s.ram.files.contains(event.value) || s.flash.files.contains(event.value);
        // Recorded whether or not the file exists; the error flag on the event tells the two cases
        // apart.
        s.printed.push_back("bitmaps " + event.value);
        note(event, found ? "printed" : "printed a picture that is not stored", !found);
        return std::vector<std::uint8_t>{};
    }
    const auto target = prefixed(event.value);
    if (!target) {
        // Not a name of this printer's storage: nothing happens, as with any unknown file.
        note(event, "not stored: the name has no R_ or E_ prefix: " + event.value);
        return std::vector<std::uint8_t>{};
    }
    StorageArea& area = areaOf(s, target->first);
    if (event.key == "download") {
        // Room is not checked here, since the command does not give the size; the receiver finds
        // out block by block. Without a `receiver` the answer is still "OK" but no transfer is set
        // up.
        if (receiver != nullptr)
            *receiver = std::make_unique<BlockReceiver>(target->first, target->second, *kind);
        note(event, "transfer started");
        return bytesOf("OK");
    }
    if (event.key == "print") {
        const bool found = area.files.contains(target->second);
        s.printed.push_back(event.argument + " " + event.value);
        note(event, found ? "printed" : "printed a file that is not stored", !found);
        return std::vector<std::uint8_t>{};
    }
    // A missing file is noted but is not an error, and the "OK" below depends on the kind in the
    // command, not on whether something was removed.
    const bool removed = area.files.erase(target->second) > 0;
    note(event, removed ? "deleted" : "deleted a file that is not stored");
    // Pictures and fonts are confirmed once the flash is clear.
    if (*kind == StoredKind::Picture || *kind == StoredKind::Font)
        return bytesOf("OK");
    return std::vector<std::uint8_t>{};
}

// --- emulated languages -------------------------------------------------------------------------------

std::string tsplDirectory(const StorageState& s) {
    // Names end in CR and the list in CR LF, so an empty flash still gives an answer.
    std::string out;
    for (const auto& [name, file] : s.flash.files)
        out += name + "\r";
    return out + "\r\n";
}

std::string zplDirectory(const StorageState& s, std::string_view extension) {
    std::string out = "\r\n- DIR E:*" + std::string(extension) + "\r\n";
    for (const auto& [name, file] : s.flash.files)
        if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension)
            out += "*E:" + name + "  " + std::to_string(file.bytes.size()) + "\r\n";
    return out + "-  " + std::to_string(s.flash.remaining()) + " bytes free\r\n";
}

// Shows only files that came by DPL, and counts every kind but fonts as an image. The separator is
// passed in because the control code set can change it: with CR as separator, one font gives
// "FONTS", CR, its name, CR, "AVAILABLE n", CR.
std::string dplDirectory(const StorageState& s, bool fonts, std::uint8_t cr) {
    std::string out = fonts ? "FONTS" : "IMAGES";
    for (const auto& [name, file] : s.flash.files)
        if (file.via == "DPL" && (file.kind == StoredKind::Font) == fonts)
            out += static_cast<char>(cr) + name;
    out += static_cast<char>(cr);
    out += "AVAILABLE " + std::to_string(s.flash.remaining());
    return out + static_cast<char>(cr);
}

/// Stores a file that came by a language's download, when there is room.
void storeByLanguage(Event& event, StorageState& s, const std::string& name, StoredKind kind,
                     const std::string& via) {
    // Taken before the data is moved away, as the note at the end still needs it.
    const long long size = static_cast<long long>(event.data.size());
    const auto old = s.flash.files.find(name);
    // Replacing a file gives its bytes back. With 100 bytes remaining and an old file of 300, a
    // new one of 350 fits into 400.
    const long long freed = old == s.flash.files.end() ? 0 : static_cast<long long>(old->second.bytes.size());
    if (size > s.flash.remaining() + freed) {
        note(event, "refused: storage full", true);
        return;
    }
    s.flash.files[name] = StoredFile{kind, std::move(event.data), via};
    // A moved-from vector is valid but its content is unspecified; clearing it makes sure the
    // event holds no data.
    event.data.clear();
    note(event, "stored " + std::to_string(size) + " bytes as " + name);
}

std::vector<std::uint8_t> respondLanguage(Event& event, PrinterState& state) {
    StorageState& s = state.storage;
    const std::string ppl = pplOf(state);
    // Any key other than TSPL and ZPL is taken as DPL, here and at the end of the method.
    const std::string want = event.key == "TSPL" ? "tsc" : event.key == "ZPL" ? "zpl" : "dpl";
    if (ppl != want) {
        note(event, event.key + " storage command while the printer runs \"" + ppl + "\"", true);
        return {};
    }
    const std::string& action = event.argument;
    if (event.key == "TSPL") {
        if (action == "list")
            return bytesOf(tsplDirectory(s));
        if (action == "delete") {
            note(event,
                 s.flash.files.erase(event.value) > 0 ? "deleted" : "deleted a file that is not stored");
            return {};
        }
        // Running a missing template is an error, unlike deleting a missing file.
        if (action == "run") {
            const bool found = s.flash.files.contains(event.value);
            s.printed.push_back("TSPL RUN " + event.value);
            note(event, found ? "ran" : "ran a template that is not stored", !found);
            return {};
        }
        // Every other TSPL action is treated as a download.
        const auto kind = kindOfName(event.value);
        if (!kind) {
            note(event, "refused: unknown file kind of " + event.value, true);
            return {};
        }
        // The size is tested first so that the two signature bytes can be read. It covers every
        // name that counts as a picture, ".GRF" included.
        if (*kind == StoredKind::Picture &&
            (event.data.size() < 62 || event.data[0] != 'B' || event.data[1] != 'M'))
            note(event, "the picture is not a BMP file", true);
        else
            storeByLanguage(event, s, event.value, *kind, "TSPL");
        return {};
    }
    if (event.key == "ZPL") {
        if (action == "font") {
            storeByLanguage(event, s, event.value, StoredKind::Font, "ZPL");
            return {};
        }
        // ~DG: the data must be whole rows.
        if (event.length <= 0 || event.data.size() % static_cast<std::size_t>(event.length) != 0)
            note(event,
                 "graphic data is not a whole number of rows of " + std::to_string(event.length) + " bytes",
                 true);
        else
            storeByLanguage(event, s, event.value, StoredKind::Picture, "ZPL");
        return {};
    }
    // DPL
    const StorageDialect dialect = storageDialectOf(state);
    // The dialect is read from the state for each event, so a change of control codes applies from
    // the next command on.
    if (action == "list")
        return bytesOf(dplDirectory(s, event.value == "fonts", dialect.cr));
    if (action == "delete") {
        note(event, s.flash.files.erase(event.value) > 0 ? "deleted" : "deleted a file that is not stored");
        return {};
    }
    if (action == "download") {
        storeByLanguage(event, s, event.value, StoredKind::Picture, "DPL");
        return {};
    }
    if (action == "font") {
        // Listed with the font code the label formats use: "S" and the two-character id.
        storeByLanguage(event, s, "S" + event.value, StoredKind::Font, "DPL");
        return {};
    }
    if (action == "label") {
        // 1Y11000 rrrr cccc name: a stored picture placed on the label.
        const std::size_t at = event.value.find("1Y11000");
        // The marker takes 7 characters and the two positions 4 each, so the name starts 15 after
        // it: "1Y1100001000050LOGO" places LOGO.
        if (at != std::string::npos && event.value.size() >= at + 15) {
            std::string name = event.value.substr(at + 15);
            // The name ends at the dialect's own line end or at CR or LF, whichever comes first.
            // If none follows, the rest of the text is the name.
            name = name.substr(0, name.find_first_of(std::string(1, static_cast<char>(dialect.cr)) + "\r\n"));
            const bool found = s.flash.files.contains(name);
            s.printed.push_back("DPL " + name);
            note(event, found ? "printed" : "printed a picture that is not stored", !found);
        } else {
            s.printed.push_back("DPL label");
        }
    }
    return {};
}

/// The storage parts of a ZPL job: ^HW listing, ^ID deleting, ^XG printing.
std::optional<std::vector<std::uint8_t>> respondZplJob(Event& event, PrinterState& state) {
    const std::string& job = event.value;
    const bool list = job.find("^HW") != std::string::npos;
    const bool del = job.find("^ID") != std::string::npos;
    const bool print = job.find("^XG") != std::string::npos;
    // A job without these commands is left alone, whatever language the printer runs, so the
    // language check below concerns storage jobs only.
    if (!list && !del && !print)
        return std::nullopt;
    if (pplOf(state) != "zpl") {
        note(event, "ZPL storage command while the printer runs \"" + pplOf(state) + "\"", true);
        return std::vector<std::uint8_t>{};
    }
    StorageState& s = state.storage;
    // Collects what follows each occurrence of the marker up to the next ^, ~, CR, LF or the end
    // of the job: "^IDE:LOGO.GRF^FS" gives "LOGO.GRF". The markers passed in include "E:", so only
    // flash names are found.
    auto namesAfter = [&](std::string_view marker) {
        std::vector<std::string> names;
        for (std::size_t at = job.find(marker); at != std::string::npos; at = job.find(marker, at + 1)) {
            const std::size_t from = at + marker.size();
            const std::size_t end = job.find_first_of("^~\r\n", from);
            names.push_back(job.substr(from, end == std::string::npos ? std::string::npos : end - from));
        }
        return names;
    };
    // One kind of command is served per job: a listing wins over deleting, and deleting over
    // printing.
    if (list) {
        const std::vector<std::string> patterns = namesAfter("^HWE:");
        // Only the first pattern counts. Its first character, the star, is dropped: "*.TTF"
        // becomes ".TTF". A shorter pattern falls back to ".GRF".
        const std::string extension =
            !patterns.empty() && patterns[0].size() > 1 ? patterns[0].substr(1) : ".GRF";
        return bytesOf(zplDirectory(s, extension));
    }
    if (del) {
        for (const std::string& name : namesAfter("^IDE:"))
            note(event,
                 (s.flash.files.erase(name) > 0 ? "deleted " : "deleted a file that is not stored: ") + name);
        return std::vector<std::uint8_t>{};
    }
    for (const std::string& name : namesAfter("^XGE:")) {
        const bool found = s.flash.files.contains(name);
        s.printed.push_back("ZPL " + name);
        // Each name adds its own note, and one missing picture is enough to mark the whole job as
        // an error.
        note(event, found ? "printed " + name : "printed a picture that is not stored: " + name, !found);
    }
    return std::vector<std::uint8_t>{};
}

/// A TSPL job that places a stored picture.
void noteTsplJob(Event& event, PrinterState& state) {
    // Looks at the first PUTBMP only and takes the text between the next two quotes: PUTBMP
    // 10,10,"LOGO.BMP" gives LOGO.BMP. Without both quotes the job is left unnoted.
    const std::string& job = event.value;
    const std::size_t at = job.find("PUTBMP ");
    if (at == std::string::npos)
        return;
    const std::size_t open = job.find('"', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : job.find('"', open + 1);
    if (close == std::string::npos)
        return;
    const std::string name = job.substr(open + 1, close - open - 1);
    const bool found = state.storage.flash.files.contains(name);
    state.storage.printed.push_back("TSPL " + name);
    note(event, found ? "printed " + name : "printed a picture that is not stored: " + name, !found);
}

// Accepts the same words that storedKindName() gives out, so a new kind has to be added in both.
// An unknown word is an error in the profile, not a default.
StoredKind kindFromText(const std::string& text) {
    if (text == "picture")
        return StoredKind::Picture;
    if (text == "template")
        return StoredKind::Template;
    if (text == "autoform")
        return StoredKind::AutoTemplate;
    if (text == "font")
        return StoredKind::Font;
    throw std::runtime_error("storage.files: kind is picture, template, autoform or font");
}

} // namespace

const char* storedKindName(StoredKind kind) {
    switch (kind) {
    case StoredKind::Picture:
        return "picture";
    case StoredKind::Template:
        return "template";
    case StoredKind::AutoTemplate:
        return "autoform";
    case StoredKind::Font:
        return "font";
    }
    // Reached only by a value outside the enumeration.
    return "picture";
}

// Summed afresh on each call, so replacing or erasing a file needs no counter kept in step. Names
// take no space, and bytes of a running transfer do not count until they are committed.
long long StorageArea::used() const {
    long long total = 0;
    for (const auto& [name, file] : files)
        total += static_cast<long long>(file.bytes.size());
    return total;
}

// Derives the dialect from two named keys. Codes missing or unknown leave the defaults of
// StorageDialect; "alternate" changes soh and stx but keeps cr, and "alternate-2" changes all
// three. The codes are read whether or not the printer runs DPL.
StorageDialect storageDialectOf(const PrinterState& state) {
    StorageDialect d;
    d.dpl = pplOf(state) == "dpl";
    auto it = state.values.find("control_codes");
    const std::string codes = it == state.values.end() ? std::string() : it->second;
    if (codes == "alternate") {
        d.soh = 0x5E;
        d.stx = 0x7E;
    } else if (codes == "alternate-2") {
        d.soh = 0x5E;
        d.stx = 0x7E;
        d.cr = 0x7C;
    }
    return d;
}

std::optional<std::vector<std::uint8_t>> respondStorage(Event& event, PrinterState& state,
                                                        std::unique_ptr<StreamReceiver>* receiver) {
    // With storage disabled nothing is claimed, so these events fall to the caller as if this code
    // were absent.
    if (!state.storage.enabled)
        return std::nullopt;
    switch (event.kind) {
    case EventKind::Getval:
    case EventKind::Do:
        return respondKeyValue(event, state, receiver);
    case EventKind::Storage:
        // An event already marked as an error is claimed but not acted on, so a malformed download
        // stores nothing.
        if (event.error)
            return std::vector<std::uint8_t>{};
        return respondLanguage(event, state);
    case EventKind::Job:
        if (event.key == "ZPL")
            return respondZplJob(event, state);
        // Placing a picture only adds a note and a printed entry; the job itself is still passed
        // on as not claimed.
        if (event.key == "TSPL")
            noteTsplJob(event, state);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Overlays the storage section of a profile on `out`: keys that are absent keep the value they
// had. Bad input throws, and what was read before that point stays in `out`, so a caller that goes
// on after an exception must not rely on it.
void applyStorageProfile(const json& j, StorageState& out) {
    if (!j.is_object())
        throw std::runtime_error("storage: expected an object");
    if (j.contains("enabled"))
        out.enabled = j.at("enabled").get<bool>();
    if (j.contains("ram_capacity"))
        out.ram.capacity = j.at("ram_capacity").get<long long>();
    if (j.contains("flash_capacity"))
        out.flash.capacity = j.at("flash_capacity").get<long long>();
    if (out.ram.capacity < 0 || out.flash.capacity < 0)
        throw std::runtime_error("storage: capacities are not negative");
    if (j.contains("files")) {
        const json& files = j.at("files");
        if (!files.is_array())
            throw std::runtime_error("storage.files: expected an array");
        for (const json& f : files) {
            const std::string area = f.value("area", std::string("flash"));
            if (area != "ram" && area != "flash")
                throw std::runtime_error("storage.files: area is ram or flash");
            const std::string name = f.at("name").get<std::string>();
            const long long size = f.value("size", 0LL);
            // Checked before the size is cast and allocated: a negative number would turn into a
            // huge unsigned one.
            if (name.empty() || size < 0 || size > 64LL * 1024 * 1024)
                throw std::runtime_error("storage.files: a name and a size up to 64 MB");
            // A profile gives sizes, not content, so the bytes are zeros. The default "profile"
            // for via keeps such a file out of the DPL listing, which asks for "DPL".
            StoredFile file{kindFromText(f.value("kind", std::string("picture"))),
                            std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0),
                            f.value("via", std::string("profile"))};
            (area == "ram" ? out.ram : out.flash).files[name] = std::move(file);
        }
    }
    if (j.contains("faults")) {
        const json& f = j.at("faults");
        if (!f.is_object())
            throw std::runtime_error("storage.faults: expected an object");
        // A negative number switches a fault off, as BlockReceiver tests for values from 0 up; 0
        // hits the very first block.
        out.faults.badBlockAt = f.value("bad_block_at", out.faults.badBlockAt);
        out.faults.silentAfterBlocks = f.value("silent_after_blocks", out.faults.silentAfterBlocks);
        out.faults.badReplySumAt = f.value("bad_reply_sum_at", out.faults.badReplySumAt);
    }
}

} // namespace vorn::sim

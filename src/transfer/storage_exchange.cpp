/*
 * Asks the printer for its storage figures, checks names, deletes stored files and downloads an
 * image to one storage area. ReadCapacity leaves the free space in the shared TransferState, and
 * KeyValueDownload measures the image against it, so the capacity has to be read first, for the
 * same area. Deleting and downloading both start with a command frame from SendStorageDo and then
 * wait for the printer's OK. A download goes on to send the image through RunBlockTransfer and
 * reduces the outcome to a KeyValueEnd.
 */
#include "transfer/storage_exchange.h"

#include "app/printer_selection.h"
#include "platform/log_sink.h"
#include "protocol/frames.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"
#include "transfer/transfer_messages.h"

#include <array>
#include <charconv>
#include <sys/stat.h>

namespace vorn {
namespace {

constexpr int kDownloadReplyWaitMs = 100;
constexpr int kDeleteReplyWaitMs = 50;
constexpr int kDeleteReplyReads = 11;

// Trims blanks and line ends, then requires the rest to be one whole decimal number: " 1024\r\n"
// gives 1024, while "12 KB", a blank reply or a value too large for long long gives nullopt.
std::optional<long long> ParseCount(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    text = text.substr(first, last - first + 1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string_view StoragePrefix(StorageArea area) {
    return area == StorageArea::Ram ? "R_" : "E_";
}

// The quotes are part of the key text. The views point at string literals, so they stay valid
// after the return.
std::pair<std::string_view, std::string_view> CapacityKeys(StorageArea area) {
    if (area == StorageArea::Ram)
        return {"\"use_capacity_ram\"", "\"remain_capacity_ram\""};
    return {"\"use_capacity\"", "\"remain_capacity\""};
}

// Only '/' separates: "a/b.bmp" gives "b.bmp", a path without a slash comes back whole, and one
// ending in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, so a link to a regular file counts; a missing path or a directory
// gives false.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both replies must arrive and parse. On any failure the stored remaining capacity keeps its
// earlier value.
Capacity ReadCapacity(AppState& app, TransferState& transfer, StorageArea area) {
    ProtocolContext ctx = MakeProtocolContext(app);
    const auto [usedKey, remainingKey] = CapacityKeys(area);
    const std::string usedReply = QueryGetval(ctx, usedKey);
    const std::string remainingReply = QueryGetval(ctx, remainingKey);
    Capacity capacity;
    if (usedReply.empty() || remainingReply.empty())
        return capacity;
    const auto used = ParseCount(usedReply);
    const auto remaining = ParseCount(remainingReply);
    if (!used || !remaining) {
        logMessage(LogLevel::Warning, "transfer",
                   "capacity replies are not numbers: " + usedReply + ", " + remainingReply);
        return capacity;
    }
    capacity.ok = true;
    capacity.used = *used;
    capacity.remaining = *remaining;
    transfer.remainingCapacity = *remaining;
    std::string text = app.Texts().textOf("FormDLF_SpaceInfo");
    text = ReplaceAll(std::move(text), "{0}", ThousandsText(*remaining));
    capacity.text = ReplaceAll(std::move(text), "{1}", ThousandsText(*used));
    return capacity;
}

// True means only that the frame was written; the printer's answer is still unread and is left to
// the caller.
bool SendStorageDo(ProtocolContext& ctx, std::string_view key, std::string_view argument,
                   std::string_view value) {
    // The port is held for the whole action: the frame goes out on it as it is.
    return WriteFrame(ctx, BuildDoWithArgsFrame(key, argument, value, ctx.codePage)) == SdkOk;
}

bool CheckFileNameBytes(AppState& app, std::string_view fileName) {
    const TextSource& texts = app.Texts();
    Prompter& prompter = app.prompter();
    const auto ansi = ToCodePage(fileName, app.SystemAnsiCodePage());
    // A name the printer's code page cannot spell would arrive as another name.
    if (!ansi) {
        ShowErrorKey(prompter, texts, "msgASCIIFileName");
        return false;
    }
    // The limit counts encoded bytes, not characters: 16 characters of two bytes each make 32 and
    // pass, a 17th is refused.
    if (ansi->size() > 32) {
        ShowErrorText(prompter, texts, ReplaceAll(texts.textOf("_Err_FileNameLength"), "{0}", "33"));
        return false;
    }
    if (fileName.find(' ') != std::string_view::npos) {
        ShowErrorKey(prompter, texts, "msgASCIIFileName");
        return false;
    }
    // The name travels inside the storage commands: a quote ends it early, a comma or a caret or tilde
    // starts the next field or command of a ZPL download, a bar is a DPL line end, and a control
    // character ends a line. Such a name would make the printer run another command than the one meant.
    for (char c : fileName) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters below 0x20, so every non-ASCII name would be refused without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == ',' || c == '^' || c == '~' || c == '|') {
            ShowErrorKey(prompter, texts, "msgASCIIFileName");
            return false;
        }
    }
    return true;
}

// False means the command could not be written. Running out of reads without an OK still returns
// true, so the result does not prove the file is gone.
bool DeleteAndWaitForOk(ProtocolContext& ctx, std::string_view storageKey, std::string_view prefixedName) {
    if (!SendStorageDo(ctx, "\"delete\"", storageKey, prefixedName))
        return false;
    // The printer confirms a deleted picture or font once its flash is clear, which may take a while.
    for (int i = 0; i < kDeleteReplyReads; ++i)
        if (QueryGetval(ctx, "", kDeleteReplyWaitMs) == "OK")
            break;
    return true;
}

KeyValueEnd KeyValueDownload(AppState& app, TransferState& transfer, std::string_view storageKey,
                             const std::string& prefixedName, const TransferPacing& pacing) {
    PrinterLink& link = app.Link();
    const TextSource& texts = app.Texts();
    Prompter& prompter = app.prompter();
    ProtocolContext ctx = MakeProtocolContext(app);
    // The size is cast to signed so that a negative capacity compares as too small instead of
    // turning into a huge unsigned number. An exact fit passes: with 1000 bytes left, 1000 go
    // ahead and 1001 do not.
    if (transfer.remainingCapacity < static_cast<long long>(transfer.image.size())) {
        ShowWarningKey(prompter, texts, "mNoSP");
        return KeyValueEnd::NoRoom;
    }
    if (transfer.cancelFlag)
        return KeyValueEnd::Cancelled;
    if (!SendStorageDo(ctx, "\"download\"", storageKey, prefixedName)) {
        ShowErrorKey(prompter, texts, "FormGDL_ErrIO");
        return KeyValueEnd::Refused;
    }
    link.clock().sleepMs(kDownloadReplyWaitMs);
    std::array<std::uint8_t, 2> ok{};
    std::uint32_t count = 0;
    link.ReadPortRetry(ok.data(), static_cast<std::uint32_t>(ok.size()), count, 2, 100);
    // Image data may follow only after exactly these two bytes; a short or different reply ends
    // the download before any block is sent.
    if (count != 2 || ok[0] != 'O' || ok[1] != 'K') {
        ShowErrorKey(prompter, texts, "FormGDL_ErrIO");
        return KeyValueEnd::Refused;
    }
    const SendResult sent = RunBlockTransfer(link, transfer, pacing);
    switch (sent.outcome) {
    case SendOutcome::Completed:
        return KeyValueEnd::Sent;
    case SendOutcome::Cancelled:
        link.ReleasePort();
        return KeyValueEnd::Cancelled;
    case SendOutcome::WriteFailed:
    case SendOutcome::ReplyFailed:
        logMessage(LogLevel::Warning, "transfer",
                   "block " + std::to_string(sent.block) + " failed (result " + std::to_string(sent.code) +
                       ")");
        // The flag outlives this call: until it is cleared, another download with the same
        // TransferState that passes the room check returns Cancelled before sending its command.
        transfer.cancelFlag = true;
        ShowErrorKey(prompter, texts, "FormGDL_ErrIO");
        return KeyValueEnd::Failed;
    case SendOutcome::BadChecksum:
        transfer.cancelFlag = true;
        ShowErrorKey(prompter, texts, "_Err_CheckSum");
        return KeyValueEnd::Failed;
    }
    // Reached only if the outcome matches none of the cases above, which then counts as a failure.
    return KeyValueEnd::Failed;
}

} // namespace vorn

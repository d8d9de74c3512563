#pragma once
// The steps the storage manager and the font manager share: holding the port for one action, the
// capacity read, the name checks of a chosen file, the key-value delete that waits for the printer's
// "OK", and the key-value download (room check, the "download" command and its "OK", the blocks).

#include "app/app_state.h"
#include "protocol/context.h"
#include "transfer/block_sender.h"

#include <string>
#include <string_view>

namespace vorn {

enum class StorageArea { Ram = 0, Flash = 1 };

/// "R_" for RAM, "E_" for flash.
std::string_view StoragePrefix(StorageArea area);
/// The used and remaining capacity keys of an area (with quotes).
std::pair<std::string_view, std::string_view> CapacityKeys(StorageArea area);

/// The remaining and used capacity of an area as read, and the label text.
struct Capacity {
    bool ok = false;
    long long remaining = 0;
    long long used = 0;
    /// "FormDLF_SpaceInfo" with "{0}" the remaining and "{1}" the used bytes, thousands separated.
    std::string text;
};

/// Takes the port with HoldPort for one button's action and gives it back at its end, on every path.
class HeldPort {
public:
    explicit HeldPort(PrinterLink& link) : link_(link), ok_(link.HoldPort()) {}
    ~HeldPort() { link_.UnholdPort(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    /// False when the port did not open (the message has been shown).
    bool ok() const { return ok_; }

private:
    PrinterLink& link_;
    bool ok_;
};

/// The used and remaining capacity of `area` on the open port; the remaining value goes into the
/// transfer state. Not ok (nothing changed) when a reply is empty or not a number.
Capacity ReadCapacity(AppState& app, TransferState& transfer, StorageArea area);

/// do `key` `argument` "value" on the held port; false when the write failed.
bool SendStorageDo(ProtocolContext& ctx, std::string_view key, std::string_view argument,
                   std::string_view value);

/// The chosen file name's own rules: at most 32 bytes in the printer's code page ("_Err_FileNameLength"
/// with 33); no space, no character the code page lacks, and none that would end or split a storage
/// command (a quote, a comma, ^, ~, |, a control character) ("msgASCIIFileName"). False after the
/// message.
bool CheckFileNameBytes(AppState& app, std::string_view fileName);

/// do "delete" with the storage key and the prefixed name, then up to 11 reads 50 ms apart until the
/// printer answers "OK".
bool DeleteAndWaitForOk(ProtocolContext& ctx, std::string_view storageKey, std::string_view prefixedName);

/// How the key-value download ended.
enum class KeyValueEnd {
    Sent,      ///< every block accepted
    NoRoom,    ///< "mNoSP" shown; nothing sent
    Refused,   ///< no "OK" to the download command ("FormGDL_ErrIO")
    Failed,    ///< a block failed ("FormGDL_ErrIO" or "_Err_CheckSum"); the cancel flag is set
    Cancelled, ///< the cancel flag stopped it; the port was released
};

/// The key-value download of `transfer.image` on the held port: the room check against the last
/// remaining capacity, do "download" `storageKey` "`prefixedName`", 100 ms, the 2-byte "OK"
/// (2 reads 100 ms apart), then the blocks with `pacing`. Messages are shown here.
KeyValueEnd KeyValueDownload(AppState& app, TransferState& transfer, std::string_view storageKey,
                             const std::string& prefixedName, const TransferPacing& pacing);

/// `text` without its folder.
std::string FileNameOf(const std::string& path);

/// True when `path` names a regular file.
bool IsRegularFile(const std::string& path);

} // namespace vorn

#pragma once
// The printer storage manager: pictures, label templates and automatic templates in the printer's RAM
// or flash. Listing, download (a key-value "download" command, then the byte image in TransferBlocks),
// printing, deleting one or all, the free space, and the automatic-label mode.
//
// Both storage windows (the full one and the compact one of the Lirn family) and `vornctl storage`
// drive one StorageManager; every operation is a blocking call that the windows run on their worker
// (the download included: the window watches the shared transfer counters meanwhile). Messages go
// through the application's Prompter. Each button's operation takes the port with HoldPort first and
// gives it back at its end; a download keeps it until its last block is answered.
//
// The printers that emulate other command languages use those languages' own storage commands in the
// cases StoragePathFor lists; everything else goes by key-value.

#include "app/printer_selection.h"
#include "transfer/block_sender.h"
#include "transfer/image_packing.h"
#include "transfer/storage_exchange.h"
#include "transfer/storage_language.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class StorageFileType { Picture = 0, Template = 1, AutoTemplate = 2 };
/// TfrmDLFile, or TfrmDLFile_Lirn of the Lirn family.
enum class StorageVariant { Full, Lirn };

/// `"bitmaps"`, `"labels"`, `"autoform"` (with the quotes, as sent).
std::string_view StorageKey(StorageFileType type);
/// The template languages of `cmbPPL`, in their order ("ZPL" first, the default).
inline constexpr std::array<std::string_view, 4> kTemplateLanguages{"ZPL", "DPL", "EPL", "TSPL"};

/// One row of a storage list: the area shown and the name shown.
struct StorageEntry {
    StorageArea area = StorageArea::Flash;
    std::string name;
    bool operator==(const StorageEntry&) const = default;
};

/// The rows of a key-value listing ("R_A.GRF,E_B.GRF"): an entry whose first character is "R" is a
/// RAM row, any other a flash row; the name is the entry from its third character on. Empty entries
/// are skipped. Pure.
std::vector<StorageEntry> ParseStorageListing(std::string_view reply);

/// The entry as the printer names it: prefix + name. Pure.
std::string PrefixedName(const StorageEntry& entry);

/// The name a file is stored under by the key-value rules: templates N without its last three
/// characters + the template language in lower case + ".prn" (LABEL.PRN in TSPL: LABEL.tspl.prn);
/// pictures N without its last three characters + "GRF". Pure.
std::string KeyValueStoredName(StorageFileType type, std::string_view chosenName,
                               std::string_view templateLanguage);

/// The outcome of a listing.
struct StorageListing {
    /// True when the list is to be replaced by `entries` (the printer answered, or the key-value
    /// listing came back empty); false leaves the list as it was.
    bool replace = false;
    std::vector<StorageEntry> entries;
    /// Automatic templates: the one line of `lsbAutoTmp` (the names joined with ",").
    std::string autoLine;
    /// Automatic templates: the mode switch as the printer reports it (true: "on").
    std::optional<bool> autoformOn;
};

/// The picture print settings of the language paths (width, height, column and row offset as typed).
struct PictureSettings {
    std::string width = "100";
    std::string height = "80";
    std::string columnOffset = "0";
    std::string rowOffset = "0";
};

/// What a download is asked to do.
struct DownloadRequest {
    std::string path;
    StorageFileType type = StorageFileType::Picture;
    StorageArea area = StorageArea::Flash;
    float scale = 1.0f;
    /// The template language text ("ZPL" ... "TSPL"); empty refuses a template download.
    std::string templateLanguage = "ZPL";
};

/// How a download ended.
enum class DownloadOutcome {
    NothingToDo, ///< no file chosen: nothing happened
    Refused,     ///< refused before anything was sent (message shown)
    Failed,      ///< failed on the way (message shown); the printer may hold a partial file
    Cancelled,   ///< the cancel flag stopped the sender
    Unconfirmed, ///< sent, but the printer's listing does not show it (no message, by the rules)
    Completed,   ///< "_DownloadSuccess" shown
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::NothingToDo;
    std::string storedName; ///< the name the printer was told
    std::size_t bytes = 0;  ///< the byte image's size
    int blocks = 0;
    /// The list of the transfer's file type after it, and the capacity (on completion).
    std::optional<StorageListing> listing;
    std::optional<Capacity> capacity;
};

/// What the automatic-label switch did.
struct AutoformSwitchResult {
    bool done = false;
    bool nowOn = false;
};

class StorageManager {
public:
    /// `transfer` is the shared transfer state the window watches; all must outlive the manager.
    StorageManager(PrinterSelection& selection, TransferState& transfer, StorageVariant variant);

    StorageVariant Variant() const { return variant_; }

    // --- opening and closing ---------------------------------------------------------------------

    /// The opening sequence: the direct-print flag cleared, the ESC printer object (full window;
    /// "_Err_CreatePrinter:<code>" when it fails), the capacity of flash, the printer's language and
    /// for a language-emulating printer set to "dpl" its DPL control codes. The port is given back.
    Capacity Open();
    /// The window closes: the port is given back.
    void Close();

    /// True when the template and automatic-template sections are enabled (GroupTemplates, tested on
    /// CurrentModel and ListedModel; never in the compact window).
    bool TemplatesEnabled() const;
    /// True when the file type may change (the compact window stays on pictures).
    bool FileTypeSelectable() const { return variant_ == StorageVariant::Full; }
    /// True when the picture print-setting row is shown for `type`, and the unit text of its fields
    /// ("mm", or "m" for DPL).
    bool PrintSettingsShown(StorageFileType type) const;
    std::string PrintSettingsUnit() const;

    // --- the file choice -------------------------------------------------------------------------

    /// The checks of a chosen file name (without folder): longer than 32 bytes in the printer's code
    /// page: "_Err_FileNameLength" with 33; a space, or a character the code page lacks:
    /// "msgASCIIFileName"; (full window) 18 or more characters: "_Error_1102", and for a DPL printer of
    /// GroupFileLangTsplDpl 20 or more with its "17" read as "16". False after the message.
    bool CheckChosenName(std::string_view fileName);

    // --- operations ------------------------------------------------------------------------------

    /// `GetSpace`: takes the port when it is not held, reads the used and remaining capacity of the
    /// area, keeps the remaining value in the transfer state. Not ok (nothing changed) when a reply
    /// is empty or not a number, or the port failed.
    Capacity GetSpace(StorageArea area);
    /// The list button of a section; the port is given back at the end.
    StorageListing List(StorageFileType type, StorageArea area);
    /// Print the selected entry (pictures without a selection: "msgsi"). `settings` for the language
    /// paths; `imagePosition` is the compact window's picture start position. False when nothing was
    /// sent.
    bool Print(StorageFileType type, const std::optional<StorageEntry>& entry,
               const PictureSettings& settings, const std::string& imagePosition = "0");
    /// Delete the selected entry; pictures without a selection: "msgsi". The capacity of `area` is
    /// read again for pictures. Returns the capacity when it was read.
    std::optional<Capacity> Delete(StorageFileType type, const std::optional<StorageEntry>& entry,
                                   StorageArea area);
    /// Delete every row of the list; the capacity of `area` is read again for pictures.
    std::optional<Capacity> DeleteAll(StorageFileType type, const std::vector<StorageEntry>& entries,
                                      StorageArea area);
    /// The automatic-label mode switch: on when `currentlyOn` is false, else off; saved, and the
    /// printer restarted.
    AutoformSwitchResult SwitchAutoform(bool currentlyOn);
    /// The whole download, start to end, on the calling thread; progress in the transfer state. The
    /// caller clears the cancel flag before; a flag set meanwhile (before the download command or
    /// before any block) ends it as Cancelled.
    DownloadResult Download(const DownloadRequest& request);

    // --- state the window shows ------------------------------------------------------------------

    /// The printer's "ppl" as read when the window opened ("" before, and always in the compact one).
    const std::string& PrinterLanguage() const { return printerLanguage_; }
    const DplControlCodes& ControlCodes() const { return dplCodes_; }
    TransferState& Transfer() { return transfer_; }

private:
    AppState& app() const { return selection_.App(); }
    ProtocolContext context() const { return MakeProtocolContext(selection_.App()); }
    StoragePath pathFor(StorageAction action) const;
    StorageListing listKeyValue(StorageFileType type);
    StorageListing listByLanguage(StorageFileType type, StoragePath path);
    StorageListing listAny(StorageFileType type);
    bool deleteOne(StorageFileType type, const StorageEntry& entry);
    DownloadResult finishTransfer(const DownloadRequest& request, DownloadResult result);
    std::optional<std::vector<std::uint8_t>> ansiName(std::string_view name) const;

    PrinterSelection& selection_;
    TransferState& transfer_;
    StorageVariant variant_;
    std::string printerLanguage_;
    DplControlCodes dplCodes_;
    bool directPrintOpened_ = false;
    /// Entries of the last automatic-template reply, with their prefixes.
    std::vector<std::string> lastAutoform_;
    /// Picture names kept by the last ZPL picture listing (for delete all).
    std::vector<std::string> zplPictureNames_;
    /// "_Error_1102" as this window shows it (the DPL rule changes it for the rest of its life).
    std::optional<std::string> error1102_;
};

} // namespace vorn

#pragma once
// The font manager: the fonts a printer holds in RAM or flash, TrueType downloads (".ttf", ".prtf"),
// deleting one or all, the free space, and a test print in a downloaded font. It runs on the storage
// manager's machinery: the same transfer state, block sender and port handling; the printers that
// emulate TSPL, ZPL or DPL get their fonts with those languages' own commands.
//
// The window (TfrmDLF) and `vornctl fonts` drive one FontManager; every operation is a blocking call
// the window runs on its worker.

#include "app/printer_selection.h"
#include "platform/text_source.h"
#include "transfer/block_sender.h"
#include "transfer/storage_language.h"
#include "transfer/storage_manager.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorn {

/// Largest font file taken at all (the printer's free space limits it further).
inline constexpr std::size_t kMaxFontFileBytes = 32u * 1024 * 1024;

/// What is wrong with a font file.
enum class FontFileFault {
    Empty,             ///< no bytes at all
    HeaderCut,         ///< the file ends inside a font header
    NoHeader,          ///< no TrueType or OpenType header where one must start
    TableCount,        ///< a table count no font has (`number` holds it)
    DirectoryCut,      ///< the file ends inside a table directory
    TableBeyondEnd,    ///< a table lies past the end of the file (`number` is its index)
    CollectionDamaged, ///< the header of a font collection is damaged
};

/// Why a font file is not one to send.
struct FontFileProblem {
    FontFileFault fault = FontFileFault::Empty;
    std::uint32_t number = 0;
    bool operator==(const FontFileProblem&) const = default;
};

/// Why a font file is not one to send; nullopt when it is. ".ttf" files must start with a TrueType or
/// OpenType header ("\0\1\0\0", "true", "OTTO", or a collection "ttcf") whose table directory lies
/// within the file; ".prtf" files (the printer's own font format) and ".ttf" files alike must not be
/// empty. Pure.
std::optional<FontFileProblem> CheckFontFile(std::string_view fileName, std::span<const std::uint8_t> bytes);

/// The message of a refused font file: "FormDLF_ErrFontFile" filled with the text of its fault.
std::string FontFileMessage(const TextSource& texts, const FontFileProblem& problem);

/// True for a font id the DPL download takes: "51" to "99", or "9" followed by a letter. Pure.
bool ValidFontId(std::string_view id);

/// The DPL test print's font code: the first three characters of the font name, or, for a
/// double-byte font, "U" and the name's second and third characters. Pure.
std::string DplFontCode(std::string_view fontName, bool doubleByte);

/// The size fields of the font manager's test print.
enum class FontSizeField { PrintableWidth, PrintableHeight, Offset };

/// The value a size field takes when it is left: empty counts as 0, then the value is forced into
/// its range (printable width: 1-999 on a DPL printer, else 10 up to the model's paper width;
/// printable height: 1-999 on a DPL printer, else 10-210; row and column offsets 1-9999). Pure.
std::string CorrectFontSizeField(FontSizeField field, std::string_view text, bool dpl, int paperWidth);

/// What the font manager shows besides the list.
struct FontComponents {
    /// The DPL print settings, the font id and the encoding group (a GroupFileLangTsplDpl printer set
    /// to "dpl"); hidden for every other printer.
    bool dplSettings = false;
};

/// The test print's inputs (as typed in the window).
struct FontTestPrint {
    std::string text;
    /// TSPL: the printable width and height ("SIZE"). DPL: the paper width and height (x 10) and the
    /// row and column offsets.
    std::string printableWidth = "48";
    std::string printableHeight = "30";
    std::string paperWidth = "100";
    std::string paperHeight = "80";
    std::string rowOffset = "20";
    std::string columnOffset = "20";
    /// The encoding box: ticked with its double-byte entry, or ticked with UTF-8.
    bool doubleByte = false;
    bool utf8 = false;
};

/// How a font download ended.
struct FontDownloadResult {
    DownloadOutcome outcome = DownloadOutcome::NothingToDo;
    std::string storedName;
    std::size_t bytes = 0;
    int blocks = 0;
    std::optional<StorageListing> listing;
    std::optional<Capacity> capacity;
};

/// What opening the window read.
struct FontOpening {
    Capacity capacity;
    StorageListing listing;
    FontComponents components;
};

class FontManager {
public:
    FontManager(PrinterSelection& selection, TransferState& transfer);

    /// The opening: HoldPort, capacity (with the language), the font listing, the components, the
    /// port given back.
    FontOpening Open();
    /// The printer's language ("ppl") and, for a language-emulating printer set to "dpl", its DPL
    /// codes, then the capacity of `area`.
    Capacity GetSpace(StorageArea area);
    /// The font listing: key-value "fonts" (a reply that is empty leaves the list), or the language's.
    StorageListing GetAllFonts();
    FontComponents showComponents() const;

    /// The name checks of the file choice: 32 bytes in the code page, no space.
    bool CheckChosenName(std::string_view fileName);
    /// The whole download of a font file into `area`, with `fontId` for DPL; the caller clears the
    /// cancel flag first.
    FontDownloadResult Download(const std::string& fontPath, StorageArea area, const std::string& fontId);
    /// Deletes the selected font (nothing without one), or every row of the list; then the capacity.
    std::optional<Capacity> Delete(const std::optional<StorageEntry>& entry, StorageArea area);
    std::optional<Capacity> DeleteAll(const std::vector<StorageEntry>& entries, StorageArea area);
    /// The test job for the selected font (bytes as sent); pure apart from the catalogue list read.
    std::vector<std::uint8_t> TestPrintJob(const StorageEntry& entry, const FontTestPrint& print) const;
    /// Prints the test text in the selected font. False (after "_Err_WriteData") when the write failed.
    bool TestPrint(const std::optional<StorageEntry>& entry, const FontTestPrint& print);
    /// True when the test button is enabled on a click in the list: TSPL (1) or ZPL (4).
    bool TestPrintAllowed() const;

    const std::string& PrinterLanguage() const { return printerLanguage_; }
    const DplControlCodes& ControlCodes() const { return dplCodes_; }
    TransferState& Transfer() { return transfer_; }
    /// The model's paper width text, as the print-text windows have it.
    std::string PaperWidth() const;

private:
    AppState& app() const { return selection_.App(); }
    StoragePath path() const;
    Capacity readCapacity(StorageArea area);
    StorageListing listFonts();
    FontDownloadResult downloadByLanguage(StoragePath path, const std::string& chosen,
                                          std::vector<std::uint8_t> file, const std::string& fontId,
                                          StorageArea area, FontDownloadResult result);
    FontDownloadResult finish(StorageArea area, FontDownloadResult result);
    void deleteOne(const StorageEntry& entry);

    PrinterSelection& selection_;
    TransferState& transfer_;
    std::string printerLanguage_;
    DplControlCodes dplCodes_;
};

} // namespace vorn

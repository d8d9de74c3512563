#pragma once
// The storage commands of the command languages a printer of GroupFileLangAll can emulate (TSPL, ZPL,
// DPL): which action takes a language's own command instead of the key-value one, the names files are
// stored under, the command texts, and how the directory listings are read. Pure functions; the
// storage and font managers send them.
//
// A printer reports the language in force through "ppl": "tsc", "zpl" or "dpl" (compared as sent,
// lower case); any other answer is the printer's own language, which keeps the key-value commands.

#include "transfer/image_packing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Which commands an action uses.
enum class StoragePath { KeyValue, Tspl, Zpl, Dpl };

/// The actions the table below tells apart.
enum class StorageAction {
    PictureCommands, ///< picture listing, printing, deleting
    PictureDownload,
    TemplateCommands, ///< template and automatic-template listing, download, printing, deleting
    FontCommands,     ///< font listing, download, deleting
    PictureSettings,  ///< the picture print-setting row of the storage manager
};

/// The path of `action` for a printer of `model` reporting `ppl`:
///
/// | action               | "tsc"                | "zpl"            | "dpl"                |
/// | picture commands     | GroupFileLangTsplDpl | GroupFileLangAll | GroupFileLangTsplDpl |
/// | picture download     | GroupFileLangAll     | GroupFileLangAll | GroupFileLangAll     |
/// | template commands    | GroupFileLangTsplDpl | none             | none                 |
/// | font commands        | GroupFileLangTsplDpl | GroupFileLangAll | GroupFileLangTsplDpl |
/// | picture settings row | GroupFileLangTsplDpl | none             | GroupFileLangTsplDpl |
///
/// KeyValue whenever the model is not in the group named, or for any other language. Pure.
StoragePath StoragePathFor(StorageAction action, std::string_view model, std::string_view ppl);

/// What a listing is of.
enum class ListingKind { Pictures, Templates, Fonts };

/// The stored name of a picture downloaded by a language: "tsc" on a GroupFileLangTsplDpl model N
/// without its last three characters + "BMP"; "dpl" there N without its last four characters; every
/// other case N without its last three characters + "GRF". Pure.
std::string LanguagePictureName(std::string_view chosenName, std::string_view model, std::string_view ppl);
/// A template by TSPL: N without its last three characters + "BAS". Pure.
std::string TsplTemplateName(std::string_view chosenName);
/// A font by language: "tsc" N without its last three characters + "ttf"; "zpl" and "dpl" N without
/// its last four characters. Pure.
std::string LanguageFontName(std::string_view chosenName, StoragePath path);

/// The listing command (a raw command: the text, then CR LF): TSPL "~!F"; ZPL
/// "^XA\r\n^HWE:*.GRF\r\n^XZ" or "*.FNT" for fonts; DPL STX "WG" (pictures) or STX "WF" (fonts).
/// Pure.
std::string ListingCommand(StoragePath path, ListingKind kind, const DplControlCodes& codes);

/// The names of a TSPL listing: drop its last two characters, split at CR, keep the pieces holding
/// ".BMP" (pictures), ".BAS" (templates) or ".ttf" (fonts). Pure.
std::vector<std::string> ParseTsplListing(std::string_view reply, ListingKind kind);
/// The names of a ZPL listing: split at CR LF; with more than four lines, every line from the third to
/// the third-last gives the text after its first ":" up to and including its first "GRF" (pictures)
/// or "FNT" (fonts). Pure.
std::vector<std::string> ParseZplListing(std::string_view reply, ListingKind kind);
/// The names of a DPL listing: the reply up to the character before its first "AVAIL" (nothing
/// without one), split at CR, the first piece skipped, each further piece + ".BMP" (pictures) or
/// + ".ttf" (fonts). Pure.
std::vector<std::string> ParseDplListing(std::string_view reply, ListingKind kind,
                                         const DplControlCodes& codes);

/// The delete command of one stored file (a raw command): TSPL KILL E,"<name>"; ZPL
/// "^XA\r\n^IDE:<name>\r\n^XZ"; DPL pictures STX "xEG" + name without its last four characters + CR,
/// fonts STX "xE" + the same. Pure.
std::string DeleteCommand(StoragePath path, ListingKind kind, std::string_view name,
                          const DplControlCodes& codes);
/// ZPL pictures, delete all: "^XA\r\n", "^IDE:<name>\r\n" for every name, "^XZ"; "" for no names. Pure.
std::string ZplDeleteAllCommand(const std::vector<std::string>& names);

/// The picture print jobs (direct writes). TSPL: SIZE, GAP, DIRECTION, CLS, PUTBMP, PRINT with the
/// settings as typed; DPL: the offsets padded to four digits, width and height x 10 then padded;
/// ZPL: a fixed job placing the graphic. Pure.
std::string TsplPicturePrintJob(std::string_view name, std::string_view width, std::string_view height,
                                std::string_view columnOffset, std::string_view rowOffset);
std::string DplPicturePrintJob(std::string_view name, std::string_view width, std::string_view height,
                               std::string_view columnOffset, std::string_view rowOffset,
                               const DplControlCodes& codes);
std::string ZplPicturePrintJob(std::string_view name);
/// RUN "<name>" CR LF: runs a stored TSPL template. Pure.
std::string TsplRunCommand(std::string_view name);

/// The TSPL file download of a template or font: DOWNLOAD E,"<name>" CR LF, the file, CR LF "EOP"
/// CR LF. `name` in the printer's code page. Pure.
std::vector<std::uint8_t> TsplFileDownload(std::span<const std::uint8_t> name,
                                           std::span<const std::uint8_t> file);
/// The ZPL font download: "~DSE:<name>.FNT,<size>," then the file. The size is the file's in units of
/// two bytes; a file of odd length gets one 00 byte behind it so that the printer takes every byte of
/// the file and no stray byte follows. Pure.
std::vector<std::uint8_t> ZplFontDownload(std::span<const std::uint8_t> name,
                                          std::span<const std::uint8_t> file);
/// The DPL font download: SOH "D" STX "iET" <id> <name> CR, the file size as eight upper-case
/// hexadecimal digits, the file. Pure.
std::vector<std::uint8_t> DplFontDownload(std::string_view fontId, std::span<const std::uint8_t> name,
                                          std::span<const std::uint8_t> file, const DplControlCodes& codes);

} // namespace vorn

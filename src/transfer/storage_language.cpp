/*
 * Maps a storage action, a printer model and the reported language to a command path, and builds
 * the stored names, command texts and download frames for that path. StoragePathFor makes the
 * choice from one table; callers pass its result, or the function named for that language, the
 * remaining arguments. Nothing is kept between calls, so a listing, its parser and a later delete
 * fit together only when they are given the same path, kind and control codes. The listing parsers
 * return names in the form the delete and print builders expect, which for DPL means with an
 * extension added on reading and removed again on sending.
 */
#include "transfer/storage_language.h"

#include "catalogue/builtin_groups.h"

#include <cstdio>

namespace vorn {
namespace {

// None marks a language without commands of its own for an action, which is different from a model
// missing from a group, though both end in KeyValue.
enum class Group { None, All, TsplDpl };

// None answers false without looking at the model, so a table cell holding it can never select a
// language path.
bool InTableGroup(Group group, std::string_view model) {
    switch (group) {
    case Group::None:
        return false;
    case Group::All:
        return InBuiltinGroup(model, BuiltinGroupId::GroupFileLangAll);
    case Group::TsplDpl:
        return InBuiltinGroup(model, BuiltinGroupId::GroupFileLangTsplDpl);
    }
    // Reached only with a value outside the enumerators, which then counts as membership in no
    // group.
    return false;
}

/// The group of each action for "tsc", "zpl" and "dpl".
struct PathRow {
    StorageAction action;
    Group tsc, zpl, dpl;
};

// The cells follow the field order tsc, zpl, dpl. An action without a row here resolves to
// KeyValue for every language, because the lookup then runs off the end of the table.
constexpr PathRow kPathTable[] = {
    {StorageAction::PictureCommands, Group::TsplDpl, Group::All, Group::TsplDpl},
    {StorageAction::PictureDownload, Group::All, Group::All, Group::All},
    {StorageAction::TemplateCommands, Group::TsplDpl, Group::None, Group::None},
    {StorageAction::FontCommands, Group::TsplDpl, Group::All, Group::TsplDpl},
    {StorageAction::PictureSettings, Group::TsplDpl, Group::None, Group::TsplDpl},
};

// Text goes in byte for byte without a terminating zero, so it can stand directly before binary
// data.
void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Empty pieces are kept, because the listing parsers skip lines by position: "a", CR, CR, "b"
// split at CR gives "a", "" and "b". There is always at least one piece, even for empty text. The
// separator must not be empty, or the start would never advance.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Built by count rather than from a C string, so a control code of zero still yields a string of
// length one.
std::string Char(std::uint8_t c) {
    return std::string(1, static_cast<char>(c));
}

} // namespace

// Each action has one row, so once its three comparisons fail the rest of the loop finds nothing
// and the result is KeyValue. TemplateCommands with "zpl" ends there for every model, since that
// cell is None.
StoragePath StoragePathFor(StorageAction action, std::string_view model, std::string_view ppl) {
    for (const PathRow& row : kPathTable) {
        if (row.action != action)
            continue;
        if (ppl == "tsc" && InTableGroup(row.tsc, model))
            return StoragePath::Tspl;
        if (ppl == "zpl" && InTableGroup(row.zpl, model))
            return StoragePath::Zpl;
        if (ppl == "dpl" && InTableGroup(row.dpl, model))
            return StoragePath::Dpl;
    }
    return StoragePath::KeyValue;
}

std::string LanguagePictureName(std::string_view chosenName, std::string_view model, std::string_view ppl) {
    const bool tsplDpl = InBuiltinGroup(model, BuiltinGroupId::GroupFileLangTsplDpl);
    if (ppl == "tsc" && tsplDpl)
        return TsplPictureName(chosenName);
    if (ppl == "dpl" && tsplDpl)
        return DplPictureName(chosenName);
    return ZplPictureName(chosenName);
}

// The dot stays because only three characters go: "label.prn" becomes "label.BAS".
std::string TsplTemplateName(std::string_view chosenName) {
    return DropLastChars(chosenName, 3) + "BAS";
}

// For TSPL "Arial.TTF" becomes "Arial.ttf", the lower-case ending that ParseTsplListing looks for.
// The other paths get "Arial" without its dot, and ZplFontDownload adds ".FNT" itself.
std::string LanguageFontName(std::string_view chosenName, StoragePath path) {
    if (path == StoragePath::Tspl)
        return DropLastChars(chosenName, 3) + "ttf";
    return DropLastChars(chosenName, 4);
}

// TSPL has one command for all kinds, so the sorting by kind is left to ParseTsplListing. ZPL and
// DPL already ask for one kind. KeyValue has no raw listing command and gets empty text.
std::string ListingCommand(StoragePath path, ListingKind kind, const DplControlCodes& codes) {
    switch (path) {
    case StoragePath::Tspl:
        return "~!F";
    case StoragePath::Zpl:
        return kind == ListingKind::Fonts ? "^XA\r\n^HWE:*.FNT\r\n^XZ" : "^XA\r\n^HWE:*.GRF\r\n^XZ";
    case StoragePath::Dpl:
        return Char(codes.stx) + (kind == ListingKind::Fonts ? "WF" : "WG");
    case StoragePath::KeyValue:
        break;
    }
    return {};
}

// A piece is kept whole when the mark occurs anywhere in it, and case counts. With "A.BMP", CR,
// "B.BAS", CR LF, the last two characters go and a picture listing returns "A.BMP". A reply of two
// characters or fewer gives no names and keeps the subtraction below from wrapping.
std::vector<std::string> ParseTsplListing(std::string_view reply, ListingKind kind) {
    std::vector<std::string> names;
    if (reply.size() <= 2)
        return names;
    const std::string_view mark = kind == ListingKind::Pictures    ? ".BMP"
                                  : kind == ListingKind::Templates ? ".BAS"
                                                                   : ".ttf";
    for (std::string& piece : Split(reply.substr(0, reply.size() - 2), "\r"))
        if (piece.find(mark) != std::string::npos)
            names.push_back(std::move(piece));
    return names;
}

// A third line "* E:LOGO.GRF 1234" has its colon at 3 and "GRF" at 9, so 9 + 3 - 3 - 1 = 8
// characters are taken: "LOGO.GRF". Lines without a colon or without the mark after it are passed
// over.
std::vector<std::string> ParseZplListing(std::string_view reply, ListingKind kind) {
    std::vector<std::string> names;
    const std::vector<std::string> lines = Split(reply, "\r\n");
    if (lines.size() <= 4)
        return names;
    const std::string_view mark = kind == ListingKind::Fonts ? "FNT" : "GRF";
    for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::size_t end = line.find(mark, colon + 1);
        if (end == std::string::npos)
            continue;
        names.push_back(line.substr(colon + 1, end + mark.size() - colon - 1));
    }
    return names;
}

// With CR as the code, "HDR", CR, "LOGO", CR, "AVAIL" has "AVAIL" at 9; the first 8 characters are
// kept, "HDR" is skipped and "LOGO.BMP" results. The four added characters are the ones
// DeleteCommand and DplPicturePrintJob cut off again.
std::vector<std::string> ParseDplListing(std::string_view reply, ListingKind kind,
                                         const DplControlCodes& codes) {
    std::vector<std::string> names;
    const std::size_t avail = reply.find("AVAIL");
    // With "AVAIL" at the very start there is no character to drop, and the subtraction below
    // would wrap and keep the whole reply.
    if (avail == std::string_view::npos || avail < 1)
        return names;
    const std::string_view kept = reply.substr(0, avail - 1);
    const std::vector<std::string> pieces = Split(kept, Char(codes.cr));
    const std::string_view suffix = kind == ListingKind::Fonts ? ".ttf" : ".BMP";
    for (std::size_t i = 1; i < pieces.size(); ++i)
        names.push_back(pieces[i] + std::string(suffix));
    return names;
}

// The kind matters only for DPL, whose fonts and pictures have different commands; TSPL and ZPL
// tell them apart by the extension in the name.
std::string DeleteCommand(StoragePath path, ListingKind kind, std::string_view name,
                          const DplControlCodes& codes) {
    switch (path) {
    case StoragePath::Tspl:
        return "KILL E,\"" + std::string(name) + "\"";
    case StoragePath::Zpl:
        return "^XA\r\n^IDE:" + std::string(name) + "\r\n^XZ";
    case StoragePath::Dpl:
        return Char(codes.stx) + (kind == ListingKind::Fonts ? "xE" : "xEG") + DropLastChars(name, 4) +
               Char(codes.cr);
    case StoragePath::KeyValue:
        break;
    }
    return {};
}

// Empty text for no names lets the caller leave out the write instead of sending a format with
// nothing in it.
std::string ZplDeleteAllCommand(const std::vector<std::string>& names) {
    if (names.empty())
        return {};
    std::string command = "^XA\r\n";
    for (const std::string& name : names)
        command += "^IDE:" + name + "\r\n";
    return command + "^XZ";
}

// CLS stands before PUTBMP because it empties the image buffer the picture is drawn into, and
// PRINT stands last because it prints that buffer.
std::string TsplPicturePrintJob(std::string_view name, std::string_view width, std::string_view height,
                                std::string_view columnOffset, std::string_view rowOffset) {
    std::string job = "SIZE " + std::string(width) + "mm," + std::string(height) + "mm\r\n";
    job += "GAP 0,0\r\nDIRECTION 0\r\nCLS\r\n";
    job += "PUTBMP " + std::string(columnOffset) + "," + std::string(rowOffset) + ",\"" + std::string(name) +
           "\"\r\n";
    job += "PRINT 1,1\r\n";
    return job;
}

std::string DplPicturePrintJob(std::string_view name, std::string_view width, std::string_view height,
                               std::string_view columnOffset, std::string_view rowOffset,
                               const DplControlCodes& codes) {
    // Width and height are typed in millimetres and sent in tenths.
    auto tenths = [](std::string_view text) {
        // "50" becomes "500" here, which MakeUp0 then pads. Empty text, or anything but digits
        // such as "50.5", gives an empty string.
        long value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::string();
            value = value * 10 + (c - '0');
            // Checked after every digit, so neither the next multiplication nor the final one by
            // ten can overflow, however many digits were typed.
            if (value > 100000)
                return std::string();
        }
        return text.empty() ? std::string() : std::to_string(value * 10);
    };
    const std::string stx = Char(codes.stx);
    const std::string cr = Char(codes.cr);
    std::string job = stx + "m" + cr + "\n";
    job += stx + "KcLW" + MakeUp0(tenths(width)) + ";CL" + MakeUp0(tenths(height)) + cr + "\n";
    job += stx + "L" + cr + "\n";
    job += "1Y11000" + MakeUp0(columnOffset) + MakeUp0(rowOffset) + DropLastChars(name, 4) + cr + "\n";
    job += "E" + cr + cr + "\n";
    return job;
}

// Takes no settings: the label is fixed at 600 by 480 dots with the graphic at 100,100.
std::string ZplPicturePrintJob(std::string_view name) {
    return "^XA^PW600^LL480^POI^FO100,100^XGE:" + std::string(name) + "^FS^XZ";
}

std::string TsplRunCommand(std::string_view name) {
    return "RUN \"" + std::string(name) + "\"\r\n";
}

// No length is sent; the EOP line marks the end of the file. The fixed text takes 22 bytes, so the
// reserve of 32 avoids a second allocation.
std::vector<std::uint8_t> TsplFileDownload(std::span<const std::uint8_t> name,
                                           std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> out;
    out.reserve(32 + name.size() + file.size());
    Append(out, "DOWNLOAD E,\"");
    Append(out, name);
    Append(out, "\"\r\n");
    Append(out, file);
    Append(out, "\r\nEOP\r\n");
    return out;
}

std::vector<std::uint8_t> ZplFontDownload(std::span<const std::uint8_t> name,
                                          std::span<const std::uint8_t> file) {
    // The printer takes twice the stated size in bytes; an odd file would leave its last byte behind
    // as the start of the next command, so it is evened out with a zero byte the font never reads.
    const std::size_t units = (file.size() + 1) / 2;
    std::vector<std::uint8_t> out;
    out.reserve(32 + name.size() + file.size() + 1);
    Append(out, "~DSE:");
    Append(out, name);
    Append(out, ".FNT," + std::to_string(units) + ",");
    Append(out, file);
    if (file.size() % 2 != 0)
        out.push_back(0x00);
    return out;
}

std::vector<std::uint8_t> DplFontDownload(std::string_view fontId, std::span<const std::uint8_t> name,
                                          std::span<const std::uint8_t> file, const DplControlCodes& codes) {
    // Eight digits and the terminating zero, which is left out when the size is appended. The mask
    // keeps the value within eight digits; a file of 300 bytes gives "0000012C". The file follows
    // the last digit with no separator.
    char size[9];
    std::snprintf(size, sizeof size, "%08zX", file.size() & 0xFFFFFFFFu);
    std::vector<std::uint8_t> out;
    out.reserve(32 + name.size() + file.size());
    out.push_back(codes.soh);
    out.push_back('D');
    out.push_back(codes.stx);
    Append(out, "iET");
    Append(out, fontId);
    Append(out, name);
    out.push_back(codes.cr);
    Append(out, std::string_view(size, 8));
    Append(out, file);
    return out;
}

} // namespace vorn

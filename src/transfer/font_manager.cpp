/*
 * Stores fonts on a printer and lists, deletes and test-prints them, either with key-value
 * requests or with the commands of the printer's own language. path() makes that choice from the
 * current model and printerLanguage_, so readCapacity, which asks for the language and the DPL
 * codes, has to run before a listing, download or deletion relies on it. Download checks the file
 * first, then goes through KeyValueDownload and finish, or through downloadByLanguage. Both work
 * on the shared transfer_, which holds the image, the block counts, the remaining capacity and the
 * cancel flag. The private helpers expect their caller to hold the port already.
 */
#include "transfer/font_manager.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/codepage.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "platform/text_fill.h"
#include "protocol/frames.h"
#include "protocol/text_exchange.h"
#include "tools/simple_actions.h"
#include "transfer/transfer_messages.h"

#include <algorithm>

namespace vorn {
namespace {

// downloadByLanguage looks at the cancel flag once per chunk, so up to this many bytes still go
// out after a cancel.
constexpr std::size_t kLanguageChunk = 2048;
// Pauses between the last byte of a font and the first query after it, one for each way of
// sending.
constexpr int kAfterKeyValueFontMs = 2000;
constexpr int kAfterDplFontMs = 2500;
constexpr int kAfterTsplFontMs = 3000;
constexpr int kAfterZplFontMs = 2000;
constexpr int kZplListingWaitMs = 1000;

// Reads without a bounds check, so the caller must know that four bytes exist at `at`. The casts
// come before the shifts because a byte of 0x80 or more, shifted by 24 as a plain int, would reach
// the sign bit.
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// The result keeps its dot: "Arial.TTF" gives ".ttf". A name without a dot gives an empty string,
// which CheckFontFile then treats like any extension other than ".ttf".
std::string LowerExtension(std::string_view name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : LowerAscii(name.substr(dot));
}

/// The table directory of one sfnt font at `at`: every table inside the file.
std::optional<FontFileProblem> SfntProblem(std::span<const std::uint8_t> b, std::size_t at) {
    // Has to come first: the version and the table count are read from these 12 bytes without a
    // further check.
    if (b.size() < at + 12)
        return FontFileProblem{FontFileFault::HeaderCut};
    const std::uint32_t version = Be32(b, at);
    if (version != 0x00010000u && version != 0x74727565u /* true */ && version != 0x4F54544Fu /* OTTO */)
        return FontFileProblem{FontFileFault::NoHeader};
    const std::uint16_t tables = Be16(b, at + 4);
    // The upper limit also bounds the directory, to 256 entries of 16 bytes. The refused count
    // travels in the problem so that the message can show it.
    if (tables == 0 || tables > 256)
        return FontFileProblem{FontFileFault::TableCount, tables};
    // Covers every entry the loop will read: a font at offset 0 with 10 tables needs 12 + 160 =
    // 172 bytes.
    if (b.size() < at + 12 + static_cast<std::size_t>(tables) * 16)
        return FontFileProblem{FontFileFault::DirectoryCut};
    for (std::uint16_t i = 0; i < tables; ++i) {
        const std::size_t entry = at + 12 + static_cast<std::size_t>(i) * 16;
        // Held in 64 bits so that the sum can't wrap: offset 0xFFFFFFF0 with length 0x20 would
        // give 0x10 in 32 bits and pass. Offsets count from the start of the file, not from `at`,
        // also inside a collection.
        const std::uint64_t offset = Be32(b, entry + 8);
        const std::uint64_t length = Be32(b, entry + 12);
        // A table that ends exactly at the end of the file is accepted.
        if (offset + length > b.size())
            return FontFileProblem{FontFileFault::TableBeyondEnd, i};
    }
    return std::nullopt;
}

} // namespace

std::optional<FontFileProblem> CheckFontFile(std::string_view fileName, std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return FontFileProblem{FontFileFault::Empty};
    if (LowerExtension(fileName) != ".ttf")
        return std::nullopt; // the printer's own font format: nothing of it is ours to check
    // A file under 12 bytes skips this branch and is reported by SfntProblem as HeaderCut.
    if (bytes.size() >= 12 && Be32(bytes, 0) == 0x74746366u /* ttcf */) {
        const std::uint32_t fonts = Be32(bytes, 8);
        // Makes sure the list of font offsets is complete before it is read: three fonts need 12 +
        // 12 = 24 bytes.
        if (fonts == 0 || fonts > 256 || bytes.size() < 12 + static_cast<std::size_t>(fonts) * 4)
            return FontFileProblem{FontFileFault::CollectionDamaged};
        // The first damaged font refuses the whole collection. A collection inside a collection is
        // refused too, since SfntProblem doesn't accept "ttcf" as a version.
        for (std::uint32_t i = 0; i < fonts; ++i)
            if (auto problem = SfntProblem(bytes, Be32(bytes, 12 + static_cast<std::size_t>(i) * 4)))
                return problem;
        return std::nullopt;
    }
    return SfntProblem(bytes, 0);
}

std::string FontFileMessage(const TextSource& texts, const FontFileProblem& problem) {
    std::string reason;
    const std::string number = std::to_string(problem.number);
    // Without a default branch a compiler can warn when a new fault has no text. The number is
    // filled in for TableCount and TableBeyondEnd alone; the other faults leave it unused.
    switch (problem.fault) {
    case FontFileFault::Empty:
        reason = texts.textOf("FormDLF_ErrFontEmpty");
        break;
    case FontFileFault::HeaderCut:
        reason = texts.textOf("FormDLF_ErrFontHeaderCut");
        break;
    case FontFileFault::NoHeader:
        reason = texts.textOf("FormDLF_ErrFontNoHeader");
        break;
    case FontFileFault::TableCount:
        reason = FillNumbered(texts.textOf("FormDLF_ErrFontTableCount"), {number});
        break;
    case FontFileFault::DirectoryCut:
        reason = texts.textOf("FormDLF_ErrFontDirectoryCut");
        break;
    case FontFileFault::TableBeyondEnd:
        reason = FillNumbered(texts.textOf("FormDLF_ErrFontTableBeyond"), {number});
        break;
    case FontFileFault::CollectionDamaged:
        reason = texts.textOf("FormDLF_ErrFontCollection");
        break;
    }
    return FillNumbered(texts.textOf("FormDLF_ErrFontFile"), {reason});
}

bool ValidFontId(std::string_view id) {
    if (id.size() != 2)
        return false;
    // The digit test alone would admit "50", so it is taken out here.
    if (id[0] >= '5' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9')
        return !(id[0] == '5' && id[1] == '0');
    // Letters go with a leading 9 only: "9A" and "9z" pass, "8A" does not.
    return id[0] == '9' && ((id[1] >= 'A' && id[1] <= 'Z') || (id[1] >= 'a' && id[1] <= 'z'));
}

std::string DplFontCode(std::string_view fontName, bool doubleByte) {
    const std::string code(fontName.substr(0, std::min<std::size_t>(3, fontName.size())));
    if (!doubleByte)
        return code;
    // The font name "S50" becomes "U50". The bound keeps substr from throwing on an empty name,
    // which then gives just "U".
    return "U" + code.substr(std::min<std::size_t>(1, code.size()));
}

FontManager::FontManager(PrinterSelection& selection, TransferState& transfer)
    : selection_(selection), transfer_(transfer) {}

// Worked out anew on every call, so the answer can change after readCapacity has read another
// language.
StoragePath FontManager::path() const {
    return StoragePathFor(StorageAction::FontCommands, app().CurrentModel, printerLanguage_);
}

std::string FontManager::PaperWidth() const {
    return PaperWidthTextFor(selection_);
}

// Besides reading the capacity, this refreshes the language and the codes that later commands are
// built from. The port must be held.
Capacity FontManager::readCapacity(StorageArea area) {
    ProtocolContext ctx = MakeProtocolContext(app());
    // The language comes first because the next condition already tests the new value.
    printerLanguage_ = QueryGetval(ctx, "\"ppl\"");
    // Printers that aren't set to "dpl" are not asked and keep the codes held so far, as does a
    // reply that names no known set.
    if (InBuiltinGroup(app().CurrentModel, BuiltinGroupId::GroupFileLangAll) && printerLanguage_ == "dpl")
        dplCodes_ = DplControlCodesFromReply(QueryGetval(ctx, "\"control_codes\""), dplCodes_);
    return ReadCapacity(app(), transfer_, area);
}

// Takes part in a port hold that is already there, or holds the port just for this call. If that
// fails, the result is a default Capacity and the stored language stays unchanged.
Capacity FontManager::GetSpace(StorageArea area) {
    PrinterLink& link = app().Link();
    if (link.PortHeld())
        return readCapacity(area);
    HeldPort port(link);
    if (!port.ok())
        return {};
    return readCapacity(area);
}

// Sets `replace` only when the answer is good enough to take the place of the shown list; callers
// have to look at it before they use the entries.
StorageListing FontManager::listFonts() {
    ProtocolContext ctx = MakeProtocolContext(app());
    StorageListing listing;
    const StoragePath p = path();
    if (p == StoragePath::KeyValue) {
        const std::string reply = QueryGetval(ctx, "\"fonts\"");
        if (reply.empty())
            return listing; // the list stays as it was
        listing.replace = true;
        listing.entries = ParseStorageListing(reply);
        return listing;
    }
    // The ZPL listing needs a second to gather the font directory.
    const std::string reply = QueryRaw(ctx, ListingCommand(p, ListingKind::Fonts, dplCodes_),
                                       p == StoragePath::Zpl ? kZplListingWaitMs : kTextReplyWaitMs);
    std::vector<std::string> names;
    if (p == StoragePath::Tspl)
        names = ParseTsplListing(reply, ListingKind::Fonts);
    else if (p == StoragePath::Zpl)
        names = ParseZplListing(reply, ListingKind::Fonts);
    else
        names = ParseDplListing(reply, ListingKind::Fonts, dplCodes_);
    // A listing without an answer (ZPL: without a name) leaves the list as it was.
    if (reply.empty() || (p == StoragePath::Zpl && names.empty()))
        return listing;
    // For TSPL and DPL a reply that names no font still gets here and empties the list.
    listing.replace = true;
    // The language parsers return bare names without a storage area, so each font is entered as
    // being in flash.
    for (const std::string& name : names)
        listing.entries.push_back({StorageArea::Flash, name});
    return listing;
}

// Asks with the language that was read last and doesn't query it again, so Open or GetSpace should
// come before it.
StorageListing FontManager::GetAllFonts() {
    PrinterLink& link = app().Link();
    if (link.PortHeld())
        return listFonts();
    HeldPort port(link);
    if (!port.ok())
        return {};
    return listFonts();
}

FontComponents FontManager::showComponents() const {
    FontComponents c;
    c.dplSettings =
        InBuiltinGroup(app().CurrentModel, BuiltinGroupId::GroupFileLangTsplDpl) && printerLanguage_ == "dpl";
    return c;
}

FontOpening FontManager::Open() {
    FontOpening opening;
    HeldPort port(app().Link());
    if (!port.ok())
        return opening;
    // The order matters: this call reads the language that both listFonts and showComponents
    // depend on. All of it runs under one hold of the port.
    opening.capacity = readCapacity(StorageArea::Flash);
    opening.listing = listFonts();
    opening.components = showComponents();
    return opening;
}

bool FontManager::CheckChosenName(std::string_view fileName) {
    return CheckFileNameBytes(app(), fileName);
}

// The outcome tells how far the download got: an empty path leaves NothingToDo, a failed check
// gives Refused, and the later values are set once sending is under way. The command set follows
// from the language read last; it is not asked for here.
FontDownloadResult FontManager::Download(const std::string& fontPath, StorageArea area,
                                         const std::string& fontId) {
    AppState& a = app();
    const TextSource& texts = a.Texts();
    Prompter& prompter = a.prompter();
    FontDownloadResult result;
    if (fontPath.empty())
        return result;
    // Every early return from here on reports Refused unless a later step sets another outcome.
    result.outcome = DownloadOutcome::Refused;
    // This check and the name check need no printer, so they run before the port is taken.
    if (!IsRegularFile(fontPath)) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return result;
    }
    const std::string chosen = FileNameOf(fontPath);
    if (!CheckChosenName(chosen))
        return result;
    HeldPort port(a.Link());
    if (!port.ok())
        return result;
    const paths::FileContents file = paths::readFile(fontPath, kMaxFontFileBytes);
    if (file.status == paths::ReadStatus::TooLarge) {
        ShowErrorKey(prompter, texts, "_Err_FileToBig");
        return result;
    }
    // Any other read failure gets the message of a missing file, for instance when the file
    // vanished after the check above.
    if (file.status != paths::ReadStatus::Ok) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return result;
    }
    std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    // A file that is no font is never sent: the printer would store it and fail on it later.
    if (auto problem = CheckFontFile(chosen, bytes)) {
        ShowErrorText(prompter, texts, FontFileMessage(texts, *problem));
        return result;
    }
    const StoragePath p = path();
    if (p != StoragePath::KeyValue)
        return downloadByLanguage(p, chosen, std::move(bytes), fontId, area, std::move(result));

    transfer_.Reset(kTransferPayload, 1);
    result.storedName = chosen;
    // The size is noted before the move below, which leaves `bytes` without dependable content.
    result.bytes = bytes.size();
    transfer_.image = std::move(bytes);
    // The printer gets the name with its storage prefix, while storedName keeps the plain one.
    const KeyValueEnd sent =
        KeyValueDownload(a, transfer_, "\"fonts\"", std::string(StoragePrefix(area)) + chosen, kFontPacing);
    // Taken over for every way of ending, so a cancelled or failed download reports its block
    // count too.
    result.blocks = transfer_.totalBlocks;
    switch (sent) {
    case KeyValueEnd::Sent:
        a.Link().clock().sleepMs(kAfterKeyValueFontMs);
        return finish(area, std::move(result));
    // The outcome stays Refused.
    case KeyValueEnd::NoRoom:
        return result;
    case KeyValueEnd::Cancelled:
        result.outcome = DownloadOutcome::Cancelled;
        return result;
    case KeyValueEnd::Refused:
    case KeyValueEnd::Failed:
        break;
    }
    result.outcome = DownloadOutcome::Failed;
    return result;
}

// Builds the complete download command in memory, sends it in raw chunks and then looks for the
// font in a new listing. It expects the port held and `result` already set to Refused, which the
// checks before the first write rely on.
FontDownloadResult FontManager::downloadByLanguage(StoragePath p, const std::string& chosen,
                                                   std::vector<std::uint8_t> file, const std::string& fontId,
                                                   StorageArea area, FontDownloadResult result) {
    AppState& a = app();
    PrinterLink& link = a.Link();
    const TextSource& texts = a.Texts();
    Prompter& prompter = a.prompter();
    ProtocolContext ctx = MakeProtocolContext(a);
    // Only DPL addresses fonts by id; the other languages ignore fontId, so a bad one doesn't stop
    // them.
    if (p == StoragePath::Dpl && !ValidFontId(fontId)) {
        ShowErrorKey(prompter, texts, "FormDLF_ErrFontId");
        return result;
    }
    result.storedName = LanguageFontName(chosen, p);
    // The command carries the name in the printer's code page. A name that can't be converted is
    // refused before anything is sent, and storedName keeps the unconverted text for the
    // comparison with the listing.
    const auto converted = ToCodePage(result.storedName, ctx.codePage);
    if (!converted) {
        ShowErrorKey(prompter, texts, "msgASCIIFileName");
        return result;
    }
    const std::vector<std::uint8_t> name(converted->begin(), converted->end());
    std::vector<std::uint8_t> image;
    if (p == StoragePath::Zpl)
        image = ZplFontDownload(name, file);
    else if (p == StoragePath::Tspl)
        image = TsplFileDownload(name, file);
    else
        image = DplFontDownload(fontId, name, file, dplCodes_);

    transfer_.Reset(kLanguageChunk, 2);
    // Counts the built image rather than the font file, unlike the key-value way.
    result.bytes = image.size();
    transfer_.image = std::move(image);
    // An image that fills the remaining space exactly is still sent.
    if (transfer_.remainingCapacity < static_cast<long long>(transfer_.image.size())) {
        ShowWarningKey(prompter, texts, "mNoSP");
        return result;
    }
    // Raw chunks, no reply to each; the listing afterwards tells whether the font arrived.
    const std::size_t chunks = TransferBlockCount(transfer_.image.size(), kLanguageChunk);
    transfer_.totalBlocks = static_cast<int>(chunks);
    result.blocks = static_cast<int>(chunks); // set once the transfer has started
    for (std::size_t i = 0; i < chunks; ++i) {
        // Tested before each chunk and not after the last one, so a cancel during the final chunk
        // is passed over and the listing decides.
        if (transfer_.cancelFlag) {
            link.ReleasePort();
            result.outcome = DownloadOutcome::Cancelled;
            return result;
        }
        const std::size_t from = i * kLanguageChunk;
        // The last chunk carries the rest: an image of 5000 bytes goes out as 2048, 2048 and, from
        // offset 4096, 904 bytes.
        const std::size_t n = std::min(kLanguageChunk, transfer_.image.size() - from);
        if (link.WritePortWith(SdkKind::Tspl, std::span(transfer_.image).subspan(from, n)) != SdkOk) {
            // A chunk that did not go out: the rest would go nowhere either.
            transfer_.cancelFlag = true;
            ShowErrorKey(prompter, texts, "FormGDL_ErrIO");
            result.outcome = DownloadOutcome::Failed;
            return result;
        }
        transfer_.sentBlocks = static_cast<int>(i + 1);
    }
    // The printer needs time to store the font. A listing asked for too early could lack it, and
    // the download would count as failed.
    link.clock().sleepMs(p == StoragePath::Dpl    ? kAfterDplFontMs
                         : p == StoragePath::Tspl ? kAfterTsplFontMs
                                                  : kAfterZplFontMs);
    const std::string reply = QueryRaw(ctx, ListingCommand(p, ListingKind::Fonts, dplCodes_),
                                       p == StoragePath::Zpl ? kZplListingWaitMs : kTextReplyWaitMs);
    std::vector<std::string> names;
    bool arrived = false;
    if (p == StoragePath::Dpl) {
        names = ParseDplListing(reply, ListingKind::Fonts, dplCodes_);
        const std::size_t avail = reply.find("AVAIL");
        // DPL is judged by the font id instead of the name: the reply must contain the id, and
        // "AVAIL" at index 2 or later. The test against npos is needed because npos is itself
        // greater than 1. An empty reply fails here and ends as Failed, not as Unconfirmed.
        arrived = reply.find(fontId) != std::string::npos && avail != std::string::npos && avail > 1;
    } else {
        names = p == StoragePath::Tspl ? ParseTsplListing(reply, ListingKind::Fonts)
                                       : ParseZplListing(reply, ListingKind::Fonts);
        if (reply.empty()) {
            // No listing: the transfer ends without a word, and is no success.
            result.outcome = DownloadOutcome::Unconfirmed;
            return result;
        }
        // ZPL lists fonts with an extension that storedName lacks, so "ARIAL" is looked up as
        // "ARIAL.FNT". The comparison is exact, including upper and lower case.
        const std::string listed = p == StoragePath::Zpl ? result.storedName + ".FNT" : result.storedName;
        arrived = std::find(names.begin(), names.end(), listed) != names.end();
    }
    if (!arrived) {
        // The shared flag marks a failed transfer as well as a cancelled one.
        transfer_.cancelFlag = true;
        link.ReleasePort();
        ShowErrorKey(prompter, texts, "FormGDL_ErrIO");
        result.outcome = DownloadOutcome::Failed;
        return result;
    }
    // The names that proved the arrival serve as the new list, which saves a second query.
    StorageListing listing;
    listing.replace = true;
    for (const std::string& n : names)
        listing.entries.push_back({StorageArea::Flash, n});
    result.listing = std::move(listing);
    result.capacity = ReadCapacity(a, transfer_, area);
    // The port is given back before the message, so it isn't held while the user reads it.
    link.UnholdPort();
    ShowInfoKey(prompter, texts, "_DownloadSuccess");
    result.outcome = DownloadOutcome::Completed;
    return result;
}

// Ends a key-value download. The sender has already reported success, so the font isn't looked up
// in the listing, and the outcome is Completed whatever the listing returns. Both queries need the
// port still held.
FontDownloadResult FontManager::finish(StorageArea area, FontDownloadResult result) {
    AppState& a = app();
    result.listing = listFonts();
    result.capacity = ReadCapacity(a, transfer_, area);
    a.Link().UnholdPort();
    ShowInfoKey(a.prompter(), a.Texts(), "_DownloadSuccess");
    result.outcome = DownloadOutcome::Completed;
    return result;
}

// Reports no result; a caller sees what was deleted only from a new listing. The key-value request
// names the font with its storage prefix, the language commands with the bare name.
void FontManager::deleteOne(const StorageEntry& entry) {
    ProtocolContext ctx = MakeProtocolContext(app());
    const StoragePath p = path();
    if (p == StoragePath::KeyValue)
        DeleteAndWaitForOk(ctx, "\"fonts\"", PrefixedName(entry));
    else
        QueryRaw(ctx, DeleteCommand(p, ListingKind::Fonts, entry.name, dplCodes_));
}

// An empty result means that nothing was sent, because no font was given or the port couldn't be
// held. The list isn't read again here, just the capacity.
std::optional<Capacity> FontManager::Delete(const std::optional<StorageEntry>& entry, StorageArea area) {
    if (!entry)
        return std::nullopt;
    HeldPort port(app().Link());
    if (!port.ok())
        return std::nullopt;
    deleteOne(*entry);
    return readCapacity(area);
}

std::optional<Capacity> FontManager::DeleteAll(const std::vector<StorageEntry>& entries, StorageArea area) {
    HeldPort port(app().Link());
    if (!port.ok())
        return std::nullopt;
    // One hold covers the whole run, and the language is read again only afterwards, so every font
    // is deleted with the same command set. An empty list still returns the capacity.
    for (const StorageEntry& entry : entries)
        deleteOne(entry);
    return readCapacity(area);
}

// Merely advice for the window: TestPrint doesn't ask it, and TestPrintJob has forms for further
// protocols.
bool FontManager::TestPrintAllowed() const {
    const int protocol = app().Link().CurrentProtocol();
    return protocol == ProtocolTspl || protocol == ProtocolZpl;
}

std::vector<std::uint8_t> FontManager::TestPrintJob(const StorageEntry& entry,
                                                    const FontTestPrint& print) const {
    const AppState& a = app();
    const std::string& model = a.CurrentModel;
    const int protocol = selection_.App().Link().CurrentProtocol();
    const std::string& font = entry.name;
    const std::string& text = print.text;
    const bool tsplDpl = InBuiltinGroup(model, BuiltinGroupId::GroupFileLangTsplDpl);
    std::string job;
    // The order of the branches decides: the model group comes before the language, and the
    // language "dpl" before the protocol, because such a printer must get DPL whatever protocol
    // the link reports.
    if (InGroup(model, selection_.List("Kempa_PrintFontText"))) {
        job = "^XA\r\n^CI28\r\n^FO50,50\r\n^A@N,40,40,E:" + font + "\r\n^FD" + text + "^FS\r\n^XZ\r\n";
    } else if (tsplDpl && printerLanguage_ == "dpl") {
        const std::string stx(1, static_cast<char>(dplCodes_.stx));
        const std::string cr(1, static_cast<char>(dplCodes_.cr));
        // Multiplies by ten: "100" gives "1000". Text that doesn't start with a number, and
        // negative values, give "0".
        auto tenths = [](const std::string& v) {
            const long n = std::strtol(v.c_str(), nullptr, 10);
            return std::to_string(std::max(0L, n) * 10);
        };
        job = stx + "m" + cr + "\n";
        job += stx + "KcLW" + tenths(print.paperWidth) + ";CL" + tenths(print.paperHeight) + cr + "\n";
        job += stx + "L" + cr + "\n";
        // The record has fields of fixed width, so the offsets are padded to four digits: font
        // "S50" with both offsets at 20 starts "1911S5000200020". CorrectFontSizeField keeps
        // offsets within 1-9999, which fits.
        job += "1911" + DplFontCode(font, print.doubleByte) + MakeUp0(print.rowOffset) +
               MakeUp0(print.columnOffset) + "P010" + "P010" + text + cr + "\n";
        job += "E" + cr + cr + "\n";
    } else if (protocol == ProtocolCpcl) {
        // The font is given by number here and the entry's name isn't used; the same holds for
        // EPL, and the last branch sends the text alone.
        job = "! 0 20 20 60 1\r\nT 9 0 8 8 " + text + "\r\nFORM\r\nPRINT\r\n";
    } else if (protocol == ProtocolTspl || (tsplDpl && printerLanguage_ == "tsc")) {
        job = "SIZE " + print.printableWidth + " mm," + print.printableHeight +
              " mm\r\nCLS\r\nTEXT 10,10,\"" + font + "\",0,48,48,\"" + text + "\"\r\nPRINT 1,1\r\n";
    } else if (protocol == ProtocolZpl) {
        job = "^XA\r\n^A@N,50,50," + PrefixedName(entry) + "\r\n^FO100,100\r\n^FD" + text + "^FS\r\n^XZ\r\n";
    } else if (protocol == ProtocolEpl) {
        job = "N\r\nTibo,10,0,1,2,2,N,\"" + text + "\"\r\nP1\r\n";
    } else {
        job = text + "\r\n";
    }
    // 65001 is the code page number of UTF-8. If the text can't be converted, the job goes out
    // with the bytes it has.
    const codepage::Encoded encoded = codepage::fromUtf8(job, print.utf8 ? 65001 : a.SystemAnsiCodePage());
    if (encoded.ok)
        return encoded.bytes;
    return std::vector<std::uint8_t>(job.begin(), job.end());
}

bool FontManager::TestPrint(const std::optional<StorageEntry>& entry, const FontTestPrint& print) {
    if (!entry)
        return false;
    AppState& a = app();
    PrinterLink& link = a.Link();
    // Held by hand instead of through HeldPort, so each way out has to give the port back itself,
    // including the one after a failed hold.
    if (!link.HoldPort()) {
        link.UnholdPort();
        return false;
    }
    const std::vector<std::uint8_t> job = TestPrintJob(*entry, print);
    const int written = link.WritePortWith(SdkKind::Tspl, job);
    // The port is given back in either case: no action leaves it open.
    link.UnholdPort();
    if (written != SdkOk) {
        a.prompter().error(a.Texts().textOf("_MSG_Title_Error"),
                           ErrorTextWithCode(a.Texts(), "_Err_WriteData", written));
        return false;
    }
    return true;
}

// Returns a usable number for any input, so the caller can write the result straight back into the
// field.
std::string CorrectFontSizeField(FontSizeField field, std::string_view text, bool dpl, int paperWidth) {
    long value = 0;
    bool digits = !text.empty();
    // One character that isn't a digit discards the whole text: "12a" and "-5" both count as 0 and
    // end at the lower limit.
    for (char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        // The cap keeps long input from overflowing: the next step is at most 10000009, which fits
        // a long.
        value = std::min(value * 10 + (c - '0'), 1000000L);
    }
    if (!digits)
        value = 0; // an empty field counts as 0 first
    long low = 1, high = 9999;
    switch (field) {
    case FontSizeField::PrintableWidth:
        low = dpl ? 1 : 10;
        // The upper limit must not fall below the lower one, since std::clamp is undefined then.
        // With a paper width of 0 both are 10, and every input gives "10".
        high = dpl ? 999 : std::max(10, paperWidth);
        break;
    case FontSizeField::PrintableHeight:
        low = dpl ? 1 : 10;
        high = dpl ? 999 : 210;
        break;
    case FontSizeField::Offset:
        break;
    }
    return std::to_string(std::clamp(value, low, high));
}

} // namespace vorn

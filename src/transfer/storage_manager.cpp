/*
 * Carries out the storage window's actions on pictures, templates and automatic templates:
 * listing, printing, deleting, downloading and switching the automatic mode. Open comes first,
 * because the language and control codes it reads decide through pathFor whether an action uses
 * key-value commands or those of a language. Listings also fill lastAutoform_ and
 * zplPictureNames_, which later prints and deletes use in place of rows passed in, so these need a
 * listing beforehand. Public actions take the port for their own duration, while the private
 * helpers work on a port already held. Download sends a file as one write or in blocks and then
 * lists the storage again.
 */
#include "transfer/storage_manager.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "protocol/frames.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"
#include "transfer/picture_conversion.h"
#include "transfer/transfer_messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sys/stat.h>

namespace vorn {
namespace {

/// The SDK model name of the storage window's ESC printer object.
constexpr std::string_view kEscObjectModel = "Brisk";
/// Largest template file taken: templates are label programs of a few KB.
constexpr std::size_t kMaxTemplateBytes = 16u * 1024 * 1024;
/// Waits of the storage commands.
constexpr int kAfterTransferMs = 1000;
// Lies between the single write of a picture in a language's form and the listing that looks for
// it.
constexpr int kLanguagePictureWaitMs = 1000;
// Lies between the single write of a TSPL template and the read that clears away the printer's
// reply.
constexpr int kTemplateDownloadWaitMs = 2000;
// Used between two automatic-template commands, in printing and deleting alike, and not before the
// first: three names cost 200 ms.
constexpr int kAutoTemplateGapMs = 100;
// Keeps save_param and the reset that follows it apart.
constexpr int kSaveParamWaitMs = 1000;

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. "é.bmp"
// is six bytes but counts as five.
std::size_t CharCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Empty entries are dropped, so "R_A,,E_B" gives two and an empty reply gives none.
// ParseStorageListing relies on this when it reads the first character of each entry.
std::vector<std::string> SplitEntries(std::string_view reply) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= reply.size()) {
        const std::size_t comma = reply.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? reply.size() : comma;
        if (end > start)
            entries.emplace_back(reply.substr(start, end - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

std::string Join(const std::vector<std::string>& names, std::string_view separator) {
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            line += separator;
        line += names[i];
    }
    return line;
}

// Automatic templates count as templates: the language commands have no separate kind for them.
ListingKind KindOf(StorageFileType type) {
    return type == StorageFileType::Picture ? ListingKind::Pictures : ListingKind::Templates;
}

StorageAction CommandsOf(StorageFileType type) {
    return type == StorageFileType::Picture ? StorageAction::PictureCommands
                                            : StorageAction::TemplateCommands;
}

} // namespace

// The quotes are part of the key, as callers put it into the command unchanged. AutoTemplate
// leaves the switch and shares the final return.
std::string_view StorageKey(StorageFileType type) {
    switch (type) {
    case StorageFileType::Picture:
        return "\"bitmaps\"";
    case StorageFileType::Template:
        return "\"labels\"";
    case StorageFileType::AutoTemplate:
        break;
    }
    return "\"autoform\"";
}

// "R_LOGO.GRF" becomes RAM and "LOGO.GRF". A first letter other than R counts as flash, and an
// entry of one or two characters still gives a row, with an empty name.
std::vector<StorageEntry> ParseStorageListing(std::string_view reply) {
    std::vector<StorageEntry> rows;
    for (const std::string& entry : SplitEntries(reply)) {
        StorageEntry row;
        row.area = entry[0] == 'R' ? StorageArea::Ram : StorageArea::Flash;
        row.name = entry.size() > 2 ? entry.substr(2) : std::string();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Puts back the prefix that ParseStorageListing took off: flash and "LOGO.GRF" give "E_LOGO.GRF".
std::string PrefixedName(const StorageEntry& entry) {
    return std::string(StoragePrefix(entry.area)) + entry.name;
}

// For templates the language becomes part of the name: "label.txt" with "ZPL" is stored as
// "label.zpl.prn". The dot before the language is the one left over from the chosen name. Pictures
// ignore the language.
std::string KeyValueStoredName(StorageFileType type, std::string_view chosenName,
                               std::string_view templateLanguage) {
    if (type == StorageFileType::Picture)
        return ZplPictureName(chosenName);
    return DropLastChars(chosenName, 3) + LowerAscii(templateLanguage) + ".prn";
}

StorageManager::StorageManager(PrinterSelection& selection, TransferState& transfer, StorageVariant variant)
    : selection_(selection), transfer_(transfer), variant_(variant) {}

// Uses the language Open last read, not a fresh query. An empty answer to that query matches no
// language and so leads to KeyValue.
StoragePath StorageManager::pathFor(StorageAction action) const {
    // The compact window never reads the printer's language: it always speaks key-value.
    if (variant_ == StorageVariant::Lirn)
        return StoragePath::KeyValue;
    return StoragePathFor(action, app().CurrentModel, printerLanguage_);
}

// The download builders take the name as bytes in the printer's code page. Nothing comes back when
// the name cannot be converted, and Download then refuses the file instead of sending an altered
// name.
std::optional<std::vector<std::uint8_t>> StorageManager::ansiName(std::string_view name) const {
    const auto converted = ToCodePage(name, context().codePage);
    if (!converted)
        return std::nullopt;
    return std::vector<std::uint8_t>(converted->begin(), converted->end());
}

// Either the current or the listed model name being in the group is enough.
bool StorageManager::TemplatesEnabled() const {
    if (variant_ == StorageVariant::Lirn)
        return false;
    return InBuiltinGroup(app().CurrentModel, BuiltinGroupId::GroupTemplates) ||
           InBuiltinGroup(app().ListedModel, BuiltinGroupId::GroupTemplates);
}

// The settings row goes with the jobs that use it. Under "zpl" the table gives no path for it,
// which matches the fixed ZPL print job.
bool StorageManager::PrintSettingsShown(StorageFileType type) const {
    return type == StorageFileType::Picture &&
           pathFor(StorageAction::PictureSettings) != StoragePath::KeyValue;
}

std::string StorageManager::PrintSettingsUnit() const {
    return printerLanguage_ == "dpl" ? "m" : "mm";
}

Capacity StorageManager::Open() {
    AppState& a = app();
    PrinterLink& link = a.Link();
    // Makes the first direct print after this opening go through the TSPL open and close again.
    directPrintOpened_ = false;
    if (variant_ == StorageVariant::Full && link.CurrentSdkKind() != SdkKind::Esc) {
        // An ESC printer's own object is the one it was selected with; the others get one for the
        // window, as the printer object of the ESC commands.
        const int created = link.CreateEscPrinterObject(kEscObjectModel);
        // A failed creation is reported but does not end the opening; the capacity and language
        // are still read.
        if (created != SdkOk)
            a.prompter().error(a.Texts().textOf("_MSG_Title_Error"),
                               ErrorTextWithCode(a.Texts(), "_Err_CreatePrinter", created));
    }
    HeldPort port(link);
    if (!port.ok())
        return {};
    // Opening reads flash, whichever area is chosen later; GetSpace serves the other one.
    Capacity capacity = ReadCapacity(app(), transfer_, StorageArea::Flash);
    if (variant_ == StorageVariant::Full) {
        ProtocolContext ctx = context();
        printerLanguage_ = QueryGetval(ctx, "\"ppl\"");
        // The control codes matter only for DPL commands, so they are asked for only when that
        // language is in force. The codes held so far are passed along with the reply.
        if (InBuiltinGroup(a.CurrentModel, BuiltinGroupId::GroupFileLangAll) && printerLanguage_ == "dpl")
            dplCodes_ = DplControlCodesFromReply(QueryGetval(ctx, "\"control_codes\""), dplCodes_);
    }
    return capacity;
}

void StorageManager::Close() {
    app().Link().UnholdPort();
}

// The byte rules apply to both windows and come first. The compact window stops there; the full
// one also limits the number of characters.
bool StorageManager::CheckChosenName(std::string_view fileName) {
    AppState& a = app();
    const TextSource& texts = a.Texts();
    Prompter& prompter = a.prompter();
    if (!CheckFileNameBytes(a, fileName))
        return false;
    if (variant_ == StorageVariant::Lirn)
        return true;
    const std::size_t chars = CharCount(fileName);
    if (InBuiltinGroup(a.CurrentModel, BuiltinGroupId::GroupFileLangTsplDpl) && printerLanguage_ == "dpl" &&
        chars >= 20) {
        error1102_ = ReplaceAll(texts.textOf("_Error_1102"), "17", "16");
        ShowErrorText(prompter, texts, *error1102_);
        return false;
    }
    // Seventeen characters pass and eighteen do not, with the extension included in the count.
    if (chars >= 18) {
        ShowErrorText(prompter, texts, error1102_ ? *error1102_ : texts.textOf("_Error_1102"));
        return false;
    }
    return true;
}

Capacity StorageManager::GetSpace(StorageArea area) {
    PrinterLink& link = app().Link();
    // When an action already holds the port, the read uses that hold. Taking another here would
    // give the port back at the end of this call, while the outer action still needs it.
    if (link.PortHeld())
        return ReadCapacity(app(), transfer_, area);
    HeldPort port(link);
    if (!port.ok())
        return {};
    return ReadCapacity(app(), transfer_, area);
}

// The port must already be held. For automatic templates it also refreshes lastAutoform_ and reads
// whether the mode is on.
StorageListing StorageManager::listKeyValue(StorageFileType type) {
    PrinterLink& link = app().Link();
    ProtocolContext ctx = context();
    std::array<std::uint8_t, kTextReplyCapacity> dropped{};
    std::uint32_t count = 0;
    // Whatever the printer still had to say after an earlier automatic-template command is read away
    // first, and a template listing's trailing part after it.
    if (type == StorageFileType::AutoTemplate)
        link.ReadPortWith(SdkKind::Tspl, dropped.data(), kTextReplyCapacity, count);
    const std::string reply = QueryGetval(ctx, StorageKey(type));
    if (type == StorageFileType::Template)
        link.ReadPortWith(SdkKind::Tspl, dropped.data(), kTextReplyCapacity, count);

    StorageListing listing;
    // Set even for an empty reply, so here no entries means an empty list on screen;
    // listByLanguage treats an empty reply as no answer and leaves the list alone.
    listing.replace = true;
    listing.entries = ParseStorageListing(reply);
    if (type == StorageFileType::AutoTemplate) {
        // Kept with the area prefix, because the key-value print and delete send these entries
        // back as they came. The line shown drops it: "E_A,E_B" is kept as "E_A" and "E_B" and
        // shown as "A,B".
        lastAutoform_ = SplitEntries(reply);
        std::vector<std::string> names;
        for (const StorageEntry& entry : listing.entries)
            names.push_back(entry.name);
        listing.autoLine = Join(names, ",");
        listing.autoformOn = QueryGetval(ctx, "\"autoform_switch\"") == "on";
    }
    return listing;
}

// The port must already be held, and the path must be a language's: for KeyValue the command text
// would be empty.
StorageListing StorageManager::listByLanguage(StorageFileType type, StoragePath path) {
    PrinterLink& link = app().Link();
    ProtocolContext ctx = context();
    if (type == StorageFileType::AutoTemplate) {
        std::array<std::uint8_t, kTextReplyCapacity> dropped{};
        std::uint32_t count = 0;
        link.ReadPortWith(SdkKind::Tspl, dropped.data(), kTextReplyCapacity, count);
    }
    const ListingKind kind = KindOf(type);
    const std::string reply = QueryRaw(ctx, ListingCommand(path, kind, dplCodes_));
    StorageListing listing;
    if (reply.empty())
        return listing; // no answer: the list stays as it was
    std::vector<std::string> names;
    switch (path) {
    case StoragePath::Tspl:
        names = ParseTsplListing(reply, kind);
        break;
    case StoragePath::Zpl:
        names = ParseZplListing(reply, kind);
        // DeleteAll builds its single command from these names. A reply without pictures empties
        // them; no reply leaves the earlier ones.
        if (kind == ListingKind::Pictures)
            zplPictureNames_ = names;
        break;
    case StoragePath::Dpl:
        names = ParseDplListing(reply, kind, dplCodes_);
        break;
    case StoragePath::KeyValue:
        break;
    }
    listing.replace = true;
    // These names carry no area prefix, so every row is marked flash, the E storage that the
    // language delete commands address.
    for (const std::string& name : names)
        listing.entries.push_back({StorageArea::Flash, name});
    if (type == StorageFileType::AutoTemplate) {
        // Bare names here, unlike the key-value case, since TsplRunCommand and DeleteCommand take
        // them without a prefix. Both forms share one member, so its contents suit only the path
        // that listed them.
        lastAutoform_ = names;
        listing.autoLine = Join(names, ",");
    }
    return listing;
}

// Needs the port held, so that Download can list within its own hold and List can take one around
// it.
StorageListing StorageManager::listAny(StorageFileType type) {
    const StoragePath path = pathFor(CommandsOf(type));
    return path == StoragePath::KeyValue ? listKeyValue(type) : listByLanguage(type, path);
}

StorageListing StorageManager::List(StorageFileType type, StorageArea area) {
    (void)area; // a listing holds both areas; the area only matters for what is done with a row
    HeldPort port(app().Link());
    // The default listing does not ask for a replacement, so a port that fails to open leaves the
    // shown list as it was.
    if (!port.ok())
        return {};
    return listAny(type);
}

// Sends either one key-value command per item or jobs in the printer's language. Automatic
// templates need no entry, as they print everything in lastAutoform_, so a listing must have come
// first.
bool StorageManager::Print(StorageFileType type, const std::optional<StorageEntry>& entry,
                           const PictureSettings& settings, const std::string& imagePosition) {
    AppState& a = app();
    PrinterLink& link = a.Link();
    // After this test entry holds a value for pictures and templates, which the dereferences below
    // depend on.
    if (!entry && type != StorageFileType::AutoTemplate) {
        // Only the picture section says so; the template section does nothing.
        if (type == StorageFileType::Picture)
            a.prompter().information(a.Texts().textOf("_MSG_Title_Warn"), a.Texts().textOf("msgsi"));
        return false;
    }
    HeldPort port(link);
    if (!port.ok())
        return false;
    ProtocolContext ctx = context();
    const StoragePath path = pathFor(CommandsOf(type));
    if (path == StoragePath::KeyValue) {
        switch (type) {
        case StorageFileType::Picture:
            // SendSetvalLower returns true on failure, so a true result ends the print before the
            // picture is requested at a stale position.
            if (variant_ == StorageVariant::Lirn && SendSetvalLower(ctx, "\"pic_start_pos\"", imagePosition))
                return false;
            return SendStorageDo(ctx, "\"print\"", "\"bitmaps\"", entry->name);
        case StorageFileType::Template:
            return SendStorageDo(ctx, "\"print\"", "\"labels\"", PrefixedName(*entry));
        case StorageFileType::AutoTemplate:
            for (std::size_t i = 0; i < lastAutoform_.size(); ++i) {
                if (i > 0)
                    link.clock().sleepMs(kAutoTemplateGapMs);
                // The first failed write ends the run; the templates before it have already been
                // sent.
                if (!SendStorageDo(ctx, "\"print\"", "\"autoform\"", lastAutoform_[i]))
                    return false;
            }
            // With no names listed nothing was sent, and that counts as not printed.
            return !lastAutoform_.empty();
        }
        return false;
    }

    std::vector<std::string> jobs;
    if (type == StorageFileType::Picture) {
        if (path == StoragePath::Tspl)
            jobs.push_back(TsplPicturePrintJob(entry->name, settings.width, settings.height,
                                               settings.columnOffset, settings.rowOffset));
        else if (path == StoragePath::Dpl)
            jobs.push_back(DplPicturePrintJob(entry->name, settings.width, settings.height,
                                              settings.columnOffset, settings.rowOffset, dplCodes_));
        else
            jobs.push_back(ZplPicturePrintJob(entry->name));
    } else if (type == StorageFileType::Template) {
        // The path needs no look here: the table gives template commands no language but TSPL.
        jobs.push_back(TsplRunCommand(entry->name));
    } else {
        for (const std::string& name : lastAutoform_)
            jobs.push_back(TsplRunCommand(name));
    }
    // Happens when no automatic template has been listed; leaving here avoids opening the port for
    // nothing.
    if (jobs.empty())
        return false;

    // The first direct print of the window opens the port through the TSPL object and closes it after
    // its writes; the later ones write through the port the action holds.
    const bool firstDirect = !directPrintOpened_;
    if (firstDirect) {
        const int opened = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
        if (!OpenSucceeded(opened)) {
            a.prompter().error(a.Texts().textOf("_MSG_Title_Error"),
                               ErrorTextWithCode(a.Texts(), "_Err_OpenPort", opened));
            return false;
        }
        // Set only after a successful open, so after a failed one the next print tries it again.
        directPrintOpened_ = true;
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i > 0)
            link.clock().sleepMs(kAutoTemplateGapMs);
        const auto bytes = ToCodePage(jobs[i], ctx.codePage);
        // When the job cannot be converted to the code page, its text is sent unconverted. The
        // reference points into bytes or jobs, both of which outlast the write.
        const std::string& text = bytes ? *bytes : jobs[i];
        link.WritePortWith(SdkKind::Tspl,
                           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    if (firstDirect)
        link.ClosePort();
    // True means the jobs were handed to the port; no reply from the printer is read.
    return true;
}

// Needs the port held. Automatic templates may come here only on a language path, because the
// key-value branch would address them as "labels"; Delete sends their key-value command itself.
bool StorageManager::deleteOne(StorageFileType type, const StorageEntry& entry) {
    ProtocolContext ctx = context();
    const StoragePath path = pathFor(CommandsOf(type));
    if (path != StoragePath::KeyValue) {
        // The reply is not examined, so a language delete reports success once it has been sent.
        QueryRaw(ctx, DeleteCommand(path, KindOf(type), entry.name, dplCodes_));
        return true;
    }
    // Waiting for the "OK" takes that reply off the port before Delete or DeleteAll asks for the
    // capacity, whose answer must be a number.
    if (type == StorageFileType::Picture)
        return DeleteAndWaitForOk(ctx, "\"bitmaps\"", PrefixedName(entry));
    return SendStorageDo(ctx, "\"delete\"", "\"labels\"", PrefixedName(entry));
}

// Returns a capacity only after a picture delete; in the other cases the caller has no new figures
// to show. The area chooses which capacity is read, while the file's own area comes from its
// entry.
std::optional<Capacity> StorageManager::Delete(StorageFileType type, const std::optional<StorageEntry>& entry,
                                               StorageArea area) {
    AppState& a = app();
    PrinterLink& link = a.Link();
    if (!entry && type != StorageFileType::AutoTemplate) {
        if (type == StorageFileType::Picture)
            a.prompter().information(a.Texts().textOf("_MSG_Title_Warn"), a.Texts().textOf("msgsi"));
        return std::nullopt;
    }
    HeldPort port(link);
    if (!port.ok())
        return std::nullopt;
    if (type == StorageFileType::AutoTemplate) {
        ProtocolContext ctx = context();
        const StoragePath path = pathFor(StorageAction::TemplateCommands);
        // Unlike printing, a failed command does not stop the loop, and the remaining templates
        // are still tried.
        for (std::size_t i = 0; i < lastAutoform_.size(); ++i) {
            if (i > 0)
                link.clock().sleepMs(kAutoTemplateGapMs);
            if (path == StoragePath::KeyValue)
                SendStorageDo(ctx, "\"delete\"", "\"autoform\"", lastAutoform_[i]);
            else
                deleteOne(type, {StorageArea::Flash, lastAutoform_[i]});
        }
        // The names are used up, so another print or delete sends nothing until the next listing.
        lastAutoform_.clear();
        return std::nullopt;
    }
    // The result is not used; the capacity is read either way and shows what the storage now
    // holds.
    deleteOne(type, *entry);
    if (type == StorageFileType::Picture)
        return ReadCapacity(app(), transfer_, area);
    return std::nullopt;
}

std::optional<Capacity>
StorageManager::DeleteAll(StorageFileType type, const std::vector<StorageEntry>& entries, StorageArea area) {
    // Handed over before the port is taken, because Delete takes it itself. The entries are not
    // used, as the names come from lastAutoform_.
    if (type == StorageFileType::AutoTemplate)
        return Delete(type, std::nullopt, area);
    HeldPort port(app().Link());
    if (!port.ok())
        return std::nullopt;
    if (type == StorageFileType::Picture && pathFor(StorageAction::PictureCommands) == StoragePath::Zpl) {
        // One command for every name the last ZPL listing of this window kept; none kept, none sent.
        const std::string command = ZplDeleteAllCommand(zplPictureNames_);
        if (!command.empty()) {
            ProtocolContext ctx = context();
            QueryRaw(ctx, command);
        }
    } else {
        // Each row goes with its own area prefix on the key-value path, so one call can clear
        // files from both RAM and flash.
        for (const StorageEntry& entry : entries)
            deleteOne(type, entry);
    }
    if (type == StorageFileType::Picture)
        return ReadCapacity(app(), transfer_, area);
    return std::nullopt;
}

// Writes the new mode, saves it and then resets the printer. Only done says whether that went
// through: nowOn is set before the write and already holds the wanted mode when the write fails.
AutoformSwitchResult StorageManager::SwitchAutoform(bool currentlyOn) {
    PrinterLink& link = app().Link();
    AutoformSwitchResult result;
    {
        // The hold is limited to this block, so that it has ended before the reset command is
        // sent.
        HeldPort port(link);
        if (!port.ok())
            return result;
        ProtocolContext ctx = context();
        result.nowOn = !currentlyOn;
        // True means the write failed; returning here leaves the printer running, with nothing
        // saved and no reset.
        if (SendSetvalLower(ctx, "\"autoform_switch\"", result.nowOn ? "on" : "off"))
            return result;
        // Saving comes before the reset, so that the new mode is stored when the printer starts
        // again.
        WriteFrame(ctx, BuildDoFrame("\"save_param\"", ctx.codePage));
        link.clock().sleepMs(kSaveParamWaitMs);
        link.ReleasePort();
    }
    ProtocolContext ctx = context();
    // The printer takes the new mode when it starts again.
    SendDoCommand(ctx, "\"reset_printer\"");
    result.done = true;
    return result;
}

// Checks the request and the file name before touching the port, then prepares the data and sends
// it by the path in force. A language path is finished within this method; the key-value path goes
// through KeyValueDownload and finishTransfer. Messages for refusals are shown along the way, so
// the caller only needs the outcome.
DownloadResult StorageManager::Download(const DownloadRequest& request) {
    AppState& a = app();
    PrinterLink& link = a.Link();
    const TextSource& texts = a.Texts();
    Prompter& prompter = a.prompter();
    DownloadResult result;

    // The compact window handles pictures only, whatever type the request names.
    const StorageFileType type = variant_ == StorageVariant::Lirn ? StorageFileType::Picture : request.type;
    // Asked for before the file is looked at, because the key-value name of a template contains
    // the language.
    if (type != StorageFileType::Picture && request.templateLanguage.empty()) {
        ShowErrorKey(prompter, texts, "_Err_Select_PPL");
        result.outcome = DownloadOutcome::Refused;
        return result;
    }
    // No chosen path ends quietly with the default outcome. For an automatic template it goes on
    // to the next test, which reports a missing file.
    if (request.path.empty() && type != StorageFileType::AutoTemplate)
        return result;
    if (!IsRegularFile(request.path)) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        result.outcome = DownloadOutcome::Refused;
        return result;
    }
    const std::string chosen = FileNameOf(request.path);
    // Set in advance, so that each early return below counts as a refusal until a later step sets
    // another outcome.
    result.outcome = DownloadOutcome::Refused;
    if (!CheckChosenName(chosen))
        return result;

    HeldPort port(link);
    if (!port.ok())
        return result;
    // finishTransfer reads the type back from here, which carries the compact window's forced
    // Picture along.
    transfer_.fileType = static_cast<int>(type);
    ProtocolContext ctx = context();

    std::vector<std::uint8_t> image;
    if (type == StorageFileType::Picture) {
        // Writes the converted picture to the work file, which the width check and the loading
        // below read. The steps must keep this order, or they would see an earlier picture.
        const ConversionResult converted =
            ConvertPictureToMono(request.path, request.scale, a.PictureWorkFile(), prompter, texts);
        if (!converted.ok) {
            // A failure without a message ends the download silently.
            if (!converted.errorMessage.empty())
                ShowErrorText(prompter, texts, converted.errorMessage);
            return result;
        }
        // Asked on the held port, since the greatest width in dots depends on the printer's
        // resolution. An unusable reply is shown to the user in the message.
        const std::string dpiReply = QueryGetval(ctx, "\"dpi\"");
        const auto dpi = ParseDpiReply(dpiReply, variant_ == StorageVariant::Full);
        if (!dpi) {
            ShowErrorText(prompter, texts, ReplaceAll(texts.textOf("FormDLFile_ErrDpi"), "{0}", dpiReply));
            return result;
        }
        if (!CheckMonoWidth(a.PictureWorkFile(), MaxDotsForDpi(*dpi), prompter, texts))
            return result;
        const auto bitmap = LoadWorkingBitmap(a.PictureWorkFile());
        if (!bitmap) {
            ShowErrorKey(prompter, texts, "_Err_FileNotExist");
            return result;
        }
        transfer_.Reset(kTransferPayload, 1);
        const StoragePath path = pathFor(StorageAction::PictureDownload);
        if (path != StoragePath::KeyValue) {
            // The language's own download: one write of the picture in that language's form, then the
            // listing tells whether it arrived.
            result.storedName = LanguagePictureName(chosen, a.CurrentModel, printerLanguage_);
            const auto name = ansiName(result.storedName);
            if (!name) {
                ShowErrorKey(prompter, texts, "msgASCIIFileName");
                return result;
            }
            std::vector<std::uint8_t> bytes;
            if (path == StoragePath::Zpl) {
                bytes = PackZplGraphic(*bitmap, *name);
            } else if (path == StoragePath::Tspl) {
                bytes = TsplBmpDownload(*name, *bitmap);
            } else {
                // DPL takes the picture file itself, which must then be the BMP its command names.
                if (PictureFormatOfPath(request.path) != PictureFormat::Bmp) {
                    ShowErrorKey(prompter, texts, "_E_IC");
                    return result;
                }
                const paths::FileContents file = paths::readFile(request.path, kMaxPictureFileBytes);
                if (file.status != paths::ReadStatus::Ok) {
                    ShowErrorKey(prompter, texts, "_Err_FileNotExist");
                    return result;
                }
                bytes = PackDplImage(
                    std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()),
                    *name, dplCodes_);
            }
            result.bytes = bytes.size();
            // The whole picture goes out in one write, without the room check or the block replies
            // of the key-value path, which is why the listing below has to serve as evidence.
            link.WritePortWith(SdkKind::Tspl, bytes);
            link.clock().sleepMs(kLanguagePictureWaitMs);
            StorageListing listing = listAny(StorageFileType::Picture);
            // An empty listing, or no answer at all, leaves the outcome Unconfirmed; no success
            // message is shown and no capacity is read.
            if (listing.entries.empty()) {
                result.outcome = DownloadOutcome::Unconfirmed;
                result.listing = std::move(listing);
                return result;
            }
            result.listing = std::move(listing);
            result.capacity = ReadCapacity(app(), transfer_, request.area);
            // Given back before the success message, so the port is not held while it is shown.
            // HeldPort calls UnholdPort once more on return.
            link.UnholdPort();
            ShowInfoKey(prompter, texts, "_DownloadSuccess");
            result.outcome = DownloadOutcome::Completed;
            return result;
        }
        result.storedName = KeyValueStoredName(type, chosen, request.templateLanguage);
        image = PackPrinterBitmap(*bitmap);
    } else {
        const paths::FileContents file = paths::readFile(request.path, kMaxTemplateBytes);
        if (file.status == paths::ReadStatus::TooLarge) {
            ShowErrorKey(prompter, texts, "_Err_FileToBig");
            return result;
        }
        if (file.status != paths::ReadStatus::Ok) {
            ShowErrorKey(prompter, texts, "_Err_FileNotExist");
            return result;
        }
        image.assign(file.bytes.begin(), file.bytes.end());
        transfer_.Reset(kTransferPayload, 1);
        // Template commands have only TSPL as a language path, so everything else goes on to the
        // key-value transfer below.
        if (pathFor(StorageAction::TemplateCommands) == StoragePath::Tspl) {
            result.storedName = TsplTemplateName(chosen);
            const auto name = ansiName(result.storedName);
            if (!name) {
                ShowErrorKey(prompter, texts, "msgASCIIFileName");
                return result;
            }
            const std::vector<std::uint8_t> bytes = TsplFileDownload(*name, image);
            // Counts the command text around the file as well, whereas the key-value path reports
            // the size of the file data alone.
            result.bytes = bytes.size();
            link.WritePortWith(SdkKind::Tspl, bytes);
            link.clock().sleepMs(kTemplateDownloadWaitMs);
            // Clears away what the printer answered to the download, which would otherwise be read
            // as the start of the listing.
            std::array<std::uint8_t, kTextReplyCapacity> dropped{};
            std::uint32_t count = 0;
            link.ReadPortWith(SdkKind::Tspl, dropped.data(), kTextReplyCapacity, count);
            // For an automatic template this also renews lastAutoform_, so the new file is part of
            // the next print.
            result.listing = listByLanguage(type, StoragePath::Tspl);
            result.capacity = ReadCapacity(app(), transfer_, request.area);
            link.UnholdPort();
            ShowInfoKey(prompter, texts, "_DownloadSuccess");
            result.outcome = DownloadOutcome::Completed;
            return result;
        }
        result.storedName = KeyValueStoredName(type, chosen, request.templateLanguage);
    }
    // Taken before the move on the next line, which leaves image without its contents.
    result.bytes = image.size();
    transfer_.image = std::move(image);
    // Flash with "LOGO.GRF" gives "E_LOGO.GRF".
    const std::string name = std::string(StoragePrefix(request.area)) + result.storedName;
    const KeyValueEnd sent = KeyValueDownload(a, transfer_, StorageKey(type), name, kStoragePacing);
    result.blocks = transfer_.totalBlocks;
    // KeyValueDownload has already shown its message, so the cases only translate its end into an
    // outcome.
    switch (sent) {
    case KeyValueEnd::Sent:
        // The port is still held by this method while finishTransfer lists and reads the capacity.
        return finishTransfer(request, std::move(result));
    case KeyValueEnd::NoRoom:
        result.outcome = DownloadOutcome::Refused;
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

// Runs after all blocks were accepted and needs the port still held. It takes the type from the
// transfer state rather than the request, because Download may have overridden the requested one.
DownloadResult StorageManager::finishTransfer(const DownloadRequest& request, DownloadResult result) {
    AppState& a = app();
    PrinterLink& link = a.Link();
    const StorageFileType type = static_cast<StorageFileType>(transfer_.fileType);
    link.clock().sleepMs(kAfterTransferMs);
    // Lists by key-value directly, the same way the file was sent, and for automatic templates
    // renews lastAutoform_.
    StorageListing listing = listKeyValue(type);
    // Pictures are not held to this test: with an empty listing they still end as Completed.
    if (type != StorageFileType::Picture && listing.entries.empty()) {
        // Every block was taken, yet the printer lists no template: the file is not there.
        ShowErrorKey(a.prompter(), a.Texts(), "FormGDL_ErrIO");
        result.outcome = DownloadOutcome::Failed;
        result.listing = std::move(listing);
        return result;
    }
    result.listing = std::move(listing);
    result.capacity = ReadCapacity(app(), transfer_, request.area);
    // Releases the port before the message appears; the hold in Download calls UnholdPort again
    // when it ends.
    link.UnholdPort();
    ShowInfoKey(a.prompter(), a.Texts(), "_DownloadSuccess");
    result.outcome = DownloadOutcome::Completed;
    return result;
}

} // namespace vorn

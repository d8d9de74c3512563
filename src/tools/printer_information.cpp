/*
 * Reads the rows of the information window from the printer and turns raw replies into shown text.
 * InformationRulesFor works from the catalogue alone and fixes the rules; the row functions then
 * send one query each on an open port and pass the reply to decoders that touch no port. A decoder
 * answers nullopt for a reply it cannot accept, and the row function turns that into the error
 * row. ReadPrinterInformation opens the port and strings the rows together, while GetProduceDate,
 * ReadPrintLength and ReadFirmwareVersion give the text of one row on a port the caller has
 * opened.
 */
#include "tools/printer_information.h"

#include "app/printer_selection.h"
#include "catalogue/builtin_groups.h"
#include "catalogue/catalogue.h"
#include "catalogue/feature_switches.h"
#include "catalogue/model_group.h"
#include "protocol/fixed_commands.h"
#include "protocol/frames.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorn {
namespace {

constexpr std::string_view kJourneyQuery = "ZZZGETJOURNEY\r\n";
// The journey counter is read from non-volatile memory; the printer needs most of a second for it.
constexpr int kJourneyReplyWaitMs = 600;
// Slept in full between the write and the read in FixedQuery, so it adds to the readout time even
// when the printer answers at once.
constexpr int kVersionReplyWaitMs = 100;
constexpr int kPrinterVersionWaitMs = 200;
constexpr int kRawProduceTimeWaitMs = 50;
constexpr std::size_t kProduceTimeLength = 8;

// The span looks into the storage of `text` without copying, so that storage must outlive its use.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// A built frame as the text FixedQuery writes ("" when it could not be built: nothing is sent).
std::string FrameText(const std::optional<Frame>& frame) {
    return frame ? std::string(frame->begin(), frame->end()) : std::string();
}

std::string ReadDataError(const ProtocolContext& ctx) {
    return ctx.texts.textOf("_Err_ReadData");
}

InformationRow Shown(std::string text) {
    return InformationRow{true, std::move(text), false};
}

InformationRow Failed(const ProtocolContext& ctx) {
    return InformationRow{true, ReadDataError(ctx), true};
}

/// The number of the digits `text` holds; nullopt when it is empty or holds anything else.
std::optional<int> DigitsValue(std::string_view text) {
    // Without this test an empty text would fall through the loop and count as 0.
    if (text.empty())
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Nothing here guards against overflow: the callers pass at most four digits, so the value
        // stays within 9999. "0412" runs through 0, 4, 41 and 412.
        value = value * 10 + (c - '0');
    }
    return value;
}

/// Writes a fixed command on the open port, waits, and reads an answer of one of the lengths
/// `buffer` can hold: up to buffer.size() bytes, and none beyond (a longer reply answers some other
/// question). The number of bytes received; 0 when the write or read failed or the reply was longer.
std::size_t FixedQuery(ProtocolContext& ctx, std::string_view command, int waitMs,
                       std::span<std::uint8_t> buffer) {
    PrinterLink& link = ctx.link;
    if (link.WritePort(AsBytes(command)) != SdkOk)
        return 0;
    link.clock().sleepMs(waitMs);
    std::uint32_t count = 0;
    std::uint32_t extra = 0;
    // `buffer.size()` sets the longest reply accepted, so the caller chooses it by the answer it
    // expects. The read result is tested before `extra`, and either one turns the whole reply into
    // "nothing received".
    if (link.ReadPortKnownLength(buffer.data(), static_cast<std::uint32_t>(buffer.size()), count, extra) !=
            SdkOk ||
        extra > 0)
        return 0;
    // Callers build spans over their buffer from this count, so it must not exceed the buffer.
    return std::min<std::size_t>(count, buffer.size());
}

/// True for a production time as the printers keep it: eight digits, yyyymmdd.
bool IsProduceTime(std::string_view text) {
    // The length test comes first, as substr(4) would throw on a text shorter than four. The
    // halves are tested for holding a value, not for being nonzero, so "0000" passes. The calendar
    // is not checked here: "20240230" is accepted.
    return text.size() == kProduceTimeLength && DigitsValue(text.substr(0, 4)) && DigitsValue(text.substr(4));
}

/// A production-time row: the text as the printer sent it, and its date when the digits make one.
InformationRow ProduceTimeRow(std::string text) {
    // Call only after IsProduceTime has accepted `text`: the digit groups below are dereferenced
    // without a test. The text is copied into the row because it is still parsed afterwards.
    InformationRow row = Shown(text);
    using namespace std::chrono;
    const year_month_day date{year(*DigitsValue(text.substr(0, 4))),
                              month(static_cast<unsigned>(*DigitsValue(text.substr(4, 2)))),
                              day(static_cast<unsigned>(*DigitsValue(text.substr(6, 2))))};
    // "20240230" keeps its text but gets no date, since 30 February is not a calendar day.
    if (date.ok())
        row.date = date;
    return row;
}

std::string SerialNumber(ProtocolContext& ctx, const ProduceDateRules& rules) {
    if (rules.serialByGetval)
        return QueryGetval(ctx, "\"serial_no\"");
    return ctx.link.ReadSerialNumberText();
}

} // namespace

// Some tests go by `listedModel` and others by `currentModel`. The two can differ, so exchanging
// the names in a line changes which printers it applies to.
PrinterInformationRules InformationRulesFor(const TCatalogue& catalogue, const TCatalogueCopies& switches,
                                            std::string_view listedModel, std::string_view currentModel) {
    const auto listed = [&](std::string_view key) {
        return InGroup(currentModel, catalogue.ParameterList(key));
    };
    // This readout has always matched "GDS" by the name and its trailing comma only.
    const bool gds = InGroupTrailing(currentModel, catalogue.ParameterList("GDS"));

    PrinterInformationRules rules;
    // Needs both names: the listed model outside the exclusion group and the current model in the
    // catalogue list.
    rules.showProduceDate =
        !InBuiltinGroup(listedModel, BuiltinGroupId::GroupNoProduceDate) && listed("GetProduceDateByGDS");
    rules.showFirmwareVersion = !InBuiltinGroup(currentModel, BuiltinGroupId::GroupNoFirmwareRow);

    // The same list decides whether the row is shown, so a row shown under these rules takes its
    // date from the production time. The serial number settings below matter to GetProduceDate,
    // which does not look at showProduceDate.
    rules.produceDate.byProduceTime = listed("GetProduceDateByGDS");
    rules.produceDate.rawProduceTime = InBuiltinGroup(currentModel, BuiltinGroupId::GroupProduceTimeRaw);
    rules.produceDate.serialByGetval =
        switches.FeatureSwitchOn("FTNNo_GetProduceDate_Type1", currentModel).on || gds ||
        listed("KeyGetProduceDateByGDS");
    rules.produceDate.marlSerial = listed("Marl_Serial");

    const std::string mileageList = catalogue.ParameterList("Pesk_Mileage");
    // The listed model is tested first because it alone can select thousandths. A printer that
    // gets here only through its current model or "GDS" is read in the inch-based unit.
    if (InGroup(listedModel, mileageList)) {
        rules.printLength = InBuiltinGroup(listedModel, BuiltinGroupId::GroupMileageThousandths)
                                ? PrintLengthRule::MileageThousandths
                                : PrintLengthRule::MileageInches;
    } else if (InGroup(currentModel, mileageList) || gds) {
        rules.printLength = PrintLengthRule::MileageInches;
    } else {
        rules.printLength = PrintLengthRule::Journey;
    }
    rules.journeyMM = listed("JourneyMM");

    // The order sets precedence: a "GDS" model that also has the switch on, or whose listed model
    // is in the group, is read by "printer_version" and not by "version".
    if (switches.FeatureSwitchOn("FTNNo_GetFirmwareVer_Type1", currentModel).on ||
        InBuiltinGroup(listedModel, BuiltinGroupId::GroupVersionByPrinterVersion)) {
        rules.firmwareVersion = FirmwareVersionRule::PrinterVersion;
    } else if (gds) {
        rules.firmwareVersion = FirmwareVersionRule::GetvalVersion;
    } else {
        rules.firmwareVersion = FirmwareVersionRule::VersionBytes;
    }
    rules.versionLength4 = listed("VersionLength4");
    return rules;
}

std::string IsoDateText(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::chrono::year_month_day> DecodeProduceDate(std::string_view serial, bool marlSerial,
                                                             int currentYear) {
    using namespace std::chrono;
    int yearNumber = 0;
    int week = 0;
    if (marlSerial) {
        if (serial.size() < 4)
            return std::nullopt;
        const auto yearCode = DigitsValue(serial.substr(0, 2));
        const auto weekCode = DigitsValue(serial.substr(2, 2));
        if (!yearCode || !weekCode)
            return std::nullopt;
        // The code is the year of the century plus 40. Codes 40..49 stand for 2000..2009 (read as
        // "20" and one digit they would give the year 200..209); a code below 40 is no year at all.
        const int shortYear = *yearCode - 40;
        if (shortYear < 0)
            return std::nullopt;
        yearNumber = 2000 + shortYear;
        week = *weekCode - 40;
    } else {
        // A serial of seven characters or fewer is used whole. "AB4230001" leaves "4230001": year
        // digit 4, week 23.
        const std::string_view tail = serial.size() > 7 ? serial.substr(serial.size() - 7) : serial;
        if (tail.size() < 3)
            return std::nullopt;
        const auto yearDigit = DigitsValue(tail.substr(0, 1));
        const auto weekCode = DigitsValue(tail.substr(1, 2));
        if (!yearDigit || !weekCode)
            return std::nullopt;
        // Integer division drops the last digit of the current year: 2025 becomes 2020, and digit
        // 4 makes it 2024.
        yearNumber = currentYear / 10 * 10 + *yearDigit;
        week = *weekCode;
    }
    // Counting in days carries the sum over month ends and leap days. Week 1 adds nothing. The
    // "Marl_Serial" codes 64 and 51 mean 2024 and week 11, so 70 days after 1 January, which is 11
    // March 2024.
    const sys_days inWeek = sys_days(year(yearNumber) / January / 1) + days(week * 7 - 7);
    // Weeks run Monday to Sunday.
    const unsigned dayOfWeek = weekday(inWeek).iso_encoding(); // 1 Monday .. 7 Sunday
    // Stepping back to Monday can leave the year: week 1 of 2025 starts from Wednesday 1 January
    // and gives 30 December 2024.
    return year_month_day(inWeek - days(dayOfWeek - 1));
}

std::string RoundedText(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0"
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    std::string result(text);
    // Zeros are stripped only behind a point; otherwise "30" printed with no decimals would shrink
    // to "3". With two decimals "25.40" becomes "25.4", and "30.00" becomes "30." and then "30".
    // The loop stops at the point at the latest, so the text never runs empty.
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0')
            result.pop_back();
        if (result.back() == '.')
            result.pop_back();
    }
    return result;
}

namespace {

// Shared by the value and its text, so the metres kept for scripts and the shown figure have the
// same precision.
int MileageDecimals(PrintLengthRule rule) {
    return rule == PrintLengthRule::MileageThousandths ? 3 : 2;
}

double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

std::optional<double> MileageMetres(std::string_view reply, PrintLengthRule rule) {
    // Some firmware ends the value with a line end.
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n' || reply.back() == ' '))
        reply.remove_suffix(1);
    long long value = 0;
    const char* end = reply.data() + reply.size();
    // The number must fill the whole reply: "1000 m" stops early and is refused, as is a value too
    // large for long long. A leading minus is accepted, a leading plus or space is not.
    const auto [ptr, ec] = std::from_chars(reply.data(), end, value);
    if (reply.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    if (rule == PrintLengthRule::MileageThousandths)
        return Rounded(static_cast<double>(value) / 1000.0, MileageDecimals(rule));
    // A reply of 1000 gives 25.4 m, and 1234 gives 31.3436, rounded to 31.34. Under the
    // thousandths rule 25400 would be needed for 25.4 m.
    return Rounded(static_cast<double>(value) * 2.54 / 100.0, MileageDecimals(rule));
}

std::optional<std::string> MileageText(std::string_view reply, PrintLengthRule rule) {
    const auto metres = MileageMetres(reply, rule);
    if (!metres)
        return std::nullopt;
    return RoundedText(*metres, MileageDecimals(rule)) + "m";
}

std::optional<double> JourneyMetres(std::span<const std::uint8_t> reply, bool journeyMM) {
    // Also catches a failed query, which arrives here as an empty span.
    if (reply.size() != 4)
        return std::nullopt;
    // Each byte is widened before its shift; a plain byte would be promoted to signed int, where a
    // high first byte does not fit after shifting by 24.
    const auto raw = static_cast<std::uint32_t>(reply[0]) << 24 | static_cast<std::uint32_t>(reply[1]) << 16 |
                     static_cast<std::uint32_t>(reply[2]) << 8 | static_cast<std::uint32_t>(reply[3]);
    // Going through int32 keeps the sign: FF FF FF FF is -1, not 4294967295. The bytes 00 00 27 10
    // are 10000, which is 30 m in units of 3 mm and 10 m when `journeyMM` is set.
    const auto n = static_cast<double>(static_cast<std::int32_t>(raw));
    return Rounded(journeyMM ? n / 1000.0 : n * 3.0 / 1000.0, 3);
}

std::optional<std::string> JourneyText(std::span<const std::uint8_t> reply, bool journeyMM) {
    const auto metres = JourneyMetres(reply, journeyMM);
    if (!metres)
        return std::nullopt;
    return RoundedText(*metres, 3) + " (m)";
}

std::optional<std::string> VersionBytesText(std::span<const std::uint8_t> reply) {
    if (reply.size() != 3 && reply.size() != 4)
        return std::nullopt;
    // to_string promotes each byte to int, so 1, 2, 3 read "V 1.2.3" and not as characters.
    std::string text =
        "V " + std::to_string(reply[0]) + "." + std::to_string(reply[1]) + "." + std::to_string(reply[2]);
    if (reply.size() == 4 && reply[3] != 0)
        text += ".Beta" + std::to_string(reply[3]);
    return text;
}

namespace {

// Tries one source only, chosen by the rules; a failed production time does not fall back to the
// serial number.
InformationRow ProduceDateRow(ProtocolContext& ctx, const ProduceDateRules& rules, int currentYear,
                              const DateFormatter& formatDate) {
    if (rules.byProduceTime) {
        if (rules.rawProduceTime) {
            // These printers answer the bare eight bytes, shown as they are once they are a date.
            std::array<std::uint8_t, kProduceTimeLength> buffer{};
            // The string made by FrameText is a temporary that lives until this whole statement
            // ends, so the view FixedQuery takes of it stays valid through the write.
            const std::size_t count =
                FixedQuery(ctx, FrameText(BuildGetvalFrame("\"factory_produce_time\"", ctx.codePage)),
                           kRawProduceTimeWaitMs, buffer);
            const std::string text = ReplyText(std::span(buffer.data(), count));
            return IsProduceTime(text) ? ProduceTimeRow(text) : Failed(ctx);
        }
        std::string reply = QueryGetval(ctx, "\"factory_produce_time\"");
        // The check runs before either branch is chosen, so `reply` is still intact when it is
        // examined and is moved only afterwards.
        return IsProduceTime(reply) ? ProduceTimeRow(std::move(reply)) : Failed(ctx);
    }
    const std::string serial = SerialNumber(ctx, rules);
    // "XXXXX" is what a printer whose serial number was never written answers.
    if (serial.empty() || serial.starts_with("XXXXX"))
        return Failed(ctx);
    const auto date = DecodeProduceDate(serial, rules.marlSerial, currentYear);
    if (!date)
        return Failed(ctx);
    // An empty std::function throws when called, hence the fallback to the ISO text.
    InformationRow row = Shown(formatDate ? formatDate(*date) : IsoDateText(*date));
    row.date = *date;
    return row;
}

InformationRow PrintLengthRow(ProtocolContext& ctx, const PrinterInformationRules& rules) {
    if (rules.printLength != PrintLengthRule::Journey) {
        const std::string reply = QueryGetval(ctx, "\"mileage\"");
        const auto text = MileageText(reply, rules.printLength);
        if (!text)
            return Failed(ctx);
        InformationRow row = Shown(*text);
        // The same reply is decoded a second time by the same rule, so the number is present
        // whenever the text is and agrees with it.
        row.metres = MileageMetres(reply, rules.printLength);
        return row;
    }
    std::array<std::uint8_t, 4> buffer{};
    const std::size_t count = FixedQuery(ctx, kJourneyQuery, kJourneyReplyWaitMs, buffer);
    const auto text = JourneyText(std::span(buffer.data(), count), rules.journeyMM);
    if (!text)
        return Failed(ctx);
    InformationRow row = Shown(*text);
    row.metres = JourneyMetres(std::span(buffer.data(), count), rules.journeyMM);
    return row;
}

InformationRow FirmwareVersionRow(ProtocolContext& ctx, const PrinterInformationRules& rules) {
    switch (rules.firmwareVersion) {
    case FirmwareVersionRule::PrinterVersion:
        // A silent printer leaves the row empty: these text queries have no error text.
        return Shown(QueryGetvalToEnd(ctx, "\"printer_version\"", kPrinterVersionWaitMs));
    // Like the query above, this one cannot produce a failed row: `failed` stays false even when
    // the text is empty.
    case FirmwareVersionRule::GetvalVersion:
        return Shown(QueryGetval(ctx, "\"version\""));
    case FirmwareVersionRule::VersionBytes:
        break;
    }
    std::array<std::uint8_t, 4> buffer{};
    // The capacity is also the length limit: with 3, a four-byte reply is rejected as too long,
    // while with 4 a three-byte reply still passes.
    const std::size_t capacity = rules.versionLength4 ? 4 : 3;
    const std::size_t count =
        FixedQuery(ctx, kVersionQuery, kVersionReplyWaitMs, std::span(buffer.data(), capacity));
    const auto text = VersionBytesText(std::span(buffer.data(), count));
    if (!text)
        return Failed(ctx);
    InformationRow row = Shown(*text);
    // Only the received bytes are kept. A fourth byte of 0 is stored here although the text leaves
    // it out.
    row.versionParts.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    return row;
}

} // namespace

// Needs an open port. Only the text is returned, so the `failed` flag is lost to the caller.
std::string GetProduceDate(ProtocolContext& ctx, const ProduceDateRules& rules, int currentYear,
                           const DateFormatter& formatDate) {
    return ProduceDateRow(ctx, rules, currentYear, formatDate).text;
}

std::string ReadPrintLength(ProtocolContext& ctx, const PrinterInformationRules& rules) {
    return PrintLengthRow(ctx, rules).text;
}

std::string ReadFirmwareVersion(ProtocolContext& ctx, const PrinterInformationRules& rules) {
    return FirmwareVersionRow(ctx, rules).text;
}

PrinterInformation ReadPrinterInformation(ProtocolContext& ctx, const PrinterInformationRules& rules,
                                          int currentYear, const DateFormatter& formatDate,
                                          const InformationProgress& progress) {
    PrinterInformation info;
    // Set before the port is opened, so that after a failed open the caller still knows which rows
    // belong to the printer, with their texts empty.
    info.produceDate.visible = rules.showProduceDate;
    info.printLength.visible = true;
    info.firmwareVersion.visible = rules.showFirmwareVersion;

    // The readout talks through the TSPL object on every printer; the guard closes through it too.
    PortGuard port(ctx.link, SdkKind::Tspl);
    if (!port.opened()) {
        ctx.link.ReportOpenFailure(port.result());
        return info;
    }
    info.portOpened = true;
    // Captures `info` by reference, so each call passes the rows read so far. The callback runs
    // while the port is still open and holds up the next row until it returns.
    const auto report = [&] {
        if (progress)
            progress(info);
    };
    // Every row is read whatever became of the rows before it.
    if (rules.showProduceDate) {
        // Replaces the whole row, including `visible`; this works because Shown and Failed both
        // set it to true.
        info.produceDate = ProduceDateRow(ctx, rules.produceDate, currentYear, formatDate);
        report();
    }
    info.printLength = PrintLengthRow(ctx, rules);
    report();
    if (rules.showFirmwareVersion) {
        info.firmwareVersion = FirmwareVersionRow(ctx, rules);
        report();
    }
    return info;
}

} // namespace vorn

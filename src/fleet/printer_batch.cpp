/*
 * Turns the user's entry list into numbers, runs a job for each index on a small thread pool, and
 * converts one printer's saved state to and from JSON text. The parser and the backup reader both
 * stop at the first problem, put a message in the optional error string and return nullopt. The
 * runner instead collects failures by index, so a caller can match each message to its printer.
 * The functions share no state.
 */
#include "fleet/printer_batch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace vorn {
namespace {

// Accepts a word only when from_chars consumes it to the end, so "7x", "+7", an empty word and a
// number too big for int all give nullopt.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

// Works through the comma-separated words from left to right and checks each against listSize
// before expanding it, so a huge range is refused without being built. "3,1-4" gives 3, 1, 2, 4.
std::optional<std::vector<int>> ParsePrinterNumbers(std::string_view text, std::size_t listSize,
                                                    std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<int>> {
        if (error != nullptr)
            *error = std::move(why);
        return std::nullopt;
    };
    std::vector<int> numbers;
    std::set<int> seen;
    std::size_t from = 0;
    // The test is <= so that empty text or a trailing comma still yields one empty word, which is
    // then refused. After the last word, from is size + 1 and the loop ends.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view word = trimmed(text.substr(from, comma - from));
        from = comma + 1;
        const std::size_t dash = word.find('-');
        const auto first = wholeNumber(word.substr(0, dash));
        // A single number is treated as a range whose ends are equal. Spaces are trimmed only
        // around the whole word, so "2 - 5" fails here while " 2-5 " passes.
        const auto last = dash == std::string_view::npos ? first : wholeNumber(word.substr(dash + 1));
        if (!first || !last)
            return fail("\"" + std::string(word) + "\" is not an entry number or a range such as 2-50");
        if (*first < 1 || *last < *first)
            return fail("\"" + std::string(word) + "\" is not a range of entries from 1 up");
        // The cast to an unsigned type is sound only because the check above has already ruled out
        // values below 1.
        if (static_cast<std::size_t>(*last) > listSize)
            return fail("\"" + std::string(word) + "\": the printer list has " + std::to_string(listSize) +
                        " entries");
        for (int n = *first; n <= *last; ++n)
            if (seen.insert(n).second)
                numbers.push_back(n);
    }
    return numbers;
}

// Workers draw indices from one shared counter, so a slow job occupies its own thread while the
// rest carry on with the remaining work. The job is called from several threads at once and must
// allow that.
std::vector<std::string> RunOnPrinters(std::size_t count, int parallel, const std::function<void(std::size_t)>& job) {
    std::vector<std::string> failures(count);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives each index to exactly one worker, which is why the slots of
        // failures can be written without a lock.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (const std::exception& e) {
                // An empty text means success to the caller, so an exception with an empty message
                // is recorded as "failed".
                failures[i] = e.what()[0] != '\0' ? e.what() : "failed";
            } catch (...) {
                failures[i] = "failed";
            }
        }
    };
    // No more threads than jobs: a count of 3 with parallel 20 is clamped to 8, then cut to 3. A
    // count of 0 starts none.
    const std::size_t threads =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::clamp(parallel, 1, kMaxParallelPrinters)));
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    // The workers hold references to locals of this function, so all must be joined before it
    // returns.
    for (auto& thread : pool)
        thread.join();
    return failures;
}

std::string BackupFileName(int printer) {
    return "printer-" + std::to_string(printer) + ".json";
}

std::string BackupText(const PrinterBackup& backup) {
    nlohmann::json j;
    j["printer"] = backup.printer;
    j["model"] = backup.model;
    j["port"] = backup.port;
    j["window"] = backup.windowClass;
    j["settings"] = backup.settings;
    // Parsing with exceptions off returns a discarded value for bad text; it is stored as null
    // below, because a discarded value does not dump as valid JSON.
    j["information"] = nlohmann::json::parse(backup.informationJson, nullptr, false);
    j["status"] = nlohmann::json::parse(backup.statusJson, nullptr, false);
    if (j["information"].is_discarded())
        j["information"] = nullptr;
    if (j["status"].is_discarded())
        j["status"] = nullptr;
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<PrinterBackup> ParseBackup(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<PrinterBackup> {
        if (error != nullptr)
            *error = std::move(why);
        return std::nullopt;
    };
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return fail("not a printer backup (no JSON object)");
    PrinterBackup backup;
    // The contains test must come first, since operator[] on a const object requires the key to
    // exist.
    for (const char* member : {"model", "port", "window", "settings"})
        if (!j.contains(member) || !j[member].is_string())
            return fail(std::string("not a printer backup (\"") + member + "\" missing)");
    if (!j.contains("printer") || !j["printer"].is_number_integer())
        return fail("not a printer backup (\"printer\" missing)");
    backup.printer = j["printer"].get<int>();
    backup.model = j["model"].get<std::string>();
    backup.port = j["port"].get<std::string>();
    backup.windowClass = j["window"].get<std::string>();
    backup.settings = j["settings"].get<std::string>();
    // These two members are optional: when absent they become the text "null", the same as the
    // struct's defaults.
    backup.informationJson = j.value("information", nlohmann::json()).dump();
    backup.statusJson = j.value("status", nlohmann::json()).dump();
    return backup;
}

} // namespace vorn

#include "platform/ini.h"

#include "platform/codepage.h"
#include "platform/log_sink.h"
#include "platform/paths.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn::ini {

namespace {

// Language files with every language run to about a megabyte; anything past this is not an INI
// file of ours and is treated as unreadable rather than parsed into memory.
constexpr std::size_t kMaxIniBytes = 16u << 20;
// What a parsed file may cost in memory: a file of many tiny entries costs far more parsed than on
// disk (each entry is two strings and an index node), so the bytes alone do not bound it.
constexpr std::size_t kMaxParsedBytes = 64u << 20;
constexpr std::size_t kEntryOverheadBytes = 96;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view trim(std::string_view s) {
    auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared like the Windows profile functions do for the ASCII names our files use;
// bytes outside ASCII (UTF-8 names) compare exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Not noexcept on purpose: libstdc++ then keeps each node's hash, and a lookup in a big language
// section compares hashes instead of reaching into key text on other cache lines.
struct NameHash {
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 1469598103934665603ull; // FNV-1a over the case-folded bytes
        for (char c : s) {
            h ^= static_cast<unsigned char>(lowerAscii(c));
            h *= 1099511628211ull;
        }
        return h;
    }
};

struct NameEq {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return sameName(a, b); }
};

enum class LineKind { Blank, Comment, Section, BrokenSection, Entry, Malformed };

struct Line {
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // entry value, trimmed, one pair of double quotes removed
};

// One line without its line ending. Reader and writer classify lines the same way, so the writer
// finds exactly the section and key that a read would return.
Line classify(std::string_view raw) {
    Line line;
    std::string_view text = trim(raw);
    if (text.empty())
        return line;
    if (text.front() == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string_view::npos) {
            // An unclosed header still ends the section above it: the keys below must not be
            // mistaken for keys of the previous section. Nothing can look them up.
            line.kind = LineKind::BrokenSection;
            return line;
        }
        line.kind = LineKind::Section;
        line.name = trim(text.substr(1, close - 1));
        return line;
    }
    auto eq = text.find('=');
    std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(text.substr(0, eq));
    if (key.empty()) {
        line.kind = LineKind::Malformed;
        return line;
    }
    std::string_view value = trim(text.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    line.kind = LineKind::Entry;
    line.name = key;
    line.value = value;
    return line;
}

/// Calls `f(lineText, lineEndingLength)` for every line of `text` (the BOM already removed).
template <typename F> void forEachLine(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::size_t eolLen = nl == std::string_view::npos ? 0 : 1;
        std::size_t contentEnd = end;
        if (eolLen && contentEnd > pos && text[contentEnd - 1] == '\r') {
            --contentEnd;
            ++eolLen;
        }
        f(text.substr(pos, contentEnd - pos), eolLen);
        pos = end + (nl == std::string_view::npos ? 0 : 1);
    }
}

/// The text of an INI file: UTF-8 with or without a BOM, or UTF-16 with its BOM as Windows tools
/// save it.
struct IniText {
    std::string_view bom; ///< as found in the file; written back unchanged
    int codePage = 65001; ///< 1200 or 1201 for UTF-16 files
    std::string body;     ///< the text after the BOM, as UTF-8
    bool lossless = true; ///< false when bytes not valid in the encoding became "?"
};

IniText decode(std::string_view bytes) {
    IniText t;
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        t.bom = bytes.substr(0, kUtf8Bom.size());
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        t.bom = bytes.substr(0, 2);
        t.codePage = bytes[0] == '\xFF' ? 1200 : 1201;
        auto rest = bytes.substr(2);
        auto d =
            codepage::toUtf8({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()}, t.codePage);
        t.body = std::move(d.text);
        t.lossless = d.ok && d.replaced == 0;
        return t;
    }
    t.body = std::string(bytes.substr(t.bom.size()));
    return t;
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string_view, std::size_t, NameHash, NameEq> firstKey;
};

/// A parsed file; never changed once built, shared between threads.
struct Parsed {
    std::vector<Section> sections;
    std::unordered_map<std::string_view, std::size_t, NameHash, NameEq> firstSection;

    const Section* section(std::string_view name) const {
        auto it = firstSection.find(name);
        return it == firstSection.end() ? nullptr : &sections[it->second];
    }
    const std::string* value(std::string_view sectionName, std::string_view key) const {
        const Section* s = section(sectionName);
        if (!s)
            return nullptr;
        auto it = s->firstKey.find(key);
        return it == s->firstKey.end() ? nullptr : &s->entries[it->second].second;
    }
};

/// Fills `out` (empty) from the bytes of a file. False, with `out` emptied, when the parsed file would
/// cost more memory than kMaxParsedBytes.
bool parse(std::string_view bytes, Parsed& out) {
    Section* current = nullptr; // keys before the first section, or under a broken one, are unreachable
    const IniText text = decode(bytes);
    std::size_t cost = 0;
    bool tooBig = false;
    forEachLine(text.body, [&](std::string_view raw, std::size_t) {
        if (tooBig)
            return;
        Line line = classify(raw);
        switch (line.kind) {
        case LineKind::Section:
            cost += line.name.size() + kEntryOverheadBytes;
            out.sections.push_back(Section{std::string(line.name), {}, {}});
            current = &out.sections.back();
            break;
        case LineKind::BrokenSection:
            current = nullptr;
            break;
        case LineKind::Entry:
            if (current) {
                cost += line.name.size() + line.value.size() + kEntryOverheadBytes;
                current->entries.emplace_back(std::string(line.name), std::string(line.value));
            }
            break;
        default:
            break;
        }
        tooBig = cost > kMaxParsedBytes;
    });
    if (tooBig) {
        out = Parsed{};
        return false;
    }
    // Indexes are built once every string has its final address; first occurrence wins.
    for (std::size_t i = 0; i < out.sections.size(); ++i) {
        Section& s = out.sections[i];
        out.firstSection.emplace(s.name, i);
        for (std::size_t k = 0; k < s.entries.size(); ++k)
            s.firstKey.emplace(s.entries[k].first, k);
    }
    return true;
}

/// Files refused as too big, so the program can say which (a log line alone is not seen by users).
std::mutex& refusedMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& refusedList() {
    static std::vector<std::string> files;
    return files;
}
void noteRefused(const std::string& path, const std::string& why) {
    logMessage(LogLevel::Error, "ini", "file too big to read, ignored: " + path + " (" + why + ")");
    std::lock_guard lock(refusedMutex());
    auto& files = refusedList();
    if (std::find(files.begin(), files.end(), path) == files.end())
        files.push_back(path);
}

// Lookups must stay cheap (start-up reads the language file hundreds of times) yet see an edit
// within a few milliseconds. An fstat of the file that was parsed costs no path walk and sees every
// change of that file: an edit in place changes its times or size, and a replace, rename or delete
// changes its link count or ctime. Even so a system call per lookup capped the rate, so the file is
// looked at again only when the coarse clock has moved on by kStampRecheckMs, or at once when this
// program has replaced a file since (its own writes are seen by the next lookup). Only a change above
// the file (a folder or a symbolic link switched to another file) escapes fstat, so the path itself is
// checked again when it was last checked more than kPathRecheckMs ago.
constexpr std::int64_t kStampRecheckMs = 2;
constexpr std::int64_t kPathRecheckMs = 100;

std::int64_t coarseNowMs() {
    // The coarse clock is read without entering the kernel; it moves in steps of a few
    // milliseconds (the kernel's tick), which bounds how late an edit by another program is seen.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

struct Snapshot {
    std::shared_ptr<const paths::OpenFile> file;
    paths::FileStamp stamp;
    Parsed parsed;
    /// Too costly to read: lookups answer as for a missing file until the file changes, so a refused
    /// file is read (and named) once per version rather than at every lookup.
    bool refused = false;
    std::atomic<std::int64_t> nextStampCheckMs{0};
    std::atomic<std::uint64_t> replacedCountSeen{0};
    std::atomic<std::int64_t> nextPathCheckMs{0};
};

class FileCache {
public:
    /// The parsed file, re-read when it changed; null when missing, unreadable or refused.
    std::shared_ptr<const Parsed> get(const std::string& path) {
        std::shared_ptr<Snapshot> snap;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end())
                snap = it->second;
        }
        if (snap && stillCurrent(*snap, path))
            return snap->refused ? nullptr : std::shared_ptr<const Parsed>(snap, &snap->parsed);
        return reload(path);
    }

    void forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        entries_.erase(path);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    static bool stillCurrent(Snapshot& snap, const std::string& path) {
        const std::int64_t nowMs = coarseNowMs();
        const std::uint64_t replaced = paths::FilesReplacedCount();
        if (nowMs < snap.nextStampCheckMs.load(std::memory_order_relaxed) &&
            replaced == snap.replacedCountSeen.load(std::memory_order_relaxed))
            return true;
        auto now = snap.file->stamp();
        if (!now || *now != snap.stamp || now->links == 0)
            return false;
        snap.replacedCountSeen.store(replaced, std::memory_order_relaxed);
        snap.nextStampCheckMs.store(nowMs + kStampRecheckMs, std::memory_order_relaxed);
        if (nowMs < snap.nextPathCheckMs.load(std::memory_order_relaxed))
            return true;
        auto atPath = paths::fileStamp(path);
        if (!atPath || atPath->device != snap.stamp.device || atPath->inode != snap.stamp.inode)
            return false;
        snap.nextPathCheckMs.store(nowMs + kPathRecheckMs, std::memory_order_relaxed);
        return true;
    }

    std::shared_ptr<const Parsed> reload(const std::string& path) {
        // Read and parsed outside the lock so a big file does not stall readers of other files.
        const std::uint64_t replacedBefore = paths::FilesReplacedCount();
        auto contents = paths::readFile(path, kMaxIniBytes, true);
        auto snap = std::make_shared<Snapshot>();
        snap->file = std::move(contents.file);
        snap->stamp = contents.stamp;
        if (contents.status == paths::ReadStatus::TooLarge) {
            noteRefused(path, "larger than " + std::to_string(kMaxIniBytes >> 20) + " MB");
            return keepRefused(path, std::move(snap), replacedBefore);
        }
        if (contents.status != paths::ReadStatus::Ok) {
            forget(path);
            return nullptr;
        }
        if (!parse(contents.bytes, snap->parsed)) {
            noteRefused(path, "too many entries");
            snap->parsed = Parsed{}; // what was parsed before the limit is not kept
            return keepRefused(path, std::move(snap), replacedBefore);
        }
        keep(path, snap, replacedBefore);
        return std::shared_ptr<const Parsed>(snap, &snap->parsed);
    }

    void keep(const std::string& path, const std::shared_ptr<Snapshot>& snap, std::uint64_t replacedBefore) {
        // Counted before the read: a replace that lands during the read is looked at again.
        snap->replacedCountSeen = replacedBefore;
        snap->nextStampCheckMs = coarseNowMs() + kStampRecheckMs;
        snap->nextPathCheckMs = coarseNowMs() + kPathRecheckMs;
        std::lock_guard lock(mutex_);
        entries_[path] = snap;
    }

    /// Remembers a refusal while the file stays as it was; one that cannot be watched (the file was
    /// not kept open) is forgotten and decided again at the next lookup.
    std::shared_ptr<const Parsed> keepRefused(const std::string& path, std::shared_ptr<Snapshot> snap,
                                              std::uint64_t replacedBefore) {
        if (!snap->file) {
            forget(path);
            return nullptr;
        }
        snap->refused = true;
        keep(path, snap, replacedBefore);
        return nullptr;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Snapshot>> entries_;
};

FileCache& cache() {
    static FileCache instance;
    return instance;
}

// Serialises writers in this process so two writes to one file cannot lose each other's change.
std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

// Names and values that would change the structure of the file when written (a line break starts a
// new line that could be a section header; "]" ends a header early; "=" splits a key) are refused.
bool acceptableForWrite(std::string_view section, std::string_view key, std::string_view value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    if (section.find(']') != std::string_view::npos)
        return false;
    std::string_view k = trim(key);
    if (k.empty() || key.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return false;
    return true;
}

struct RawLine {
    std::size_t start;  // offset in the body (after the BOM)
    std::size_t length; // without the line ending
    std::size_t eolLen; // 0 for a last line without a line ending
    Line parsed;
};

} // namespace

std::string readValue(const std::string& path, const std::string& section, const std::string& key) {
    return readValueOr(path, section, key, std::string());
}

std::string readValueOr(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& fallback) {
    auto file = cache().get(path);
    const std::string* value = file ? file->value(section, key) : nullptr;
    return value ? *value : fallback;
}

bool hasKey(const std::string& path, const std::string& section, const std::string& key) {
    auto file = cache().get(path);
    return file && file->value(section, key);
}

std::vector<std::pair<std::string, std::string>> readSection(const std::string& path,
                                                             const std::string& section) {
    auto file = cache().get(path);
    const Section* s = file ? file->section(section) : nullptr;
    return s ? s->entries : std::vector<std::pair<std::string, std::string>>{};
}

std::vector<std::string> sectionNames(const std::string& path) {
    std::vector<std::string> names;
    auto file = cache().get(path);
    if (!file)
        return names;
    // A repeated section is listed once: lookups only ever see its first occurrence.
    for (std::size_t i = 0; i < file->sections.size(); ++i)
        if (file->firstSection.at(file->sections[i].name) == i)
            names.push_back(file->sections[i].name);
    return names;
}

bool writeValue(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value) {
    if (!acceptableForWrite(section, key, value)) {
        logMessage(LogLevel::Warning, "ini", "refused to write a line break or separator into " + path);
        return false;
    }
    std::lock_guard writeLock(writeMutex());

    auto contents = paths::readFile(path, kMaxIniBytes);
    if (contents.status != paths::ReadStatus::Ok && contents.status != paths::ReadStatus::Missing)
        return false; // never replace a file we could not read: its lines would be lost
    const IniText text = decode(contents.bytes);
    if (!text.lossless) {
        logMessage(LogLevel::Warning, "ini",
                   "not written, the file holds text that is not valid UTF-16: " + path);
        return false; // rewriting it would turn those bytes into "?"
    }
    const std::string_view body = text.body;

    // New lines follow the file's own style: CR LF when its first line ends so, else LF.
    auto firstNl = body.find('\n');
    const std::string eol =
        (firstNl != std::string_view::npos && firstNl > 0 && body[firstNl - 1] == '\r') ? "\r\n" : "\n";

    std::vector<RawLine> lines;
    std::size_t offset = 0;
    forEachLine(body, [&](std::string_view raw, std::size_t eolLen) {
        lines.push_back(RawLine{offset, raw.size(), eolLen, classify(raw)});
        offset += raw.size() + eolLen;
    });

    // The first section of that name and, in it, the first key of that name: the ones reads return.
    std::size_t header = lines.size();
    std::size_t keyLine = lines.size();
    std::size_t lastEntry = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i].parsed;
        if (header == lines.size()) {
            if (l.kind == LineKind::Section && sameName(l.name, section))
                header = lastEntry = i;
            continue;
        }
        if (l.kind == LineKind::Section || l.kind == LineKind::BrokenSection)
            break;
        if (l.kind == LineKind::Entry) {
            lastEntry = i;
            if (sameName(l.name, key)) {
                keyLine = i;
                break;
            }
        }
    }

    if (keyLine < lines.size() && lines[keyLine].parsed.value == value)
        return true; // reads already give this value: leave the line as it was written

    std::string out;
    out.reserve(body.size() + section.size() + key.size() + value.size() + 8);
    auto appendLines = [&](std::size_t from, std::size_t to) {
        if (from < to) {
            std::size_t end = lines[to - 1].start + lines[to - 1].length + lines[to - 1].eolLen;
            out.append(body.substr(lines[from].start, end - lines[from].start));
        }
    };
    if (keyLine < lines.size()) {
        // Replace the value only; the line keeps its indentation, its key spelling and its ending.
        const RawLine& l = lines[keyLine];
        std::string_view raw = body.substr(l.start, l.length);
        std::size_t indent = raw.find_first_not_of(kBlanks);
        appendLines(0, keyLine);
        out.append(raw.substr(0, indent)).append(l.parsed.name).append("=").append(value);
        out.append(body.substr(l.start + l.length, l.eolLen));
        appendLines(keyLine + 1, lines.size());
    } else if (header < lines.size()) {
        appendLines(0, lastEntry + 1);
        if (lines[lastEntry].eolLen == 0)
            out.append(eol);
        out.append(key).append("=").append(value).append(eol);
        appendLines(lastEntry + 1, lines.size());
    } else {
        out.append(body);
        if (!body.empty() && body.back() != '\n')
            out.append(eol);
        if (!body.empty())
            out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(value).append(eol);
    }

    std::string bytes(text.bom);
    if (text.codePage == 65001) {
        bytes += out;
    } else {
        auto encoded = codepage::fromUtf8(out, text.codePage);
        bytes.append(encoded.bytes.begin(), encoded.bytes.end());
    }
    bool ok = paths::replaceFileAtomically(path, bytes);
    cache().forget(path);
    return ok;
}

std::vector<std::string> takeRefusedFiles() {
    std::lock_guard lock(refusedMutex());
    std::vector<std::string> files;
    files.swap(refusedList());
    return files;
}

void clearCache() {
    cache().clear();
}

} // namespace vorn::ini

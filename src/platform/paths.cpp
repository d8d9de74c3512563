#include "platform/paths.h"

#include "platform/log_sink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorn::paths {

namespace {

constexpr std::string_view kAppFolder = "vorn-utility/";

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

std::string errnoText(int err) {
    return std::strerror(err);
}

std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // No HOME (a service or a stripped environment): ask the password database.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

std::string xdgDir(const char* variable, std::string_view fallbackUnderHome) {
    // XDG asks to ignore a relative value: it would depend on the current directory.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return withSlash(value) + std::string(kAppFolder);
    return withSlash(homeDir()) + std::string(fallbackUnderHome) + std::string(kAppFolder);
}

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.links = static_cast<std::uint64_t>(st.st_nlink);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

// The umask cannot be read without setting it (which races with other threads creating files),
// so it is taken from /proc; 022 is the usual value when that fails.
unsigned currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
    }
    return 022;
}

SaveStepHook& saveStepHook() {
    static SaveStepHook hook;
    return hook;
}

/// False, with errno EIO, when the test seam cuts the save before `step`.
bool stepAllowed(SaveStep step) {
    const auto& hook = saveStepHook();
    if (hook.before && !hook.before(step)) {
        errno = EIO;
        return false;
    }
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    const std::size_t chunk = saveStepHook().maxWriteChunk;
    while (left > 0) {
        if (!stepAllowed(SaveStep::Write))
            return false;
        ssize_t n = ::write(fd, p, chunk > 0 ? std::min(chunk, left) : left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file a write should land in: the final target of a symbolic link (so the link survives),
// else the path itself. A chain is followed as far as the kernel would (40 links).
std::string resolveWriteTarget(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return path;
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : parentOf(path) + next;
    }
    return path;
}

bool copyFile(const std::string& from, const std::string& to) {
    // Shipped defaults are small text files; 64 MB is far beyond any of them.
    auto src = readFile(from, 64u << 20);
    if (src.status != ReadStatus::Ok)
        return false;
    return replaceFileAtomically(to, src.bytes);
}

std::atomic<std::uint64_t>& replaceCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

} // namespace

void NoteFileWritten() {
    replaceCount().fetch_add(1, std::memory_order_release);
}

std::uint64_t FilesReplacedCount() {
    return replaceCount().load(std::memory_order_acquire);
}

std::string ExeDir() {
    static const std::string dir = [] {
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            return parentOf(std::string(buf, static_cast<std::size_t>(n)));
        logMessage(LogLevel::Warning, "paths", "cannot read /proc/self/exe; using the current folder");
        char cwd[PATH_MAX];
        return withSlash(::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("."));
    }();
    return dir;
}

std::string ProgramDataDirFor(const std::string& exeDir) {
    const auto isDir = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (isDir(exeDir + "files"))
        return exeDir;
    // An installed program: <prefix>/bin/vorn-utility with its data in <prefix>/share/vorn-utility/.
    std::string prefix = exeDir;
    if (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    const auto slash = prefix.rfind('/');
    if (slash != std::string::npos) {
        const std::string shared = prefix.substr(0, slash + 1) + "share/vorn-utility/";
        if (isDir(shared + "files"))
            return shared;
    }
    return exeDir;
}

std::string ProgramDataDir() {
    static const std::string dir = ProgramDataDirFor(ExeDir());
    return dir;
}

std::string FilesDir(const std::string& userGiven) {
    if (!userGiven.empty())
        return withSlash(userGiven);
    return ExeDir() + "files/";
}

std::string userDataDir() {
    return xdgDir("XDG_DATA_HOME", ".local/share/");
}

std::string userConfigDir() {
    return xdgDir("XDG_CONFIG_HOME", ".config/");
}

std::string userCacheDir() {
    return xdgDir("XDG_CACHE_HOME", ".cache/");
}

bool makeDirs(const std::string& dir, unsigned mode) {
    if (dir.empty())
        return false;
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (path.empty() || path == "/")
            continue;
        if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isWritableDir(const std::string& dir) {
    std::string probe = withSlash(dir) + ".vorn-write-probe-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool isInstalledDataDir(const std::string& dir) {
    // The user's own data folder has the same name under ~/.local; it is the user's to write.
    const std::string folder = withSlash(dir);
    return folder.find("/share/vorn-utility/") != std::string::npos && !folder.starts_with(userDataDir());
}

bool programFolderTakesWrites(const std::string& dir) {
    return !isInstalledDataDir(dir) && isWritableDir(dir);
}

std::string writableFileLocation(const std::string& programDir, const std::string& relativeName) {
    const std::string shipped = withSlash(programDir) + relativeName;
    // The file's own folder decides when it exists (a read-only subfolder), else the program folder.
    struct stat st {};
    std::string folder = parentOf(shipped);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        folder = withSlash(programDir);
    if (!isInstalledDataDir(programDir) && isWritableDir(folder))
        return shipped;

    const std::string userCopy = userDataDir() + relativeName;
    if (!makeDirs(parentOf(userCopy), 0700)) {
        logMessage(LogLevel::Warning, "paths", "cannot create the folder of " + userCopy);
        return userCopy;
    }
    if (::access(userCopy.c_str(), F_OK) != 0 && ::access(shipped.c_str(), F_OK) == 0 &&
        !copyFile(shipped, userCopy))
        logMessage(LogLevel::Warning, "paths", "cannot copy " + shipped + " to " + userCopy);
    return userCopy;
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileStamp> OpenFile::stamp() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

FileContents readFile(const std::string& path, std::size_t maxBytes, bool keepOpen) {
    FileContents out;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Error;
        return out;
    }
    auto file = std::make_shared<const OpenFile>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return out;
    if (!S_ISREG(st.st_mode)) {
        out.status = ReadStatus::NotRegularFile;
        return out;
    }
    out.stamp = stampOf(st);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        out.status = ReadStatus::TooLarge;
        if (keepOpen)
            out.file = std::move(file);
        return out;
    }
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == out.bytes.size()) {
            // The file may have grown since fstat: read on, up to one byte past the limit.
            if (out.bytes.size() > maxBytes)
                break;
            out.bytes.resize(std::min(maxBytes + 1, out.bytes.size() + 4096));
        }
        ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.bytes.clear();
            return out;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.bytes.resize(got);
    if (got > maxBytes) {
        out.bytes.clear();
        out.status = ReadStatus::TooLarge;
        if (keepOpen)
            out.file = std::move(file);
        return out;
    }
    if (keepOpen)
        out.file = std::move(file);
    out.status = ReadStatus::Ok;
    return out;
}

namespace {

/// Our temporary files are "." + name + ".tmp-" + six characters (mkostemp).
constexpr std::string_view kTempMarker = ".tmp-";
/// A temporary file untouched this long belongs to a save that was killed, not to one in progress.
constexpr std::int64_t kStaleTempSeconds = 10 * 60;

/// Removes temporary files that earlier saves of `name` in `dir` left behind when they were killed.
/// Only our own naming, only regular files of ours, only old ones: a save running in another process
/// at this moment keeps its file.
void removeStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr)
        return;
    const std::string prefix = "." + name + std::string(kTempMarker);
    const auto now = static_cast<std::int64_t>(::time(nullptr));
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view file = entry->d_name;
        if (file.size() != prefix.size() + 6 || file.substr(0, prefix.size()) != prefix)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - static_cast<std::int64_t>(st.st_mtime) < kStaleTempSeconds)
            continue;
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace

WriteTarget checkWriteTarget(const std::string& path) {
    WriteTarget target;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A file not there yet is created; anything else (no access to the folder) shows at the write.
        target.path = path;
        target.ok = errno == ENOENT;
        if (!target.ok)
            target.problem = errnoText(errno);
        return target;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link is written through only to a regular file of the user's own, so a list or settings
        // file linked to a device node or to someone else's file never gets replaced.
        const std::string resolved = resolveWriteTarget(path);
        struct stat to {};
        if (::stat(resolved.c_str(), &to) != 0 || !S_ISREG(to.st_mode)) {
            target.problem = "the link does not point at a regular file";
            return target;
        }
        if (to.st_uid != ::geteuid()) {
            target.problem = "the link points at a file of another user";
            return target;
        }
        target.path = resolved;
        target.ok = true;
        return target;
    }
    if (!S_ISREG(st.st_mode)) {
        target.problem = "not a regular file";
        return target;
    }
    target.path = path;
    target.ok = true;
    return target;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes, std::optional<unsigned> mode) {
    const WriteTarget checked = checkWriteTarget(path);
    if (!checked.ok) {
        logMessage(LogLevel::Warning, "paths", "refusing to replace " + path + ": " + checked.problem);
        return false;
    }
    const std::string& target = checked.path;
    const std::string dir = parentOf(target);
    const std::string name = target.substr(dir.size());
    removeStaleTemporaries(dir, name);

    unsigned newMode = 0;
    struct stat old {};
    if (mode)
        newMode = *mode & 07777u;
    else if (::stat(target.c_str(), &old) == 0)
        newMode = old.st_mode & 07777u;
    else
        newMode = 0666u & ~currentUmask();

    std::string temp = dir + "." + name + std::string(kTempMarker) + "XXXXXX";
    int fd = stepAllowed(SaveStep::CreateTemp) ? ::mkostemp(temp.data(), O_CLOEXEC) : -1;
    if (fd < 0) {
        logMessage(LogLevel::Warning, "paths",
                   "cannot create a temporary file in " + dir + ": " + errnoText(errno));
        return false;
    }
    bool ok = ::fchmod(fd, newMode) == 0 && writeAll(fd, bytes) && stepAllowed(SaveStep::SyncFile) &&
              ::fsync(fd) == 0;
    int err = errno;
    ok = stepAllowed(SaveStep::CloseFile) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok && (!stepAllowed(SaveStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0)) {
        err = errno;
        ok = false;
    }
    if (ok)
        NoteFileWritten();
    if (!ok) {
        ::unlink(temp.c_str());
        logMessage(LogLevel::Warning, "paths", "cannot write " + target + ": " + errnoText(err));
        return false;
    }
    // The rename itself is only durable once the folder is on disk too; a folder that cannot be
    // synced leaves the save in doubt after a crash, so it is not reported as saved.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || !stepAllowed(SaveStep::SyncFolder) || ::fsync(dfd) != 0) {
        err = errno;
        if (dfd >= 0)
            ::close(dfd);
        logMessage(LogLevel::Warning, "paths", "cannot sync the folder of " + target + ": " + errnoText(err));
        return false;
    }
    ::close(dfd);
    return true;
}

void setSaveStepHookForTests(SaveStepHook hook) {
    saveStepHook() = std::move(hook);
}

ReadStatus readLines(const std::string& path, std::size_t maxLineBytes,
                     const std::function<void(std::string_view)>& onLine) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Error;
    OpenFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return ReadStatus::Error;
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegularFile;
    std::string line;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadStatus::Error;
        if (n == 0)
            break;
        std::string_view rest(chunk.data(), static_cast<std::size_t>(n));
        while (!rest.empty()) {
            const auto lf = rest.find('\n');
            line.append(rest.substr(0, lf));
            if (line.size() > maxLineBytes)
                return ReadStatus::TooLarge;
            if (lf == std::string_view::npos)
                break;
            rest.remove_prefix(lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            onLine(line);
            line.clear();
        }
    }
    if (!line.empty()) {
        if (line.back() == '\r')
            line.pop_back();
        onLine(line);
    }
    return ReadStatus::Ok;
}

} // namespace vorn::paths

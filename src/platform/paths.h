#pragma once
// Folders the program works in, and the two file primitives every writer of user data shares: a
// bounded read that can never block on a FIFO or a device, and an atomic replace (temporary file in
// the same folder, fsync, rename), so a crash or a full disk never leaves an empty or half file.
//
// Folder texts always end with "/".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::paths {

/// Folder of the running executable (from /proc/self/exe), e.g. "/opt/vorn/bin/". Resolved once;
/// falls back to the current directory when /proc is not available.
std::string ExeDir();

/// The folder that holds the program's read-only data (files/, icons/, PrtDll/): `ExeDir` when it has
/// a "files" folder (the build tree, a program folder), else "<prefix>/share/vorn-utility/" beside an
/// installed "<prefix>/bin/" when that has one, else `ExeDir`.
std::string ProgramDataDir();

/// Same rule for a given executable folder (tests).
std::string ProgramDataDirFor(const std::string& exeDir);

/// `ExeDir` + "files/", or `userGiven` (with a "/" added when missing) when it is not empty.
std::string FilesDir(const std::string& userGiven = {});

/// "$XDG_DATA_HOME/vorn-utility/" (a relative or empty XDG_DATA_HOME is ignored, as XDG asks), else
/// "$HOME/.local/share/vorn-utility/". Computes only; creates nothing.
std::string userDataDir();

/// "$XDG_CONFIG_HOME/vorn-utility/", else "$HOME/.config/vorn-utility/". Computes only.
std::string userConfigDir();

/// "$XDG_CACHE_HOME/vorn-utility/", else "$HOME/.cache/vorn-utility/": working files the program
/// makes again whenever it needs them (the converted picture). Computes only.
std::string userCacheDir();

/// Creates `dir` and its missing parents (new folders get `mode`). True when it exists as a folder.
/// Every folder the program makes is the user's own (data, settings, cache, working copies), so
/// others get no way in by default; folders that already exist keep their mode.
bool makeDirs(const std::string& dir, unsigned mode = 0700);

/// True when a file can be created in `dir` right now. Probes by creating and removing a file, so a
/// read-only mount or a folder that does not exist answers false even for root.
bool isWritableDir(const std::string& dir);

/// True for the data folder of an installed program ("<prefix>/share/vorn-utility/") and the
/// folders in it: they belong to the package, so the program never writes there, not even when run
/// as root. The user's data folder (`userDataDir`) is not one of them.
bool isInstalledDataDir(const std::string& dir);

/// True when the program keeps its working files in its own folder `dir`: a folder of its own (the
/// build tree, a program folder) that can be written now; never an installed data folder.
bool programFolderTakesWrites(const std::string& dir);

/// Where the program writes its file `relativeName` (e.g. "PrinterList.txt"; may hold a subfolder)
/// whose shipped copy lives under `programDir`: the program folder's file when that folder takes
/// writes (programFolderTakesWrites of the file's own folder), else the copy in `userDataDir`, which is
/// created from the shipped file on first use (the user data folder is created with mode 0700).
/// `relativeName` comes from the program, never from outside input.
std::string writableFileLocation(const std::string& programDir, const std::string& relativeName);

/// What identifies one version of a file: an edit in place changes the times (nanoseconds), an
/// atomic replace changes the inode, and the replaced or deleted file loses its last link.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

/// A file kept open for reading; closed on destruction.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    /// Stamp of the open file as it is now (one fstat, no path walk); nullopt when fstat fails.
    std::optional<FileStamp> stamp() const;

private:
    int fd_;
};

/// Stamp of the regular file at `path`; nullopt when missing or not a regular file.
std::optional<FileStamp> fileStamp(const std::string& path);

enum class ReadStatus { Ok, Missing, NotRegularFile, TooLarge, Error };

struct FileContents {
    ReadStatus status = ReadStatus::Error;
    std::string bytes;
    FileStamp stamp;                      ///< of the file as it was opened (when Ok or TooLarge)
    std::shared_ptr<const OpenFile> file; ///< the file read (or refused as too large), when asked to
                                          ///< keep it open
};

/// Reads a whole regular file of at most `maxBytes`, and keeps it open in `FileContents::file` when
/// `keepOpen` is set. Never blocks on a FIFO or device node: such paths answer NotRegularFile
/// without a read.
FileContents readFile(const std::string& path, std::size_t maxBytes, bool keepOpen = false);

/// Where a write of `path` lands, or why it must not happen.
struct WriteTarget {
    bool ok = false;
    std::string path;    ///< the file to replace: `path`, or the regular file a link points at
    std::string problem; ///< why not, when !ok
};

/// Checks that writing `path` replaces nothing but a regular file: a missing file is fine (it is
/// created); a symbolic link only when it points at a regular file the user owns; a device node, a
/// FIFO, a folder or a link to anything else is refused.
WriteTarget checkWriteTarget(const std::string& path);

/// Replaces the file at `path` with `bytes` atomically: a temporary file in the same folder is
/// written, fsynced and renamed over the old one, then the folder is fsynced (a folder that cannot be
/// synced makes it a failed save). Only what checkWriteTarget accepts is replaced; a link to a
/// regular file of the user's is followed, so the file it points at is replaced and the link stays.
/// Temporary files of earlier saves that were killed are removed first. The new file gets `mode`
/// when given, else the old file's mode, else 0666 minus the umask. False on any failure, and then
/// the old file is untouched and no temporary file of this save is left behind.
bool replaceFileAtomically(const std::string& path, std::string_view bytes,
                           std::optional<unsigned> mode = std::nullopt);

/// How many files this process has written so far (replaceFileAtomically, NoteFileWritten). Readers
/// that cache a file compare it to see at once what the process itself wrote. One atomic load.
std::uint64_t FilesReplacedCount();

/// Tells the file caches of this process that a file was written by other means than
/// replaceFileAtomically, so the next lookup looks at it again instead of waiting for its recheck.
void NoteFileWritten();
/// The steps of replaceFileAtomically, in order; Write comes once per write call.
enum class SaveStep { CreateTemp, Write, SyncFile, CloseFile, Rename, SyncFolder };

/// A seam for the tests that cut a save at every point: `before` runs before each step and makes it
/// fail as an I/O error would when it answers false (or stops the process there); writes are split
/// into calls of at most `maxWriteChunk` bytes (0: one call), so each piece is a point of its own.
/// Install it before any thread saves; an empty hook is the normal program.
struct SaveStepHook {
    std::function<bool(SaveStep)> before;
    std::size_t maxWriteChunk = 0;
};
void setSaveStepHookForTests(SaveStepHook hook);

/// Reads a regular file line by line: `onLine` gets each line without its LF (and a CR before it).
/// Memory is bounded by `maxLineBytes`, not by the file: a longer line ends the read as TooLarge.
/// Never blocks on a FIFO or device node (NotRegularFile without a read).
ReadStatus readLines(const std::string& path, std::size_t maxLineBytes,
                     const std::function<void(std::string_view)>& onLine);

} // namespace vorn::paths

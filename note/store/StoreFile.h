// The files of the notes folder, through the system's own calls (POSIX, in
// StoreFilePosix.cpp): bounded reads that never block, the identity of a
// file as the folder holds it, backups that cost no copy, new files written
// whole and synced, renames and removals, and the folder's lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class StoreFile
{
public:
    enum class ReadResult
    {
        Ok,
        Missing,
        // Not a regular file, or reading failed.
        Unreadable,
        // Larger than asked for: the bytes hold the beginning only.
        TooLarge,
    };

    // What stands at a path, without following a symbolic link: the same
    // identity means the same file, unchanged since it was seen.
    struct Identity
    {
        bool exists = false;
        bool regular = false;
        bool symlink = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        timespec modified{};

        bool operator==(const Identity& o) const;
        bool operator!=(const Identity& o) const { return !(*this == o); }
    };
    static Identity Identify(const std::string& path);

    // Reads a regular file, at most `maxBytes` of it. Never blocks on a pipe
    // or a device that stands where a file is expected. `error` gets the
    // errno of a failure (EISDIR for a folder, EINVAL for another kind of
    // file). `identity`, when asked for, gets what stood at the path when the
    // file was opened (as Identify would have answered then).
    static ReadResult Read(const std::string& path, std::string* bytes,
                           size_t maxBytes = static_cast<size_t>(-1), int* error = nullptr,
                           Identity* identity = nullptr);

    // Keeps what stands at `path` under a new name beside it ("<name>.bak",
    // "<name>.bak1", ...) that no save of the program ever touches: a second
    // link to the same file when the file system allows it (no copy, however
    // large the file), else the file itself moved there (a file the program
    // cannot read, a folder). An existing backup is never replaced; a backup
    // that is already a link to this very file is answered again. Answers the
    // backup's path, or an empty string (with `error` set) when nothing could
    // be kept.
    static std::string KeepBackup(const std::string& path, int* error = nullptr);

    // A new file beside the others, made from `pattern` (a path ending in
    // "XXXXXX"), holding exactly `bytes` and synced to the disk. It is
    // readable and writable by the owner only, unless the regular file at
    // `modeOf` (may be empty) allows more: then it has that file's mode.
    // Answers its path, or an empty string with `error` set.
    static std::string WriteNew(const std::string& pattern, const std::string& bytes,
                                const std::string& modeOf, int* error);
    // Renames and removals; false with `error` set on a failure (removing
    // what is not there fails with ENOENT).
    static bool Rename(const std::string& from, const std::string& to, int* error = nullptr);
    // A rename that never replaces: false with EEXIST when something stands
    // at `to`, and with EINVAL where the file system cannot tell.
    static bool RenameNew(const std::string& from, const std::string& to, int* error = nullptr);
    // Swaps what stands at `a` and at `b` at once (neither name is ever
    // missing meanwhile); false with EINVAL where the file system cannot.
    static bool Exchange(const std::string& a, const std::string& b, int* error = nullptr);
    // This machine's name, in letters, digits, '.', '-' and '_' alone
    // (empty when it has none).
    static std::string MachineName();
    // The local date and time now, as "2026-12-18 061500".
    static std::string LocalTimeStamp();
    static bool Remove(const std::string& path, int* error = nullptr);
    // So that renames and removals in `folder` survive a power cut.
    static void SyncFolder(const std::string& folder);
    // The names in `folder` ("." and ".." among them); none when it cannot be
    // read.
    static std::vector<std::string> Names(const std::string& folder);

    // The path of the file or folder at `path` with every link and "..",
    // as the system finds it; `path` itself when it cannot.
    static std::string RealPath(const std::string& path);

    // The lock of one process on `folder`, held until it is given back: a
    // handle, or -1 with `busy` telling whether another process holds it.
    static int LockFolder(const std::string& folder, bool* busy);
    static void Unlock(int lock);
};

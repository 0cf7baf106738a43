// Single files of the notes folder: bounded reads that never block, the
// identity of a file as the folder holds it, and backups that cost no copy.
#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>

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
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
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

    // Writes all of `bytes` to `fd`; false with errno set on a failure.
    static bool WriteAll(int fd, const std::string& bytes);
    // So that renames and removals in `folder` survive a power cut.
    static void SyncFolder(const std::string& folder);
};

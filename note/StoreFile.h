// Reading and writing the store's files so that a crash, a kill, a full disk
// or a power cut during a save leaves the previous file whole.
#pragma once

#include <functional>
#include <string>
#include <wx/string.h>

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

    // Reads a regular file, at most `maxBytes` of it. Never blocks on a pipe
    // or a device that stands where a file is expected.
    static ReadResult Read(const wxString& path, std::string* bytes,
                           size_t maxBytes = static_cast<size_t>(-1));

    enum class WriteResult
    {
        Unchanged,
        Written,
        Failed,
    };

    // Writes `bytes` to `path` through a temporary file in the same folder,
    // synced and renamed over the old file. Nothing is written when the file
    // already holds these bytes. A replaced file keeps its permissions; a new
    // one is readable and writable by its owner only. A failure is logged
    // and leaves the old file as it was.
    static WriteResult Write(const wxString& path, const std::string& bytes);

    // Keeps `bytes`, the original content of `path`, in a new file beside it
    // ("<name>.bak", "<name>.bak1", ...) that no later save touches; nothing
    // is written when such a file already holds them. Answers the backup's
    // path, or an empty string when it could not be kept.
    static wxString KeepBackup(const wxString& path, const std::string& bytes);

    // Called after the temporary file is complete and before it replaces the
    // old file; lets a test end the process at the worst moment.
    static void SetBeforeRenameHookForTesting(std::function<void()> hook);
};

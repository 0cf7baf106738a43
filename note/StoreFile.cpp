/*
 * Reads whole files into byte strings and puts new contents in place so that other readers find
 * either the old file or the complete new one. Write first goes through Read to skip a file that
 * already holds the same bytes; otherwise it fills a temporary file, syncs it, renames it over the
 * target and syncs the folder. KeepBackup shares Read and WriteAll but only creates files under
 * unused names. The one shared state is the hook that Write runs just before its rename.
 */
#include "note/StoreFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {
std::function<void()> beforeRename;

std::string NativePath(const wxString& path)
{
    const wxScopedCharBuffer buf = path.fn_str();
    return std::string(buf.data(), buf.length());
}

// A write may take fewer bytes than asked, so the loop resumes at `done` until all are out; an
// interrupted call is retried. On false, part of the bytes may already be in the file.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// So that the rename itself survives a power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

void StoreFile::SetBeforeRenameHookForTesting(std::function<void()> hook)
{
    beforeRename = std::move(hook);
}

// On TooLarge, `bytes` still holds the first `maxBytes` bytes; on Missing and Unreadable it is
// empty.
StoreFile::ReadResult StoreFile::Read(const wxString& path, std::string* bytes, size_t maxBytes)
{
    bytes->clear();
    // Non-blocking, so that a pipe standing in for a file cannot hold up
    // the start; it is refused below.
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    const size_t wanted = std::min(size, maxBytes);
    bytes->resize(wanted);
    size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd, bytes->data() + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            bytes->clear();
            return ReadResult::Unreadable;
        }
        // The file shrank after fstat; what was read is kept and the resize below drops the
        // unfilled tail.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes->resize(done);
    return size > maxBytes ? ReadResult::TooLarge : ReadResult::Ok;
}

StoreFile::WriteResult StoreFile::Write(const wxString& path, const std::string& bytes)
{
    std::string old;
    // One byte over the new length is enough to tell a longer file apart: for 10 new bytes at most
    // 11 are read, however large the old file is.
    if (Read(path, &old, bytes.size() + 1) == ReadResult::Ok && old == bytes)
        return WriteResult::Unchanged;

    const std::string target = NativePath(path);
    // Beside the target, because rename cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    // mkstemp creates the file readable and writable by its owner only.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        wxLogError("Could not save \"%s\": %s", path, std::strerror(errno));
        return WriteResult::Failed;
    }
    struct stat st;
    bool ok = true;
    // An existing target's permissions carry over to its replacement; a new file keeps mkstemp's.
    if (::stat(target.c_str(), &st) == 0)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved here because close and the later calls may overwrite errno.
    const int error = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename)
        beforeRename();
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        // A bare file name has an empty path, which stands for the current folder.
        SyncFolder(NativePath(wxFileName(path).GetPath().empty() ? wxString(".")
                                                                 : wxFileName(path).GetPath()));
        return WriteResult::Written;
    }
    wxLogError("Could not save \"%s\": %s", path, std::strerror(ok ? errno : error));
    ::unlink(temp.c_str());
    return WriteResult::Failed;
}

wxString StoreFile::KeepBackup(const wxString& path, const std::string& bytes)
{
    // Tries .bak, .bak1, up to .bak999, and settles for the first that already holds these bytes
    // or is free, so repeated calls with the same contents don't pile up copies.
    for (int n = 0; n < 1000; ++n) {
        const wxString backup = path + ".bak" + (n ? wxString::Format("%d", n) : wxString());
        std::string held;
        switch (Read(backup, &held, bytes.size() + 1)) {
        case ReadResult::Missing: {
            // O_EXCL: a backup is never replaced, not even by a race.
            const int fd =
                ::open(NativePath(backup).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
            ::close(fd);
            if (ok)
                return backup;
            wxLogError("Could not keep a copy of \"%s\".", path);
            return wxString();
        }
        case ReadResult::Ok:
            if (held == bytes)
                return backup;
            break;
        default:
            break;
        }
    }
    wxLogError("Could not keep a copy of \"%s\".", path);
    return wxString();
}

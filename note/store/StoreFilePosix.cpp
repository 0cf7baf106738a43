/*
 * Wraps the system calls for reading, writing, renaming, backing up and locking files, and reports
 * failures through return values and copies of errno. It keeps no state of its own; a lock lives
 * in the descriptor handed to the caller. WriteNew syncs the contents of a file but not its name,
 * and the rename and remove calls do not sync either, so a caller that needs them to last calls
 * SyncFolder afterwards. KeepBackup does that itself. Where another call could overwrite errno, it
 * is saved first.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "note/store/StoreFile.h"

namespace {
std::string FolderOf(const std::string& path)
{
    // "notes/a" gives "notes", "/a" gives "/", and a bare name gives the current folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

bool StoreFile::Identity::operator==(const Identity& o) const
{
    if (exists != o.exists)
        return false;
    // Two missing files are equal whatever their other fields hold.
    if (!exists)
        return true;
    // A file replaced by a rename shows in the inode, one rewritten in place in its size or time.
    return regular == o.regular && symlink == o.symlink && device == o.device && inode == o.inode &&
           size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

namespace {
// Writes all of `bytes` to `fd`; false with errno set on a failure.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so each round goes on from what is done. An
        // interrupted call has written nothing and is repeated.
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
} // namespace

std::string StoreFile::WriteNew(const std::string& pattern, const std::string& bytes,
                                const std::string& modeOf, int* error)
{
    // mkostemp puts the chosen name over the X's in place, so it needs a copy it can change. It
    // creates the file for the owner only.
    std::string path = pattern;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::string();
    }
    struct stat old;
    bool ok = true;
    // stat follows a link, so the mode is that of the file behind it. When there is no such
    // regular file, the owner-only mode stays.
    if (!modeOf.empty() && ::stat(modeOf.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // The first failure ends the chain and leaves its errno. The sync comes before the file is
    // handed out, so that a later rename cannot put a name on contents that are not yet on the
    // disk.
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int failure = errno;
    // close stands first, so the descriptor is given back after a failure too.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        return path;
    *error = failure;
    ::unlink(path.c_str());
    return std::string();
}

bool StoreFile::Rename(const std::string& from, const std::string& to, int* error)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

bool StoreFile::RenameNew(const std::string& from, const std::string& to, int* error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Both ways of saying "not supported" become EINVAL, so callers have one value to test before
    // they take another way.
    if (error)
        *error = errno == ENOSYS || errno == EOPNOTSUPP ? EINVAL : errno;
    return false;
}

bool StoreFile::Exchange(const std::string& a, const std::string& b, int* error)
{
    // Both names must exist; if one is missing, nothing is moved.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (error)
        *error = errno == ENOSYS || errno == EOPNOTSUPP ? EINVAL : errno;
    return false;
}

std::string StoreFile::MachineName()
{
    // Zeroed, and one byte larger than what gethostname may fill, so a name that is cut short
    // still ends in a zero.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return std::string();
    std::string name;
    // isalnum is undefined for negative values, which a plain char can hold; hence the cast. "my
    // host" becomes "my-host".
    for (const char* c = host; *c; ++c)
        name.push_back(std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' ||
                               *c == '_'
                           ? *c
                           : '-');
    return name;
}

std::string StoreFile::LocalTimeStamp()
{
    const time_t now = ::time(nullptr);
    struct tm local = {};
    char stamp[32] = {};
    // The stamp takes 17 characters and fits. A failure gives an empty string.
    if (!::localtime_r(&now, &local) ||
        ::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &local) == 0)
        return std::string();
    return stamp;
}

bool StoreFile::Remove(const std::string& path, int* error)
{
    // Removes the name alone: a symbolic link goes and its target stays.
    if (::unlink(path.c_str()) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

std::vector<std::string> StoreFile::Names(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    // The names come in whatever order the file system gives.
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

int StoreFile::LockFolder(const std::string& folder, bool* busy)
{
    *busy = false;
    // The lock sits on the folder itself, so no lock file is left behind. With O_CLOEXEC a program
    // started from this one does not inherit the descriptor and hold the lock on.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Answers at once instead of waiting. The system drops the lock when the descriptor is closed,
    // also when the process dies.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

void StoreFile::Unlock(int lock)
{
    // Takes the -1 of a failed LockFolder as well.
    if (lock >= 0)
        ::close(lock);
}

void StoreFile::SyncFolder(const std::string& folder)
{
    // Does what it can: a folder that cannot be opened or synced is passed over without a word to
    // the caller.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

StoreFile::ReadResult StoreFile::Read(const std::string& path, std::string* bytes, size_t maxBytes,
                                      int* error, Identity* identity)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    bytes->clear();
    // Non-blocking, so that a pipe standing in for a file cannot hold up
    // the start; it is refused below. Not through a symbolic link at first:
    // the file opened is then the one at the path, and its identity costs
    // no second look (thousands of texts are read at a start).
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    // With O_NOFOLLOW a link at the end of the path fails with ELOOP. The second open follows it;
    // if the links run in a circle, that one fails as well.
    const bool throughLink = fd < 0 && errno == ELOOP;
    if (throughLink)
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before Identify, whose own call may change errno.
        err = errno;
        if (identity)
            *identity = Identify(path);
        return err == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (identity) {
        // Behind a link, fstat describes the target, while an identity describes the link itself,
        // so the path is looked at again.
        if (throughLink || !statted) {
            *identity = Identify(path);
        } else {
            identity->exists = true;
            identity->regular = S_ISREG(st.st_mode);
            identity->symlink = false;
            identity->device = st.st_dev;
            identity->inode = st.st_ino;
            identity->size = st.st_size;
            identity->modified = st.st_mtim;
        }
    }
    if (!statted || !S_ISREG(st.st_mode)) {
        err = statted && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return ReadResult::Unreadable;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // The size at opening sets the limit; what is appended later is not read.
    const size_t wanted = std::min(size, maxBytes);
    bytes->resize(wanted);
    size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd, bytes->data() + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            bytes->clear();
            return ReadResult::Unreadable;
        }
        // The file became shorter meanwhile. The bytes are cut to what was read, and that still
        // counts as a success.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes->resize(done);
    // A file of 100 bytes read with a limit of 40 gives its first 40 and TooLarge.
    return size > maxBytes ? ReadResult::TooLarge : ReadResult::Ok;
}

StoreFile::Identity StoreFile::Identify(const std::string& path)
{
    Identity id;
    struct stat st;
    // Any failure counts as missing, not only a path with nothing there.
    if (::lstat(path.c_str(), &st) != 0)
        return id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.symlink = S_ISLNK(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

std::string StoreFile::KeepBackup(const std::string& path, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    struct stat original;
    // lstat, so that a symbolic link is kept as a link and not as its target.
    if (::lstat(path.c_str(), &original) != 0) {
        err = errno;
        return std::string();
    }
    // A link shares the file; only a regular file can have one here.
    bool mayLink = S_ISREG(original.st_mode);
    // Tries ".bak", then ".bak1" up to ".bak999", and gives up with EEXIST.
    for (int n = 0; n < 1000; ++n) {
        const std::string backup = path + ".bak" + (n ? std::to_string(n) : std::string());
        struct stat held;
        if (::lstat(backup.c_str(), &held) == 0) {
            // Same device and inode: an earlier call already linked this very file, and a second
            // backup would add nothing.
            if (held.st_dev == original.st_dev && held.st_ino == original.st_ino)
                return backup;
            continue;
        }
        if (mayLink) {
            if (::link(path.c_str(), backup.c_str()) == 0) {
                SyncFolder(FolderOf(path));
                return backup;
            }
            // Another process took the name since the look above, so the next number is tried.
            if (errno == EEXIST)
                continue;
            // No links here (or none for a file that is not the user's):
            // the file itself goes aside.
            mayLink = false;
        }
        // After this nothing stands at `path` any more, unlike after a link. The flag keeps a
        // backup that appeared meanwhile from being replaced.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(FolderOf(path));
            return backup;
        }
        if (errno == EEXIST)
            continue;
        err = errno;
        return std::string();
    }
    err = EEXIST;
    return std::string();
}

std::string StoreFile::RealPath(const std::string& path)
{
    // Given no buffer, realpath allocates one, which must be freed after the copy; freeing the
    // null of a failure does nothing.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : path;
    std::free(real);
    return out;
}

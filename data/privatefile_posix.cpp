#include "data/privatefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verdanth::data {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileId idOf(const struct stat &info)
{
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

// Unlinks `name` only while it is the regular file `written`, looked at as itself. Only system
// calls: the exit handler runs it too.
bool unlinkIfStill(const char *name, const FileId &written)
{
    struct stat info = {};
    return ::lstat(name, &info) == 0 && S_ISREG(info.st_mode) && idOf(info) == written && ::unlink(name) == 0;
}

} // namespace

PrivateFile::PrivateFile(const QString &path) : m_path(path)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < freshNameAttempts && error == EEXIST; ++attempt) {
        const QString name = freshName(path);
        // O_EXCL: a name that exists, even as a link, is never opened.
        const int fd =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            // Held until the file is committed or gone: removeUnfinished() of another run leaves
            // a locked file alone.
            ::flock(fd, LOCK_EX);
            m_handle = fd;
            m_temporary = name;
            error = 0;
        } else {
            error = errno;
        }
    }
    if (error != 0) {
        throw cannotCreate(path, systemError(error));
    }
}

PrivateFile::~PrivateFile()
{
    if (m_handle != -1) {
        ::close(static_cast<int>(m_handle));
        ::unlink(QFile::encodeName(m_temporary).constData());
    }
}

void PrivateFile::write(const char *bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(m_handle), bytes, static_cast<size_t>(qMin<qint64>(size, 1 << 30)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw cannotWrite(m_path, systemError(n < 0 ? errno : ENOSPC));
        }
        bytes += n;
        size -= n;
    }
}

FileId PrivateFile::commit()
{
    struct stat info = {};
    if (::fstat(static_cast<int>(m_handle), &info) != 0) {
        throw cannotWrite(m_path, systemError(errno));
    }
    // Some file systems report a failed write only at the close.
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_temporary).constData());
        throw cannotWrite(m_path, systemError(error));
    }
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_temporary).constData());
        throw cannotCreate(m_path, systemError(error));
    }
    return idOf(info);
}

QString privateDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool removeIfStill(const QString &path, const FileId &written)
{
    if (written.isNull()) {
        return false;
    }
    // Between the look and the unlink another process could still put its own file there; POSIX
    // has no way to delete the file that was looked at.
    return unlinkIfStill(QFile::encodeName(path).constData(), written);
}

void removeUnfinished(const QString &path)
{
    const QFileInfo copy(path);
    const QString base = copy.fileName();
    const int directory = ::open(QFile::encodeName(copy.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    const int listing = ::dup(directory);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        ::close(directory);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(entries)) {
        if (!isFreshName(QFile::decodeName(entry->d_name), base)) {
            continue;
        }
        // Opened as itself: a link fails to open (O_NOFOLLOW), and a FIFO does not block.
        const int fd = ::openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info = {};
        struct stat named = {};
        // An empty file changed a moment ago may be one that another run has just created and
        // not yet locked. The name is deleted only while it still names the file looked at.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user &&
            !(info.st_size == 0 && std::time(nullptr) - info.st_mtime < 60) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(directory, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && idOf(named) == idOf(info)) {
            ::unlinkat(directory, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(entries);
    ::close(directory);
}

namespace {

// What the exit handler deletes: plain bytes, since it runs while the libraries' own objects
// may already be gone.
char *exitPath = nullptr;
FileId exitFile;

extern "C" void removeOnExit()
{
    if (exitPath != nullptr) {
        unlinkIfStill(exitPath, exitFile);
    }
}

} // namespace

void removeAtExit(const QString &path, const FileId &written)
{
    static const bool registered = std::atexit(removeOnExit) == 0;
    if (!registered) {
        return;
    }
    cancelRemovalAtExit();
    exitPath = ::strdup(QFile::encodeName(path).constData());
    exitFile = written;
}

void cancelRemovalAtExit()
{
    std::free(exitPath);
    exitPath = nullptr;
}

} // namespace verdanth::data

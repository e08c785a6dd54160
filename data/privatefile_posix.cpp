#include "data/privatefile.h"
#include "data/reasons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verdanth::data {

namespace {

QString systemError(int error)
{
    switch (error) {
    case ENOSPC:
        return reasonText(Reason::NoSpace);
    case EDQUOT:
        return reasonText(Reason::QuotaExceeded);
    case EROFS:
        return reasonText(Reason::ReadOnly);
    case EACCES:
    case EPERM:
        return reasonText(Reason::NoPermission);
    case ENOTDIR:
        return reasonText(Reason::NotAFolder);
    // Only a rename meets it: over a directory.
    case EISDIR:
        return reasonText(Reason::FolderInTheWay);
    case ENOENT:
        return reasonText(Reason::FolderMissing);
    case EFBIG:
        return reasonText(Reason::TooLarge);
    case ENAMETOOLONG:
        return reasonText(Reason::NameTooLong);
    case EMFILE:
    case ENFILE:
        return reasonText(Reason::TooManyOpenFiles);
    case ENOMEM:
        return reasonText(Reason::NoMemory);
    case EBUSY:
    case ETXTBSY:
        return reasonText(Reason::InUse);
    case EEXIST:
        return reasonText(Reason::Exists);
    case EIO:
        return reasonText(Reason::DiskError);
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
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

namespace {

// The two places Qt tries, in its order: XDG_RUNTIME_DIR where it is set, then runtime-USER in the
// temporary directory.
QStringList runtimeCandidates()
{
    QStringList candidates;
    if (const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR"); !named.isEmpty()) {
        candidates << named;
    }
    const passwd *entry = ::getpwuid(::geteuid());
    candidates << QDir::tempPath() + QStringLiteral("/runtime-") +
                      (entry != nullptr ? QFile::decodeName(entry->pw_name) : QString());
    return candidates;
}

// Why `directory` will not do as the runtime directory, as Qt judges it, in the user's words, to
// follow its quoted path; empty where it will do. `made` is the error of the attempt to make it, 0
// where it was made or was there already.
QString refusal(const QString &directory, int made)
{
    if (made == ENOENT) {
        return QStringLiteral("的上级文件夹不存在");
    }
    if (made != 0) {
        return QStringLiteral("无法创建：") + systemError(made);
    }
    struct stat info = {};
    if (::lstat(QFile::encodeName(directory).constData(), &info) != 0) {
        return QStringLiteral("无法查看：") + systemError(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("是一个链接，不是文件夹");
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("不是文件夹");
    }
    if (info.st_uid != ::geteuid()) {
        return QStringLiteral("属于另一个用户");
    }
    if ((info.st_mode & 07777) != S_IRWXU) {
        return QStringLiteral("的权限是%1，应为700").arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
    }
    return {};
}

QStringList &missingAtStart()
{
    static QStringList missing;
    return missing;
}

} // namespace

void noteMissingDirectories()
{
    for (const QString &candidate : runtimeCandidates()) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 && errno == ENOENT) {
            missingAtStart() << candidate;
        }
    }
}

PrivateDirectory privateDirectory()
{
    // Each place is made here before Qt looks at it, which Qt would do too, so that what this run
    // makes is known and can go again; so can what was missing when the process started, which Qt
    // made as the application object was made.
    QStringList made;
    QStringList refused;
    for (const QString &candidate : runtimeCandidates()) {
        const bool ok = ::mkdir(QFile::encodeName(candidate).constData(), S_IRWXU) == 0;
        const int error = ok || errno == EEXIST ? 0 : errno;
        if (ok) {
            made << candidate;
        }
        const QString why = refusal(candidate, error);
        if (why.isEmpty()) {
            // Qt takes this one and looks no further.
            break;
        }
        refused << QStringLiteral("“%1”").arg(candidate) + why;
    }
    PrivateDirectory directory;
    directory.path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    for (const QString &candidate : std::as_const(made)) {
        if (candidate != directory.path) {
            ::rmdir(QFile::encodeName(candidate).constData());
        }
    }
    directory.made =
        !directory.path.isEmpty() && (made.contains(directory.path) || missingAtStart().contains(directory.path));
    if (directory.path.isEmpty()) {
        directory.problem = refused.join(QStringLiteral("；"));
    }
    return directory;
}

void removeIfEmpty(const QString &directory)
{
    ::rmdir(QFile::encodeName(directory).constData());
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
char *exitDirectory = nullptr;
FileId exitFile;

extern "C" void removeOnExit()
{
    if (exitPath != nullptr) {
        unlinkIfStill(exitPath, exitFile);
    }
    if (exitDirectory != nullptr) {
        ::rmdir(exitDirectory);
    }
}

} // namespace

void removeAtExit(const QString &path, const FileId &written, const QString &madeDirectory)
{
    static const bool registered = std::atexit(removeOnExit) == 0;
    if (!registered) {
        return;
    }
    cancelRemovalAtExit();
    exitPath = ::strdup(QFile::encodeName(path).constData());
    exitDirectory = madeDirectory.isEmpty() ? nullptr : ::strdup(QFile::encodeName(madeDirectory).constData());
    exitFile = written;
}

void cancelRemovalAtExit()
{
    std::free(exitPath);
    std::free(exitDirectory);
    exitPath = nullptr;
    exitDirectory = nullptr;
}

} // namespace verdanth::data

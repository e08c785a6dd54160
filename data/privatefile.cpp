#include "data/privatefile.h"

#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
// Needs the types windows.h declares.
#include <sddl.h>
#include <string>
#include <vector>
#else
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace verdanth::data {

namespace {

Error cannotCreate(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("无法创建文件“%1”：%2").arg(path, reason));
}

Error cannotWrite(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, reason));
}

// A name beside `path` that no other run picks: the creation below fails rather than open a name
// that exists, so a clash only means another try.
QString freshName(const QString &path)
{
    return path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

constexpr int attempts = 16;

// Whether `name` is one freshName() gives for a path whose file name is `base`.
bool isFreshName(const QString &name, const QString &base)
{
    const auto isHexDigit = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    return name.size() == base.size() + 9 && name.startsWith(base) && name.at(base.size()) == QLatin1Char('.') &&
           std::all_of(name.begin() + base.size() + 1, name.end(), isHexDigit);
}

#ifdef Q_OS_WIN

QString systemError(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD size =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = size ? QString::fromWCharArray(text, static_cast<qsizetype>(size)).trimmed()
                           : QStringLiteral("错误 %1").arg(error);
    LocalFree(text);
    return message;
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

FileId idOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return {info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool deleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

#else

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

#endif

} // namespace

#ifdef Q_OS_WIN

// Full access for the user this process runs as, and for no one else: the entry is the only one,
// and the directory's own entries are not inherited. The user's own SID rather than the owner
// rights SID, which an elevated run would give to the Administrators group that owns its files.
std::wstring ownerOnly()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    wchar_t *sid = nullptr;
    std::wstring descriptor;
    if (GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid)) {
        descriptor = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
    }
    CloseHandle(token);
    return descriptor;
}

PrivateFile::PrivateFile(const QString &path) : m_path(path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring owner = ownerOnly();
    if (owner.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(owner.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        throw cannotCreate(path, systemError(GetLastError()));
    }
    SECURITY_ATTRIBUTES security = {static_cast<DWORD>(sizeof security), descriptor, FALSE};
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < attempts && error == ERROR_FILE_EXISTS; ++attempt) {
        const QString name = freshName(path);
        // No sharing: no other process opens the file while this one writes it. DELETE lets the
        // handle itself rename the file, or delete it if it is never committed.
        const HANDLE file = CreateFileW(nativePath(name).c_str(), GENERIC_WRITE | DELETE, 0, &security, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<qintptr>(file);
            m_temporary = name;
            error = ERROR_SUCCESS;
        } else {
            error = GetLastError();
        }
    }
    LocalFree(descriptor);
    if (error != ERROR_SUCCESS) {
        throw cannotCreate(path, systemError(error));
    }
}

PrivateFile::~PrivateFile()
{
    if (m_handle != -1) {
        deleteOnClose(handleOf(m_handle));
        CloseHandle(handleOf(m_handle));
    }
}

void PrivateFile::write(const char *bytes, qint64 size)
{
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(qMin<qint64>(size, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), bytes, chunk, &written, nullptr) || written == 0) {
            throw cannotWrite(m_path, systemError(GetLastError()));
        }
        bytes += written;
        size -= written;
    }
}

FileId PrivateFile::commit()
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handleOf(m_handle), &info)) {
        throw cannotWrite(m_path, systemError(GetLastError()));
    }
    // Renamed through the handle that wrote it, so the name goes to this very file.
    const std::wstring target = nativePath(m_path);
    // Windows keeps a read-only file from being replaced, even by an administrator; Wine run by
    // root does not, so the rule is kept here too.
    if (const DWORD attributes = GetFileAttributesW(target.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw cannotCreate(m_path, systemError(ERROR_ACCESS_DENIED));
    }
    const DWORD nameBytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = nameBytes;
    std::memcpy(rename->FileName, target.data(), nameBytes);
    if (!SetFileInformationByHandle(handleOf(m_handle), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        throw cannotCreate(m_path, systemError(GetLastError()));
    }
    const HANDLE file = handleOf(m_handle);
    m_handle = -1;
    if (!CloseHandle(file)) {
        throw cannotWrite(m_path, systemError(GetLastError()));
    }
    return idOf(info);
}

QString privateDirectory()
{
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    // The long form, as Qt and the user see it, where the directory exists.
    wchar_t full[MAX_PATH + 1];
    if (const DWORD fullLength = GetLongPathNameW(temp, full, MAX_PATH + 1); fullLength > 0 && fullLength <= MAX_PATH) {
        std::memcpy(temp, full, (fullLength + 1) * sizeof(wchar_t));
        length = fullLength;
    }
    const auto clean = [](const wchar_t *name, DWORD size) {
        return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(name, int(size))));
    };
    const QString directory = clean(temp, length);
    for (const auto windowsDirectory : {GetWindowsDirectoryW, GetSystemWindowsDirectoryW}) {
        wchar_t windows[MAX_PATH + 1];
        const UINT size = windowsDirectory(windows, MAX_PATH + 1);
        if (size > 0 && size <= MAX_PATH && directory.compare(clean(windows, size), Qt::CaseInsensitive) == 0) {
            return {};
        }
    }
    return directory;
}

bool removeIfStill(const QString &path, const FileId &written)
{
    if (written.isNull()) {
        return false;
    }
    // A link at the path is opened as itself, never followed; a directory does not open at all
    // without backup semantics.
    const HANDLE file = CreateFileW(nativePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The identity is checked, and the file deleted, through one handle: nothing can take the
    // name in between.
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool ours = GetFileInformationByHandle(file, &info) &&
                      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                      idOf(info) == written;
    const bool deleted = ours && deleteOnClose(file);
    CloseHandle(file);
    return deleted;
}

void removeUnfinished(const QString &path)
{
    const QFileInfo copy(path);
    const QString base = copy.fileName();
    const QString directory = copy.path();
    WIN32_FIND_DATAW found = {};
    const HANDLE search = FindFirstFileW(nativePath(path + QStringLiteral(".*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!isFreshName(name, base) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            continue;
        }
        // No sharing: a file another run still writes, which it opened with none, does not open,
        // and a link is opened as itself.
        const HANDLE file =
            CreateFileW(nativePath(directory + QLatin1Char('/') + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            continue;
        }
        BY_HANDLE_FILE_INFORMATION info = {};
        if (GetFileInformationByHandle(file, &info) &&
            !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            deleteOnClose(file);
        }
        CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A file still open cannot be deleted on Windows, and Qt's Windows platform never ends the
// program through exit(): nothing to do.
void removeAtExit(const QString &, const FileId &) {}

void cancelRemovalAtExit() {}

#else

PrivateFile::PrivateFile(const QString &path) : m_path(path)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < attempts && error == EEXIST; ++attempt) {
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

#endif

} // namespace verdanth::data

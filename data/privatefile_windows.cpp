#include "data/privatefile.h"
#include "data/reasons.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
// Needs the types windows.h declares.
#include <sddl.h>

namespace verdanth::data {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD diskQuotaExceeded = 1295;

QString systemError(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return reasonText(Reason::NoSpace);
    case diskQuotaExceeded:
        return reasonText(Reason::QuotaExceeded);
    case ERROR_WRITE_PROTECT:
        return reasonText(Reason::ReadOnly);
    case ERROR_ACCESS_DENIED:
        return reasonText(Reason::NoPermission);
    case ERROR_DIRECTORY:
        return reasonText(Reason::NotAFolder);
    case ERROR_PATH_NOT_FOUND:
        return reasonText(Reason::FolderMissing);
    case ERROR_FILE_TOO_LARGE:
        return reasonText(Reason::TooLarge);
    case ERROR_FILENAME_EXCED_RANGE:
        return reasonText(Reason::NameTooLong);
    case ERROR_TOO_MANY_OPEN_FILES:
        return reasonText(Reason::TooManyOpenFiles);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return reasonText(Reason::NoMemory);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return reasonText(Reason::InUse);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return reasonText(Reason::Exists);
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
        return reasonText(Reason::DiskError);
    default:
        break;
    }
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

} // namespace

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
    for (int attempt = 0; attempt < freshNameAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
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
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Windows says only that access is denied.
        throw cannotCreate(m_path, reasonText(Reason::FolderInTheWay));
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw cannotCreate(m_path, reasonText(Reason::ReadOnly));
    }
    const DWORD nameBytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = nameBytes;
    std::memcpy(rename->FileName, target.data(), nameBytes);
    if (!SetFileInformationByHandle(handleOf(m_handle), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        DWORD error = GetLastError();
        // Windows says only that access is denied where another process holds the file there
        // open; a try to open it for deletion, sharing everything, says whether that is why.
        if (error == ERROR_ACCESS_DENIED) {
            const HANDLE held =
                CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (held != INVALID_HANDLE_VALUE) {
                CloseHandle(held);
            } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
                error = ERROR_SHARING_VIOLATION;
            }
        }
        throw cannotCreate(m_path, systemError(error));
    }
    const HANDLE file = handleOf(m_handle);
    m_handle = -1;
    if (!CloseHandle(file)) {
        throw cannotWrite(m_path, systemError(GetLastError()));
    }
    return idOf(info);
}

PrivateDirectory privateDirectory()
{
    PrivateDirectory none;
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        none.problem = QStringLiteral("系统没有给出临时文件夹");
        return none;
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
            none.problem = QStringLiteral("临时文件夹“%1”是 Windows 目录，所有用户都能写入")
                               .arg(QDir::toNativeSeparators(directory));
            return none;
        }
    }
    PrivateDirectory found;
    found.path = directory;
    return found;
}

// The temporary directory is the system's, never made here.
void noteMissingDirectories() {}

void removeIfEmpty(const QString &directory)
{
    RemoveDirectoryW(nativePath(directory).c_str());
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
void removeAtExit(const QString &, const FileId &, const QString &) {}

void cancelRemovalAtExit() {}

} // namespace verdanth::data

#include "res.h"

#include "error.h"

#include <QFile>
#include <QResource>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/sendfile.h>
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

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Where bytes mapped from a loaded file (the executable or a library) lie in that file.
struct MappedFrom
{
    std::uintptr_t address;
    std::size_t size;
    QByteArray file;
    off_t offset = 0;
    bool found = false;
};

int findSegment(dl_phdr_info *info, std::size_t, void *data)
{
    auto *query = static_cast<MappedFrom *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && query->address >= start &&
            query->address + query->size <= start + segment.p_filesz) {
            query->file =
                info->dlpi_name && *info->dlpi_name ? QByteArray(info->dlpi_name) : QByteArray("/proc/self/exe");
            query->offset = static_cast<off_t>(segment.p_offset + (query->address - start));
            query->found = true;
            return 1;
        }
    }
    return 0;
}

// Copies the bytes from the file they are mapped from, inside the kernel: the mapped pages are
// never touched, so the program does not take the collection's size in memory just to write it
// out. Gives -1 with nothing written when this cannot be done (bytes not mapped from a file, a
// kernel without it), so the caller writes from memory instead; otherwise 0, or the errno of a
// failure after which the file is incomplete.
int copyFromMappedFile(int out, const char *bytes, qint64 size)
{
    MappedFrom where{reinterpret_cast<std::uintptr_t>(bytes), static_cast<std::size_t>(size), {}};
    dl_iterate_phdr(findSegment, &where);
    if (!where.found) {
        return -1;
    }
    Descriptor in(::open(where.file.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return -1;
    }
    off_t offset = where.offset;
    qint64 copied = 0;
    while (copied < size) {
        const ssize_t n = ::sendfile(out, in.get(), &offset, static_cast<std::size_t>(size - copied));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && copied == 0 && (errno == EINVAL || errno == ENOSYS)) {
            return -1;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        copied += n;
    }
    return 0;
}

} // namespace

bool removeIfStill(const QString &fileName, const FileId &written)
{
    if (written.isNull()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || idOf(info) != written) {
        return false;
    }
    return ::unlink(path.constData()) == 0;
}

FileId ExtractRes(const QString &name, const QString &type, const QString &fileName)
{
    // Resource type names match regardless of case; they are stored upper-case.
    const QResource resource(QStringLiteral(":/") + type.toUpper() + QLatin1Char('/') + name);
    if (!resource.isValid()) {
        throw Error(QStringLiteral("找不到资源 %1/%2").arg(type, name));
    }
    QByteArray inflated;
    const char *bytes = reinterpret_cast<const char *>(resource.data());
    qint64 size = resource.size();
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        inflated = resource.uncompressedData();
        bytes = inflated.constData();
        size = inflated.size();
    }

    const QByteArray path = QFile::encodeName(fileName);
    // O_NOFOLLOW: a link planted at the path is refused, never written through.
    // O_NONBLOCK: a FIFO planted there must not hang the start-up; it is refused below.
    // No O_TRUNC: an existing file is emptied only once it is locked, below.
    Descriptor fd(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) {
        throw Error(QStringLiteral("无法创建文件“%1”：%2").arg(fileName, systemError(errno)));
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw Error(QStringLiteral("无法创建文件“%1”：不是普通文件").arg(fileName));
    }
    const FileId written = idOf(info);
    // Other processes of this user keep out while the copy is written. One that holds the
    // lock is writing this very file: it is not ours to empty or remove.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, systemError(errno)));
    }

    const auto fail = [&](int error) {
        ::close(fd.release());
        removeIfStill(fileName, written);
        return Error(QStringLiteral("无法写入文件“%1”：%2").arg(fileName, systemError(error)));
    };
    // A file that existed with wider permissions is narrowed to its owner.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || ::ftruncate(fd.get(), 0) != 0) {
        throw fail(errno);
    }
    const int copyError = inflated.isNull() ? copyFromMappedFile(fd.get(), bytes, size) : -1;
    if (copyError > 0) {
        throw fail(copyError);
    }
    qint64 done = copyError == 0 ? size : 0;
    while (done < size) {
        const ssize_t n = ::write(fd.get(), bytes + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw fail(n < 0 ? errno : ENOSPC);
        }
        done += n;
    }
    if (::close(fd.release()) != 0) {
        throw fail(errno);
    }
    return written;
}

} // namespace verdanth::data

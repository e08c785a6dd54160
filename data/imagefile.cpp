#include "data/imagefile.h"

#include <QFile>

#include <cstdint>
#include <cstring>

#ifdef Q_OS_WIN
#include <vector>
#include <windows.h>
#else
#include <link.h>
#endif

namespace verdanth::data {

#ifdef Q_OS_WIN

std::optional<FileSpan> imageFileSpan(const void *bytes, qint64 size)
{
    HMODULE module = nullptr;
    if (size < 0 ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(bytes), &module)) {
        return std::nullopt;
    }
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *headers =
        reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(bytes) - reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t end = begin + static_cast<std::uintptr_t>(size);
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const std::uintptr_t start = section->VirtualAddress;
        // Past its raw data, or past its size in memory when that is smaller, the section is
        // not the file's.
        const std::uintptr_t stored = start + qMin<std::uintptr_t>(section->SizeOfRawData, section->Misc.VirtualSize);
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) || begin < start || end > stored) {
            continue;
        }
        std::vector<wchar_t> path(32768);
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0 || length >= path.size()) {
            return std::nullopt;
        }
        return FileSpan{QString::fromWCharArray(path.data(), static_cast<qsizetype>(length)),
                        static_cast<qint64>(section->PointerToRawData + (begin - start))};
    }
    return std::nullopt;
}

#else

namespace {

struct Search
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::optional<FileSpan> found;
};

int findSegment(dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // A segment's memory past its file size is zero-filled.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || search->begin < start ||
            search->end > start + segment.p_filesz) {
            continue;
        }
        // The program itself has an empty name; /proc/self/exe is its file even once renamed or
        // replaced.
        const char *name = info->dlpi_name;
        search->found = FileSpan{name && *name ? QFile::decodeName(name) : QStringLiteral("/proc/self/exe"),
                                 static_cast<qint64>(segment.p_offset + (search->begin - start))};
        return 1;
    }
    return 0;
}

} // namespace

std::optional<FileSpan> imageFileSpan(const void *bytes, qint64 size)
{
    if (size < 0) {
        return std::nullopt;
    }
    Search search;
    search.begin = reinterpret_cast<std::uintptr_t>(bytes);
    search.end = search.begin + static_cast<std::uintptr_t>(size);
    dl_iterate_phdr(findSegment, &search);
    return search.found;
}

#endif

void writeImageBytes(PrivateFile &file, const char *bytes, qint64 size)
{
    // SQLite's largest page: the collection's first page is also its first chunk.
    constexpr qint64 chunkSize = 64 * 1024;
    qint64 written = 0;
    const std::optional<FileSpan> span = imageFileSpan(bytes, size);
    QFile image(span ? span->path : QString());
    if (span && image.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && image.seek(span->offset)) {
        QByteArray chunk(qMin(size, chunkSize), Qt::Uninitialized);
        bool same = true;
        while (written < size && same) {
            const qint64 length = qMin(size - written, chunkSize);
            if (image.read(chunk.data(), length) != length) {
                break;
            }
            // The first chunk is checked against the mapping, so that a file that is not what
            // was loaded is never copied.
            same = written > 0 || std::memcmp(chunk.constData(), bytes, static_cast<size_t>(length)) == 0;
            if (same) {
                file.write(chunk.constData(), length);
                written += length;
            }
        }
    }
    // What the file could not give comes from memory.
    file.write(bytes + written, size - written);
}

} // namespace verdanth::data

#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace verdanth::fuzz {

// A fuzzer's bytes as text. The first byte chooses how the rest is read: even as UTF-8 (what
// a paste usually brings), odd as raw UTF-16 code units, which reach NULs and unpaired
// surrogates that no UTF-8 decoding produces.
inline QString textOf(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return {};
    }
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    if (data[0] % 2 == 0) {
        return QString::fromUtf8(rest, length);
    }
    QString text(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(
            static_cast<char16_t>(static_cast<uint8_t>(rest[2 * i]) | (static_cast<uint8_t>(rest[2 * i + 1]) << 8)));
    }
    return text;
}

// Stops the run with what went wrong, the text's start shown as code units; a fuzzer keeps
// the input that led here.
[[noreturn]] inline void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "fuzz check failed: %s\ntext (%lld code units):", what, static_cast<long long>(text.size()));
    for (qsizetype i = 0; i < text.size() && i < 200; ++i) {
        std::fprintf(stderr, " %04x", text.at(i).unicode());
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace verdanth::fuzz

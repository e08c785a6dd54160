/*
 * Lays out stored text in one pass, noting for each unit put out the stored index it came from.
 */
#include "lookup/detail.h"

namespace verdanth::lookup {

DetailLayout layOutDetail(const QString &stored)
{
    DetailLayout layout;
    layout.text.reserve(stored.size() + 16);
    layout.from.reserve(stored.size() + 16);
    const auto put = [&layout](QChar c, int from) {
        layout.text.append(c);
        layout.from.append(from);
    };
    // A CR waits for the next character that stays: an LF makes one break with it.
    int pendingCr = -1;
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char('#')) {
            continue;
        }
        if (pendingCr >= 0) {
            const bool joined = c == QLatin1Char('\n');
            // In a, CR, #, LF, b the CR waits at 1, the # is skipped and the LF at 3 joins: one
            // break, recorded as 3. Without the LF it would be recorded as 1.
            put(QLatin1Char('\n'), joined ? i : pendingCr);
            pendingCr = -1;
            if (joined) {
                continue;
            }
        }
        if (c == QLatin1Char('\r')) {
            pendingCr = i;
            continue;
        }
        if (c == QChar(0x3010)) { // 【
            put(QLatin1Char('\n'), addedBreak);
        }
        put(c, i);
    }
    // A CR with nothing kept after it still owes its break.
    if (pendingCr >= 0) {
        put(QLatin1Char('\n'), pendingCr);
    }
    return layout;
}

} // namespace verdanth::lookup

#include "lookup/codepoints.h"

namespace verdanth::lookup {

CodePoints codePoints(QStringView text)
{
    CodePoints result;
    result.points.reserve(static_cast<size_t>(text.size()));
    result.offsets.reserve(static_cast<size_t>(text.size()) + 1);
    for (qsizetype i = 0; i < text.size();) {
        result.offsets.push_back(static_cast<int>(i));
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.points.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            i += 2;
        } else {
            result.points.push_back(c.unicode());
            i += 1;
        }
    }
    result.offsets.push_back(static_cast<int>(text.size()));
    return result;
}

} // namespace verdanth::lookup

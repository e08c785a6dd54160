#include "data/privatefile.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace verdanth::data {

Error cannotCreate(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}

Error cannotWrite(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
}

// A name beside `path` that no other run picks: the creation fails rather than open a name that
// exists, so a clash only means another try.
QString freshName(const QString &path)
{
    return path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool isFreshName(const QString &name, const QString &base)
{
    const auto isHexDigit = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    return name.size() == base.size() + 9 && name.startsWith(base) && name.at(base.size()) == QLatin1Char('.') &&
           std::all_of(name.begin() + base.size() + 1, name.end(), isHexDigit);
}

} // namespace verdanth::data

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

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::NoSpace:
        return QStringLiteral("磁盘空间不足");
    case Reason::QuotaExceeded:
        return QStringLiteral("超出了磁盘配额");
    case Reason::ReadOnly:
        return QStringLiteral("磁盘或文件是只读的");
    case Reason::NoPermission:
        return QStringLiteral("没有权限");
    case Reason::NotAFolder:
        return QStringLiteral("路径中有一项不是文件夹");
    case Reason::FolderInTheWay:
        return QStringLiteral("那里已有一个同名的文件夹");
    case Reason::FolderMissing:
        return QStringLiteral("文件夹不存在");
    case Reason::TooLarge:
        return QStringLiteral("文件超出了允许的大小");
    case Reason::NameTooLong:
        return QStringLiteral("路径太长");
    case Reason::TooManyOpenFiles:
        return QStringLiteral("打开的文件太多");
    case Reason::NoMemory:
        return QStringLiteral("内存不足");
    case Reason::InUse:
        return QStringLiteral("文件正在被使用");
    case Reason::Exists:
        return QStringLiteral("文件已存在");
    case Reason::DiskError:
        return QStringLiteral("磁盘读写出错");
    }
    return {};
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

/*
 * Looks up the user's wording for a failure in a fixed table, with the enum value as the index.
 */
#include "data/reasons.h"

namespace verdanth::data {

QString reasonText(Reason reason)
{
    // In the order of Reason.
    static const char16_t *const texts[] = {
        u"磁盘空间不足",
        u"超出了磁盘配额",
        u"磁盘或文件是只读的",
        u"没有权限",
        u"路径中有一项不是文件夹",
        u"那里已有一个同名的文件夹",
        u"文件夹不存在",
        u"文件超出了允许的大小",
        u"路径太长",
        u"打开的文件太多",
        u"内存不足",
        u"文件正在被使用",
        u"文件已存在",
        u"磁盘读写出错",
    };
    // Enumerators count from 0, so NoPermission is 3 and takes the fourth text; a new Reason needs
    // its text at the same position.
    return QString::fromUtf16(texts[static_cast<int>(reason)]);
}

} // namespace verdanth::data

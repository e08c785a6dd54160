/*
 * Holds the lookup's text rules as free functions that keep no state between calls. The detail
 * layout builds its text and the origin of each character in one pass; the link, failure and wheel
 * helpers each turn one input into one result.
 */
#include "lookup/texts.h"

#include "data/error.h"

#include <QUrlQuery>
#include <QWheelEvent>

namespace verdanth::lookup {

QString welcomeStatus()
{
    return QStringLiteral("欢迎使用Verdanth查询，数据仅供参考");
}

QString countStatus(int count)
{
    return QStringLiteral("共%1条信息").arg(count);
}

QString searchStatus(const QString &keyword, int count)
{
    // Concatenated, not arg(): a keyword may itself hold "%1".
    return QStringLiteral("关于") + keyword + QStringLiteral("的信息,共搜索到") + QString::number(count) +
           QStringLiteral("条");
}

DetailLayout layOutDetail(const QString &stored)
{
    DetailLayout layout;
    layout.text.reserve(stored.size() + 16);
    layout.from.reserve(stored.size() + 16);
    // The only place either list grows, so text and from stay equal in length.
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
        // The break is put before the current character is handled. "a\r#\nb" gives "a\nb" with
        // origins 0, 3, 4; in "\r\r" the second CR flushes the first, then waits itself.
        if (pendingCr >= 0) {
            const bool joined = c == QLatin1Char('\n');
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
    // A CR at the very end has no next character to flush it.
    if (pendingCr >= 0) {
        put(QLatin1Char('\n'), pendingCr);
    }
    return layout;
}

QUrl linkAddress(const QString &baseAddress, const QString &version)
{
    QUrl url(baseAddress);
    QString path = url.path();
    // Trailing slashes go first so that exactly one is left: "/a//" becomes "/a/", and an empty
    // path "/".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1Char('/'));
    // Encoded before it joins the query: a version "1&x" goes in as "1%26x" and starts no second
    // parameter.
    const QByteArray value = QUrl::toPercentEncoding(QStringLiteral("Quillora") + version);
    url.setQuery(QStringLiteral("qq=") + QString::fromLatin1(value), QUrl::StrictMode);
    // A null string removes the base address's fragment altogether.
    url.setFragment(QString());
    return url;
}

QString homeSite()
{
    return QStringLiteral(VERDANTH_HOME_URL);
}

QString supportSite()
{
    return QStringLiteral(VERDANTH_SUPPORT_URL);
}

QString hostOf(const QString &baseAddress)
{
    return QUrl(baseAddress).host();
}

QString contactStatus()
{
    return QStringLiteral("客服 ") + hostOf(supportSite());
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const Error *>(&failure)) {
        return own->message();
    }
    return QString::fromLocal8Bit(failure.what());
}

QString failureText(const QString &message)
{
    // The empty test must come first, as back() needs a character. "Failed" gains a full stop;
    // "Failed!" does not, since "!" sorts below ".".
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

int wheelStep(const QWheelEvent &event)
{
    int vertical = event.angleDelta().y();
    if (vertical == 0) {
        vertical = event.pixelDelta().y();
    }
    if (vertical == 0) {
        return 0;
    }
    // Only the sign counts: a delta of -120 or -360 is one row down either way.
    return vertical < 0 ? +1 : -1;
}

QString categoryPrompt()
{
    return QStringLiteral("分类查看");
}

bool isCategory(const QString &text)
{
    return !text.isEmpty() && text != categoryPrompt();
}

} // namespace verdanth::lookup

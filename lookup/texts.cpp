#include "lookup/texts.h"

#include <QUrlQuery>
#include <QWheelEvent>

namespace verdanth::lookup {

QString listStatement()
{
    return QStringLiteral("Select 编号,标题,内容 from data");
}

QString wholeTableStatement()
{
    return QStringLiteral("Select * from data");
}

QString searchPlaceholder()
{
    return QStringLiteral("keyword");
}

QString searchStatement()
{
    return QStringLiteral("Select * from data where 标题 like :keyword or 内容 like :keyword");
}

QString searchPattern(const QString &keyword)
{
    return QLatin1Char('%') + keyword + QLatin1Char('%');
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

QString detailText(const QString &content)
{
    QString text = content;
    text.replace(QStringLiteral("【"), QStringLiteral("\r\n【"));
    text.remove(QLatin1Char('#'));
    return text;
}

QString forTextBox(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

QUrl linkAddress(const QString &baseAddress, const QString &version)
{
    QUrl url(baseAddress);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1Char('/'));
    const QByteArray value = QUrl::toPercentEncoding(QStringLiteral("Quillora") + version);
    url.setQuery(QStringLiteral("qq=") + QString::fromLatin1(value), QUrl::StrictMode);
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

QString failureText(const QString &message)
{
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

#pragma once

#include <QLabel>
#include <QLineEdit>

namespace verdanth::app {

// A label that reports a left click (press and release over it), for the banner and the
// link labels. To assistive technology it is a link, which its press action follows.
class ClickLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickLabel)
    // The resource path of the picture it shows. On a screen of device pixel ratio above 1 the
    // label shows the file's @2x variant (banner@2x.bmp beside banner.bmp) when there is one, at
    // the same size on screen; at 1 nothing else is looked for or read.
    Q_PROPERTY(QString picture READ picture WRITE setPicture)

public:
    explicit ClickLabel(QWidget *parent = nullptr);

    QString picture() const { return m_picture; }
    void setPicture(const QString &path);

    // What a left click does, for a press that comes without a mouse.
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_picture;
};

// An edit box that reports clicks and double-clicks, including those that only place the caret.
class ClickLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickLineEdit)

public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace verdanth::app

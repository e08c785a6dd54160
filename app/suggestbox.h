#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace verdanth::app {

// The names suggested under the search box as the user edits its text: a completer's popup over
// a list of names. Choosing a name puts it into the box and starts nothing; text written into
// the box by the program, and text an input method is still composing, get no suggestions. The
// box keeps the focus and the caret throughout.
class SuggestBox : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestBox)

public:
    using Suggest = std::function<QStringList(const QString &typed)>;

    SuggestBox(QLineEdit &box, Suggest suggest, QObject *parent = nullptr);

    // Closes the list, as a press elsewhere does.
    void hide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited();
    bool isShown() const;

    QLineEdit &m_box;
    Suggest m_suggest;
    QCompleter *m_completer;
    QStringListModel *m_names;
    bool m_popupMade = false;
    // An input method is composing: the popup stays closed until it commits or gives up.
    bool m_composing = false;
};

} // namespace verdanth::app

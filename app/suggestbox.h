#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QCompleter;
class QKeyEvent;
class QLineEdit;

namespace verdanth::lookup {
class SuggestionList;
}

namespace verdanth::app {

// The names suggested under the search box as the user edits its text: a completer's popup over
// the suggestion list. Choosing a name puts it into the box and starts nothing; text written into
// the box by the program, and text an input method is still composing, get no suggestions. The
// box keeps the focus and the caret throughout.
class SuggestBox : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestBox)

public:
    using Suggest = std::function<QStringList(const QString &typed)>;
    using Prepare = std::function<void()>;

    // `prepare` readies what `suggest` needs; it runs once, after the box first takes the focus
    // (the start-up gives it to another control), while the user has yet to type.
    SuggestBox(QLineEdit &box, Suggest suggest, Prepare prepare, QObject *parent = nullptr);

    // The popup, made with the first suggestions.
    QAbstractItemView *popup() const;
    bool isShown() const;
    // Closes the list, as a press elsewhere does.
    void hide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited();
    void show(const QStringList &names);
    void choose(const QString &name);
    bool listKey(const QKeyEvent &key);

    QLineEdit &m_box;
    Suggest m_suggest;
    Prepare m_prepare;
    QCompleter *m_completer;
    lookup::SuggestionList *m_list;
    bool m_popupMade = false;
    bool m_prepared = false;
    // An input method is composing: the popup stays closed until it commits or gives up.
    bool m_composing = false;
};

} // namespace verdanth::app

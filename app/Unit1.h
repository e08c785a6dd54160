#pragma once

#include <QMainWindow>

#include <memory>

class QLabel;

namespace Ui {
class TForm1;
}

namespace verdanth::data {
class Connection;
class ListQuery;
class WorkingCopy;
} // namespace verdanth::data

namespace verdanth::lookup {
class Lister;
}

// The main window. It only wires the form to the code in data/ and lookup/; every handler is
// a few lines.
class TForm1 : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Runs the start-up sequence before it returns; `Form1` already points at the window then.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QString statusLine() const;
    verdanth::data::ListQuery &listQuery() const { return *m_query; }

    void FormCreate();
    void FormClose();

    void Button_CloseClick();
    void Button_RefreshClick();
    void Button_SearchClick();
    void ComboBox_ClassChange();
    void searchkeywordClick();
    void searchkeywordDblClick();
    void DBGrid1CellClick();
    void Button_CopyClick();
    void Image1Click();
    void Label8Click();
    void Label3Click();
    void Label5Click();
    void Button_WebClick();
    void Button_UpdataClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool NewGridWnd(QEvent *event);
    bool typeIntoCategories(QEvent *event);
    void installWheelHook();
    void inform(const QString &text);
    // The default failure handler: what an action raises is shown in the failure box and the
    // window goes on. No exception leaves a handler into Qt.
    template <typename Action> void guarded(Action &&action);
    template <typename Sender, typename Signal> void bind(Sender *sender, Signal signal, void (TForm1::*handler)());
    QString versionText() const;

    std::unique_ptr<Ui::TForm1> ui;
    QLabel *m_statusLine = nullptr;
    QLabel *m_contactLine = nullptr;
    verdanth::data::Connection *m_connection = nullptr;
    verdanth::data::ListQuery *m_query = nullptr;
    std::unique_ptr<verdanth::data::WorkingCopy> m_workingCopy;
    std::unique_ptr<verdanth::lookup::Lister> m_lister;
    bool m_wheelHooked = false;
    bool m_closed = false;
    // Typing into the category box: Qt reports the typed text and then its inline completion
    // as two changes; the search runs once, for the final text.
    bool m_typingCategory = false;
    bool m_categoryChanged = false;
};

extern TForm1 *Form1;

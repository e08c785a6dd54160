#pragma once

#include "lookup/links.h"

#include <QMainWindow>

#include <memory>

class QModelIndex;

namespace verdanth::app {
class HistoryNavigator;
class ReaderWindows;
class StatusLine;
class SuggestBox;
} // namespace verdanth::app

namespace Ui {
class TForm1;
}

namespace verdanth::lookup {
class Lookup;
class TitleList;
} // namespace verdanth::lookup

// The main window. It only wires the form to lookup/, its one door to the collection; every
// handler is a few lines.
class TForm1 : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Runs the start-up sequence before it returns; `Form1` already points at the window then.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QString statusLine() const;
    // What the list holds, for tests and benchmarks that read what is listed.
    const verdanth::lookup::TitleList &titleList() const;

    void FormCreate();
    void FormClose();

    void Button_CloseClick();
    void Button_RefreshClick();
    void Button_SearchClick();
    void ComboBox_ClassChange();
    void searchkeywordClick();
    void searchkeywordDblClick();
    void DBGrid1CellClick(const QModelIndex &index);
    void Button_CopyClick();
    // "在新窗口中打开" in the list's context menu and in the detail box's.
    void DBGrid1OpenWindow(const QModelIndex &index);
    void Memo_InfoOpenWindow();
    // The six links: four to the home site, two to the support site.
    void Image1Click() { openSite(verdanth::lookup::homeSite()); }
    void Label8Click() { openSite(verdanth::lookup::homeSite()); }
    void Label3Click() { openSite(verdanth::lookup::homeSite()); }
    void Label5Click() { openSite(verdanth::lookup::supportSite()); }
    void Button_WebClick() { openSite(verdanth::lookup::homeSite()); }
    void Button_UpdataClick() { openSite(verdanth::lookup::supportSite()); }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool NewGridWnd(QEvent *event);
    void categoryTextChanged();
    // Alt+Left and Alt+Right, the mouse's back and forward buttons: a step through what was read.
    void goThroughHistory(int direction);
    void installWheelHook();
    // Hands the site's link address, with the version text as it reads now, to the desktop to
    // open; the outcome is not reported.
    void openSite(const QString &site);
    // The default failure handler: what an action raises is shown in the failure box and the
    // window goes on. No exception leaves a handler into Qt.
    template <typename Action> void guarded(Action &&action);
    template <typename Sender, typename Signal, typename... Args>
    void bind(Sender *sender, Signal signal, void (TForm1::*handler)(Args...));

    std::unique_ptr<Ui::TForm1> ui;
    verdanth::app::StatusLine *m_statusLine = nullptr;
    verdanth::lookup::Lookup *m_lookup = nullptr;
    // The names suggested under the search box as the user types.
    verdanth::app::SuggestBox *m_suggestBox = nullptr;
    // The prescriptions read this run, and the keys and buttons that go back and forward.
    verdanth::app::HistoryNavigator *m_history = nullptr;
    // Prescriptions read in windows of their own, closed with this one.
    verdanth::app::ReaderWindows *m_readers = nullptr;
    bool m_closed = false;
    // Placed before its frame was known, so placed again, once, as soon as it is.
    bool m_framePending = true;
    // A category action is waiting for the event that changed the category box's text to end.
    bool m_categoryPending = false;
    // The category action is running, its message box perhaps open.
    bool m_categoryRunning = false;
};

extern TForm1 *Form1;

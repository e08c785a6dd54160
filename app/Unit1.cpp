#include "app/Unit1.h"

#include "app/appearance.h"
#include "app/datagrid.h"
#include "app/historynavigator.h"
#include "app/longtext.h"
#include "app/messages.h"
#include "app/placement.h"
#include "app/readermenus.h"
#include "app/readerwindow.h"
#include "app/statusline.h"
#include "app/suggestbox.h"
#include "lookup/lookup.h"
#include "lookup/titlelist.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QStatusBar>
#include <QWindow>

#include <limits>

using namespace verdanth;

TForm1 *Form1 = nullptr;

static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    Form1 = this;
    initAssets();
    app::setupFonts();

    // Flags before the controls exist: set afterwards, they make Qt walk every control again.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    QFile theme(QStringLiteral(":/assets/theme.qss"));
    if (theme.open(QIODevice::ReadOnly)) {
        setStyleSheet(QString::fromUtf8(theme.readAll()));
    }
#ifndef Q_OS_WIN
    // On Windows the window takes its images from the executable's own icon resource instead.
    setWindowIcon(app::applicationIcon());
#endif

    setFixedSize(543, 610);
    app::placeOnScreen(*this);

    ui->StatusBar1->setFixedHeight(23);
    m_statusLine = new app::StatusLine(ui->StatusBar1);
    m_statusLine->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusLine->setFixedWidth(300);
    m_statusLine->setText(lookup::welcomeStatus());
    auto *contactLine = new QLabel(lookup::contactStatus(), ui->StatusBar1);
    contactLine->setObjectName(QStringLiteral("StatusPanel1"));
    contactLine->setFixedWidth(150);
    ui->StatusBar1->addWidget(m_statusLine);
    ui->StatusBar1->addWidget(contactLine);

    const QString home = lookup::hostOf(lookup::homeSite());
    ui->Label3->setText(ui->Label3->text() + QStringLiteral("官网 ") + home);
    ui->Label4->setText(ui->Label4->text() + QStringLiteral("ask@example.com"));
    ui->Label5->setText(ui->Label5->text() + QStringLiteral("帮助 ") + lookup::hostOf(lookup::supportSite()));
    ui->Label8->setText(home);
    // A keyword too long to be laid out promptly is refused whole (app/longtext.h); Qt's own limit
    // would cut it at 32767 characters instead.
    ui->ComboBox_Class->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    auto *longText = new app::LongTextGuard(this);
    longText->watch(ui->searchkeyword);
    longText->watch(ui->ComboBox_Class->lineEdit());
    // The edit field is made with the box, so the design cannot name it.
    ui->ComboBox_Class->lineEdit()->setAccessibleName(ui->ComboBox_Class->accessibleName());
    ui->ComboBox_Class->setCurrentIndex(-1);
    ui->ComboBox_Class->setEditText(lookup::categoryPrompt());

    m_lookup = new lookup::Lookup(this);
    ui->DBGrid1->setModel(m_lookup->titles());
    m_suggestBox = new app::SuggestBox(
        *ui->searchkeyword,
        [this](const QString &typed) {
            QStringList names;
            guarded([&] { names = m_lookup->suggest(typed); });
            return names;
        },
        this);
    m_history = new app::HistoryNavigator(
        *this, *m_lookup,
        {*ui->PageControl1, *ui->searchkeyword, *ui->ComboBox_Class, *ui->DBGrid1, *ui->Memo_Info, *m_statusLine});
    m_readers = new app::ReaderWindows(*this);
    auto *readerMenus = new app::ReaderMenus(*ui->DBGrid1, *ui->Memo_Info, this);

    bind(ui->Button_Close, &QPushButton::clicked, &TForm1::Button_CloseClick);
    bind(ui->Button_Refresh, &QPushButton::clicked, &TForm1::Button_RefreshClick);
    bind(ui->Button_Search, &QPushButton::clicked, &TForm1::Button_SearchClick);
    bind(ui->Button_Copy, &QPushButton::clicked, &TForm1::Button_CopyClick);
    bind(ui->Button_Web, &QPushButton::clicked, &TForm1::Button_WebClick);
    bind(ui->Button_Updata, &QPushButton::clicked, &TForm1::Button_UpdataClick);
    connect(ui->ComboBox_Class, &QComboBox::editTextChanged, this, &TForm1::categoryTextChanged);
    bind(ui->searchkeyword, &app::ClickLineEdit::clicked, &TForm1::searchkeywordClick);
    bind(ui->searchkeyword, &app::ClickLineEdit::doubleClicked, &TForm1::searchkeywordDblClick);
    bind(ui->DBGrid1, &app::DataGrid::cellClicked, &TForm1::DBGrid1CellClick);
    bind(readerMenus, &app::ReaderMenus::listRowChosen, &TForm1::DBGrid1OpenWindow);
    bind(readerMenus, &app::ReaderMenus::detailChosen, &TForm1::Memo_InfoOpenWindow);
    bind(ui->Image1, &app::ClickLabel::clicked, &TForm1::Image1Click);
    bind(ui->Label8, &app::ClickLabel::clicked, &TForm1::Label8Click);
    bind(ui->Label3, &app::ClickLabel::clicked, &TForm1::Label3Click);
    bind(ui->Label5, &app::ClickLabel::clicked, &TForm1::Label5Click);
    bind(m_history, &app::HistoryNavigator::asked, &TForm1::goThroughHistory);

    FormCreate();
}

TForm1::~TForm1()
{
    // A window torn down without being closed still leaves nothing behind.
    if (!m_closed) {
        FormClose();
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

template <typename Action> void TForm1::guarded(Action &&action)
{
    try {
        action();
    } catch (const std::exception &failure) {
        app::showFailure(this, app::failureMessage(failure));
    }
}

template <typename Sender, typename Signal, typename... Args>
void TForm1::bind(Sender *sender, Signal signal, void (TForm1::*handler)(Args...))
{
    connect(sender, signal, this, [this, handler](Args... args) { guarded([&] { (this->*handler)(args...); }); });
}

QString TForm1::statusLine() const
{
    return m_statusLine->text();
}

const verdanth::lookup::TitleList &TForm1::titleList() const
{
    return *m_lookup->titles();
}

void TForm1::FormCreate()
{
    try {
        setWindowTitle(Form1->windowTitle() + QLatin1Char(' ') + ui->Edit_SoftVer->text());
        m_statusLine->report(lookup::countStatus(m_lookup->start()));
        Button_RefreshClick();
        installWheelHook();
    } catch (const std::exception &failure) {
        app::showMessage(this, app::startupFailureText(failure));
    } catch (...) {
        app::showMessage(this, app::startupFailureText());
    }
}

void TForm1::FormClose()
{
    m_closed = true;
    m_lookup->close();
}

// On X11 the frame stays unknown until the window manager has framed the window, after the map:
// the first placement counts the client alone. Nothing waits for the frame: it comes with an
// event that arrives anyway.
bool TForm1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Windows knows the frame as soon as the window exists, during the show and before it is on
    // screen; X11 once the window manager has moved the client into its frame.
    if (m_framePending && (event->type() == QEvent::Show || event->type() == QEvent::Move)) {
        if (const QWindow *window = windowHandle(); window != nullptr && !window->frameMargins().isNull()) {
            m_framePending = false;
            app::placeOnScreen(*this);
        }
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    m_readers->closeAll();
    event->accept();
}

void TForm1::Button_CloseClick()
{
    close();
}

void TForm1::Button_RefreshClick()
{
    m_statusLine->report(lookup::countStatus(m_lookup->list()));
    m_history->listed(lookup::Listing::refreshed());
}

void TForm1::Button_SearchClick()
{
    const QString keyword = ui->searchkeyword->text();
    if (keyword.isEmpty()) {
        app::showMessage(this, QStringLiteral("请输入搜索关键词！"));
        return;
    }
    const int found = m_lookup->search(keyword);
    m_history->listed(lookup::Listing::searched(keyword, found > 0));
    m_statusLine->report(lookup::searchStatus(keyword, found));
    if (found == 0) {
        // The count stays on the status line, and the whole table comes back only once the box
        // is dismissed.
        app::showMessage(this, QStringLiteral("对不起没有找到相关信息！请重新输入关键词"));
        m_lookup->listWholeTable();
    }
}

void TForm1::categoryTextChanged()
{
    // The category action runs once the event that changed the text has been handled, never
    // inside it. An input method's commit is such an event: a message box opened inside it takes
    // the focus, Qt then has the input method commit its pre-edit text, and IBus still holds that
    // text until its commit event returns, so it would arrive again, and again with every box.
    // The typed text and its inline completion, two changes from one keystroke, also come here
    // before the action runs, which then searches once, for the whole item. A change while the
    // action runs is none of the user's, who cannot type behind its modal box: a slow input method
    // that still holds a composition when the box takes the focus commits it then.
    if (m_categoryPending || m_categoryRunning) {
        return;
    }
    m_categoryPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_categoryPending = false;
            m_categoryRunning = true;
            guarded([this] { ComboBox_ClassChange(); });
            m_categoryRunning = false;
        },
        Qt::QueuedConnection);
}

void TForm1::ComboBox_ClassChange()
{
    const QString text = ui->ComboBox_Class->currentText();
    if (lookup::isCategory(text)) {
        ui->searchkeyword->setText(text);
        Button_SearchClick();
        m_history->pickedCategory();
    }
}

void TForm1::searchkeywordClick()
{
    ui->searchkeyword->clear();
}

void TForm1::searchkeywordDblClick()
{
    ui->searchkeyword->clear();
}

void TForm1::DBGrid1CellClick(const QModelIndex &index)
{
    ui->Memo_Info->showPrescription(m_lookup->prescription(index.row()));
    m_history->read(index.row());
}

void TForm1::goThroughHistory(int direction)
{
    // A category typed a moment ago is searched first; a step shown before it would be searched
    // over, or searched twice. The names suggested for what was typed go with it.
    if (!m_categoryPending && m_history->go(direction)) {
        m_suggestBox->hide();
    }
}

void TForm1::DBGrid1OpenWindow(const QModelIndex &index)
{
    m_readers->open(m_lookup->prescription(index.row()), ui->Memo_Info->textSize());
}

void TForm1::Memo_InfoOpenWindow()
{
    m_readers->open(ui->Memo_Info->prescription(), ui->Memo_Info->textSize());
}

void TForm1::Button_CopyClick()
{
    if (ui->Memo_Info->copyAll()) {
        app::showMessage(this, QStringLiteral("该信息已经拷贝到剪切板."));
    } else {
        app::showMessage(this, QStringLiteral("请选择一条信息再复制！"));
    }
}

void TForm1::openSite(const QString &site)
{
    QDesktopServices::openUrl(lookup::linkAddress(site, ui->Edit_SoftVer->text()));
}

void TForm1::installWheelHook()
{
    // Installed again, a filter still runs once.
    for (QWidget *target : ui->DBGrid1->wheelTargets()) {
        target->installEventFilter(this);
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Only the grid's widgets are watched, and only once the hook is in.
    if (event->type() == QEvent::Wheel) {
        return NewGridWnd(event);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::NewGridWnd(QEvent *event)
{
    const int step = app::wheelStep(*static_cast<QWheelEvent *>(event));
    if (step == 0) {
        // Not a wheel turn (horizontal only, or a touchpad gesture's start or end): the grid's own.
        return false;
    }
    ui->DBGrid1->stepCurrentRow(step);
    return true;
}

#include "Unit1.h"

#include "collection.h"
#include "connection.h"
#include "detail.h"
#include "error.h"
#include "highlight.h"
#include "links.h"
#include "lister.h"
#include "listquery.h"
#include "shell.h"
#include "texts.h"
#include "ui_Unit1.h"
#include "workingcopy.h"

#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QStatusBar>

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
    data::registerCollection();
    app::setupFonts();

    // Flags before the controls exist: set afterwards, they make Qt walk every control again.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    QFile theme(QStringLiteral(":/assets/theme.qss"));
    if (theme.open(QIODevice::ReadOnly)) {
        setStyleSheet(QString::fromUtf8(theme.readAll()));
    }
    QIcon icon;
    icon.addFile(QStringLiteral(":/assets/icons/verdanth-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/assets/icons/verdanth-48.png"), QSize(48, 48));
    setWindowIcon(icon);

    setFixedSize(543, 610);
    if (const QScreen *screen = this->screen()) {
        move(screen->geometry().center() - rect().center());
    }

    ui->StatusBar1->setFixedHeight(23);
    m_statusLine = new QLabel(QStringLiteral("欢迎使用Verdanth查询，数据仅供参考"), ui->StatusBar1);
    m_statusLine->setObjectName(QStringLiteral("StatusPanel0"));
    // The status line repeats the keyword: shown as typed, never read as markup (a keyword
    // such as <img src=...> would otherwise make the label load a file).
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setFixedWidth(300);
    m_contactLine = new QLabel(QStringLiteral("客服 ") + lookup::hostOf(lookup::supportSite()), ui->StatusBar1);
    m_contactLine->setObjectName(QStringLiteral("StatusPanel1"));
    m_contactLine->setFixedWidth(150);
    ui->StatusBar1->addWidget(m_statusLine);
    ui->StatusBar1->addWidget(m_contactLine);

    const QString home = lookup::hostOf(lookup::homeSite());
    ui->Label3->setText(ui->Label3->text() + QStringLiteral("官网 ") + home);
    ui->Label4->setText(ui->Label4->text() + QStringLiteral("info@example.com"));
    ui->Label5->setText(ui->Label5->text() + QStringLiteral("帮助 ") + lookup::hostOf(lookup::supportSite()));
    ui->Label8->setText(home);
    // A keyword has no length limit; Qt's edit boxes would cut it at 32767 characters.
    ui->ComboBox_Class->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    ui->ComboBox_Class->setCurrentIndex(-1);
    ui->ComboBox_Class->setEditText(lookup::categoryPrompt());

    m_connection = new data::Connection(this);
    m_connection->setObjectName(QStringLiteral("ADOConnection1"));
    m_query = new data::ListQuery(*m_connection, this);
    m_query->setObjectName(QStringLiteral("ADOQuery1"));
    m_query->replaceStatement(lookup::wholeTableStatement());
    ui->DBGrid1->setDataSet(m_query);
    m_lister = std::make_unique<lookup::Lister>(*m_query, *ui->DBGrid1, *m_statusLine,
                                                [this](const QString &text) { inform(text); });

    bind(ui->Button_Close, &QPushButton::clicked, &TForm1::Button_CloseClick);
    bind(ui->Button_Refresh, &QPushButton::clicked, &TForm1::Button_RefreshClick);
    bind(ui->Button_Search, &QPushButton::clicked, &TForm1::Button_SearchClick);
    bind(ui->Button_Copy, &QPushButton::clicked, &TForm1::Button_CopyClick);
    bind(ui->Button_Web, &QPushButton::clicked, &TForm1::Button_WebClick);
    bind(ui->Button_Updata, &QPushButton::clicked, &TForm1::Button_UpdataClick);
    bind(ui->ComboBox_Class, &QComboBox::editTextChanged, &TForm1::ComboBox_ClassChange);
    bind(ui->searchkeyword, &app::ClickLineEdit::clicked, &TForm1::searchkeywordClick);
    bind(ui->searchkeyword, &app::ClickLineEdit::doubleClicked, &TForm1::searchkeywordDblClick);
    bind(ui->DBGrid1, &lookup::DataGrid::cellClicked, &TForm1::DBGrid1CellClick);
    bind(ui->Image1, &app::ClickLabel::clicked, &TForm1::Image1Click);
    bind(ui->Label8, &app::ClickLabel::clicked, &TForm1::Label8Click);
    bind(ui->Label3, &app::ClickLabel::clicked, &TForm1::Label3Click);
    bind(ui->Label5, &app::ClickLabel::clicked, &TForm1::Label5Click);
    ui->ComboBox_Class->installEventFilter(this);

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
    } catch (const Error &error) {
        app::showFailure(this, error.message());
    } catch (const std::exception &error) {
        app::showFailure(this, QString::fromLocal8Bit(error.what()));
    }
}

template <typename Sender, typename Signal> void TForm1::bind(Sender *sender, Signal signal, void (TForm1::*handler)())
{
    connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

QString TForm1::statusLine() const
{
    return m_statusLine->text();
}

QString TForm1::versionText() const
{
    return ui->Edit_SoftVer->text();
}

void TForm1::inform(const QString &text)
{
    app::showMessage(this, text);
}

void TForm1::FormCreate()
{
    try {
        setWindowTitle(Form1->windowTitle() + QLatin1Char(' ') + versionText());
        m_workingCopy = std::make_unique<data::WorkingCopy>(*m_connection);
        m_query->replaceStatement(lookup::wholeTableStatement());
        m_query->open();
        m_statusLine->setText(lookup::countStatus(m_query->recordCount()));
        m_lister->list();
        installWheelHook();
    } catch (...) {
        inform(QStringLiteral("程序发生未知错误,请联系客服！"));
    }
}

void TForm1::FormClose()
{
    m_closed = true;
    m_connection->close();
    m_workingCopy.reset();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::Button_CloseClick()
{
    close();
}

void TForm1::Button_RefreshClick()
{
    m_lister->list();
}

void TForm1::Button_SearchClick()
{
    m_lister->search(ui->searchkeyword->text());
}

void TForm1::ComboBox_ClassChange()
{
    if (m_typingCategory) {
        m_categoryChanged = true;
        return;
    }
    const QString text = ui->ComboBox_Class->currentText();
    if (lookup::isCategory(text)) {
        ui->searchkeyword->setText(text);
        Button_SearchClick();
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

void TForm1::DBGrid1CellClick()
{
    const QString content = m_query->fieldText(2);
    lookup::showDetail(*ui->Memo_Info, content);
    lookup::highlightDetail(*ui->Memo_Info, content, m_lister->activeKeyword());
}

void TForm1::Button_CopyClick()
{
    if (lookup::copyDetail(*ui->Memo_Info)) {
        inform(QStringLiteral("该信息已经拷贝到剪切板."));
    } else {
        inform(QStringLiteral("请选择一条信息再复制！"));
    }
}

void TForm1::Image1Click()
{
    lookup::openSite(lookup::homeSite(), versionText());
}

void TForm1::Label8Click()
{
    lookup::openSite(lookup::homeSite(), versionText());
}

void TForm1::Label3Click()
{
    lookup::openSite(lookup::homeSite(), versionText());
}

void TForm1::Button_WebClick()
{
    lookup::openSite(lookup::homeSite(), versionText());
}

void TForm1::Label5Click()
{
    lookup::openSite(lookup::supportSite(), versionText());
}

void TForm1::Button_UpdataClick()
{
    lookup::openSite(lookup::supportSite(), versionText());
}

void TForm1::installWheelHook()
{
    if (m_wheelHooked) {
        return;
    }
    for (QWidget *target : ui->DBGrid1->wheelTargets()) {
        target->installEventFilter(this);
    }
    m_wheelHooked = true;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComboBox_Class) {
        return typeIntoCategories(event);
    }
    if (event->type() == QEvent::Wheel && m_wheelHooked) {
        return NewGridWnd(event);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::NewGridWnd(QEvent *event)
{
    const int step = lookup::wheelStep(*static_cast<QWheelEvent *>(event));
    if (step == 0) {
        // Not a wheel turn (horizontal only, or a touchpad gesture's start or end): the grid's own.
        return false;
    }
    guarded([this, step] { m_query->moveBy(step); });
    return true;
}

bool TForm1::typeIntoCategories(QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod) {
        return false;
    }
    // Deliver the keystroke here, so the text changes it makes (the typed text, then the inline
    // completion) are seen as one, and the category action runs once for the final text.
    m_typingCategory = true;
    m_categoryChanged = false;
    static_cast<QObject *>(ui->ComboBox_Class)->event(event);
    m_typingCategory = false;
    if (m_categoryChanged) {
        guarded([this] { ComboBox_ClassChange(); });
    }
    return true;
}

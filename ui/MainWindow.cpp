#include "ui/MainWindow.h"

#include "geldkarte/CardDataError.h"
#include "system/SettingsFile.h"
#include "transactions/CardMerge.h"
#include "ui/BalanceChart.h"
#include "ui/CardDataPage.h"
#include "ui/Convert.h"
#include "ui/FileProblem.h"
#include "ui/Pictures.h"
#include "ui/StatusLine.h"
#include "ui/TerminalNameDialog.h"
#include "ui/TransactionsPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace zentavo::ui {

namespace {

constexpr int kMinWidth = 610;
constexpr int kMinHeight = 400;
constexpr int kMaxReaders = 256;
constexpr int kMinColumnWidth = 20;
constexpr int kMaxColumnWidth = 800;
const int kDefaultColumnWidths[kColumnCount] = {80, 150, 110, 110, 150, 100};
const char* const kForm = "FORM";

QFont windowFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    return f;
}

QAction* addMenuEntry(QMenu* menu, const char* objectName, const QString& caption,
                   const QKeySequence& shortcut = {})
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

}  // namespace

MainWindow::MainWindow(SettingsFile& settings, std::string dataFolder, const QString& title, QWidget* parent)
    : QMainWindow(parent)
    , Card(true, true, DecimalSeparator())
    , Transactions(DecimalSeparator())
    , settings_(settings)
    , dataFolder_(std::move(dataFolder))
    , title_(title)
{
    setObjectName("MainWindow");
    setWindowTitle(title_);
    setFont(windowFont());
    setMinimumSize(kMinWidth, kMinHeight);
    std::fill(std::begin(LastReaderState), std::end(LastReaderState), uint8_t(csEmpty));

    measureRows();
    buildFrame();
    buildMenu();
    nameForAccessibility();

    // FormCreate
    ResetPages();
    CardCurrencyDM = true;
    DisplayDM = true;
    ToolBar1->setEnabled(false);  // no card read yet
    setCurrencyButtons(true);
    buildPictures();
    CardDataValid = false;
    LoadWindowSettings();
    LoadColumnWidths();
    UpdateMenuState();

    ShowErrorBox = [this](const QString& text) { QMessageBox::critical(this, title_, text); };
}

MainWindow::~MainWindow()
{
    Timer1->stop();
    Card.Device = nullptr;
}

void MainWindow::measureRows()
{
    // The value column starts right of the longest label of the card data page.
    const QFontMetrics fm(RowFont());
    const QString probe = QStringLiteral("maximales Guthaben: ");
    RowHeight = fm.height() + 3;
    ValueColumn = fm.horizontalAdvance(probe);
}

// The list icons and the currency glyphs, in the tones of the desktop's accent colour.
void MainWindow::buildPictures()
{
    QList<QIcon> icons;
    for (const QImage& icon : BuildListIcons())
        icons << QIcon(TransparentPixmap(icon, Qt::white));
    BuchungenSheet->Model->SetIcons(icons);
    const CurrencyGlyphs glyphs = BuildCurrencyGlyphs();
    for (auto [button, glyph] : {std::pair{DMKnopf, &glyphs.dm}, std::pair{EuroKnopf, &glyphs.eur}}) {
        button->setIcon(QIcon(ButtonPicture(*glyph)));
        button->setIconSize(glyph->size());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

void MainWindow::buildFrame()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    Status = new StatusLine(31, windowFont().pixelSize(), central);
    Status->setObjectName("Status");
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(31);
    Status->setFont(statusFont);
    QPalette pal = Status->palette();
    pal.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    Status->setPalette(pal);
    Status->setFixedHeight(41);
    Status->setMinimumWidth(0);
    Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Status->showText(QStringLiteral(" Programm wird gestartet ..."));
    top->addWidget(Status, 1);

    ToolBar1 = new QWidget(central);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedSize(100, 39);
    auto* buttons = new QHBoxLayout(ToolBar1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    auto makeButton = [this, buttons](const char* name, const QString& text) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);  // the keyboard reaches both, not only the one that is down
        b->setFixedSize(50, 39);
        b->setText(text);
        b->setToolTip(text);
        buttons->addWidget(b);
        return b;
    };
    DMKnopf = makeButton("DMKnopf", QStringLiteral("DM"));
    EuroKnopf = makeButton("EuroKnopf", QStringLiteral("EUR"));
    // One of the two is always down. Not a button group: in one, Tab would
    // reach only the button that is down.
    auto press = [this](QToolButton* pressed, QToolButton* other) {
        pressed->setChecked(true);
        other->setChecked(false);
    };
    connect(DMKnopf, &QToolButton::clicked, this, [this, press] {
        press(DMKnopf, EuroKnopf);
        DMKnopfClick();
    });
    connect(EuroKnopf, &QToolButton::clicked, this, [this, press] {
        press(EuroKnopf, DMKnopf);
        EuroKnopfClick();
    });
    top->addWidget(ToolBar1);
    outer->addLayout(top);

    PageControl = new QTabWidget(central);
    PageControl->setObjectName("PageControl");
    delegate_ = new TwoColumnDelegate(RowHeight, ValueColumn, this);
    auto makeLinePage = [&](const char* pageName, const char* listName, QListWidget*& list) {
        auto* page = new QWidget(PageControl);
        page->setObjectName(pageName);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 18, 0, 0);  // the empty strip above the list
        list = MakeLineListBox(listName, delegate_, page);
        l->addWidget(list);
        return page;
    };
    Kartensheet = makeLinePage("Kartensheet", "Kartendatenlistbox", Kartendatenlistbox);
    BuchungenSheet = new TransactionsPage(PageControl);
    VerlaufSheet = new BalanceChart(PageControl);
    SystemSheet = makeLinePage("SystemSheet", "SystemListBox", SystemListBox);
    PageControl->addTab(Kartensheet, QStringLiteral("Kartendaten"));
    PageControl->addTab(BuchungenSheet, QStringLiteral("Buchungen"));
    PageControl->addTab(VerlaufSheet, QStringLiteral("Verlauf"));
    PageControl->addTab(SystemSheet, QStringLiteral("System"));
    outer->addWidget(PageControl, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);
    // A permanent part of the bar: a menu entry's tip under the pointer
    // would clear a temporary message.
    StatusHint = new QLabel(StatusBar1);
    StatusHint->setObjectName("StatusHint");
    StatusBar1->addPermanentWidget(StatusHint, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    for (int i = 0; i < kColumnCount; ++i)
        BuchungenSheet->BuchungenListView->header()->setMinimumSectionSize(kMinColumnWidth);
    BuchungenSheet->BuchungenListView->installEventFilter(this);
    BuchungenSheet->OnTerminalNameClick = [this] { TerminalNameKnopfClick(); };
}

void MainWindow::buildMenu()
{
    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    MenuSpeichern = addMenuEntry(datei, "MenuSpeichern", QStringLiteral("In Datei &exportieren"), QKeySequence("Ctrl+S"));
    MenuCsvExport = addMenuEntry(datei, "MenuCsvExport", QStringLiteral("Buchungen als CSV exportieren..."));
    MenuDrucken = addMenuEntry(datei, "MenuDrucken", QStringLiteral("Buchungen &drucken"), QKeySequence("Ctrl+P"));
    MenuSeitenansicht = addMenuEntry(datei, "MenuSeitenansicht", QStringLiteral("Seitenansicht..."));
    datei->addSeparator();
    Beenden1 = addMenuEntry(datei, "Beenden1", QStringLiteral("&Beenden"), QKeySequence("Ctrl+Q"));

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    Auswahlkopieren1 = addMenuEntry(bearbeiten, "Auswahlkopieren1", QStringLiteral("&Auswahl kopieren"));
    Kopieren1 = addMenuEntry(bearbeiten, "Kopieren1", QStringLiteral("Seite &Kopieren"), QKeySequence("Ctrl+C"));
    AlleDatenkopieren1 = addMenuEntry(bearbeiten, "AlleDatenkopieren1", QStringLiteral("Alle &Daten kopieren"));

    QMenu* optionen = menuBar()->addMenu(QStringLiteral("&Optionen"));
    MenuArchivbenutzen = addMenuEntry(optionen, "MenuArchivbenutzen", QStringLiteral("&Archiv benutzen"));
    MenuArchivbenutzen->setCheckable(true);
    MenuArchivbenutzen->setChecked(true);
    ReadAgainAction = addMenuEntry(optionen, "readAgainAction", QStringLiteral("Karte neu lesen"), QKeySequence(Qt::Key_F5));

    QMenu* terminal = menuBar()->addMenu(QStringLiteral("&Terminal"));
    terminal->setObjectName("Terminal1");
    terminal->menuAction()->setVisible(false);  // no entries: the reader menu is never attached

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    MenuProgrammaktualisieren =
        addMenuEntry(hilfe, "MenuProgrammaktualisieren", QStringLiteral("neuestes &Update downloaden"));
    MenuTreiberaktualisieren =
        addMenuEntry(hilfe, "MenuTreiberaktualisieren", QStringLiteral("neuesten &Treiber downloaden"));
    QAction* sep = hilfe->addSeparator();
    MenuProgrammaktualisieren->setVisible(false);
    MenuTreiberaktualisieren->setVisible(false);
    sep->setVisible(false);
    Inhalt1 = addMenuEntry(hilfe, "Inhalt1", QStringLiteral("&Inhalt"));
    Inhalt1->setShortcut(QKeySequence(Qt::Key_F1));
    Inhalt1->setShortcutContext(Qt::WidgetShortcut);  // F1 is handled by the window itself
    Info1 = addMenuEntry(hilfe, "Info1", QString::fromUtf8("Ü&ber..."));

    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    connect(MenuSpeichern, &QAction::triggered, this, [this, call] { call(OnExport); });
    connect(MenuCsvExport, &QAction::triggered, this, [this, call] { call(OnExportCsv); });
    connect(MenuDrucken, &QAction::triggered, this, [this, call] { call(OnPrint); });
    connect(MenuSeitenansicht, &QAction::triggered, this, [this, call] { call(OnPrintPreview); });
    connect(Beenden1, &QAction::triggered, this, [this] { Beenden1Click(); });
    connect(Auswahlkopieren1, &QAction::triggered, this, [this, call] { call(OnCopySelection); });
    connect(Kopieren1, &QAction::triggered, this, [this, call] { call(OnCopyPage); });
    connect(AlleDatenkopieren1, &QAction::triggered, this, [this, call] { call(OnCopyAll); });
    connect(MenuArchivbenutzen, &QAction::triggered, this, [this] {
        // The action already toggled its check mark; the handler toggles it itself.
        MenuArchivbenutzen->setChecked(!MenuArchivbenutzen->isChecked());
        MenuArchivbenutzenClick();
    });
    connect(ReadAgainAction, &QAction::triggered, this, [this] { ReadCardsAgain(); });
    connect(MenuProgrammaktualisieren, &QAction::triggered, this, [this, call] { call(OnUpdateProgram); });
    connect(MenuTreiberaktualisieren, &QAction::triggered, this, [this, call] { call(OnUpdateDriver); });
    connect(Inhalt1, &QAction::triggered, this, [this, call] { call(OnHelp); });
    connect(Info1, &QAction::triggered, this, [this, call] { call(OnAbout); });

    // Keys the window handles before the menu sees them.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this, call] { call(OnHelp); });
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this, call] {
        if (isEnabled())
            call(OnExport);
    });
}

// The window's size in the settings is its outer size, frame included. The
// frame is known only once the window manager has put one around the window:
// then the inside is made as much smaller as the frame takes.
bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (frameTaken_ || !(type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
        return handled;
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return handled;
    frameTaken_ = true;
    setMinimumSize(QSize(kMinWidth, kMinHeight) - frame);
    resize(outerSize_ - frame);
    return handled;
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        setWindowTitle(title_);
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the transaction list names the row's terminal, and goes no further.
    if (watched == BuchungenSheet->BuchungenListView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (BuchungenSheet->TerminalNameKnopf->isEnabled())
                TerminalNameKnopfClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Screen readers announce every control by a German name; the amount
// colours are never the only sign of a debit, the amounts carry their sign.
void MainWindow::nameForAccessibility()
{
    Status->setAccessibleName(QStringLiteral("Status"));
    ToolBar1->setAccessibleName(QString::fromUtf8("Währung"));
    DMKnopf->setAccessibleName(QString::fromUtf8("Beträge in DM anzeigen"));
    EuroKnopf->setAccessibleName(QString::fromUtf8("Beträge in Euro anzeigen"));
    PageControl->setAccessibleName(QStringLiteral("Seiten"));
    Kartendatenlistbox->setAccessibleName(QStringLiteral("Kartendaten"));
    SystemListBox->setAccessibleName(QStringLiteral("Systemdaten"));
    BuchungenSheet->BuchungenListView->setAccessibleName(QStringLiteral("Buchungen"));
    BuchungenSheet->BuchungenListView->header()->setAccessibleName(QString::fromUtf8("Spaltenköpfe: ein Klick sortiert"));
    VerlaufSheet->setFocusPolicy(Qt::StrongFocus);  // so a keyboard and a screen reader reach the chart
    StatusBar1->setAccessibleName(QStringLiteral("Statuszeile"));
    for (QWidget* page : {Kartensheet, static_cast<QWidget*>(BuchungenSheet), SystemSheet})
        page->setAccessibleName(PageControl->tabText(PageControl->indexOf(page)));
    menuBar()->setAccessibleName(QString::fromUtf8("Menü"));
}

// ---- start-up and settings ----

void MainWindow::CreateReaderManager(const std::string& pcscLibrary)
{
    auto pcsc = std::make_unique<ReaderManager>(1, pcscLibrary);
    if (!pcsc->Active())
        return;
    pcsc->SuspendThread();  // cards are found by the timer's poll
    Pcsc = std::move(pcsc);
}

void MainWindow::CheckReaderAtStartup()
{
    InTimer = false;
    if (Pcsc) {
        Timer1->start();
        ShowStatus(QStringLiteral("Bitte Karte einlegen..."));
        return;
    }
    ShowStatus(QStringLiteral("Chipkartenfehler."));
    if (ShowNotice)
        ShowNotice(QStringLiteral("Zentavo"),
                   QStringLiteral("Der PC/SC-Chipkartenleser konnte nicht initialisiert werden.|"
                                  "Bitte stellen Sie sicher, dass der richtige Treiber und der|"
                                  "PC/SC-Dienst (pcscd) installiert sind und laufen!|Zentavo wird beendet."),
                   1, nullptr);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::LoadWindowSettings()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    LoadWindowSettings(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
}

void MainWindow::LoadWindowSettings(const QRect& screen)
{
    const int w = std::max(settings_.ReadInteger(kForm, "breite", 620), kMinWidth);
    const int h = std::max(settings_.ReadInteger(kForm, "hoehe", 440), kMinHeight);
    outerSize_ = QSize(w, h);
    const QSize frame = frameTaken_ ? frameGeometry().size() - size() : QSize(0, 0);
    resize(outerSize_ - frame);
    // Negative: centred. A window hanging over the right or bottom edge is
    // pulled back; on a screen smaller than the window the result may stay negative.
    auto place = [](int pos, int screenSize, int size) {
        if (pos < 0)
            pos = (screenSize - size) / 2;
        if (screenSize - size < pos)
            pos = screenSize - size;
        return pos;
    };
    move(place(settings_.ReadInteger(kForm, "links", -1), screen.width(), w),
         place(settings_.ReadInteger(kForm, "oben", -1), screen.height(), h));
    setCurrencyButtons(settings_.ReadInteger(kForm, "dm", 1) == 1);
    MenuArchivbenutzen->setChecked(settings_.ReadInteger(kForm, "archiv", 1) == 1);
}

void MainWindow::SaveWindowSettings()
{
    settings_.WriteString(kForm, "breite", std::to_string(frameGeometry().width()));
    settings_.WriteString(kForm, "hoehe", std::to_string(frameGeometry().height()));
    settings_.WriteString(kForm, "links", std::to_string(x()));
    settings_.WriteString(kForm, "oben", std::to_string(y()));
    settings_.WriteString(kForm, "dm", DMKnopf->isChecked() ? "1" : "0");
    settings_.WriteString(kForm, "archiv", MenuArchivbenutzen->isChecked() ? "1" : "0");
    settings_.Save();
}

void MainWindow::LoadColumnWidths()
{
    QHeaderView* header = BuchungenSheet->BuchungenListView->header();
    for (int i = 0; i < kColumnCount; ++i) {
        const int w = settings_.ReadInteger(kForm, "col" + std::to_string(i), kDefaultColumnWidths[i]);
        header->resizeSection(i, std::clamp(w, kMinColumnWidth, kMaxColumnWidth));
    }
}

void MainWindow::SaveColumnWidths()
{
    QHeaderView* header = BuchungenSheet->BuchungenListView->header();
    for (int i = 0; i < kColumnCount; ++i)
        settings_.WriteString(kForm, "col" + std::to_string(i), std::to_string(header->sectionSize(i)));
    settings_.Save();
}

void MainWindow::setCurrencyButtons(bool dmDown)
{
    DMKnopf->setChecked(dmDown);
    EuroKnopf->setChecked(!dmDown);
}

// A save that fails is shown once; quitting goes on all the same, so a user
// is never kept from closing the program by a settings file it cannot write.
bool MainWindow::saveSettings(const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const std::exception& e) {
        if (ShowErrorBox)
            ShowErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
}

void MainWindow::Beenden1Click()
{
    if (saveSettings([this] { SaveColumnWidths(); }))
        saveSettings([this] { SaveWindowSettings(); });
    closing_ = true;  // already saved: the close itself need not save again
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        if (saveSettings([this] { SaveWindowSettings(); }))
            saveSettings([this] { SaveColumnWidths(); });
    }
    closing_ = false;
    Timer1->stop();
    event->accept();
}

// ---- what the pages show ----

void MainWindow::ShowStatus(const QString& text)
{
    Status->showText(" " + text);
    Status->repaint();  // at once: the read blocks the event loop
    emit statusShown(text);
}

void MainWindow::UpdateMenuState()
{
    for (QAction* a : {MenuSpeichern, MenuCsvExport, Kopieren1, AlleDatenkopieren1, Auswahlkopieren1, MenuDrucken,
                       MenuSeitenansicht})
        a->setEnabled(CardDataValid);
}

void MainWindow::ResetPages()
{
    PageControl->setCurrentWidget(Kartensheet);
    Kartendatenlistbox->clear();
    SystemListBox->clear();
    BuchungenSheet->SetTransactionColumns();
    VerlaufSheet->Clear();
    StatusHint->clear();
    // After the rows that point into it: a read that breaks off must not let
    // the currency buttons or an export bring back the last card's list.
    Transactions.clear();
    UpdateMenuState();
}

// The card object and the transaction list show amounts in the currency of the buttons.
void MainWindow::passDisplayCurrency()
{
    if (DisplayDM)
        Card.SetDisplayDM();
    else
        Card.SetDisplayEUR();
    Transactions.setShowInDM(DisplayDM);
}

void MainWindow::FillCardDataPage()
{
    passDisplayCurrency();
    Kartendatenlistbox->clear();
    Kartendatenlistbox->addItems(CardDataLines(Card));
    ShowStatus("Guthaben: " + toQ(Card.ReadAmounts().FormatBalance()));
}

QString MainWindow::TerminalName(const QString& terminalNumber) const
{
    return toQ(settings_.ReadString("Names", fromQ(terminalNumber), ""));
}

void MainWindow::FillTransactionsPage()
{
    passDisplayCurrency();
    BuchungenSheet->SetTransactionColumns();
    // The hint belongs to the card shown: another card's rows end it.
    StatusHint->setText(Transactions.empty() ? QStringLiteral("Auf dieser Karte sind keine Buchungen vorhanden.")
                                               : QString());
    if (!Transactions.empty()) {
        BuchungenSheet->Fill(Transactions, [this](const QString& nr) { return TerminalName(nr); });
    }
    VerlaufSheet->Fill(Transactions, [this](const QString& nr) { return TerminalName(nr); });
    ShowStatus("Guthaben: " + toQ(Card.ReadAmounts().FormatBalance()));
}

// ---- the reading cycle ----

void MainWindow::Timer1Timer()
{
    if (InTimer)
        return;
    InTimer = true;
    try {
        PollReaders();
    } catch (...) {
        InTimer = false;
        throw;
    }
    InTimer = false;
}

bool MainWindow::checkService()
{
    std::vector<std::string> names;
    const PcscResult listed = Pcsc->ListReaders(names);
    if (serviceLost_) {
        if (Pcsc->ReestablishContexts() != 0)
            return false;  // still gone: try again on the next tick
        serviceLost_ = false;
        std::fill(std::begin(LastReaderState), std::end(LastReaderState), uint8_t(csEmpty));
        heldNoticeReader_ = -1;
        ShowStatus(QStringLiteral("Bitte Karte einlegen..."));
        return true;
    }
    if (ReaderManager::ServiceLost(listed)) {
        // pcscd stopped or restarted (an upgrade does that): every context
        // of the old service is dead, and so is every card handle.
        serviceLost_ = true;
        Card.Device = nullptr;
        CurrentDevice = nullptr;
        ToolBar1->setEnabled(false);
        CardDataValid = false;
        ResetPages();
        CloseDialogs();
        ShowStatus(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ..."));
        return false;
    }
    for (const std::string& name : names) {
        if (!Pcsc->GetDevice(name)) {
            Pcsc->RefreshDevices();  // a reader plugged in: appended, the others keep their numbers
            break;
        }
    }
    return true;
}

void MainWindow::showHeldCard(int reader, CardStateCode state)
{
    const bool held = state == csExclusive || state == csInUse;
    if (held && LastReaderState[reader] == csEmpty && !CardDataValid && heldNoticeReader_ < 0) {
        heldNoticeReader_ = reader;
        ShowStatus(QStringLiteral("Karte wird von einem anderen Programm verwendet ..."));
    } else if (reader == heldNoticeReader_ && state == csEmpty) {
        heldNoticeReader_ = -1;
        ShowStatus(QStringLiteral("Bitte Karte einlegen..."));
    }
}

void MainWindow::PollReaders()
{
    if (!Pcsc || !checkService())
        return;
    const int n = std::min(Pcsc->DeviceCount(), kMaxReaders);
    for (int i = 0; i < n; ++i) {
        Reader* device = Pcsc->Devices(i);
        const CardStateCode state = device->GetCardState();
        showHeldCard(i, state);
        if (state == csEmpty && LastReaderState[i] != csEmpty) {
            LastReaderState[i] = csEmpty;
            CardRemoved(*device);
        } else if (state == csFree && LastReaderState[i] == csEmpty) {
            LastReaderState[i] = csFree;
            if (heldNoticeReader_ == i)
                heldNoticeReader_ = -1;
            ReadCard(*device, csFree);
        }
    }
}

bool MainWindow::readMayGoOn() const
{
    return CardDataValid && !Card.ExchangeFailed() && !Card.UnexpectedAnswer();
}

// The card version and the error log; false when the read must stop.
bool MainWindow::readSystemPage()
{
    SystemListBox->clear();
    const CardVersion version = Card.ReadVersion();
    if (!readMayGoOn())
        return false;  // a card pulled out is not a card without version
    SystemListBox->addItem(VersionLine(version));
    const auto errors = Card.ReadErrorLog();
    bool any = false;
    for (const ErrorLogEntry& e : errors) {
        if (!readMayGoOn())
            return false;
        if (!e.Valid)
            continue;
        SystemListBox->addItem(ErrorLogLine(e));
        any = true;
    }
    if (!any)
        SystemListBox->addItem(EmptyErrorLogLine());
    return true;
}

void MainWindow::ReadCard(Reader& device, int cardState)
{
    if (cardState != csFree)
        return;
    if (device.Connect(ptT0 | ptT1, smExclusive) != 0)
        return;  // silent: not tried again until the card comes back
    CurrentDevice = &device;
    transmitter_ = std::make_unique<ReaderTransmitter>(device);
    Card.Device = transmitter_.get();
    CardDataValid = false;
    LastArchive = {};

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    PageControl->setEnabled(false);
    ToolBar1->setEnabled(false);
    MenuArchivbenutzen->setEnabled(false);

    QString conversionError;
    try {
        [&] {
            ResetPages();
            PageControl->setCurrentWidget(Kartensheet);
            if (!Card.Open()) {
                if (Card.ExchangeFailed())
                    return;  // pulled out before it answered: a broken read, not another kind of card
                Card.Device = nullptr;
                ToolBar1->setEnabled(false);
                CardDataValid = false;
                ResetPages();
                ShowStatus(QStringLiteral("Keine Geldkarte!"));
                return;
            }
            CardDataValid = true;
            ShowStatus(QStringLiteral("Lese Systemdaten ..."));
            if (!readSystemPage() || !readMayGoOn())
                return;
            ShowStatus(QStringLiteral("Lese Kartendaten ..."));
            if (!readMayGoOn())
                return;
            Card.ReadPinCounter();
            if (!readMayGoOn())
                return;
            const CardIdentity id = Card.ReadIdentity();
            ShowStatus(QString::fromUtf8("Lese Börsendaten ..."));
            if (!readMayGoOn())
                return;
            // The page shows the account and the balance: records the card
            // never answered would read as an empty account and 0,00.
            Card.ReadPurseAccount();
            Card.ReadAmounts();
            if (!readMayGoOn())
                return;
            ToolBar1->setEnabled(true);

            CardCurrencyDM = QString::fromStdString(id.Currency).toLower() != QStringLiteral("eur");
            if (CardCurrencyDM)
                Card.SetCardDM();
            else
                Card.SetCardEUR();
            Transactions.setStoredInDM(CardCurrencyDM);
            DisplayDM = DMKnopf->isChecked();
            FillCardDataPage();

            if (!readMayGoOn())
                return;
            ShowStatus(QString::fromUtf8("Lese Ladevorgänge ..."));
            if (!readMayGoOn())
                return;
            Card.ReadLoadLog();
            if (!readMayGoOn())
                return;
            ShowStatus(QString::fromUtf8("Lese Abbuchungsvorgänge ..."));
            if (!readMayGoOn())
                return;
            Card.ReadDebitLog();
            // Half a debit log would show the debits not read as deleted
            // ones and would rewrite the archive from a broken read.
            if (!readMayGoOn())
                return;

            mergeTransactions();
            FillTransactionsPage();
        }();
    } catch (const CardDataError& e) {
        conversionError = QString::fromUtf8(e.what());
    }

    if (!conversionError.isEmpty())
        LastReadOutcome = ReadOutcome::DataUnreadable;
    else if (Card.ExchangeFailed())
        LastReadOutcome = ReadOutcome::CardGone;
    else if (Card.UnexpectedAnswer())
        LastReadOutcome = ReadOutcome::CardRefused;
    else if (!CardDataValid)
        LastReadOutcome = ReadOutcome::NoGeldKarte;
    else
        LastReadOutcome = ReadOutcome::Complete;

    // However the read ended. The archive option merges the card's logs
    // again: only those of a complete read may be merged.
    if (LastReadOutcome == ReadOutcome::Complete)
        MenuArchivbenutzen->setEnabled(true);
    if (CardDataValid && !Card.ExchangeFailed() && !Card.UnexpectedAnswer())
        ToolBar1->setEnabled(true);
    PageControl->setEnabled(true);
    // The card is released at once: every later command works from what was
    // read, and the card stays free for other programs (a user's signing or
    // ID card in the same reader, for one).
    Card.Device = nullptr;
    device.Disconnect(SCARD_LEAVE_CARD);
    transmitter_.reset();
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    UpdateMenuState();
    // Messages wait until the card is let go: a user reading one must not
    // keep the card from other programs.
    if (!conversionError.isEmpty() && ShowErrorBox)
        ShowErrorBox(conversionError);
    if (LastReadOutcome == ReadOutcome::Complete)
        reportArchiveProblem();
    if (OnReadFinished)
        OnReadFinished();
}

void MainWindow::CardRemoved(Reader&)
{
    Card.Device = nullptr;
    ToolBar1->setEnabled(false);
    CardDataValid = false;
    ResetPages();
    ShowStatus(QStringLiteral("Bitte Karte einlegen..."));
    CloseDialogs();
}

void MainWindow::CloseDialogs()
{
    if (PinDialog && PinDialog->isVisible())
        PinDialog->done(QDialog::Rejected);
    if (NameDialog && NameDialog->isVisible())
        NameDialog->AbbruchKnopfClick();
    if (MessageWindow && MessageWindow->isWidgetType() && static_cast<QWidget*>(MessageWindow.data())->isVisible())
        QMetaObject::invokeMethod(MessageWindow, "OKKnopfClick", Qt::DirectConnection);
}

// ---- commands ----

void MainWindow::DMKnopfClick()
{
    DisplayDM = DMKnopf->isChecked();
    FillCardDataPage();
    FillTransactionsPage();
}

void MainWindow::EuroKnopfClick()
{
    DMKnopfClick();  // both buttons do the same: follow the DM button
}

void MainWindow::TerminalNameKnopfClick()
{
    const QModelIndexList selected = BuchungenSheet->BuchungenListView->selectionModel()->selectedRows();
    if (selected.isEmpty() || !NameDialog)
        return;
    const int row = selected.first().row();
    NameDialog->NrLabel->setText(BuchungenSheet->Model->Rows()[size_t(row)].subItems[3]);
    if (!NameDialog->EditTerminalName(this))
        return;
    FillTransactionsPage();
    BuchungenSheet->SelectRow(row);
}

void MainWindow::MenuArchivbenutzenClick()
{
    MenuArchivbenutzen->setChecked(!MenuArchivbenutzen->isChecked());
    // Only the logs of a complete read, of the card still shown, may be
    // merged: half a log would show invented gaps and rewrite the archive.
    // Otherwise the option waits for the next read.
    if (!CardDataValid || LastReadOutcome != ReadOutcome::Complete)
        return;
    mergeTransactions();
    FillTransactionsPage();
    reportArchiveProblem();
}

void MainWindow::ReadCardsAgain()
{
    if (!Pcsc || InTimer)
        return;
    // Forgetting that a card was seen makes the next look at the reader
    // read it, exactly as if it had just been put in.
    for (uint8_t& state : LastReaderState)
        if (state == csFree)
            state = csEmpty;
    Timer1Timer();
}

// Every log of the card is cached: merging again sends no command.
void MainWindow::mergeTransactions()
{
    const auto loads = Card.ReadLoadLog();
    const auto debits = Card.ReadDebitLog();
    LastArchive = MergeCardTransactions(Transactions, loads, debits, MenuArchivbenutzen->isChecked(), dataFolder_,
                                        ArchiveBaseName(Card.ReadPurseAccount()));
}

void MainWindow::reportArchiveProblem()
{
    if (!LastArchive.readFailed())
        return;
    const QString path = QString::fromStdString(LastArchive.path);
    if (reportedArchives_.contains(path))
        return;
    reportedArchives_ << path;
    if (ShowNotice)
        ShowNotice(QStringLiteral("Zentavo"), ArchiveUnreadableText(LastArchive.path, LastArchive.read), 1, this);
}

}  // namespace zentavo::ui

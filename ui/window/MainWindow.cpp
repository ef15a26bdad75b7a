#include "ui/window/MainWindow.h"

#include "session/ArchivedCard.h"
#include "ui/base/Colours.h"
#include "session/CardReading.h"
#include "system/SettingsFile.h"
#include "transactions/CardMerge.h"
#include "ui/pages/CardPages.h"
#include "ui/pages/CardDataPage.h"
#include "ui/base/Convert.h"
#include "ui/base/FileProblem.h"
#include "ui/base/Pictures.h"
#include "ui/window/StatusLine.h"
#include "ui/pages/TransactionsPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPointer>
#include <QThreadPool>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace zentavo::ui {

namespace {

constexpr int kMinWidth = 610;
constexpr int kMinHeight = 400;
constexpr int kMinColumnWidth = 20;
constexpr int kMaxColumnWidth = 800;
const int kDefaultColumnWidths[Column::Count] = {80, 150, 110, 110, 150, 100};
const char* const kForm = "FORM";

QFont windowFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    return f;
}

QAction* addMenuEntry(QMenu* menu, const char* objectName, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

}  // namespace

MainWindow::MainWindow(SettingsFile& settings, std::string dataFolder, const QString& title, WindowDialogs& dialogs,
                       QWidget* parent)
    : QMainWindow(parent)
    , settings_(settings)
    , dataFolder_(std::move(dataFolder))
    , title_(title)
    , dialogs_(dialogs)
    , session_(dataFolder_)
{
    setObjectName("mainWindow");
    setWindowTitle(title_);
    setFont(windowFont());
    setMinimumSize(kMinWidth, kMinHeight);

    buildFrame();
    buildMenu();
    nameForAccessibility();

    resetPages();
    currencyBar_->setEnabled(false);  // no card read yet
    setCurrencyButtons(true);
    buildPictures();
    loadWindowSettings();
    loadColumnWidths();
    updateMenuState();
}

MainWindow::~MainWindow()
{
    showBusy(false);  // a window closed in the middle of a read
}

// The currency glyphs, in the tones of the desktop's accent colour.
void MainWindow::buildPictures()
{
    const CurrencyGlyphs glyphs = buildCurrencyGlyphs();
    for (auto [button, glyph] : {std::pair{dmButton_, &glyphs.dm}, std::pair{eurButton_, &glyphs.eur}}) {
        button->setIcon(QIcon(buttonPicture(*glyph)));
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
    statusLine_ = new StatusLine(31, windowFont().pixelSize(), central);
    statusLine_->setObjectName("statusLine");
    statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(31);
    statusLine_->setFont(statusFont);
    colourStatusLine();
    statusLine_->setFixedHeight(41);
    statusLine_->setMinimumWidth(0);
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusLine_->showText(QStringLiteral(" Programm wird gestartet ..."));
    top->addWidget(statusLine_, 1);

    currencyBar_ = new QWidget(central);
    currencyBar_->setObjectName("currencyBar");
    currencyBar_->setFixedSize(100, 39);
    auto* buttons = new QHBoxLayout(currencyBar_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    auto makeButton = [this, buttons](const char* name, const QString& text) {
        auto* b = new QToolButton(currencyBar_);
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
    dmButton_ = makeButton("dmButton", QStringLiteral("DM"));
    eurButton_ = makeButton("eurButton", QStringLiteral("EUR"));
    // One of the two is always down. Not a button group: in one, Tab would
    // reach only the button that is down.
    auto press = [this](QToolButton* pressed, QToolButton* other) {
        pressed->setChecked(true);
        other->setChecked(false);
    };
    connect(dmButton_, &QToolButton::clicked, this, [this, press] {
        press(dmButton_, eurButton_);
        dmButtonClicked();
    });
    connect(eurButton_, &QToolButton::clicked, this, [this, press] {
        press(eurButton_, dmButton_);
        eurButtonClicked();
    });
    top->addWidget(currencyBar_);
    outer->addLayout(top);

    pages_ = new CardPages([this](const QString& nr) { return terminalName(nr); }, central);
    outer->addWidget(pages_, 1);
    setCentralWidget(central);

    statusBarWidget_ = new QStatusBar(this);
    statusBarWidget_->setObjectName("statusBar");
    setStatusBar(statusBarWidget_);
    // A permanent part of the bar: a menu entry's tip under the pointer
    // would clear a temporary message.
    statusHint_ = new QLabel(statusBarWidget_);
    statusHint_->setObjectName("statusHint");
    statusBarWidget_->addPermanentWidget(statusHint_, 1);
    statusHint_->hide();
    // The window's frame resizes it; the grip would be a control without a
    // role or a name for a screen reader.
    statusBarWidget_->setSizeGripEnabled(false);

    readProgress_ = new QProgressBar(statusBarWidget_);
    readProgress_->setObjectName("readProgress");
    readProgress_->setMaximumWidth(120);
    readProgress_->setTextVisible(false);
    readProgress_->setAccessibleName(QStringLiteral("Karte wird gelesen"));
    readProgress_->hide();
    statusBarWidget_->addPermanentWidget(readProgress_);

    connect(&session_, &CardSession::started, this, [this](bool available, int) { sessionStarted(available); });
    // A card shown from its archive keeps its status line: the readers'
    // news is for a card in a reader, and a read of one takes over anyway.
    connect(&session_, &CardSession::statusChanged, this, [this](const QString& text) {
        if (!showsArchive())
            showStatus(text);
    });
    connect(&session_, &CardSession::readStarted, this, &MainWindow::readStarted);
    connect(&session_, &CardSession::progress, this, &MainWindow::showProgress);
    connect(&session_, &CardSession::partRead, this, &MainWindow::showPartRead);
    connect(&session_, &CardSession::readFinished, this, &MainWindow::readFinished);
    connect(&session_, &CardSession::cardRemoved, this, &MainWindow::cardRemoved);
    connect(&session_, &CardSession::serviceLost, this, &MainWindow::serviceLost);
    connect(&session_, &CardSession::merged, this, &MainWindow::showMerged);

    TransactionsPage& transactions = pages_->transactionsPage();
    transactions.header()->setMinimumSectionSize(kMinColumnWidth);
    connect(&transactions, &TransactionsPage::nameTerminalRequested, this, &MainWindow::nameTerminal);
}

void MainWindow::buildMenu()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    openArchiveAction_ = addMenuEntry(fileMenu, "openArchiveAction", QString::fromUtf8("&Archiv öffnen..."),
                                      QKeySequence(QKeySequence::Open));
    fileMenu->addSeparator();
    // Archives come and go with reads and with files copied in: the entry
    // looks again whenever the menu opens.
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { updateMenuState(); });
    exportAction_ =
        addMenuEntry(fileMenu, "exportAction", QStringLiteral("In Datei &exportieren"), QKeySequence("Ctrl+S"));
    exportCsvAction_ = addMenuEntry(fileMenu, "exportCsvAction", QStringLiteral("Buchungen als &CSV exportieren..."));
    exportFinanceAction_ =
        addMenuEntry(fileMenu, "exportFinanceAction", QString::fromUtf8("Für &Finanzprogramm exportieren..."));
    printAction_ = addMenuEntry(fileMenu, "printAction", QStringLiteral("Buchungen &drucken"), QKeySequence("Ctrl+P"));
    printPreviewAction_ = addMenuEntry(fileMenu, "printPreviewAction", QStringLiteral("&Seitenansicht..."));
    fileMenu->addSeparator();
    quitAction_ = addMenuEntry(fileMenu, "quitAction", QStringLiteral("&Beenden"), QKeySequence("Ctrl+Q"));

    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    copySelectionAction_ = addMenuEntry(editMenu, "copySelectionAction", QStringLiteral("&Auswahl kopieren"));
    copyPageAction_ =
        addMenuEntry(editMenu, "copyPageAction", QStringLiteral("Seite &Kopieren"), QKeySequence("Ctrl+C"));
    copyAllAction_ = addMenuEntry(editMenu, "copyAllAction", QStringLiteral("Alle &Daten kopieren"));

    QMenu* optionsMenu = menuBar()->addMenu(QStringLiteral("&Optionen"));
    useArchiveAction_ = addMenuEntry(optionsMenu, "useArchiveAction", QStringLiteral("&Archiv benutzen"));
    useArchiveAction_->setCheckable(true);
    useArchiveAction_->setChecked(true);
    readAgainAction_ =
        addMenuEntry(optionsMenu, "readAgainAction", QStringLiteral("Karte &neu lesen"), QKeySequence(Qt::Key_F5));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    programUpdateAction_ = addMenuEntry(helpMenu, "programUpdateAction", QStringLiteral("neuestes &Update downloaden"));
    driverUpdateAction_ = addMenuEntry(helpMenu, "driverUpdateAction", QStringLiteral("neuesten &Treiber downloaden"));
    QAction* sep = helpMenu->addSeparator();
    programUpdateAction_->setVisible(false);
    driverUpdateAction_->setVisible(false);
    sep->setVisible(false);
    helpContentsAction_ = addMenuEntry(helpMenu, "helpContentsAction", QStringLiteral("&Inhalt"));
    helpContentsAction_->setShortcut(QKeySequence(Qt::Key_F1));
    helpContentsAction_->setShortcutContext(Qt::WidgetShortcut);  // F1 is handled by the window itself
    aboutAction_ = addMenuEntry(helpMenu, "aboutAction", QString::fromUtf8("Ü&ber..."));

    connect(openArchiveAction_, &QAction::triggered, this, [this] {
        if (!reading_)
            emit openArchiveRequested();
    });
    // These open a dialog that runs until it is closed: asked for once the
    // entry's own handling is done. A screen reader that chose the entry gets
    // its answer at once, not when the dialog is closed.
    const auto afterwards = Qt::QueuedConnection;
    connect(exportAction_, &QAction::triggered, this, &MainWindow::exportRequested, afterwards);
    connect(exportCsvAction_, &QAction::triggered, this, &MainWindow::exportCsvRequested, afterwards);
    connect(exportFinanceAction_, &QAction::triggered, this, &MainWindow::exportFinanceRequested, afterwards);
    connect(printAction_, &QAction::triggered, this, &MainWindow::printRequested, afterwards);
    connect(printPreviewAction_, &QAction::triggered, this, &MainWindow::printPreviewRequested, afterwards);
    connect(quitAction_, &QAction::triggered, this, [this] { quit(); });
    connect(copySelectionAction_, &QAction::triggered, this, &MainWindow::copySelectionRequested);
    connect(copyPageAction_, &QAction::triggered, this, &MainWindow::copyPageRequested);
    connect(copyAllAction_, &QAction::triggered, this, &MainWindow::copyAllRequested);
    connect(useArchiveAction_, &QAction::triggered, this, [this] {
        // The action already toggled its check mark; the handler toggles it itself.
        useArchiveAction_->setChecked(!useArchiveAction_->isChecked());
        toggleArchive();
    });
    connect(readAgainAction_, &QAction::triggered, this, [this] { readCardsAgain(); });
    connect(programUpdateAction_, &QAction::triggered, this, &MainWindow::programUpdateRequested);
    connect(driverUpdateAction_, &QAction::triggered, this, &MainWindow::driverUpdateRequested);
    connect(helpContentsAction_, &QAction::triggered, this, &MainWindow::helpRequested);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::aboutRequested, afterwards);

    // Keys the window handles before the menu sees them.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &MainWindow::helpRequested);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this] {
        if (isEnabled())
            emit exportRequested();
    });
    // The pages change with Ctrl+Tab and Ctrl+PgDown wherever the focus is,
    // not only once it is inside the pages: right after start it is not.
    auto turnPage = [this](int by) {
        const int count = pages_->count();
        pages_->setCurrentIndex((pages_->currentIndex() + by + count) % count);
    };
    for (const QKeySequence& next : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(next, this), &QShortcut::activated, this, [turnPage] { turnPage(1); });
    for (const QKeySequence& back :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(back, this), &QShortcut::activated, this, [turnPage] { turnPage(-1); });
}

// The window's size in the settings is its outer size, frame included. The
// frame is known only once the window manager has put one around the window:
// then the inside is made as much smaller as the frame takes.
void MainWindow::colourStatusLine()
{
    // In the desktop's accent colour, which on a dark desktop is made light
    // enough to read.
    QPalette pal = statusLine_->palette();
    pal.setColor(QPalette::WindowText, readableText(palette().color(QPalette::Active, QPalette::Highlight), palette()));
    statusLine_->setPalette(pal);
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange && statusLine_)
        colourStatusLine();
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

// Screen readers announce every control by a German name; the amount
// colours are never the only sign of a debit, the amounts carry their sign.
void MainWindow::nameForAccessibility()
{
    currencyBar_->setAccessibleName(QString::fromUtf8("Währung"));
    dmButton_->setAccessibleName(QString::fromUtf8("Beträge in DM anzeigen"));
    eurButton_->setAccessibleName(QString::fromUtf8("Beträge in Euro anzeigen"));
    statusBarWidget_->setAccessibleName(QStringLiteral("Statuszeile"));
    menuBar()->setAccessibleName(QString::fromUtf8("Menü"));
}

// ---- start-up and settings ----

void MainWindow::startSession(CardSession::OpenReaders openReaders, bool cycle)
{
    session_.setUseArchive(useArchiveAction_->isChecked());
    session_.start(std::move(openReaders), cycle);
}

void MainWindow::sessionStarted(bool pcscAvailable)
{
    if (pcscAvailable) {
        showStatus(QStringLiteral("Bitte Karte einlegen..."));
        return;
    }
    showStatus(QStringLiteral("Chipkartenfehler."));
    dialogs_.notice(QStringLiteral("Zentavo"),
                    QStringLiteral("Der PC/SC-Chipkartenleser konnte nicht initialisiert werden.|"
                                   "Bitte stellen Sie sicher, dass der richtige Treiber und der|"
                                   "PC/SC-Dienst (pcscd) installiert sind und laufen!|Zentavo wird beendet."),
                    NoticeKind::Error, nullptr);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::loadWindowSettings()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    loadWindowSettings(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
}

void MainWindow::loadWindowSettings(const QRect& screen)
{
    const int w = std::max(settings_.readInteger(kForm, "breite", 620), kMinWidth);
    const int h = std::max(settings_.readInteger(kForm, "hoehe", 440), kMinHeight);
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
    move(place(settings_.readInteger(kForm, "links", -1), screen.width(), w),
         place(settings_.readInteger(kForm, "oben", -1), screen.height(), h));
    setCurrencyButtons(settings_.readInteger(kForm, "dm", 1) == 1);
    useArchiveAction_->setChecked(settings_.readInteger(kForm, "archiv", 1) == 1);
    session_.setUseArchive(useArchiveAction_->isChecked());
}

SettingsSaved MainWindow::saveWindowSettings()
{
    settings_.writeString(kForm, "breite", std::to_string(frameGeometry().width()));
    settings_.writeString(kForm, "hoehe", std::to_string(frameGeometry().height()));
    settings_.writeString(kForm, "links", std::to_string(x()));
    settings_.writeString(kForm, "oben", std::to_string(y()));
    settings_.writeString(kForm, "dm", dmButton_->isChecked() ? "1" : "0");
    settings_.writeString(kForm, "archiv", useArchiveAction_->isChecked() ? "1" : "0");
    return settings_.save();
}

void MainWindow::loadColumnWidths()
{
    QHeaderView* header = pages_->transactionsPage().header();
    // A list not on screen yet, as at the start, takes the widths when it is
    // first laid out. Told of each one, it would lay itself out at once and
    // measure its heads in bold type before the window's first paint.
    const QSignalBlocker quiet(header->isVisible() ? nullptr : header);
    for (int i = 0; i < Column::Count; ++i) {
        const int w = settings_.readInteger(kForm, "col" + std::to_string(i), kDefaultColumnWidths[i]);
        header->resizeSection(i, std::clamp(w, kMinColumnWidth, kMaxColumnWidth));
    }
}

SettingsSaved MainWindow::saveColumnWidths()
{
    QHeaderView* header = pages_->transactionsPage().header();
    for (int i = 0; i < Column::Count; ++i)
        settings_.writeString(kForm, "col" + std::to_string(i), std::to_string(header->sectionSize(i)));
    return settings_.save();
}

void MainWindow::setCurrencyButtons(bool dmDown)
{
    dmButton_->setChecked(dmDown);
    eurButton_->setChecked(!dmDown);
}

// A save that fails is shown once; quitting goes on all the same, so a user
// is never kept from closing the program by a settings file it cannot write.
bool MainWindow::saved(const SettingsSaved& result)
{
    if (!result)
        dialogs_.errorBox(QString::fromStdString(result.failure));
    return result.ok();
}

void MainWindow::quit()
{
    if (saved(saveColumnWidths()))
        saved(saveWindowSettings());
    closing_ = true;  // already saved: the close itself need not save again
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        if (saved(saveWindowSettings()))
            saved(saveColumnWidths());
    }
    closing_ = false;
    // A read in progress ends at its next command; the card is let go and
    // nothing is merged.
    session_.stop();
    event->accept();
}

// ---- what the pages show ----

void MainWindow::showStatus(const QString& text)
{
    statusLine_->showText(" " + text);
    emit statusShown(text);
}

void MainWindow::updateMenuState()
{
    for (QAction* a : {exportAction_, exportCsvAction_, exportFinanceAction_, copyPageAction_, copyAllAction_,
                       copySelectionAction_, printAction_, printPreviewAction_})
        a->setEnabled(cardDataValid_);
    openArchiveAction_->setEnabled(!reading_ && holdsArchives(dataFolder_));
}

void MainWindow::resetPages()
{
    pages_->clear();
    showHint({});
    // A read that breaks off must not let the currency buttons or an export
    // bring back the last card's list.
    snapshot_.reset();
    updateMenuState();
}

void MainWindow::showHint(const QString& text)
{
    statusHint_->setText(text);
    // Hidden while empty: a screen reader would find an empty label there.
    statusHint_->setVisible(!text.isEmpty());
}

void MainWindow::fillCardDataPage()
{
    if (!snapshot_)
        return;
    pages_->showCardData(*snapshot_, displayDM_);
    if (snapshot_->cardDataRead)
        showStatus(balanceStatus(*snapshot_, displayDM_));
}

QString MainWindow::terminalName(const QString& terminalNumber) const
{
    return toQ(settings_.readString("Names", fromQ(terminalNumber), ""));
}

void MainWindow::fillTransactionsPage()
{
    // Only a complete read has transactions: of a read still going on or
    // broken off, "no transactions" would not be true.
    if (!snapshot_ || !snapshot_->complete())
        return;
    pages_->showTransactions(*snapshot_, displayDM_);
    // The hint belongs to the card shown: another card's rows end it.
    showHint(snapshot_->transactions.empty() ? QStringLiteral("Auf dieser Karte sind keine Buchungen vorhanden.")
                                             : QString());
    showStatus(balanceStatus(*snapshot_, displayDM_));
}

// ---- what the session tells ----

void MainWindow::readStarted()
{
    ++archiveRequest_;  // a card put in takes over from an archive being read
    reading_ = true;
    cardDataValid_ = false;
    pages_->setEnabled(false);
    showBusy(true);
    currencyBar_->setEnabled(false);
    useArchiveAction_->setEnabled(false);
    resetPages();
    readProgress_->setValue(0);
    readProgress_->show();
}

void MainWindow::showProgress(int commands, int expected)
{
    readProgress_->setMaximum(expected);
    readProgress_->setValue(std::min(commands, expected));
}

void MainWindow::showPartRead(const CardSnapshotPtr& part)
{
    pages_->showSystem(*part);
    if (!part->cardDataRead || pages_->cardDataShown())
        return;
    currencyBar_->setEnabled(true);
    displayDM_ = dmButton_->isChecked();
    snapshot_ = part;
    fillCardDataPage();
}

void MainWindow::readFinished(const CardSnapshotPtr& card)
{
    reading_ = false;
    lastReadEnd_ = card->end;
    cardDataValid_ = card->isGeldKarte;
    if (card->end == ReadEnd::NoGeldKarte) {
        resetPages();
        showStatus(QStringLiteral("Keine Geldkarte!"));
    } else if (card->isGeldKarte) {
        showPartRead(card);
        snapshot_ = card;
        fillTransactionsPage();  // a complete read's; a broken one keeps its last reading text
    }

    // Unless the card stopped answering, also when its data could not be
    // read. (Switching the archive option merges only the logs of a complete
    // read; otherwise it changes the setting for the next read.)
    const bool refused = lastReadEnd_ == ReadEnd::CardGone || lastReadEnd_ == ReadEnd::CardRefused;
    if (cardDataValid_ && !refused) {
        useArchiveAction_->setEnabled(true);
        currencyBar_->setEnabled(true);
    }
    pages_->setEnabled(true);
    showBusy(false);
    readProgress_->hide();
    updateMenuState();
    if (lastReadEnd_ == ReadEnd::DataUnreadable)
        dialogs_.errorBox(QString::fromStdString(card->unreadableData));
    if (lastReadEnd_ == ReadEnd::Complete) {
        rememberCurrency(*card);
        reportArchiveProblem();
    }
    emit readEnded();
}

void MainWindow::cardRemoved()
{
    if (showsArchive())
        return;  // the card taken out is not the one shown
    currencyBar_->setEnabled(false);
    cardDataValid_ = false;
    resetPages();
    showStatus(QStringLiteral("Bitte Karte einlegen..."));
    closeDialogs();
}

void MainWindow::serviceLost()
{
    if (showsArchive())
        return;  // no read runs, and the card shown needs no reader
    // pcscd stopped or restarted: every card handle is dead with it.
    reading_ = false;
    pages_->setEnabled(true);
    showBusy(false);
    readProgress_->hide();
    currencyBar_->setEnabled(false);
    cardDataValid_ = false;
    resetPages();
    closeDialogs();
    showStatus(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ..."));
}

void MainWindow::showBusy(bool busy)
{
    // The whole program's cursor, over every window, as long as a card is read.
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::closeDialogs()
{
    dialogs_.closeCardDialogs();
}

// ---- commands ----

void MainWindow::dmButtonClicked()
{
    displayDM_ = dmButton_->isChecked();
    if (reading_) {
        // The amounts change; the status line keeps saying which part is read.
        if (snapshot_)
            pages_->showCardData(*snapshot_, displayDM_);
        return;
    }
    fillCardDataPage();
    fillTransactionsPage();
}

void MainWindow::eurButtonClicked()
{
    dmButtonClicked();  // both buttons do the same: follow the DM button
}

ShownCard MainWindow::shown() const
{
    return {snapshot_, displayDM_, [this](const QString& nr) { return terminalName(nr); },
            pages_->transactionsPage().order()};
}

QStringList MainWindow::shownLines(bool allPages, bool selectionOnly) const
{
    return pages_->shownLines(snapshot_.get(), displayDM_, allPages, selectionOnly);
}

void MainWindow::nameTerminal()
{
    TransactionsPage& transactions = pages_->transactionsPage();
    const int row = transactions.selectedRow();
    const Transaction* record = transactions.recordAt(row);
    if (!record || !dialogs_.nameTerminal(shownTerminalNumber(*record)))
        return;
    fillTransactionsPage();
    transactions.selectRow(row);
}

void MainWindow::toggleArchive()
{
    useArchiveAction_->setChecked(!useArchiveAction_->isChecked());
    session_.setUseArchive(useArchiveAction_->isChecked());
    // Only the logs of a complete read, of the card still shown, may be
    // merged: half a log would show invented gaps and rewrite the archive.
    // Otherwise the option waits for the next read.
    if (!cardDataValid_ || lastReadEnd_ != ReadEnd::Complete || !snapshot_ || snapshot_->fromArchiveOnly)
        return;
    // Merged on the session's thread, where another program's archive lock
    // may be waited for; of several switches in a row the last one counts.
    if (mergesPending_ == 0)
        mergeBase_ = snapshot_;
    ++mergesPending_;
    session_.remerge(mergeBase_, useArchiveAction_->isChecked());
}

void MainWindow::showMerged(const CardSnapshotPtr& card)
{
    if (mergesPending_ > 0)
        --mergesPending_;
    if (mergesPending_ > 0)
        return;  // a later switch follows
    const bool sameCard = snapshot_ == mergeBase_;
    mergeBase_.reset();
    if (!sameCard)
        return;  // another card (or read, or archive) is shown by now
    snapshot_ = card;
    fillTransactionsPage();
    reportArchiveProblem();
    emit archiveMerged();
}

void MainWindow::readCardsAgain()
{
    if (reading_)
        return;
    session_.readAgain();
}

void MainWindow::rememberCurrency(const CardSnapshot& card)
{
    const std::string baseName = archiveBaseName(card.purseAccount);
    if (!card.complete() || !isArchiveBaseName(baseName))
        return;
    if (rememberCardCurrency(settings_, baseName, card.currency))
        saved(settings_.save());
}

bool MainWindow::showArchivedCard(const std::string& baseName)
{
    if (reading_)
        return false;
    std::optional<Currency> remembered = rememberedCardCurrency(settings_, baseName);
    if (!remembered) {
        const std::string account = baseName.substr(0, baseName.find('_'));
        remembered = dialogs_.cardCurrency(QString::fromStdString(account));
        if (!remembered)
            return false;
        rememberCardCurrency(settings_, baseName, *remembered);
        saved(settings_.save());
    }
    const std::string folder = dataFolder_;
    const Currency currency = *remembered;
    const ArchiveFormat format = archiveFormat();
    readArchivesAside([this, folder, baseName, currency, format]() -> std::function<void()> {
        auto card = std::make_shared<const CardSnapshot>(archivedCardSnapshot(folder, baseName, currency, format));
        return [this, card] { showOpenedArchive(card); };
    });
    return true;
}

void MainWindow::readArchivesAside(std::function<std::function<void()>()> work)
{
    const unsigned request = ++archiveRequest_;
    readProgress_->setRange(0, 0);  // busy: an archive's length is not known before it is read
    readProgress_->show();
    QThreadPool::globalInstance()->start([work = std::move(work), window = QPointer<MainWindow>(this), request] {
        std::function<void()> done = work();
        // Back on the window's thread, by way of the application, which
        // outlives every window.
        QMetaObject::invokeMethod(
            qApp,
            [window, request, done = std::move(done)] {
                if (!window || window->archiveRequest_ != request)
                    return;  // the window is gone, or a card read or another archive came first
                if (!window->reading_)
                    window->readProgress_->hide();
                window->readProgress_->setRange(0, kCommandsOfAFullRead);
                done();
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::showOpenedArchive(const CardSnapshotPtr& card)
{
    if (!card->archive.read) {
        dialogs_.notice(QStringLiteral("Zentavo"), archiveUnreadableText(card->archive.path, card->archive.read),
                        NoticeKind::Error, this);
        emit archiveShown(false);
        return;
    }
    resetPages();
    closeDialogs();
    cardDataValid_ = true;
    displayDM_ = dmButton_->isChecked();
    currencyBar_->setEnabled(true);
    snapshot_ = card;
    pages_->showSystem(*card);
    fillCardDataPage();
    fillTransactionsPage();
    if (card->archiveSummary.unreadableLines > 0)
        showHint("Archiv: " + unreadableLinesText(card->archiveSummary.unreadableLines) + ".");
    updateMenuState();
    emit archiveShown(true);
}

void MainWindow::reportArchiveProblem()
{
    if (!snapshot_ || !snapshot_->archive.readFailed())
        return;
    const ArchiveResult& archive = snapshot_->archive;
    const QString path = QString::fromStdString(archive.path);
    if (reportedArchives_.contains(path))
        return;
    reportedArchives_ << path;
    dialogs_.notice(QStringLiteral("Zentavo"), archiveUnreadableText(archive.path, archive.read), NoticeKind::Error,
                    this);
}

}  // namespace zentavo::ui

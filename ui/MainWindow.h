#pragma once
// The main window: status line, currency buttons and the three pages, the
// menu, the settings of section FORM, and the 500 ms cycle that reads every
// card put into a reader.

#include "cardreader/ReaderManager.h"
#include "geldkarte/CardTransmitter.h"
#include "geldkarte/GeldKarte.h"
#include "transactions/CardMerge.h"
#include "transactions/TransactionList.h"
#include "ui/StatusLine.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

class BalanceChart;
class TerminalNameDialog;
class TransactionsPage;
class TwoColumnDelegate;

// How the last read of a card ended.
enum class ReadOutcome {
    None,            // no card read yet
    Complete,        // every file read, the transactions merged
    NoGeldKarte,     // a card without the purse application
    CardGone,        // an exchange got no answer: the card was pulled out, the reader went away
    CardRefused,     // the card answered a read with an error or a warning
    DataUnreadable,  // card data held digits that are no number
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings: zvm.ini for the whole run; dataFolder: where the card archives live.
    MainWindow(SettingsFile& settings, std::string dataFolder, const QString& title, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- controls ----
    StatusLine* Status;
    QWidget* ToolBar1;  // the flat bar holding the two currency buttons
    QToolButton* DMKnopf;
    QToolButton* EuroKnopf;
    QTabWidget* PageControl;
    QWidget* Kartensheet;
    TransactionsPage* BuchungenSheet;
    BalanceChart* VerlaufSheet;  // the balance over time
    QWidget* SystemSheet;
    QListWidget* Kartendatenlistbox;
    QListWidget* SystemListBox;
    QStatusBar* StatusBar1;
    QLabel* StatusHint;  // the status bar's one text
    QTimer* Timer1;
    QAction* MenuSpeichern;
    QAction* MenuCsvExport;
    QAction* MenuDrucken;
    QAction* MenuSeitenansicht;
    QAction* Beenden1;
    QAction* Auswahlkopieren1;
    QAction* Kopieren1;
    QAction* AlleDatenkopieren1;
    QAction* MenuArchivbenutzen;
    QAction* ReadAgainAction;  // "Karte neu lesen", F5
    QAction* MenuProgrammaktualisieren;
    QAction* MenuTreiberaktualisieren;
    QAction* Inhalt1;
    QAction* Info1;

    // ---- state ----
    bool CardCurrencyDM = true;
    bool DisplayDM = true;
    bool CardDataValid = false;
    bool InTimer = false;
    uint8_t LastReaderState[256];
    Reader* CurrentDevice = nullptr;
    int RowHeight = 0;
    int ValueColumn = 0;
    std::unique_ptr<ReaderManager> Pcsc;  // none when PC/SC could not be initialised
    GeldKarte Card;
    TransactionList Transactions;
    ReadOutcome LastReadOutcome = ReadOutcome::None;
    ArchiveResult LastArchive;  // what became of the card's archive in the last merge
    // A card in a reader is held by another program, and no card is shown.
    bool CardHeldElsewhere() const { return heldNoticeReader_ >= 0; }

    // ---- start-up, settings ----
    // Creates the reader manager (user scope) and suspends its status thread.
    void CreateReaderManager(const std::string& pcscLibrary = kPcscLiteLibrary);
    // Starts the cycle, or shows the start-up error and asks the program to end.
    void CheckReaderAtStartup();
    void LoadWindowSettings(const QRect& screen);
    void LoadWindowSettings();
    void SaveWindowSettings();
    void LoadColumnWidths();
    void SaveColumnWidths();

    // ---- what the pages show ----
    void ShowStatus(const QString& text);
    void UpdateMenuState();
    void ResetPages();
    void FillCardDataPage();
    void FillTransactionsPage();
    QString TerminalName(const QString& terminalNumber) const;

    // ---- the reading cycle ----
    void Timer1Timer();
    void PollReaders();
    void ReadCard(Reader& device, int cardState);
    void CardRemoved(Reader& device);
    void CloseDialogs();

    // ---- commands ----
    void DMKnopfClick();
    void EuroKnopfClick();
    void MenuArchivbenutzenClick();
    // Reads every card in a reader again, without its being taken out.
    void ReadCardsAgain();
    void Beenden1Click();

    SettingsFile& Settings() { return settings_; }
    const std::string& DataFolder() const { return dataFolder_; }

    // ---- the other windows, wired by the program entry ----
    // The message window (caption, text with '|' line breaks, kind, centre-on window).
    std::function<void(const QString&, const QString&, int, QWidget*)> ShowNotice;
    // A plain error box, used for card data that cannot be read.
    std::function<void(const QString&)> ShowErrorBox;
    std::function<void()> OnHelp, OnAbout, OnExport, OnExportCsv, OnPrintPreview, OnPrint, OnCopyPage, OnCopyAll, OnCopySelection,
        OnUpdateProgram, OnUpdateDriver;
    // Closed when the card is removed: a dialog whose result becomes cancel,
    // and windows whose named slot runs as if its button had been pressed.
    QPointer<QDialog> PinDialog;
    QPointer<TerminalNameDialog> NameDialog;
    // Names the terminal of the selected row, then refills the page and
    // selects the row at the same place again.
    void TerminalNameKnopfClick();
    QPointer<QObject> MessageWindow;   // slot OKKnopfClick
    // Called after every read of a card has ended (also a broken one).
    std::function<void()> OnReadFinished;

signals:
    void statusShown(const QString& text);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFrame();
    void buildMenu();
    void buildPictures();
    void nameForAccessibility();
    void passDisplayCurrency();
    void measureRows();
    void setCurrencyButtons(bool dmDown);
    // False when the read must stop: no card data, or the last exchange got no answer.
    bool readMayGoOn() const;
    bool readSystemPage();
    // Asks pcscd for its readers: notices a service that went away or came
    // back, and readers plugged in since the last tick. False while there is
    // no service to ask.
    bool checkService();
    void showHeldCard(int reader, CardStateCode state);
    bool saveSettings(const std::function<void()>& save);
    void mergeTransactions();
    // An archive that exists but cannot be read is said once per file and run.
    void reportArchiveProblem();

    SettingsFile& settings_;
    std::string dataFolder_;
    QString title_;
    std::unique_ptr<CardTransmitter> transmitter_;
    TwoColumnDelegate* delegate_ = nullptr;
    bool closing_ = false;
    QSize outerSize_;          // breite and hoehe: the size with the frame
    bool frameTaken_ = false;  // the window manager has framed the window
    bool serviceLost_ = false;
    int heldNoticeReader_ = -1;  // the reader whose card another program holds, as the status says
    QStringList reportedArchives_;
};

}  // namespace zentavo::ui

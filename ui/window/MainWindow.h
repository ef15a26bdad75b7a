#pragma once
// The main window: status line, currency buttons and the pages, the menu and
// the settings of section FORM. It shows what its card session reads; it
// never talks to a reader itself.

#include "cardreader/PcscLibrary.h"
#include "system/SettingsFile.h"
#include "session/CardSnapshot.h"
#include "transactions/CardMerge.h"
#include "ui/base/CardSession.h"
#include "ui/outputs/Export.h"
#include "ui/window/StatusLine.h"
#include "ui/base/WindowDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zentavo { }

namespace zentavo::ui {

class CardPages;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings: zvm.ini for the whole run; dataFolder: where the card archives
    // live; dialogs: the other windows and the user's answers.
    MainWindow(SettingsFile& settings, std::string dataFolder, const QString& title, WindowDialogs& dialogs,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- what it shows ----
    // The currency the amounts are shown in.
    bool displayDM() const { return displayDM_; }
    // A GeldKarte was read, and it is still in its reader; or a card's
    // archive is shown.
    bool hasCardData() const { return cardDataValid_; }
    // A card is shown from its archive alone.
    bool showsArchive() const { return snapshot_ && snapshot_->fromArchiveOnly; }
    // A card is being read.
    bool reading() const { return reading_; }
    // How the last read ended; none before the first.
    std::optional<ReadEnd> lastReadEnd() const { return lastReadEnd_; }
    // The text of the pages as shown (currency, the table's order): the page
    // on top, or all of them; with selectionOnly only the selected lines.
    QStringList shownLines(bool allPages, bool selectionOnly) const;
    // What the last read of the card shown gave; none before a card was read
    // and after it was taken out.
    CardSnapshotPtr snapshot() const { return snapshot_; }
    // What an output takes: the card, the currency, the terminal names, the
    // table's order.
    ShownCard shown() const;
    // The session that reads the cards for the window.
    CardSession& session() { return session_; }

    // ---- start-up, settings ----
    // Starts the card session on the readers openReaders opens (pcscd's by
    // default). Once they are open the status asks for a card; when it cannot be opened the
    // window shows the start-up error and asks the program to end. Without
    // cycle the session looks at the readers only when asked (tests).
    void startSession(CardSession::OpenReaders openReaders = pcscReadersOpener(), bool cycle = true);
    void loadWindowSettings(const QRect& screen);
    void loadWindowSettings();
    void loadColumnWidths();

    // ---- what the pages show ----
    void showStatus(const QString& text);
    QString terminalName(const QString& terminalNumber) const;

    // ---- commands ----
    // Switches the archive option; the card shown is merged anew on the card
    // session's thread, and archiveMerged() tells when the page shows it.
    void toggleArchive();
    void quit();
    // Shows the card of the archive folder/baseName.txt as if it had been
    // read, read-only; asks for the card's currency when it was never
    // recorded. The archive is read on a thread of its own, the progress bar
    // busy meanwhile: archiveShown(true) once the pages show it, false when
    // it cannot be read (it is said). False at once when a card is being
    // read or the question was cancelled. A card put into a reader takes
    // over as always, also while the archive is read.
    bool showArchivedCard(const std::string& baseName);
    // Runs work on a thread of its own, the progress bar busy meanwhile, and
    // then done on this window's thread, unless a card read began meanwhile
    // or the window is gone: the window never waits for an archive.
    void readArchivesAside(std::function<std::function<void()>()> work);

    const std::string& dataFolder() const { return dataFolder_; }

    // Names the terminal of the selected row, then refills the page and
    // selects the row at the same place again.
    void nameTerminal();

signals:
    // What the user asked for, from the menu or a key; the program entry
    // connects each to the part that does it.
    void helpRequested();
    void aboutRequested();
    void exportRequested();
    void exportCsvRequested();
    void exportFinanceRequested();
    void printRequested();
    void printPreviewRequested();
    void copySelectionRequested();
    void copyPageRequested();
    void copyAllRequested();
    // "Archiv öffnen...": the user wants to choose an archive to show (never
    // while a card is read).
    void openArchiveRequested();
    void programUpdateRequested();
    void driverUpdateRequested();

    void statusShown(const QString& text);
    // Every read of a card has ended (also a broken one) and the pages show it.
    void readEnded();
    void archiveMerged();
    void archiveShown(bool shown);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showMerged(const CardSnapshotPtr& card);
    // ---- what the session tells ----
    void sessionStarted(bool pcscAvailable);
    void readStarted();
    void showProgress(int commands, int expected);
    // What a read has given so far, on the pages as it comes.
    void showPartRead(const CardSnapshotPtr& part);
    void readFinished(const CardSnapshotPtr& card);
    void cardRemoved();
    void serviceLost();
    void closeDialogs();
    void colourStatusLine();
    // The busy cursor over the whole program while a card is read.
    void showBusy(bool busy);

    void dmButtonClicked();
    void eurButtonClicked();
    // Reads every card in a reader again, without its being taken out.
    void readCardsAgain();
    SettingsSaved saveWindowSettings();
    SettingsSaved saveColumnWidths();
    void updateMenuState();
    // A complete read tells the card's currency for its archive.
    void rememberCurrency(const CardSnapshot& card);
    void resetPages();
    void fillCardDataPage();
    // The status bar's hint; none hides it.
    void showHint(const QString& text);
    void fillTransactionsPage();
    void buildFrame();
    void buildMenu();
    void buildPictures();
    void nameForAccessibility();
    void setCurrencyButtons(bool dmDown);
    // Shows why the settings could not be saved; false then.
    bool saved(const SettingsSaved& result);
    // An archive that exists but cannot be read is said once per file and run.
    void reportArchiveProblem();

    // ---- controls: every one found by its objectName as well ----
    StatusLine* statusLine_ = nullptr;
    QWidget* currencyBar_;  // the flat bar holding the two currency buttons
    QToolButton* dmButton_;
    QToolButton* eurButton_;
    CardPages* pages_;
    QStatusBar* statusBarWidget_;
    QLabel* statusHint_;          // the status bar's one text
    QProgressBar* readProgress_;  // commands done while a card is read
    QAction* openArchiveAction_;  // "Archiv öffnen...", while the folder holds an archive
    QAction* exportAction_;
    QAction* exportCsvAction_;
    QAction* exportFinanceAction_;
    QAction* printAction_;
    QAction* printPreviewAction_;
    QAction* quitAction_;
    QAction* copySelectionAction_;
    QAction* copyPageAction_;
    QAction* copyAllAction_;
    QAction* useArchiveAction_;
    QAction* readAgainAction_;  // "Karte neu lesen", F5
    QAction* programUpdateAction_;
    QAction* driverUpdateAction_;
    QAction* helpContentsAction_;
    QAction* aboutAction_;

    // ---- state ----
    bool displayDM_ = true;
    bool cardDataValid_ = false;
    bool reading_ = false;
    bool busyCursor_ = false;
    std::optional<ReadEnd> lastReadEnd_;

    SettingsFile& settings_;
    std::string dataFolder_;
    QString title_;
    WindowDialogs& dialogs_;
    CardSession session_;
    CardSnapshotPtr snapshot_;
    // The card the archive option's merges are for, while any is pending.
    CardSnapshotPtr mergeBase_;
    int mergesPending_ = 0;
    // Counts the card reads begun and the archive reads asked for: an archive
    // read's result is shown only while it is still the latest of them.
    unsigned archiveRequest_ = 0;
    void showOpenedArchive(const CardSnapshotPtr& card);
    bool closing_ = false;
    QSize outerSize_;          // breite and hoehe: the size with the frame
    bool frameTaken_ = false;  // the window manager has framed the window
    QStringList reportedArchives_;
};

}  // namespace zentavo::ui

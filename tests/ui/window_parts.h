/*
 * Looks up the main window's controls by their objectName, so tests can drive and inspect them
 * without reaching into the window's members. The WindowParts constructor fills every pointer with
 * one recursive findChild search of the given widget. partsOf builds a fresh WindowParts on each
 * call, so each call sees the window's children as they are at that moment. A name that is not
 * found, or that belongs to a widget of another type, leaves its pointer null. choose triggers a
 * menu action and then runs one pass over the pending events.
 */
#pragma once
// The main window's controls as a test finds them: by their objectName, as
// a screen reader or a user's script would.

#include "ui/pages/BalanceChart.h"
#include "ui/window/MainWindow.h"
#include "ui/window/StatusLine.h"
#include "ui/pages/TransactionsPage.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace testkit {

struct WindowParts {
    explicit WindowParts(const QWidget& window)
    {
        // The pointee type is deduced from the member passed in, so each lookup asks findChild for
        // that member's own type; findChild returns null on a missing name or a wrong type, and
        // that null is what the member holds.
        auto find = [&window](auto*& part, const char* name) {
            part = window.findChild<std::remove_reference_t<decltype(*part)>*>(name);
        };
        find(statusLine, "statusLine");
        find(currencyBar, "currencyBar");
        find(dmButton, "dmButton");
        find(eurButton, "eurButton");
        find(pages, "pages");
        find(cardDataPage, "cardDataPage");
        find(transactionsPage, "transactionsPage");
        find(balanceChartPage, "balanceChartPage");
        find(systemPage, "systemPage");
        find(cardDataList, "cardDataList");
        find(systemList, "systemList");
        find(statusBarWidget, "statusBar");
        find(statusHint, "statusHint");
        find(readProgress, "readProgress");
        find(openArchiveAction, "openArchiveAction");
        find(exportAction, "exportAction");
        find(exportCsvAction, "exportCsvAction");
        find(exportFinanceAction, "exportFinanceAction");
        find(printAction, "printAction");
        find(printPreviewAction, "printPreviewAction");
        find(quitAction, "quitAction");
        find(copySelectionAction, "copySelectionAction");
        find(copyPageAction, "copyPageAction");
        find(copyAllAction, "copyAllAction");
        find(useArchiveAction, "useArchiveAction");
        find(readAgainAction, "readAgainAction");
        find(programUpdateAction, "programUpdateAction");
        find(driverUpdateAction, "driverUpdateAction");
        find(helpContentsAction, "helpContentsAction");
        find(aboutAction, "aboutAction");
    }

    zentavo::ui::StatusLine* statusLine;
    QWidget* currencyBar;
    QToolButton* dmButton;
    QToolButton* eurButton;
    QTabWidget* pages;
    QWidget* cardDataPage;
    zentavo::ui::TransactionsPage* transactionsPage;
    zentavo::ui::BalanceChart* balanceChartPage;
    QWidget* systemPage;
    QListWidget* cardDataList;
    QListWidget* systemList;
    QStatusBar* statusBarWidget;
    QLabel* statusHint;
    QProgressBar* readProgress;
    QAction* openArchiveAction;
    QAction* exportAction;
    QAction* exportCsvAction;
    QAction* exportFinanceAction;
    QAction* printAction;
    QAction* printPreviewAction;
    QAction* quitAction;
    QAction* copySelectionAction;
    QAction* copyPageAction;
    QAction* copyAllAction;
    QAction* useArchiveAction;
    QAction* readAgainAction;
    QAction* programUpdateAction;
    QAction* driverUpdateAction;
    QAction* helpContentsAction;
    QAction* aboutAction;
};

// Returned by value and searched anew on every call, so a test holding an older WindowParts may
// see pointers to widgets that have since been replaced.
inline WindowParts partsOf(const QWidget& window)
{
    return WindowParts(window);
}

// Chooses a menu entry and returns once what it asked for is done: an entry
// that opens a dialog asks for it after its own handling.
inline void choose(QAction* entry)
{
    entry->trigger();
    // trigger runs directly connected slots before it returns; this pass then handles the events
    // those slots posted for later, such as queued calls.
    QCoreApplication::processEvents();
}

}  // namespace testkit

#pragma once
// The main window's dialogs as a test answers them: notices and error boxes
// go to functions the test sets (nothing happens without one), the currency
// question and the save and print dialogs are answered as set (cancelled
// without an answer), and a real terminal-name dialog names the terminals
// where a test gives one.

#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/base/WindowDialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace testkit {

class ScriptedDialogs : public zentavo::ui::WindowDialogs {
public:
    void notice(const QString& caption, const QString& text, zentavo::ui::NoticeKind kind, QWidget* centreOn) override
    {
        if (onNotice)
            onNotice(caption, text, kind, centreOn);
    }
    void errorBox(const QString& text) override
    {
        if (onErrorBox)
            onErrorBox(text);
    }
    std::optional<zentavo::Currency> cardCurrency(const QString& accountNumber) override
    {
        return onCardCurrency ? onCardCurrency(accountNumber) : std::nullopt;
    }
    bool nameTerminal(const QString& terminalNumber) override
    {
        return nameDialog && nameDialog->editTerminalName(terminalNumber, nameDialogOver);
    }
    void closeCardDialogs() override
    {
        if (nameDialog && nameDialog->isVisible())
            nameDialog->cancel();
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                         const QString& filters, QString* chosenFilter) override
    {
        if (chosenFilter && !filterChosen.isEmpty())
            *chosenFilter = filterChosen;
        return onSaveFileName ? onSaveFileName(parent, title, folder, fileName, filters) : QString();
    }
    bool choosePrinter(QPrinter& printer, const QString& pdfFile, QWidget* parent) override
    {
        proposedPdfFiles << pdfFile;
        return onChoosePrinter && onChoosePrinter(printer, parent);
    }
    void showPreview(QPrintPreviewDialog& preview) override
    {
        if (onPreview)
            onPreview(preview);
    }

    std::function<void(const QString& caption, const QString& text, zentavo::ui::NoticeKind, QWidget* centreOn)>
        onNotice;
    std::function<void(const QString& text)> onErrorBox;
    std::function<std::optional<zentavo::Currency>(const QString& accountNumber)> onCardCurrency;
    // The save dialog's answer (cancelled without one), the print dialog's
    // (cancelled without one), and what becomes of the preview.
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                          const QString& filter)>
        onSaveFileName;
    // The save dialog's filter the user chooses; none: the one it offered.
    QString filterChosen;
    std::function<bool(QPrinter& printer, QWidget* parent)> onChoosePrinter;
    QStringList proposedPdfFiles;  // by the print dialogs, in turn
    std::function<void(QPrintPreviewDialog& preview)> onPreview;
    // The real terminal-name dialog, where a test wants it, and the window it
    // is centred on.
    QPointer<zentavo::ui::TerminalNameDialog> nameDialog;
    QWidget* nameDialogOver = nullptr;
};

}  // namespace testkit

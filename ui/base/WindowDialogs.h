#pragma once
// What the main window and its outputs ask of the program around them: the
// other windows and the user's answers. The program gives the real dialogs
// (ProgramWindows); tests give answers of their own.

#include "geldkarte/Amount.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace zentavo::ui {

// The picture a message shows; any other value shows none.
enum class NoticeKind : std::uint8_t {
    Information = 0,
    Error = 1,
    Question = 2
};

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // The message window: caption, text with '|' line breaks, kind; centred
    // on centreOn.
    virtual void notice(const QString& caption, const QString& text, NoticeKind kind, QWidget* centreOn) = 0;
    // A plain error box: card data that cannot be read, a printer that fails.
    virtual void errorBox(const QString& text) = 0;
    // The currency of the card with this account; none when the user cancelled.
    virtual std::optional<Currency> cardCurrency(const QString& accountNumber) = 0;
    // Lets the user name the terminal with this number (stored in the
    // settings); true when a name other than the stored one was confirmed.
    virtual bool nameTerminal(const QString& terminalNumber) = 0;
    // The card shown was taken out: every dialog about it ends, cancelled,
    // and a notice as if confirmed.
    virtual void closeCardDialogs() = 0;
    // The save dialog with title, folder, the proposed name and the filters
    // (separated by ";;"), chosenFilter chosen at first: the chosen path, or
    // an empty text when the user cancelled; chosenFilter then holds the
    // filter the user chose.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                                 const QString& filters, QString* chosenFilter) = 0;
    // The print dialog: true when the user chose to print on printer. A
    // print to a PDF file proposes pdfFile.
    virtual bool choosePrinter(QPrinter& printer, const QString& pdfFile, QWidget* parent) = 0;
    // Shows the print preview until the user closes it.
    virtual void showPreview(QPrintPreviewDialog& preview) = 0;
};

}  // namespace zentavo::ui

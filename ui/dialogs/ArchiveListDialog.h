#pragma once
// "Archiv öffnen...": every card archive of the data folder, the newest
// first, to open one of them without its card.

#include "transactions/ArchiveFolder.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentavo::ui {

// The text of one archive's row: account, bank code, transactions, first and
// last date, last balance with its currency, and a note ("nicht lesbar",
// "3 Zeilen unlesbar", "Währung nicht bekannt"; the row's tooltip has the
// whole story). currency: the card's, none when it was never recorded.
QStringList archiveRowTexts(const ArchiveSummary& archive, std::optional<Currency> currency);

// Asks "In welcher Währung führt diese Karte ihr Guthaben?" for the card
// with this account; none when cancelled.
std::optional<Currency> askCardCurrency(const QString& accountNumber, QWidget* parent);

class ArchiveListDialog : public QDialog {
    Q_OBJECT
public:
    explicit ArchiveListDialog(QWidget* parent = nullptr);

    // Shows the archives in their order; the base name of the one chosen with
    // "Öffnen", Enter or a double click, none when cancelled. Archives that
    // cannot be read are listed but cannot be chosen.
    std::optional<std::string>
    choose(const std::vector<ArchiveSummary>& archives,
           const std::function<std::optional<Currency>(const std::string& baseName)>& currency);

private:
    void openChosen();

    QTreeWidget* list_;
    QPushButton* openButton_;
    QPushButton* cancelButton_;
    std::vector<std::string> baseNames_;  // by row
    std::optional<std::string> chosen_;
};

}  // namespace zentavo::ui

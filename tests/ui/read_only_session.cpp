// A whole session with a card, as a user would have it, and what the card
// received: nothing but SELECT and READ RECORD with class 00.

#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/Export.h"
#include "ui/MainWindow.h"
#include "ui/TerminalNameDialog.h"
#include "ui/TransactionsPage.h"
#include "ui/OverviewPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// Every command the simulated card logs must start with 00A4 or 00B2, that is class 00 with SELECT
// or READ RECORD. The only exceptions allowed are commands logged before the read, which fall
// under the same check.
TEST(ReadOnlySession, TheCardReceivesOnlySelectAndReadRecord)
{
    ASSERT_NE(testkit::Harness::get().port, 0);
    testkit::TempDir dir;
    testkit::SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    SettingsFile settings(dir.file("zvm.ini"));
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63");
    TerminalNameDialog names(settings, &window);
    // The dialog is attached before any click, so the terminal-name command opens a real dialog.
    // The notice function is replaced so that no message box waits for input.
    window.NameDialog = &names;
    window.ShowNotice = [](const QString&, const QString&, int, QWidget*) {};
    auto* exporter = new ExportCommands(window);
    auto* printer = new PrintCommand(window);
    // Both exports get the base path "export", and the files checked below are export.txt and
    // export.csv.
    exporter->SaveDialog = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString::fromStdString(dir.file("export"));
    };
    // The print goes to a PDF in the temporary folder, and returning true answers the dialog as
    // confirmed.
    printer->PrintDialog = [&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(dir.file("druck.pdf")));
        return true;
    };
    window.CreateReaderManager();
    window.CheckReaderAtStartup();
    // Polling happens only when the test calls Timer1Timer, so the card log grows only where the
    // test expects it.
    window.Timer1->stop();

    window.Timer1Timer();  // the read
    ASSERT_EQ(window.Kartendatenlistbox->count(), 13);
    // Every command after this point must work from data already read, so the log must keep this
    // size.
    const size_t afterRead = card.log().size();

    window.EuroKnopf->click();
    window.DMKnopf->click();
    for (int column = 0; column < kColumnCount; ++column)
        window.BuchungenSheet->BuchungenListViewColumnClick(column);
    // Sorting by the date column once more comes after every column was sorted once.
    window.BuchungenSheet->BuchungenListViewColumnClick(colDatum);
    window.BuchungenSheet->SelectRow(2);
    // The name is queued before the click so it is filled in and confirmed once events run while
    // the dialog is open.
    QTimer::singleShot(0, [&] {
        names.NameEdit->setText("Kiosk");
        names.OKKnopf->click();
    });
    window.TerminalNameKnopfClick();
    window.MenuSpeichern->trigger();
    window.MenuCsvExport->trigger();
    window.Kopieren1->trigger();
    window.AlleDatenkopieren1->trigger();
    window.Auswahlkopieren1->trigger();
    window.MenuDrucken->trigger();
    window.MenuArchivbenutzen->trigger();
    // The second trigger switches the archive back.
    window.MenuArchivbenutzen->trigger();
    EXPECT_EQ(card.log().size(), afterRead) << "the commands work from what was read";
    EXPECT_TRUE(std::filesystem::exists(dir.file("export.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("export.csv")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("druck.pdf")));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());

    // The window must tick once while the card is out, then read it again after it is put back in.
    card.pull();
    ASSERT_TRUE(card.waitAbsent());
    window.Timer1Timer();
    card.insert();
    ASSERT_TRUE(card.waitPresent());
    window.Timer1Timer();
    EXPECT_EQ(window.Kartendatenlistbox->count(), 13);

    const std::vector<std::string> commands = card.log();
    EXPECT_GT(commands.size(), afterRead);
    for (const std::string& c : commands) {
        // rfind with position 0 returns 0 only for a string that starts with the prefix.
        const bool select = c.rfind("00A4", 0) == 0;
        const bool readRecord = c.rfind("00B2", 0) == 0;
        EXPECT_TRUE(select || readRecord) << c;
    }
}

}  // namespace

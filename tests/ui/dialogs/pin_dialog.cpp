// The PIN entry dialog: masked input of at most 16 characters, and how it ends.

#include "tests/ui/modal_helpers.h"

#include "ui/dialogs/PinDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentavo::ui;

namespace {

// Looks a push button up by its object name; returns null when there is none.
QPushButton* button(PinDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(PinDialog, MasksTheEntryAndKeepsAtMostSixteenCharacters)
{
    PinDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PIN-Eingabe"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("prompt"))->text(),
              QStringLiteral("Um die gewünschte Funktion auszuführen, ist die Eingabe Ihrer PIN erforderlich:"));
    EXPECT_EQ(button(dialog, "okButton")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(button(dialog, "cancelButton")->text(), QStringLiteral("&Abbrechen"));

    dialog.show();
    QLineEdit* pin = dialog.pin();
    // Twenty digits are typed. The entry keeps only the first sixteen and shows one asterisk for
    // each kept character.
    QTest::keyClicks(pin, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(pin->text(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(pin->displayText(), QString(16, QLatin1Char('*')));
}

TEST(PinDialog, ShowsItselfInTheMiddleOfTheScreenWithThePreviousEntrySelected)
{
    PinDialog dialog;
    // An entry set before showing must come up selected and focused, so the next key replaces it:
    // typing 9 leaves just "9".
    dialog.pin()->setText(QStringLiteral("4711"));
    dialog.show();
    // The frame a window manager adds is known only after the first showing;
    // the dialog is centred to within its thickness.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int frame = dialog.frameGeometry().width() - dialog.width();
    const QPoint offset = dialog.frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), frame);
    EXPECT_LE(std::abs(offset.y()), frame);
    EXPECT_EQ(dialog.pin()->selectedText(), QStringLiteral("4711"));
    EXPECT_EQ(dialog.focusWidget(), dialog.pin());
    QTest::keyClicks(dialog.pin(), QStringLiteral("9"));
    EXPECT_EQ(dialog.pin()->text(), QStringLiteral("9"));
}

// One way of ending the dialog, together with the exec result it must produce.
struct EndCase {
    const char* name;
    void (*end)(PinDialog&);
    int result;
};

// Each ender runs inside exec's modal loop after 1234 has been typed. Return and Escape go to the
// PIN field, and card removal is modelled by closeAsCancelled.
const EndCase endCases[] = {
    {"OK confirms the entry", [](PinDialog& d) { QTest::mouseClick(button(d, "okButton"), Qt::LeftButton); },
     QDialog::Accepted},
    {"Enter confirms the entry", [](PinDialog& d) { QTest::keyClick(d.pin(), Qt::Key_Return); }, QDialog::Accepted},
    {"Abbrechen cancels", [](PinDialog& d) { QTest::mouseClick(button(d, "cancelButton"), Qt::LeftButton); },
     QDialog::Rejected},
    {"Escape cancels", [](PinDialog& d) { QTest::keyClick(d.pin(), Qt::Key_Escape); }, QDialog::Rejected},
    {"pulling the card out cancels", [](PinDialog& d) { d.closeAsCancelled(); }, QDialog::Rejected},
};

TEST(PinDialog, EndsWithOKOrCancelAndTheCardRemovedCancels)
{
    for (const EndCase& c : endCases) {
        SCOPED_TRACE(c.name);
        PinDialog dialog;
        // whenReady polls every 5 ms until the dialog is visible, then types and ends it from
        // inside exec's own loop. If the dialog never appears, open modal dialogs are rejected
        // after ten seconds and the test fails.
        modal::whenReady([&] { return dialog.isVisible(); },
                         [&] {
                             QTest::keyClicks(dialog.pin(), QStringLiteral("1234"));
                             c.end(dialog);
                         });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_FALSE(dialog.isVisible());
        // The typed text survives both accepting and cancelling.
        EXPECT_EQ(dialog.pin()->text(), QStringLiteral("1234"));
    }
}

TEST(PinDialog, RemovingTheCardWhileTheDialogIsClosedChangesNothing)
{
    PinDialog dialog;
    modal::whenReady([&] { return dialog.isVisible(); }, [&] { dialog.accept(); });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // closeAsCancelled on a dialog that is already closed must leave the accepted result and the
    // hidden state as they were.
    dialog.closeAsCancelled();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace

/*
 * A fixed-size PIN prompt with a wrapped instruction label, a masked line edit limited to
 * kMaxPinLength characters, and OK and cancel buttons wired to QDialog's accept and reject. Each
 * time the dialog goes from hidden to shown, setVisible centres it on the primary screen.
 * showEvent then gives the PIN field the focus with its text selected.
 */
#include "ui/PinDialog.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace zentavo::ui {

PinDialog::PinDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      label1_(new QLabel(this)), pin_(new QLineEdit(this)), bitBtn1_(new QPushButton(this)),
      bitBtn2_(new QPushButton(this))
{
    setObjectName(QStringLiteral("TamraPin"));
    setWindowTitle(QStringLiteral("PIN-Eingabe"));
    setFixedSize(257, 184);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setText(QStringLiteral(
        "Um die gewünschte Funktion auszuführen, ist die Eingabe Ihrer PIN erforderlich:"));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setGeometry(28, 16, 201, 57);

    pin_->setObjectName(QStringLiteral("Pin"));
    pin_->setGeometry(32, 80, 193, 24);
    pin_->setMaxLength(kMaxPinLength);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setAccessibleName(QStringLiteral("PIN"));
    // A PIN shows as asterisks, whatever mask character the desktop style prefers.
    pin_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    bitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1_->setText(QStringLiteral("&OK"));
    bitBtn1_->setGeometry(32, 136, 89, 27);
    bitBtn1_->setDefault(true);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);

    bitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    bitBtn2_->setText(QStringLiteral("&Abbrechen"));
    bitBtn2_->setGeometry(136, 136, 89, 27);
    connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape ends the dialog with the cancel result through QDialog itself.
}

// Does nothing while the dialog is hidden, so it may be called whether or not a PIN prompt is
// open.
void PinDialog::CloseAsCancelled()
{
    if (isVisible())
        reject();
}

void PinDialog::FormShow()
{
    // With the text selected, the first key typed replaces any PIN left from the previous prompt.
    pin_->setFocus(Qt::OtherFocusReason);
    pin_->selectAll();
}

void PinDialog::setVisible(bool visible)
{
    // Centres only on the step from hidden to shown. E.g. on a 1920×1080 screen at 0,0 with a
    // 257×184 frame, the dialog goes to (831, 448), with the halves cut by integer division.
    if (visible && !isVisible()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + (area.width() - frameGeometry().width()) / 2,
                 area.y() + (area.height() - frameGeometry().height()) / 2);
        }
    }
    QDialog::setVisible(visible);
}

void PinDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only shows started by the program reset the focus and selection.
    if (!event->spontaneous())
        FormShow();
}

}  // namespace zentavo::ui

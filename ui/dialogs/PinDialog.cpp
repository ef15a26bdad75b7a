/*
 * Asks for a PIN in a fixed-size modal dialog whose OK and cancel buttons map to QDialog's accept
 * and reject results. The setVisible override centres the window on the primary screen each time
 * it goes from hidden to shown. showEvent then focuses the entry and selects its whole text, so an
 * entry left from the last showing is replaced by typing.
 */
#include "ui/dialogs/PinDialog.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace zentavo::ui {

PinDialog::PinDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , prompt_(new QLabel(this))
    , pin_(new QLineEdit(this))
    , okButton_(new QPushButton(this))
    , cancelButton_(new QPushButton(this))
{
    setObjectName(QStringLiteral("pinDialog"));
    setWindowTitle(QStringLiteral("PIN-Eingabe"));
    setFixedSize(257, 184);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setText(QStringLiteral("Um die gewünschte Funktion auszuführen, ist die Eingabe Ihrer PIN erforderlich:"));
    prompt_->setWordWrap(true);
    prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    prompt_->setGeometry(28, 16, 201, 57);

    pin_->setObjectName(QStringLiteral("pinEntry"));
    pin_->setGeometry(32, 80, 193, 24);
    // QLineEdit takes no more than 16 characters; longer input is cut off at the limit.
    pin_->setMaxLength(kMaxPinLength);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setAccessibleName(QStringLiteral("PIN"));
    // A PIN shows as asterisks, whatever mask character the desktop style prefers.
    pin_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setText(QStringLiteral("&OK"));
    okButton_->setGeometry(32, 136, 89, 27);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setText(QStringLiteral("&Abbrechen"));
    cancelButton_->setGeometry(136, 136, 89, 27);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape ends the dialog with the cancel result through QDialog itself.
}

void PinDialog::closeAsCancelled()
{
    // The visibility check keeps a hidden dialog from being given a result or sending finished
    // when no entry is open.
    if (isVisible())
        reject();
}

void PinDialog::selectEntry()
{
    pin_->setFocus(Qt::OtherFocusReason);
    pin_->selectAll();
}

void PinDialog::setVisible(bool visible)
{
    // exec and show both pass through here, so the centring covers modal showings too. The outer
    // frame size is used so that the window as a whole is centred.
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
    // Spontaneous show events come from the window system, for example when the window is
    // restored, and these leave the user's cursor and selection as they are.
    if (!event->spontaneous())
        selectEntry();
}

}  // namespace zentavo::ui

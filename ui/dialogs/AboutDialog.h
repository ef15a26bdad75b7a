#pragma once
// The about box: the program's picture and name, its version, three notice
// lines and the link to the project's web page.

#include <QColor>
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace zentavo::ui {

class MessageDialog;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // versionText: the program's version text (V1.63). messages: the message
    // window that reports a missing browser; it must outlive the box.
    AboutDialog(const QString& versionText, MessageDialog* messages, QWidget* parent = nullptr);

    // The program that opens the link (xdg-open unless a test says otherwise).

    // Info1Click: shows the box modally, centred over owner but pulled back
    // inside owner's screen and never above or left of it.
    void showAbout(QWidget* owner);

    // Where showAbout puts a box of size own over a window whose frame is
    // owner, on a screen with the given geometry.
    static QPoint aboutPosition(const QRect& owner, const QSize& own, const QRect& screen);

public slots:
    // A click on the link: opens it in the browser while a notice says so.
    // Ignored while the notice is showing (the browser is still being started).
    void openLink();
    void hoverLink();  // the mouse over the link: the hover colour
    void leaveLink();  // the mouse off the link: the normal colour
    void confirm();

protected:
    // Escape closes the box and F1 opens the help; true when the key was one of them.
    bool handleShortcut(int key);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QString& versionText);
    void paintLink(const QColor& colour);

    MessageDialog* messages_;
    QColor linkNormal_;
    QColor linkHover_;

    QFrame* frame_;
    QFrame* programPanel_;
    QLabel* programIcon_;
    QLabel* picture_;
    QLabel* productName_;
    QLabel* version_;
    QLabel* trademark_;
    QLabel* company_;
    QLabel* rights_;
    QLabel* wwwLabel_;
    QPushButton* okButton_;
    QFrame* notice_;
    QLabel* noticeLine1_;
    QLabel* noticeLine2_;
};

}  // namespace zentavo::ui

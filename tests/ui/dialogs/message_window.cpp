// The message window: how it lays itself out around a text, where it goes on
// the screen, and how it closes.

#include "ui/dialogs/MessageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using zentavo::ui::MessageDialog;

using zentavo::ui::NoticeKind;

namespace {

// Each TEST_F gets a fresh fixture and with it a fresh window. The loops inside a test lay out or
// show this same window again and again, so every case also checks that a new layout keeps nothing
// of the one before it.
class TheMessageDialog : public testing::Test {
protected:
    MessageDialog window;

    // Finds a child by its object name. A missing child is recorded as a non-fatal failure that
    // names it, and the null pointer is still returned to the caller.
    template <typename T = QWidget>
    T* child(const QString& name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // The ten text rows are children named line1 to line10. The index is 1-based, so line(1) is
    // the first line of the message.
    QLabel* line(int i) { return child<QLabel>(QStringLiteral("line%1").arg(i)); }

    // This is the width the tests expect for a line label: its advance in 13-pixel Arial. The
    // layout must therefore size each label to exactly its text in that font, and the window width
    // is built from the widest of these widths.
    int textWidth(const QString& s)
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(13);
        return QFontMetrics(font).horizontalAdvance(s);
    }

    // Runs `whileShowing` once the modal loop is up, then shows the message.
    // A window that does not close is closed after a while so that a fault
    // fails the test instead of hanging it.
    bool showNotice(std::function<void()> whileShowing, bool withCheckBox = false)
    {
        // A zero-delay single shot runs only once an event loop turns. Here that loop is the modal
        // one started by showNotice below, so whileShowing acts on the window while it is visible.
        QTimer::singleShot(0, &window, whileShowing);
        // The window is the timer's context object, so the watchdog is dropped if the fixture's
        // window is destroyed first. The isVisible check leaves alone a window that the test has
        // already closed.
        QTimer::singleShot(5000, &window, [this] {
            if (window.isVisible()) {
                stuck = true;
                window.reject();
            }
        });
        // Every showing uses the same one-line error text, with no owner window and the default
        // captions. The return value is what showNotice reports, which the check-box test reads as
        // whether the box was ticked.
        return window.showNotice("Zentavo", "Die Datei konnte nicht geschrieben werden.", NoticeKind::Error, nullptr,
                                 {}, withCheckBox);
    }
    // Only the watchdog sets this. Tests that show the window several times reset it before each
    // showing.
    bool stuck = false;
};

// One row of the layout table. The text uses | as its line break, and kind is an int cast to
// NoticeKind. The last three fields are pixel positions derived from the number of shown lines.
struct LayoutCase {
    const char* name;
    const char* text;
    // In the table, 0 goes with infoPicture, 1 with errorPicture, 2 with questionPicture, and 3
    // with no picture.
    int kind;
    QStringList lines;
    const char* picture;  // the one picture shown, or none
    int pictureTop;
    int buttonTop;
    int clientHeight;
};

TEST_F(TheMessageDialog, LaysItselfOutAroundTheLinesOfTheText)
{
    // With n shown lines, the button top is 24 * n + 40 and the height is 40 more: 3 lines give
    // 112 and 152, 10 lines give 280 and 320. The picture sits at 16 for a single line and at 24
    // otherwise. A trailing break counts as a second, empty line, and any text of more than ten
    // lines is cut to ten.
    const LayoutCase cases[] = {
        // clang-format off
        // name                                   text                        kind lines                            picture       pic  button height
        {"three lines",                           "A|B|C",                    1, {"A", "B", "C"},                   "errorPicture", 24,  112,   152},
        {"one line",                              "Karte lesen",              0, {"Karte lesen"},                   "infoPicture",   16,  64,    104},
        {"an empty middle line becomes a blank",  "A||B",                     2, {"A", " ", "B"},                   "questionPicture",  24,  112,   152},
        {"a text ending in a break",              "Achtung|",                 1, {"Achtung", ""},                   "errorPicture", 24,  88,    128},
        {"an empty text is one empty line",       "",                         0, {""},                              "infoPicture",   16,  64,    104},
        {"kind 3 shows no picture",               "A|B",                      3, {"A", "B"},                        nullptr,      24,  88,    128},
        {"only the first ten of eleven lines",    "1|2|3|4|5|6|7|8|9|10|11",  1,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},                                                       "errorPicture", 24,  280,   320},
        {"only the first ten of twelve lines",    "1|2|3|4|5|6|7|8|9|10|11|12", 1,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},                                                       "errorPicture", 24,  280,   320},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases lay out the same window without showing it. Labels and pictures left from the
        // previous case must therefore be reset by this call.
        window.layoutNotice("Zentavo", c.text, NoticeKind(c.kind));

        int w = 0;
        for (int i = 1; i <= 10; ++i) {
            QLabel* label = line(i);
            // Labels beyond the text's lines must be hidden and hold a single blank, whatever an
            // earlier case put in them.
            if (i > c.lines.size()) {
                EXPECT_EQ(label->text(), " ");
                EXPECT_TRUE(label->isHidden());
                continue;
            }
            const QString& expected = c.lines[i - 1];
            EXPECT_EQ(label->text(), expected) << "line " << i;
            EXPECT_EQ(label->pos(), QPoint(80, 24 * i)) << "line " << i;
            EXPECT_EQ(label->width(), textWidth(expected)) << "line " << i;
            // w ends up as the widest shown line. The window width is w + 112: 80 to the left of
            // the text and 32 after it.
            w = std::max(w, textWidth(expected));
        }
        // All three pictures keep the same 48 by 48 geometry whether shown or hidden. Only the one
        // matching the kind may be visible, and none is for kind 3.
        for (const char* name : {"errorPicture", "infoPicture", "questionPicture"}) {
            QWidget* picture = child(name);
            const bool shown = c.picture && QString(name) == c.picture;
            EXPECT_EQ(!picture->isHidden(), shown) << name;
            EXPECT_EQ(picture->geometry(), QRect(16, c.pictureTop, 48, 48)) << name;
        }
        QWidget* button = child("okButton");
        // The 81-pixel button is centred in the window width. For example, w = 50 gives (162 - 81)
        // / 2 = 40.5, which nearbyint in the default rounding mode turns into 40.
        EXPECT_EQ(button->geometry(), QRect(int(std::nearbyint((w + 112 - 81) / 2.0)), c.buttonTop, 81, 25));
        EXPECT_EQ(window.size(), QSize(w + 112, c.clientHeight));
        // The check box stays hidden when layoutNotice is called without its flag.
        EXPECT_TRUE(child("dontAskAgainBox")->isHidden());
        EXPECT_EQ(window.windowTitle(), "Zentavo");
    }
}

TEST_F(TheMessageDialog, OffersTheCheckBoxBelowTheButtonAndTakesReplacementCaptions)
{
    // The first replacement caption goes to the button and the second to the check box; true shows
    // the box.
    window.layoutNotice("Hinweis", "A|B", NoticeKind::Information, nullptr, {"&Weiter", "Nicht mehr fragen"}, true);

    auto* box = child<QCheckBox>("dontAskAgainBox");
    auto* button = child<QPushButton>("okButton");
    // The shown box adds 20 to the height. Two lines give 88 + 40 without the box and 88 + 60 with
    // it.
    EXPECT_EQ(window.height(), 88 + 60);
    // The box sits 26 above the bottom edge, at x 16, and is 409 by 17.
    EXPECT_EQ(box->geometry(), QRect(16, 148 - 26, 409, 17));
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(button->text(), "&Weiter");
    EXPECT_EQ(box->text(), "Nicht mehr fragen");

    // The next message starts from scratch.
    box->setChecked(true);
    // The box was ticked just before. This layout gives only a button caption, so it must hide and
    // untick the box and bring back the box's default caption.
    window.layoutNotice("Zentavo", "A|B", NoticeKind::Information, nullptr, {"&Schließen"});
    EXPECT_EQ(window.height(), 88 + 40);
    // Without the box the window is 128 high, yet the box is still moved to 26 above the new
    // bottom.
    EXPECT_EQ(box->y(), 128 - 26);
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(button->text(), "&Schließen");
    EXPECT_EQ(box->text(), "Diese Meldung beim nächsten Mal nicht wieder anzeigen.");

    // With no captions given, the button falls back to "&OK".
    window.layoutNotice("Zentavo", "A", NoticeKind::Information);
    EXPECT_EQ(button->text(), "&OK");
}

struct PlaceCase {
    const char* name;
    QRect centreOn;  // relative to the screen; empty: none
    // One of "screen", "window" or "left"; any other value is checked as the bottom-right case.
    const char* where;
};

TEST_F(TheMessageDialog, CentresOnItsWindowButStaysOnTheScreen)
{
    // Positions are in primary-screen coordinates. Each case's rectangle is relative to the
    // screen's top-left and is translated onto it below.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.layoutNotice("Zentavo", "Der Drucker antwortet nicht.|Bitte prüfen Sie das Kabel.", NoticeKind::Error);
    const QSize size = window.frameGeometry().size();
    // These asserts keep the framed dialog smaller than the 400 or 401 by 300 owner rectangles, so
    // centring on an owner has room on both sides.
    ASSERT_LT(size.width(), 400);
    ASSERT_LT(size.height(), 300);

    // Centring on the screen is expected to truncate with integer halving.
    const QPoint centredOnScreen(screen.x() + (screen.width() - size.width()) / 2,
                                 screen.y() + (screen.height() - size.height()) / 2);
    // Centring on a window is expected to round with nearbyint. The odd owner width 401 produces a
    // half pixel whenever the frame width is even.
    const QPoint centredOnWindow(100 + int(std::nearbyint((401 - size.width()) / 2.0)),
                                 50 + int(std::nearbyint((300 - size.height()) / 2.0)));

    const PlaceCase cases[] = {
        // clang-format off
        {"without a window it is centred on the screen",           QRect(),                                                       "screen"},
        {"on a window it is centred on that window",               QRect(100, 50, 401, 300),                                      "window"},
        {"a window partly off the left edge puts it at left 0",    QRect(-300, 50, 400, 300),                                     "left"},
        {"a window partly off the bottom right keeps it on screen", QRect(screen.width() - 100, screen.height() - 50, 400, 300), "bottom right"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh owner. Its geometry is set, but it is never shown.
        QWidget owner;
        owner.setGeometry(c.centreOn.translated(screen.topLeft()));
        // A null centreOn passes no owner, which the first case expects to centre on the screen.
        window.layoutNotice("Zentavo", "Der Drucker antwortet nicht.|Bitte prüfen Sie das Kabel.", NoticeKind::Error,
                            c.centreOn.isNull() ? nullptr : &owner);

        // The frame geometry includes the window frame, matching the size measured above.
        const QPoint at = window.frameGeometry().topLeft();
        const std::string where = c.where;
        if (where == "screen") {
            EXPECT_EQ(at, centredOnScreen);
        } else if (where == "window") {
            EXPECT_EQ(at, centredOnWindow + screen.topLeft());
        } else if (where == "left") {
            EXPECT_EQ(at, QPoint(screen.x(), centredOnWindow.y() + screen.y()));
        } else {
            // The owner near the bottom-right corner would push the dialog past it. The frame's
            // bottom-right must meet the screen's bottom-right instead.
            EXPECT_EQ(at, screen.topLeft() + QPoint(screen.width() - size.width(), screen.height() - size.height()));
        }
    }
}

// A key code and the object name of the widget that receives it.
struct KeyCase {
    const char* name;
    int key;
    const char* focus;
};

TEST_F(TheMessageDialog, EnterAndEscapeCloseItLikeTheButton)
{
    const KeyCase cases[] = {
        // clang-format off
        {"Enter on the button",          Qt::Key_Return, "okButton"},
        {"Enter on the keypad",          Qt::Key_Enter,  "okButton"},
        {"Escape on the button",         Qt::Key_Escape, "okButton"},
        {"Enter on the check box",       Qt::Key_Return, "dontAskAgainBox"},
        {"Escape on the check box",      Qt::Key_Escape, "dontAskAgainBox"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stuck = false;
        // Each case shows the window anew, with the box present so that it can receive the key.
        showNotice(
            [&] {
                // sendEvent delivers the press straight to the widget without giving it focus.
                // Return, keypad Enter and Escape must each close the window from either widget.
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
                QApplication::sendEvent(child(c.focus), &press);
            },
            true);
        // stuck being false means the key closed the window before the watchdog did.
        EXPECT_FALSE(stuck);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(TheMessageDialog, AnswersWhetherTheCheckBoxWasTicked)
{
    auto* box = child<QCheckBox>("dontAskAgainBox");

    // Ticking the box and then clicking the button makes showNotice answer true.
    EXPECT_TRUE(showNotice(
        [&] {
            box->click();
            child<QPushButton>("okButton")->click();
        },
        true));
    // This second showing leaves the box alone and closes through confirm. It answers false even
    // though the box was ticked during the first showing.
    EXPECT_FALSE(showNotice([&] { window.confirm(); }, true));
    EXPECT_FALSE(stuck);
}

TEST_F(TheMessageDialog, DropsASecondMessageWhileOneIsShowing)
{
    bool second = true;
    QString shownText;
    showNotice([&] {
        // A message shown while one is already up returns at once and does not replace the text.
        // line(1) still holds the first message's text when it is read here.
        second = window.showNotice("Zentavo", "Noch eine Meldung", NoticeKind::Information);
        shownText = line(1)->text();
        window.confirm();  // as the reading cycle does when the card is pulled out
    });

    EXPECT_FALSE(stuck);
    // False means the second message was dropped, not queued behind the first one.
    EXPECT_FALSE(second);
    EXPECT_EQ(shownText, "Die Datei konnte nicht geschrieben werden.");
    EXPECT_FALSE(window.isVisible());
}

}  // namespace

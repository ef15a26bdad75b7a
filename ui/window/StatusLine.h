#pragma once
// The large status line at the top of the main window. A text too long for
// the line at its large type is shown smaller, down to the window's own type
// size; one that does not fit even then ends in "…" and gives its full text
// as tooltip and accessible description.

#include <QLabel>

namespace zentavo::ui {

class StatusLine : public QLabel {
    Q_OBJECT
public:
    // largePixels: the type size a text takes when it fits; smallestPixels:
    // the size below which it is shortened instead.
    StatusLine(int largePixels, int smallestPixels, QWidget* parent = nullptr);

    void showText(const QString& text);
    // The whole text, however much of it the line shows.
    const QString& fullText() const { return fullText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int largePixels_;
    int smallestPixels_;
    QString fullText_;
};

}  // namespace zentavo::ui

#pragma once
// The program's help: the HTML document rizivi_z.ive, shipped beside the
// program or in the installed share/zentavo/, shown in a window of its own.

#include "ui/base/Installation.h"

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace zentavo::ui {

// The help file of a program that lives in programFolder (ending in '/'):
// beside the program (a build folder or a portable copy), else in
// share/zentavo/ of the installation the program belongs to (programFolder
// being its bin/), else in zentavo/ of the desktop's data folders
// (/usr/local/share, /usr/share). Empty when there is none.
QString findHelpFile(const QString& programFolder);

// The help file that the help commands show. Start-up sets it (the program's
// help file); until then it is looked for beside the running program.
void setHelpFile(const QString& path);
QString helpFile();

// One top-level window with the help text; links inside the file jump to
// their place, links to the web open in the browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the file from its beginning and takes its title as the window
    // caption. false, and nothing changes, when it cannot be read.
    bool load(const QString& path);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Inhalt1Click and F1: shows the help file's contents page in the program's
// one help window and returns it. When the file is missing, says so in a
// message box (caption: the application title) and returns nullptr. Opened
// while a modal dialog is showing, the help window is modal itself, so that
// it can be read and closed.
HelpWindow* showHelpContents(QWidget* parent);

}  // namespace zentavo::ui

#pragma once
// The main window showing a card read in-process from a scripted card (the
// simulator's card logic): the read is handed to the window as its card
// session hands one over, so no pcscd is needed, only the offscreen platform.
// The outputs are connected as in the program, the dialogs are the test's,
// the settings are in a temporary data folder.

#include "geldkarte/GeldKarte.h"
#include "session/CardReading.h"
#include "system/SettingsFile.h"
#include "tests/geldkarte/scripted_card.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/card_settings.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/window_parts.h"
#include "ui/base/Convert.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramWindows.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace testkit {

class ShownCardWindow : public testing::Test {
protected:
    void writeSettings(const std::string& text) { std::ofstream(dir.file("zvm.ini"), std::ios::binary) << text; }

    // Reads the card of profile (a name under tests/data/cards, or a path)
    // as the card session does, merged with its archive when the settings
    // say so, and shows it.
    void readCard(const std::string& profile)
    {
        open();
        zentavo::test::ScriptedCard scripted(profile);
        const char separator = zentavo::ui::decimalSeparator();
        zentavo::GeldKarte card(true, true, separator);
        card.device = &scripted;
        auto read = std::make_shared<zentavo::CardSnapshot>(zentavo::readCardSnapshot(card));
        read->finished = true;
        if (read->complete())
            zentavo::mergeWithArchive(*read, settings->readInteger("FORM", "archiv", 1) == 1, dir.path() + "/",
                                      separator);
        emit window->session().readStarted();
        emit window->session().readFinished(read);
        ASSERT_TRUE(window->hasCardData()) << "the card was read";
    }

    // The window as the program builds it, without a card read yet.
    void open()
    {
        settings = std::make_unique<zentavo::SettingsFile>(dir.file("zvm.ini"));
        dialogs.onNotice = [this](const QString& caption, const QString& text, zentavo::ui::NoticeKind kind,
                                  QWidget* centreOn) {
            notices << caption + "|" + text + "|" + QString::number(int(kind)) +
                           (centreOn == window.get() ? "|centred on the main window" : "");
        };
        dialogs.onErrorBox = [this](const QString& text) { errors << text; };
        window = std::make_unique<zentavo::ui::MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        zentavo::ui::connectOutputs(*window, dialogs);
    }

    TempDir dir;
    std::unique_ptr<zentavo::SettingsFile> settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<zentavo::ui::MainWindow> window;
    QStringList notices, errors;
};

}  // namespace testkit

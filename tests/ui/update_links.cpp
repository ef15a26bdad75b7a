// The hidden update entries of the help menu: the page each opens, and the
// message when no browser can be found.

#include "modal_helpers.h"

#include "ui/ApplicationTitle.h"
#include "ui/WebLinks.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace zentavo::ui;

namespace {

// Each row gives a menu handler, the path expected after the project address, the exit code the
// fake opener reports, and whether a message box must appear.
struct UpdateCase {
    const char* name;
    int (*entry)(QWidget*, const zentavo::UrlOpener&);
    const char* path;  // behind the project's address
    int openerExit;
    bool complains;
};

// Among these rows, only exit code 3 leads to a message. Exit codes 0 and 1 open the page without
// one.
const UpdateCase cases[] = {
    {"program update opens its page", MenuProgrammaktualisierenClick, "/dbu/update/1/p13b08147", 0, false},
    {"program update without a browser says so", MenuProgrammaktualisierenClick, "/dbu/update/1/p13b08147", 3,
     true},
    {"driver update opens the page of the PC/SC driver", MenuTreiberaktualisierenClick, "/dbu/update/1/pdrbPC/SC",
     0, false},
    {"driver update without a browser says so", MenuTreiberaktualisierenClick, "/dbu/update/1/pdrbPC/SC", 3, true},
    {"a browser that fails to start is not reported", MenuTreiberaktualisierenClick, "/dbu/update/1/pdrbPC/SC", 1,
     false},
};

TEST(UpdateEntries, OpenTheirPageOrSayThatNoBrowserWasFound)
{
    SetApplicationTitle(QStringLiteral("Zentavo V1.63"));
    // Trailing slashes are removed so the address joined with a path has one slash between them.
    QString server = ProjectPageAddress();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        modal::FakeOpener opener(c.openerExit);
        QString caption, text;
        bool hasIcon = true;
        int buttons = 0;
        // Each box is recorded and then accepted, so the modal box closes and the menu handler
        // returns.
        modal::Watch<QMessageBox> watch(
            [&](QMessageBox* box) {
                caption = box->windowTitle();
                text = box->text();
                hasIcon = box->icon() != QMessageBox::NoIcon;
                buttons = int(box->buttons().size());
            },
            [](QMessageBox* box) { box->accept(); });

        c.entry(nullptr, opener.opener());

        // Exactly one address is opened, also in the rows where the handler complains.
        EXPECT_EQ(opener.addresses(), std::vector<std::string>{(server + QString::fromUtf8(c.path)).toStdString()});
        ASSERT_EQ(watch.count(), c.complains ? 1 : 0);
        if (c.complains) {
            EXPECT_EQ(caption, QStringLiteral("Zentavo V1.63"));
            EXPECT_EQ(text, QStringLiteral("Es wurde kein Web-Browser gefunden."));
            EXPECT_FALSE(hasIcon);
            EXPECT_EQ(buttons, 1);
        }
    }
    // The default title is restored for the tests that follow.
    SetApplicationTitle(QStringLiteral("Zentavo"));
}

}  // namespace

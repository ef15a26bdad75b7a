// The hidden update entries of the help menu: the page each opens, and the
// message when no browser can be found.

#include "tests/ui/modal_helpers.h"
#include "tests/ui/url_catcher.h"

#include "ui/base/ApplicationTitle.h"
#include "ui/dialogs/WebLinks.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>

using namespace zentavo::ui;

namespace {

// One menu entry, the path appended to the project page address, and whether a URL catcher stands
// in as the desktop's browser.
struct UpdateCase {
    const char* name;
    // Takes a parent widget and returns true when the page was handed to a browser.
    bool (*entry)(QWidget*);
    const char* path;  // behind the project's address
    bool browser;      // the desktop has a browser
};

const UpdateCase cases[] = {
    {"program update opens its page", openProgramUpdatePage, "/dbu/update/1/p13b08147", true},
    {"program update without a browser says so", openProgramUpdatePage, "/dbu/update/1/p13b08147", false},
    {"driver update opens the page of the PC/SC driver", openDriverUpdatePage, "/dbu/update/1/pdrbPC/SC", true},
    {"driver update without a browser says so", openDriverUpdatePage, "/dbu/update/1/pdrbPC/SC", false},
};

TEST(UpdateEntries, OpenTheirPageOrSayThatNoBrowserWasFound)
{
    // The no-browser message is expected to carry this title as its caption. The title is put back
    // at the end of the test.
    setApplicationTitle(QStringLiteral("Zentavo V1.63"));
    QString server = projectPageAddress();
    // Trailing slashes are stripped, so joining the server with a path that starts with / yields a
    // single slash.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testkit::UrlCatcher> browser;
        // A UrlCatcher exists only in the browser cases, where it records each address opened.
        if (c.browser)
            browser = std::make_unique<testkit::UrlCatcher>();
        QString caption, text;
        bool hasIcon = true;
        int buttons = 0;
        // Each visible QMessageBox is read and then accepted, so the no-browser message cannot
        // block the entry call.
        modal::Watch<QMessageBox> watch(
            [&](QMessageBox* box) {
                caption = box->windowTitle();
                text = box->text();
                hasIcon = box->icon() != QMessageBox::NoIcon;
                buttons = int(box->buttons().size());
            },
            [](QMessageBox* box) { box->accept(); });

        EXPECT_EQ(c.entry(nullptr), c.browser);

        if (browser) {
            EXPECT_EQ(browser->addresses(),
                      std::vector<std::string>{(server + QString::fromUtf8(c.path)).toStdString()});
        }
        // Exactly one message appears when there is no browser, and none when there is one.
        ASSERT_EQ(watch.count(), c.browser ? 0 : 1);
        if (!c.browser) {
            EXPECT_EQ(caption, QStringLiteral("Zentavo V1.63"));
            EXPECT_EQ(text, QStringLiteral("Es wurde kein Web-Browser gefunden."));
            EXPECT_FALSE(hasIcon);
            EXPECT_EQ(buttons, 1);
        }
    }
    setApplicationTitle(QStringLiteral("Zentavo"));
}

}  // namespace

// save-loop: saves a card's archive or the settings file over and over until
// it is killed, each time with other contents.
//
//   save-loop archive FOLDER   reads the card's archive in FOLDER back and saves
//                              it with one transaction more
//   save-loop settings FILE    saves the settings with the terminal names of the
//                              version the file does not hold
//   save-loop merge FOLDER N [pause]
//                              merges once, as a card read does, a card whose
//                              only entry is a load on day N of 2003 into the
//                              card's archive in FOLDER; with pause, it stops
//                              itself (SIGSTOP) with the new archive written
//                              and not yet in place
//
// Exits 1 when a save fails, so the test can tell a refused save from a kill.

#include "tests/durability/versions.h"
#include "tests/transactions/card_logs.h"
#include "transactions/CardMerge.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int saveArchiveForever(const std::string& folder)
{
    zentavo::TransactionList list;
    for (;;) {
        list.clear();
        // The archive is replaced in one step: a reader meets the old or the new file.
        if (const zentavo::FileResult read = list.loadArchive(folder, durability::kArchiveBase, {});
            !read && read.error != zentavo::FileError::Missing)
            return 1;
        list.append(durability::numberedTransaction(int(list.size()) + 1));
        list.sort();
        if (!list.saveArchive(folder, durability::kArchiveBase, {}))
            return 1;
    }
}

int saveSettingsForever(const std::string& file)
{
    zentavo::SettingsFile settings(file);
    int version = durability::settingsVersion(settings);
    for (;;) {
        version = version == 0 ? 1 : 0;
        durability::setSettingsVersion(settings, version);
        if (!settings.save())
            return 1;
    }
}

int mergeOnce(const std::string& folder, int day, bool pause)
{
    zentavo::testcard::CardLogs card;
    card.load(1, {day, 1, 2003, 12, 0, 0}, 1000, 1000 * day);
    zentavo::TransactionList list;
    if (pause)
        list.beforeArchiveReplaced = [](const std::string&) { std::raise(SIGSTOP); };
    const zentavo::ArchiveResult result =
        zentavo::mergeCardTransactions(list, card.loads, card.debits, true, folder, durability::kArchiveBase, {});
    return result.readFailed() || result.writeFailed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "archive") == 0)
        return saveArchiveForever(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "settings") == 0)
        return saveSettingsForever(argv[2]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "merge") == 0)
        return mergeOnce(argv[2], std::atoi(argv[3]), argc == 5 && std::strcmp(argv[4], "pause") == 0);
    std::fprintf(stderr,
                 "usage: save-loop archive FOLDER | save-loop settings FILE | save-loop merge FOLDER N [pause]\n");
    return 2;
}

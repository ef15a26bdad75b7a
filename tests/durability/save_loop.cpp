// save-loop: saves a card's archive or the settings file over and over until
// it is killed, each time with other contents.
//
//   save-loop archive FOLDER   reads the card's archive in FOLDER back and saves
//                              it with one transaction more
//   save-loop settings FILE    saves the settings with the terminal names of the
//                              version the file does not hold
//
// Exits 1 when a save fails, so the test can tell a refused save from a kill.

#include "tests/durability/versions.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int saveArchiveForever(const std::string& folder)
{
    zentavo::TBuchungsliste list(',');
    for (;;) {
        list.Clear();
        list.LoadArchive(folder, durability::kArchiveBase);
        int count = 0;
        for (list.MoveFirst(); list.HasCurrent(); list.MoveNext())
            ++count;
        list.Append(durability::Transaction(count + 1).release());
        list.Sort();
        if (!list.SaveArchive(folder, durability::kArchiveBase))
            return 1;
    }
}

int saveSettingsForever(const std::string& file)
{
    zentavo::TIniFile settings(file);
    int version = durability::SettingsVersion(settings);
    for (;;) {
        version = version == 0 ? 1 : 0;
        durability::SetSettingsVersion(settings, version);
        try {
            settings.Save();
        } catch (const zentavo::EIniFileIOError&) {
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "archive") == 0)
        return saveArchiveForever(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "settings") == 0)
        return saveSettingsForever(argv[2]);
    std::fprintf(stderr, "usage: save-loop archive FOLDER | save-loop settings FILE\n");
    return 2;
}

#pragma once
// The command line: the card's data without a window, for scripts and for
// machines without a display, besides --help and --version.
//
//   zentavo --export FILE|- [--timeout SECONDS]
//   zentavo --print-pdf FILE|- [--timeout SECONDS]
//   zentavo --export-csv FILE|- [--timeout SECONDS]
//   zentavo --export-ofx FILE|- / --export-qif FILE|- [--timeout SECONDS]
//   zentavo --list-archives
//   zentavo --archive ACCOUNT_BANKCODE [--currency DM|EUR] --export-csv FILE|-
//     (or --print-pdf, --export): a card's history from its archive alone

#include "geldkarte/Amount.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string>

namespace zentavo::ui {

// Exit codes of the command-line modes, as --help and the README list them.
enum ExitCode : int {
    ExitOk = 0,           // the card was read completely, FILE written
    ExitNotWritten = 1,   // FILE could not be written
    ExitUsage = 2,        // wrong command line
    ExitNoPcsc = 3,       // PC/SC unavailable: no pcsc-lite, no pcscd
    ExitNoCard = 4,       // no card read within the timeout, or no reader at all
    ExitNoGeldKarte = 5,  // the card is no GeldKarte; nothing written
    ExitReadBroken = 6,   // the read broke off; FILE holds what was read
    ExitDataFolder = 7,   // FILE written, but the card's archive or zvm.ini could not be read or written
    ExitNoArchive = 8,    // --archive: no such archive, it cannot be read, or its currency is not known
};

struct CommandLine {
    enum class Action {
        Window,
        Export,
        ExportCsv,
        ExportOfx,  // a bank statement for finance programs
        ExportQif,
        PrintPdf,
        ListArchives,
        ListReaders,
        Help,
        Version,
        Invalid
    };
    Action action = Action::Window;
    QString target;  // FILE, or "-" for standard output
    // With a writer: the archive's base name of the card to write, from its
    // archive alone (no card, no PC/SC); empty for the first card read.
    std::string archive;
    std::optional<Currency> archiveCurrency;  // --currency: the card's currency, over the one recorded
    std::optional<Currency> shown;            // --show: the currency shown, over the window's choice
    std::string reader;                       // --reader: the one reader to read; empty: every reader
    int timeoutMs = 30000;
    // When the call began: the timeout bounds the whole run from here.
    std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
    QString error;  // for Invalid: what is wrong, one line
};

// Reads the program's arguments. Without any of its own options the window
// starts, and the arguments are left to Qt (-platform, -style, ...).
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help.
QString helpText();

// The writers (Export, ExportCsv, ExportOfx, ExportQif, PrintPdf) in the
// running application, which needs no display: the card session without any
// window, the archive option, the currency and the terminal names from
// zvm.ini (which stays as it was). Waits
// for the first card read to end, or the timeout, and writes FILE; gives the
// exit code. Creates no widget. At a timeout while a PC/SC call does not
// return, it ends the process itself with its exit code.
int writeFirstCardRead(const CommandLine& command);

// A writer with --archive: the card's history from its archive in the data
// folder, in the currency recorded for it (or --currency), without any card,
// reader or PC/SC; zvm.ini only read. Gives the exit code.
int writeArchivedCard(const CommandLine& command);

// --list-archives: one line per archive on standard output,
// "account;bank code;transactions;first date;last date;last balance;currency",
// the newest first; the balance in the card's currency with a decimal comma,
// the currency empty when never recorded. An archive that cannot be read has
// only its account and bank code, and is named on standard error (exit 7).
int listArchives();

// --list-readers: one line per reader on standard output, "name;state", the
// state "keine Karte", "Karte frei", "Karte belegt" (held by a program),
// "Karte stumm" or "unbekannt". Exit 3 without PC/SC.
int listReaders();

// Runs every action but Window (-1 for that) and gives the process exit code.
// Export and PrintPdf start the program as usual, without a window and
// without a display, wait for the first card read to end and write FILE;
// they leave zvm.ini unchanged and run beside an open window.
int runCommandLine(const CommandLine& command, int argc, char** argv, const QString& title);

}  // namespace zentavo::ui

/*
 * Turns the program's arguments into one CommandLine action, and runs every action except the
 * window one without any window. The writer options read the first card through a CardSession
 * within the timeout, or load a card's archive, and write one export file or PDF. The list options
 * print one semicolon-separated line per archive or reader. zvm.ini is only read, except for the
 * card currency after a complete read. Each outcome ends in an Exit* code. A session stuck in
 * PC/SC ends the process through _Exit, so that nothing waits for it.
 */
#include "commandline/CommandLine.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "session/ArchivedCard.h"
#include "system/Folders.h"
#include "system/SettingsFile.h"
#include "transactions/ArchiveFolder.h"
#include "ui/base/ApplicationTitle.h"
#include "ui/outputs/Export.h"
#include "ui/base/FileProblem.h"
#include "ui/base/Installation.h"
#include "session/ChosenReader.h"
#include "session/PcscReaders.h"
#include "ui/base/CardSession.h"
#include "ui/base/Convert.h"
#include "ui/outputs/OverviewPrinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>

namespace zentavo::ui {

namespace {

// 24 * 3600 = 86400 seconds: --timeout accepts at most one day.
constexpr double kMaxTimeoutSeconds = 24 * 3600;
// The options that write what was read; --timeout, --show, --reader and
// --archive go with one of them.
const char* const kWriters = "--export, --export-csv, --export-ofx, --export-qif, --print-pdf";

// The text is written as UTF-8, with no line end added.
void say(FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
}

void fail(const QString& line)
{
    // Every message goes to standard error as one line with the program's prefix.
    say(stderr, "zentavo: " + line + "\n");
}

// A message window's text, whose '|' break its lines, as one line.
QString oneLine(QString text)
{
    // Each '|' becomes a space, so "a|b" turns into "a b".
    return text.replace('|', ' ');
}

// The options QApplication takes for a window (-platform offscreen, -style
// Fusion, -reverse, ...); they pass the parser untouched.
// clang-format off
const char* const kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                           "geometry", "qwindowicon", "qwindowtitle", "title", "style", "stylesheet",
                                           "session", "display", "name", "visual", "ncols", "cmap"};
// clang-format on
const char* const kQtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "qwindowalwaysontop"};

CommandLine invalid(const QString& error)
{
    // runCommandLine prints the error and adds the pointer to --help.
    CommandLine c;
    c.action = CommandLine::Action::Invalid;
    c.error = error;
    return c;
}

// Qt's own notes (a missing runtime folder, a font substitution) would bury
// the one line a script reads on standard error; only real errors pass.
void quietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings, debug and info messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fail(message);
}

// Writes the export text or the PDF of what was read; false when it could
// not be written.
bool writeTarget(const CommandLine& command, const CardSnapshot& card, bool displayDM, const TerminalNames& names)
{
    // The PDF, CSV and OFX/QIF actions have their own writers; Export and any other action fall
    // through to the export text.
    if (command.action == CommandLine::Action::PrintPdf)
        return printTransactionsToPdf(card, displayDM, names, command.target);
    if (command.action == CommandLine::Action::ExportCsv)
        return writeTransactionsCsvFile(command.target, card, displayDM, names);
    if (command.action == CommandLine::Action::ExportOfx || command.action == CommandLine::Action::ExportQif)
        return writeFinanceFile(command.target, card, displayDM, names,
                                command.action == CommandLine::Action::ExportOfx ? FinanceFormat::Ofx
                                                                                 : FinanceFormat::Qif);
    return writeExportTextFile(command.target, card, displayDM, names);
}

// An export never writes over a card archive or zvm.ini of the data folder:
// said in one line before anything is read.
bool refusedTarget(const CommandLine& command, const std::string& dataFolder)
{
    // "-" stands for standard output and is never refused. The target is converted with the
    // file-name encoding before it is compared with the data folder's files.
    if (command.target == QStringLiteral("-") ||
        !isDataFolderFile(dataFolder, QFile::encodeName(command.target).toStdString()))
        return false;
    fail(QString::fromUtf8("%1 ist eine Datei von Zentavo (ein Kartenarchiv oder zvm.ini) und wird nicht "
                           "überschrieben.")
             .arg(command.target));
    return true;
}

// Ends the process with code, also while the card session is stuck in a
// PC/SC call that never returns: nothing may wait for it.
[[noreturn]] void endNow(int code)
{
    // _Exit flushes no stdio buffer and runs no destructor, so both streams are flushed first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// What the command line takes from the data folder's zvm.ini, which it only
// reads: the command line must leave the user's file exactly as it was (a
// window may be running beside it).
struct CommandSettings {
    // Declared before settings: members are initialised in this order, and settings is built from
    // dataFolder.
    std::string dataFolder = programDataFolder();
    SettingsFile settings{dataFolder + "zvm.ini", true};
    bool problem = false;  // zvm.ini exists but could not be read (said already)
    bool displayDM = true;
    TerminalNames names;

    // shown: --show, over the window's currency in zvm.ini.
    explicit CommandSettings(std::optional<Currency> shown = std::nullopt)
    {
        // A file that may not be written is reported as unreadable and sets problem; displayDM and
        // names are still filled in.
        if (!settings.writesAllowed()) {
            fail(oneLine(settingsUnreadableText(settings.fileName(), settings.loadResult())));
            problem = true;
        }
        // --show wins. Otherwise FORM/dm decides, and a missing key counts as 1 (DM), so dm=0
        // makes displayDM false.
        displayDM = shown ? *shown == Currency::DM : settings.readInteger("FORM", "dm", 1) == 1;
        // The lambda keeps this, which is why copying is deleted: a copy's names would still read
        // the original's settings.
        names = [this](const QString& nr) {
            return QString::fromStdString(settings.readString("Names", nr.toStdString(), ""));
        };
    }
    CommandSettings(const CommandSettings&) = delete;
};

}  // namespace

// A complete read records the card's currency for its archive, as the
// window does: zvm.ini is read again and merged under its lock, and only this
// key is written. False when it could not be saved (said already).
bool rememberCurrencyOf(const CardSnapshot& card, const CommandSettings& given)
{
    const std::string baseName = archiveBaseName(card.purseAccount);
    // Nothing needs saving when zvm.ini had a problem, the base name is not an archive's, or the
    // currency is already recorded; each of these counts as success.
    if (given.problem || !isArchiveBaseName(baseName) ||
        rememberedCardCurrency(given.settings, baseName) == card.currency)
        return true;
    // Read again from disk, so that keys another running window wrote meanwhile are kept.
    SettingsFile settings(given.settings.fileName());
    // When nothing was changed there is nothing to save, which also counts as success.
    if (!rememberCardCurrency(settings, baseName, card.currency))
        return true;
    if (const SettingsSaved saved = settings.save(); !saved) {
        fail(oneLine(QString::fromStdString(settings.fileName() + ": " + saved.failure)));
        return false;
    }
    return true;
}

int writeFirstCardRead(const CommandLine& command)
{
    const CommandSettings given(command.shown);
    const std::string& dataFolder = given.dataFolder;
    const SettingsFile& settings = given.settings;
    const bool dataFolderProblem = given.problem;
    const bool displayDM = given.displayDM;
    const TerminalNames& names = given.names;
    // The refusal comes before the session starts, so no card is touched.
    if (refusedTarget(command, dataFolder))
        return ExitNotWritten;

    CardSession session(dataFolder);
    // FORM/archiv defaults to 1, and the archive is used.
    session.setUseArchive(settings.readInteger("FORM", "archiv", 1) == 1);
    bool pcscAvailable = false;
    int readers = 0;
    CardSnapshotPtr read, part;
    bool readBegun = false;
    // The event loop ends at once when PC/SC is missing or no reader is attached; both count are
    // examined after exec returns.
    QObject::connect(&session, &CardSession::started, [&](bool available, int count) {
        pcscAvailable = available;
        readers = count;
        if (!available || count == 0)
            QCoreApplication::quit();
    });
    // Only the latest partial snapshot is kept, for a read that never finishes.
    QObject::connect(&session, &CardSession::partRead, [&part](const CardSnapshotPtr& card) { part = card; });
    QObject::connect(&session, &CardSession::readStarted, [&part, &readBegun] {
        // A new read drops the previous read's partial snapshot.
        part.reset();
        readBegun = true;
    });
    QObject::connect(&session, &CardSession::readFinished, [&read](const CardSnapshotPtr& card) {
        // Only the first finished read counts; later ones are ignored.
        if (read)
            return;
        read = card;
        QCoreApplication::quit();
    });
    // The time the program took to start counts: the timeout bounds the run.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - command.begun);
    // The timer gets what is left of the timeout: 30000 ms minus 400 ms of start-up gives 29600
    // ms. Past the timeout it is clamped to 0, and the loop quits at its first turn.
    QTimer::singleShot(std::max<long long>(0, command.timeoutMs - spent.count()), qApp, &QCoreApplication::quit);
    if (command.reader.empty()) {
        session.start();
    } else {
        // With --reader, all PC/SC readers are wrapped in a ChosenReader for that name; a null
        // factory result means PC/SC could not be opened.
        session.start([name = command.reader]() -> std::unique_ptr<CardReaders> {
            std::unique_ptr<CardReaders> all = openPcscReaders();
            if (!all)
                return nullptr;
            return std::make_unique<ChosenReader>(std::move(all), name);
        });
    }
    // Runs until the started or readFinished handler quits, or until the timer does.
    QCoreApplication::exec();
    // Both are taken before stop, which ends the session's work.
    const bool started = session.hasStarted();
    const bool heldElsewhere = session.cardHeldElsewhere();
    // A read ends at its next command; a worker that has not ended within
    // this grace is stuck in a PC/SC call, and the process ends without it.
    constexpr int kGraceMs = 150;
    // False when the worker did not end within the grace.
    const bool stuck = !session.stop(kGraceMs);
    // With a stuck worker every exit goes through _Exit, since a normal return would run
    // destructors that wait for that worker.
    auto ended = [stuck](int code) {
        if (stuck)
            endNow(code);
        return code;
    };

    // German number format: a timeout of 1500 ms prints as "1,5".
    const QString seconds = QLocale(QLocale::German).toString(command.timeoutMs / 1000.0);
    // Without a start the session may still hang in PC/SC, so the process always ends at once
    // here.
    if (!started) {
        fail(QString("der PC/SC-Dienst antwortet nicht innerhalb von %1 Sekunden.").arg(seconds));
        endNow(ExitNoPcsc);
    }
    if (!pcscAvailable) {
        fail(QString::fromUtf8("PC/SC ist nicht verfügbar: pcsc-lite fehlt oder pcscd läuft nicht."));
        return ended(ExitNoPcsc);
    }
    if (readers == 0) {
        fail(command.reader.empty() ? QStringLiteral("kein Kartenleser angeschlossen.")
                                    : QStringLiteral("kein Kartenleser %1 angeschlossen (--list-readers nennt sie).")
                                          .arg(QString::fromStdString(command.reader)));
        return ended(ExitNoCard);
    }
    // The order of these checks decides the exit code: no PC/SC, then no reader, then a stuck
    // service, then a broken read, then a card held elsewhere, then no card at all.
    if (!read && stuck && !readBegun) {
        // pcscd answered at first, then no more, before any card was read.
        fail(QString("der PC/SC-Dienst antwortet nicht innerhalb von %1 Sekunden.").arg(seconds));
        endNow(ExitNoPcsc);
    }
    if (!read && readBegun) {
        // The card answered part of the read (or nothing), then no more: what
        // it gave is written.
        const CardSnapshot nothingYet;
        // Whatever was read before the timeout is written, or an empty snapshot when nothing was.
        if (!writeTarget(command, part ? *part : nothingYet, displayDM, names)) {
            fail(command.target + QStringLiteral(" kann nicht geschrieben werden."));
            endNow(ExitNotWritten);
        }
        fail(QString::fromUtf8("das Lesen der Karte endete nicht innerhalb von %1 Sekunden; geschrieben ist, was "
                               "bis dahin gelesen war.")
                 .arg(seconds));
        endNow(ExitReadBroken);
    }
    if (!read && heldElsewhere) {
        fail(QStringLiteral("die Karte wird von einem anderen Programm verwendet."));
        return ended(ExitNoCard);
    }
    if (!read) {
        fail(QString("keine Karte innerhalb von %1 Sekunden gelesen.").arg(seconds));
        return ended(ExitNoCard);
    }
    // No file is written for a card that is not a GeldKarte.
    if (read->end == ReadEnd::NoGeldKarte) {
        fail(QStringLiteral("Keine Geldkarte!"));
        return ended(ExitNoGeldKarte);
    }
    // An archive that could not be read is named as the window names it.
    if (read->complete() && read->archive.readFailed())
        fail(oneLine(archiveUnreadableText(read->archive.path, read->archive.read)));
    if (!writeTarget(command, *read, displayDM, names)) {
        fail(command.target + QStringLiteral(" kann nicht geschrieben werden."));
        return ended(ExitNotWritten);
    }
    // An incomplete read is written but neither remembers its currency nor reaches the data-folder
    // checks below.
    if (!read->complete()) {
        const QString why = QString::fromStdString(read->unreadableData);
        fail(QStringLiteral("das Lesen der Karte wurde abgebrochen; geschrieben ist, was bis dahin gelesen war.") +
             (why.isEmpty() ? QString() : " (" + why + ")"));
        return ended(ExitReadBroken);
    }
    const ArchiveResult& archive = read->archive;
    // A write failure is named only when the read had not failed, since that failure was named
    // above.
    if (archive.writeFailed() && !archive.readFailed())
        fail(oneLine(archiveUnwritableText(archive.path, archive.write)));
    const bool remembered = rememberCurrencyOf(*read, given);
    // Any data-folder problem turns a successful write into ExitDataFolder.
    if (archive.readFailed() || archive.writeFailed() || dataFolderProblem || !remembered)
        return ended(ExitDataFolder);
    return ended(ExitOk);
}

int writeArchivedCard(const CommandLine& command)
{
    const CommandSettings given(command.shown);
    if (refusedTarget(command, given.dataFolder))
        return ExitNotWritten;
    const std::string& baseName = command.archive;
    // --currency wins over the currency recorded in zvm.ini.
    const std::optional<Currency> currency =
        command.archiveCurrency ? command.archiveCurrency : rememberedCardCurrency(given.settings, baseName);
    // While the currency is unknown, EUR is passed to load the archive; such a card is still
    // refused below, once the archive is known to be readable.
    CardSnapshot card =
        archivedCardSnapshot(given.dataFolder, baseName, currency.value_or(Currency::EUR), archiveFormat());
    // A missing archive gets its own message; every other read error is named as the window names
    // it.
    if (card.archive.read.error == FileError::Missing) {
        fail(QString::fromUtf8("kein Archiv %1 im Datenordner %2.")
                 .arg(QString::fromStdString(baseName), QString::fromStdString(given.dataFolder)));
        return ExitNoArchive;
    }
    if (!card.archive.read) {
        fail(oneLine(archiveUnreadableText(card.archive.path, card.archive.read)));
        return ExitNoArchive;
    }
    if (!currency) {
        fail(QString::fromUtf8("die Währung der Karte %1 ist nicht bekannt: --currency DM oder --currency EUR "
                               "angeben.")
                 .arg(QString::fromStdString(card.purseAccount.accountNumber)));
        return ExitNoArchive;
    }
    if (!writeTarget(command, card, given.displayDM, given.names)) {
        fail(command.target + QStringLiteral(" kann nicht geschrieben werden."));
        return ExitNotWritten;
    }
    // The file is written, but a zvm.ini problem still changes the exit code.
    return given.problem ? ExitDataFolder : ExitOk;
}

int listArchives()
{
    const CommandSettings given;
    bool unreadable = false;
    // Every line has seven fields: account and bank code, then five more, left empty for an
    // archive that cannot be read.
    for (const ArchiveSummary& archive : findArchives(given.dataFolder, archiveFormat())) {
        QStringList fields{QString::fromStdString(archive.accountNumber), QString::fromStdString(archive.bankCode)};
        const std::optional<Currency> currency = rememberedCardCurrency(given.settings, archive.baseName);
        if (!archive.readable()) {
            fail(oneLine(archiveUnreadableText(archive.path, archive.read)));
            unreadable = true;
            fields << QString() << QString() << QString() << QString() << QString();
        } else {
            // Dates and balance are shown only for an archive with at least one transaction.
            const bool dated = archive.transactions > 0;
            // The number alone, with the CSV export's decimal comma.
            const QString balance = dated
                ? QString::fromStdString(amountNumber(archive.lastBalance, AmountView{Currency::DM, Currency::DM, ','}))
                : QString();
            fields << QString::number(archive.transactions)
                   << (dated ? QString::fromStdString(dateText(archive.firstTimestamp)) : QString())
                   << (dated ? QString::fromStdString(dateText(archive.lastTimestamp)) : QString()) << balance
                   << (currency ? QString::fromLatin1(currencyCode(*currency)) : QString());
        }
        say(stdout, fields.join(';') + "\n");
    }
    // Parsed as (unreadable || given.problem) ? ExitDataFolder : ExitOk.
    return unreadable || given.problem ? ExitDataFolder : ExitOk;
}

int listReaders()
{
    const std::unique_ptr<CardReaders> readers = openPcscReaders();
    if (!readers) {
        fail(QString::fromUtf8("PC/SC ist nicht verfügbar: pcsc-lite fehlt oder pcscd läuft nicht."));
        return ExitNoPcsc;
    }
    // One line per reader as name;state; Unknown and Undetermined keep "unbekannt".
    for (int i = 0; i < readers->count(); ++i) {
        const char* state = "unbekannt";
        switch (readers->cardState(i)) {
        case CardState::Empty:
            state = "keine Karte";
            break;
        case CardState::Free:
            state = "Karte frei";
            break;
        case CardState::InUse:  // shared by other programs: not read until they let it go
        case CardState::Exclusive:
            state = "Karte belegt";
            break;
        case CardState::Mute:
            state = "Karte stumm";
            break;
        case CardState::Unknown:
        case CardState::Undetermined:
            break;
        }
        say(stdout, QString::fromStdString(readers->name(i)) + ";" + QString::fromUtf8(state) + "\n");
    }
    return ExitOk;
}

namespace {

// The command line's run: an application without any window, and without a
// display (the printer's fonts are all that needs a platform).
int readAndWrite(const CommandLine& command, int argc, char** argv, const QString& title)
{
    // Set before QApplication is made, replacing any value already set, so that no display is
    // needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Installed before QApplication, so its own start-up notes are filtered too.
    qInstallMessageHandler(quietQtNotes);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zentavo");
    setApplicationTitle(title);
    // An empty --archive means that a card is to be read.
    return command.archive.empty() ? writeFirstCardRead(command) : writeArchivedCard(command);
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    QCommandLineParser parser;
    // "-platform xcb" as Qt spells its own options; then "-v" is one unknown
    // option, not the letter v of a group.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    const QCommandLineOption timeout("timeout", {}, "SEKUNDEN");
    const QCommandLineOption listArchivesOption("list-archives");
    const QCommandLineOption archive("archive", {}, "KONTO_BLZ");
    const QCommandLineOption currency("currency", {}, "DM|EUR");
    const QCommandLineOption show("show", {}, "DM|EUR");
    const QCommandLineOption listReadersOption("list-readers");
    const QCommandLineOption reader("reader", {}, "NAME");
    // Each writer option comes with the action it selects; at most one of them may be given.
    const std::pair<QCommandLineOption, CommandLine::Action> writers[] = {
        {QCommandLineOption("export", {}, "DATEI"), CommandLine::Action::Export},
        {QCommandLineOption("export-csv", {}, "DATEI"), CommandLine::Action::ExportCsv},
        {QCommandLineOption("export-ofx", {}, "DATEI"), CommandLine::Action::ExportOfx},
        {QCommandLineOption("export-qif", {}, "DATEI"), CommandLine::Action::ExportQif},
        {QCommandLineOption("print-pdf", {}, "DATEI"), CommandLine::Action::PrintPdf},
    };
    parser.addOptions({help, version, timeout, listArchivesOption, archive, currency, show, listReadersOption, reader});
    for (const auto& [option, action] : writers)
        parser.addOption(option);
    // Qt's own options, which the window hands to QApplication.
    for (const char* name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(name, {}, "WERT"));
    for (const char* name : kQtSwitches)
        parser.addOption(QCommandLineOption(name));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            // A one-letter name is shown with one dash and any other with two: "-x" gives "-x",
            // and "--foo" or "-foo" give "--foo".
            return invalid(QString::fromUtf8("unbekannte Option %1%2").arg(name.size() == 1 ? "-" : "--", name));
        }
        // The one other failure: an option's value is missing at the end.
        const QString last = arguments.last();
        if (last.endsWith("timeout"))
            return invalid(QStringLiteral("--timeout braucht eine Zahl von Sekunden über 0"));
        if (last.endsWith("archive"))
            return invalid(QStringLiteral("--archive braucht Kontonummer_Bankleitzahl eines Archivs"));
        if (last.endsWith("currency"))
            return invalid(QStringLiteral("--currency braucht DM oder EUR"));
        if (last.endsWith("show"))
            return invalid(QStringLiteral("--show braucht DM oder EUR"));
        if (last.endsWith("reader"))
            return invalid(QStringLiteral("--reader braucht den Namen eines Kartenlesers (--list-readers)"));
        return invalid(QString::fromUtf8("%1 braucht einen Dateinamen (oder - für die Standardausgabe)").arg(last));
    }

    CommandLine c;
    // Help and version win over everything else given, even over options that would be rejected
    // below.
    if (parser.isSet(help)) {
        c.action = CommandLine::Action::Help;
        return c;
    }
    if (parser.isSet(version)) {
        c.action = CommandLine::Action::Version;
        return c;
    }
    for (const auto& [option, action] : writers) {
        if (!parser.isSet(option))
            continue;
        // c.action is still Window until the first writer is found, so a second writer, or the
        // same one twice, is refused.
        if (c.action != CommandLine::Action::Window || parser.values(option).size() > 1)
            return invalid(QStringLiteral("%1 gehen nur einzeln").arg(kWriters));
        c.target = parser.value(option);
        if (c.target.isEmpty())
            return invalid(QString::fromUtf8("--%1 braucht einen Dateinamen (oder - für die Standardausgabe)")
                               .arg(option.names().first()));
        c.action = action;
    }
    // --timeout, --show and --reader go with the writers alone.
    auto writes = [&c] {
        return c.action == CommandLine::Action::Export || c.action == CommandLine::Action::ExportCsv ||
            c.action == CommandLine::Action::ExportOfx || c.action == CommandLine::Action::ExportQif ||
            c.action == CommandLine::Action::PrintPdf;
    };
    // An option given twice is a wrong call, whichever value was meant.
    for (const QCommandLineOption* option : {&timeout, &archive, &currency, &show, &reader})
        if (parser.values(*option).size() > 1)
            return invalid(QStringLiteral("--%1 geht nur einmal").arg(option->names().first()));
    if (parser.isSet(listArchivesOption)) {
        // Not together with a writer or --archive; together with --list-readers it fails there,
        // because the action is no longer Window.
        if (c.action != CommandLine::Action::Window || parser.isSet(archive))
            return invalid(QStringLiteral("--list-archives geht nur allein"));
        c.action = CommandLine::Action::ListArchives;
    }
    if (parser.isSet(listReadersOption)) {
        if (c.action != CommandLine::Action::Window || parser.isSet(archive) || parser.isSet(reader))
            return invalid(QStringLiteral("--list-readers geht nur allein"));
        c.action = CommandLine::Action::ListReaders;
    }
    // --reader needs a card read, which --archive does without.
    if (parser.isSet(reader)) {
        if (!writes() || parser.isSet(archive))
            return invalid(QStringLiteral("--reader gilt nur mit einer Ausgabe (%1), ohne --archive").arg(kWriters));
        c.reader = parser.value(reader).toStdString();
        if (c.reader.empty())
            return invalid(QStringLiteral("--reader braucht den Namen eines Kartenlesers (--list-readers)"));
    }
    if (parser.isSet(archive)) {
        if (c.action == CommandLine::Action::Window)
            return invalid(QStringLiteral("--archive gilt nur mit einer Ausgabe (%1)").arg(kWriters));
        c.archive = parser.value(archive).toStdString();
        // Only a name isArchiveBaseName accepts is taken.
        if (!isArchiveBaseName(c.archive))
            return invalid(QStringLiteral("--archive braucht Kontonummer_Bankleitzahl eines Archivs"));
    }
    if (parser.isSet(currency)) {
        // c.archive is set by then, so this rejects --currency without --archive.
        if (c.archive.empty())
            return invalid(QStringLiteral("--currency gilt nur mit --archive"));
        // Case-insensitive: "dm" and "Eur" are accepted.
        const QString value = parser.value(currency).toUpper();
        if (value != QStringLiteral("DM") && value != QStringLiteral("EUR"))
            return invalid(QStringLiteral("--currency braucht DM oder EUR"));
        c.archiveCurrency = value == QStringLiteral("DM") ? Currency::DM : Currency::EUR;
    }
    if (parser.isSet(show)) {
        if (!writes())
            return invalid(QStringLiteral("--show gilt nur mit einer Ausgabe (%1)").arg(kWriters));
        const QString value = parser.value(show).toUpper();
        if (value != QStringLiteral("DM") && value != QStringLiteral("EUR"))
            return invalid(QStringLiteral("--show braucht DM oder EUR"));
        c.shown = value == QStringLiteral("DM") ? Currency::DM : Currency::EUR;
    }
    if (!parser.positionalArguments().isEmpty())
        return invalid(QString::fromUtf8("unerwartetes Argument %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(timeout)) {
        if (!writes())
            return invalid(QStringLiteral("--timeout gilt nur mit einer Ausgabe (%1)").arg(kWriters));
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // !(seconds > 0) also rejects NaN; text that is no number leaves ok false.
        if (!ok || !(seconds > 0) || seconds > kMaxTimeoutSeconds)
            return invalid(QStringLiteral("--timeout braucht eine Zahl von Sekunden über 0"));
        // Rounded up to whole milliseconds: 2.0001 seconds become 2001 ms. The largest value,
        // 86400 seconds, gives 86400000, which fits an int.
        c.timeoutMs = int(std::ceil(seconds * 1000));
    }
    // Qt's options stay allowed only for the window, which hands them to QApplication.
    if (c.action != CommandLine::Action::Window) {
        // A script's command takes none of Qt's window options.
        for (const char* name : kQtOptionsWithValue)
            if (parser.isSet(name))
                return invalid(QString::fromUtf8("unerwartetes Argument -%1").arg(name));
        for (const char* name : kQtSwitches)
            if (parser.isSet(name))
                return invalid(QString::fromUtf8("unerwartetes Argument -%1").arg(name));
    }
    return c;
}

QString helpText()
{
    return QString::fromUtf8("Aufruf: zentavo [OPTION]...\n"
                             "Zeigt, was eine GeldKarte enthält. Ohne Optionen öffnet sich das Programmfenster.\n"
                             "\n"
                             "  --export DATEI      wartet auf die erste Karte, liest sie und schreibt ihre\n"
                             "                      Daten so, wie \"In Datei exportieren\" sie schreibt, in\n"
                             "                      DATEI (UTF-8, Zeilenenden CR LF); - schreibt sie auf die\n"
                             "                      Standardausgabe. Ohne Fenster und ohne Bildschirm.\n"
                             "  --print-pdf DATEI   ebenso, schreibt aber die Buchungsübersicht von\n"
                             "                      \"Buchungen drucken\" als PDF (A4) in DATEI.\n"
                             "  --export-csv DATEI  ebenso, schreibt aber die Buchungen als CSV-Datei für\n"
                             "                      Tabellenprogramme (Semikolon, Dezimalkomma, UTF-8).\n"
                             "  --export-ofx DATEI  ebenso, schreibt aber Buchungen und Guthaben als\n"
                             "                      OFX-Kontoauszug für Finanzprogramme (GnuCash, KMyMoney,\n"
                             "                      HomeBank, Homebanking), UTF-8\n"
                             "  --export-qif DATEI  ebenso als QIF-Datei (Typ Bank, UTF-8)\n"
                             "  --timeout SEKUNDEN  so lange auf eine Karte warten, höchstens so lange\n"
                             "                      läuft der ganze Aufruf (Vorgabe: 30)\n"
                             "  --list-archives     listet jedes Kartenarchiv des Datenordners, das neueste\n"
                             "                      zuerst: Konto;BLZ;Buchungen;erste Buchung;letzte Buchung;\n"
                             "                      letztes Guthaben;Währung\n"
                             "  --archive KONTO_BLZ\n"
                             "                      mit einer Ausgabe (--export, --export-csv, --export-ofx,\n"
                             "                      --export-qif, --print-pdf): schreibt den Verlauf dieser\n"
                             "                      Karte aus ihrem Archiv, ohne Karte, Kartenleser und PC/SC\n"
                             "  --currency DM|EUR   mit --archive: die Währung der Karte, wenn sie nicht\n"
                             "                      verzeichnet ist (jedes vollständige Lesen einer Karte\n"
                             "                      merkt sie sich)\n"
                             "  --show DM|EUR       die Beträge in dieser Währung zeigen, statt in der des\n"
                             "                      Programmfensters\n"
                             "  --reader NAME       nur die Karte in diesem Kartenleser lesen (ohne: die\n"
                             "                      erste Karte in irgendeinem)\n"
                             "  --list-readers      listet die Kartenleser: Name;keine Karte, Karte frei\n"
                             "                      oder Karte belegt\n"
                             "  -h, --help          diese Hilfe anzeigen\n"
                             "      --version       die Programmversion anzeigen\n"
                             "\n"
                             "Einstellungen (zvm.ini), Kartenarchive und die angezeigte Währung kommen aus\n"
                             "dem Datenordner: ZENTAVO_HOME, sonst der Programmordner, wenn er beschreibbar\n"
                             "ist, sonst ~/.local/share/zentavo/. Nach einem vollständigen Lesen wird nur die\n"
                             "Währung der Karte in zvm.ini eingetragen, sonst bleibt zvm.ini unverändert.\n"
                             "\n"
                             "Rückgabewerte der Ausgaben, von --list-archives und --list-readers:\n"
                             "  0  die Karte wurde vollständig gelesen, DATEI ist geschrieben\n"
                             "  1  DATEI kann nicht geschrieben werden\n"
                             "  2  falscher Aufruf\n"
                             "  3  PC/SC ist nicht verfügbar (pcsc-lite fehlt oder pcscd läuft nicht),\n"
                             "     oder pcscd antwortet nicht innerhalb der Wartezeit\n"
                             "  4  keine Karte innerhalb der Wartezeit gelesen, oder kein Kartenleser\n"
                             "  5  die Karte ist keine GeldKarte; DATEI wird nicht geschrieben\n"
                             "  6  das Lesen wurde abgebrochen (Karte gezogen, Fehlerantwort der Karte,\n"
                             "     unlesbare Daten, keine Antwort mehr innerhalb der Wartezeit); DATEI\n"
                             "     enthält, was bis dahin gelesen war\n"
                             "  7  DATEI ist geschrieben, aber das Archiv der Karte oder zvm.ini konnte\n"
                             "     nicht gelesen oder geschrieben werden und bleibt unverändert\n"
                             "     (--list-archives: ein Archiv kann nicht gelesen werden)\n"
                             "  8  --archive: kein solches Archiv, es kann nicht gelesen werden, oder\n"
                             "     die Währung der Karte ist nicht bekannt\n");
}

int runCommandLine(const CommandLine& command, int argc, char** argv, const QString& title)
{
    switch (command.action) {
    case CommandLine::Action::Window:
        // -1 is no exit code: the command line does nothing for the window action.
        return -1;
    case CommandLine::Action::Help:
        say(stdout, helpText());
        return ExitOk;
    case CommandLine::Action::Version:
        // ZENTAVO_VERSION is pasted in at compile time, so it must be a string literal.
        say(stdout, QStringLiteral("zentavo " ZENTAVO_VERSION "\n"));
        return ExitOk;
    case CommandLine::Action::Invalid:
        fail(command.error + QString::fromUtf8(" (mehr mit zentavo --help)"));
        return ExitUsage;
    case CommandLine::Action::Export:
    case CommandLine::Action::ExportCsv:
    case CommandLine::Action::ExportOfx:
    case CommandLine::Action::ExportQif:
    case CommandLine::Action::PrintPdf:
        return readAndWrite(command, argc, argv, title);
    case CommandLine::Action::ListArchives:
        return listArchives();
    case CommandLine::Action::ListReaders:
        return listReaders();
    }
    // Reached only for a value outside the enum.
    return ExitUsage;
}

}  // namespace zentavo::ui

/*
 * Turns a FileResult into a German reason and composes the messages about archives and the
 * settings file. Each public text goes through sentence, which places the reason from
 * fileProblemText after the subject, the path and the verb. For FileError::SystemError,
 * fileProblemText turns to systemErrorText, which names a few errno values and gives any other as
 * its number and its strerror text.
 */
#include "ui/base/FileProblem.h"

#include <cerrno>
#include <cstring>

namespace zentavo::ui {

namespace {

QString systemErrorText(int systemError)
{
    // Unlisted codes produce "Systemfehler <number> (<strerror text>)", and the strerror text is
    // decoded in the local 8-bit encoding.
    switch (systemError) {
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case ENOSPC:
        return QString::fromUtf8("kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QString::fromUtf8("das Speicherkontingent ist erschöpft");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfades ist kein Ordner");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    case ELOOP:
        return QStringLiteral("zu viele symbolische Verknüpfungen");
    default:
        return QStringLiteral("Systemfehler %1 (%2)")
            .arg(systemError)
            .arg(QString::fromLocal8Bit(std::strerror(systemError)));
    }
}

QString sentence(const char* what, const std::string& path, const char* verb, const FileResult& result)
{
    // The multi-argument arg fills all placeholders in one pass, so a '%' inside the path or the
    // reason is not read as a further placeholder.
    return QString::fromUtf8("%1 %2|kann nicht %3 werden: %4.")
        .arg(QString::fromUtf8(what), QString::fromStdString(path), QString::fromUtf8(verb), fileProblemText(result));
}

}  // namespace

QString fileProblemText(const FileResult& result)
{
    // None yields an empty reason, which would leave the sentence ending in ": .".
    switch (result.error) {
    case FileError::None:
        return {};
    case FileError::Missing:
        return QStringLiteral("die Datei oder ihr Ordner fehlt");
    case FileError::DanglingLink:
        return QString::fromUtf8("die symbolische Verknüpfung zeigt ins Leere (ist der Ordner eingehängt?)");
    case FileError::NotRegularFile:
        return QString::fromUtf8("es ist keine gewöhnliche Datei");
    case FileError::TooLarge:
        return QString::fromUtf8("die Datei ist zu groß");
    case FileError::ReadOnly:
        return QString::fromUtf8("die Datei ist schreibgeschützt");
    case FileError::AccessDenied:
        return QStringLiteral("keine Berechtigung");
    case FileError::Locked:
        return QString::fromUtf8("ein anderes Programm hält sie gesperrt");
    case FileError::NoLineReadable:
        return QStringLiteral("keine Zeile ist lesbar");
    case FileError::ForeignLink:
        return QString::fromUtf8("es ist eine symbolische Verknüpfung auf eine fremde Datei");
    case FileError::SystemError:
        return systemErrorText(result.systemError);
    }
    // Reached only when error holds none of the listed enumerators.
    return {};
}

QString archiveUnreadableText(const std::string& path, const FileResult& result)
{
    return sentence("Das Archiv", path, "gelesen", result);
}

QString archiveUnwritableText(const std::string& path, const FileResult& result)
{
    return sentence("Das Archiv", path, "geschrieben", result);
}

QString settingsUnreadableText(const std::string& path, const FileResult& result)
{
    // The extra '|' puts this note on a line of its own in the message window.
    return sentence("Die Einstellungsdatei", path, "gelesen", result) +
        QString::fromUtf8("|Zentavo lässt sie unverändert.");
}

}  // namespace zentavo::ui

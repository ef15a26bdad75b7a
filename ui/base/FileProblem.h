#pragma once
// The German words for why a file could not be read or written, for the
// message window and the command line's one line on standard error.

#include "system/SafeFile.h"

#include <QString>

#include <string>

namespace zentavo::ui {

// "keine Berechtigung", "die Datei ist schreibgeschützt", ...
QString fileProblemText(const FileResult& result);

// "Das Archiv /…/0012345678_76050101.txt|kann nicht gelesen werden: keine Berechtigung."
// '|' breaks the line in the message window; the command line makes it a blank.
QString archiveUnreadableText(const std::string& path, const FileResult& result);
QString archiveUnwritableText(const std::string& path, const FileResult& result);
QString settingsUnreadableText(const std::string& path, const FileResult& result);

}  // namespace zentavo::ui

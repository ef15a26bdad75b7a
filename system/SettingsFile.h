#pragma once
// The settings file zvm.ini: sections of "key = value" lines, read whole into
// memory when the object is created and written whole when save() is asked
// for. The program's own reader and writer, so the bytes on disk are exactly
// what earlier versions of the program read and wrote.

#include "system/SafeFile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zentavo {

// How SettingsFile::save ended: saved (or nothing to save), or why not, in
// the words the user is shown: "Fehler beim Zugriff auf die Ini-Datei!" when
// the file on disk cannot be read again or its lines cannot be written, the
// runtime's input/output error ("E/A-Fehler 5") when it cannot be created.
struct [[nodiscard]] SettingsSaved {
    std::string failure;  // empty when saved

    bool ok() const { return failure.empty(); }
    explicit operator bool() const { return ok(); }
};

// "E/A-Fehler n", n the input/output error number that the program's
// messages have named from their first version on (users and their help
// pages know them): 3 a folder of the path is missing, 4 too many open files, 5 no
// access (also a read-only file or something that is no file); any other
// failure gives the system's own error number.
std::string inOutErrorText(const FileResult& result);

// One section: its keys in the order they were first set, each with its value.
// Keys compare without regard to ASCII letter case and keep the case they were
// first set with.
class SettingsSection {
public:
    explicit SettingsSection(std::string name);

    const std::string& name() const { return name_; }
    std::size_t count() const { return entries_.size(); }
    const std::string& key(std::size_t index) const { return entries_[index].key; }
    const std::string& value(std::size_t index) const { return entries_[index].value; }

    // The key's index, or -1 when the section has no such key.
    long indexOf(std::string_view key) const;
    // An existing key gets the value lower-cased; a new key is appended with it unchanged.
    void writeReplacing(std::string_view key, std::string_view value);
    // An existing key gets the value unchanged; a new key is appended with it.
    void writeVerbatim(std::string_view key, std::string_view value);

    // Writing, one line at a time: first the header "[name]", then "key = value"
    // per key. false once every line has been produced.
    void rewind() { lineCursor_ = 0; }
    bool nextLine(std::string& line);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    std::string& entryFor(std::string_view key, std::string_view value, bool& created);

    std::string name_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // upper-cased key -> entry
    std::size_t lineCursor_ = 0;                          // 0: header not yet produced
};

// The sections of a settings file in order of first appearance. Section names
// compare exactly, letter case included.
class SettingsSections {
public:
    SettingsSections() = default;
    SettingsSections(const SettingsSections&) = delete;
    SettingsSections& operator=(const SettingsSections&) = delete;
    SettingsSections(SettingsSections&&) = default;
    SettingsSections& operator=(SettingsSections&&) = default;

    std::size_t count() const { return sections_.size(); }
    const SettingsSection& section(std::size_t index) const { return sections_[index]; }
    // The section of that exact name, or nullptr.
    const SettingsSection* find(std::string_view name) const;
    SettingsSection* find(std::string_view name);
    // The section of that exact name, appended at the end when absent.
    SettingsSection& findOrAdd(std::string_view name);

    // Takes one line of the file: headers change the current section, key
    // lines are stored with the replacing write into it, remarks after "#"
    // and lines with nothing else are ignored.
    void parseLine(std::string_view line);
    // Keys before any header land in the section literally named "[]".
    const std::string& currentName() const { return currentName_; }

    // Writing: every line of every section in order, without line ends.
    void rewind();
    bool nextLine(std::string& line);

private:
    std::vector<SettingsSection> sections_;
    std::unordered_map<std::string, std::size_t> index_;
    std::string currentName_ = "[]";
    std::size_t cursor_ = 0;  // the section being written
};

// Splits text into lines at CR LF, LF or CR and parses each into the list.
// Empty lines are skipped like remarks; a line that is not valid UTF-8 is read
// as Windows-1252, as the Windows version of the program wrote it.
void parseSettingsText(std::string_view text, SettingsSections& list);
// The whole file as the program writes it: a line with one blank before every
// header line, every line ended by CR LF, UTF-8.
std::string formatSettingsText(SettingsSections& list);

// A settings file is a few kilobytes; anything this large is no settings file.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

class SettingsFile {
public:
    // Loads the file at once; a missing or unreadable file gives empty settings.
    // A file that exists but cannot be read (no permission, not a regular
    // file, too large) is never written: see loadResult.
    // readOnly: save() never writes, for a program that only looks at the
    // settings (the command line, which runs beside an open window).
    explicit SettingsFile(std::string fileName, bool readOnly = false);
    // Writes nothing: the settings are saved only when save() is asked for,
    // so a program that only looks at them never touches the file.
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const std::string& fileName() const { return fileName_; }
    // How loading went: ok, Missing (a first start), or why the file could not be read.
    const FileResult& loadResult() const { return loadResult_; }
    // False when the file exists but could not be read: save() then writes nothing.
    bool writesAllowed() const;
    const SettingsSections& sections() const { return list_; }

    // The stored value; the default when the section or key is missing or the value is empty.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value as a signed decimal integer; the default when it is missing or not a number.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // An existing key's value is stored lower-cased (settings written by the
    // program are digits); a new key keeps the value as given.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // The value is stored exactly as given, also over an existing key (terminal names keep their case).
    void writeStringVerbatim(std::string_view section, std::string_view key, std::string_view value);

    // Rewrites the file from memory. The new content goes to a temporary file
    // in the same folder, reaches the disk, and then replaces the old file in
    // one step, so a crash or a full disk never leaves a half-written file.
    // Under a lock beside the file: when another program saved it since it
    // was read, its content is read again and this object's writes since its
    // last save are applied on top. When it cannot be written, the old file
    // is left as it was. Does nothing when the file could not be read at load.
    SettingsSaved save();

private:
    struct Write {
        std::string section, key, value;
        bool verbatim;
    };
    void load();
    void mergeWith(const std::string& diskText);

    std::string fileName_;
    SettingsSections list_;
    bool readOnly_;
    FileResult loadResult_;
    std::string diskText_;        // the file as this object last read or wrote it
    std::vector<Write> unsaved_;  // writes since then, to apply on top of another program's save
};

}  // namespace zentavo

#include "system/SettingsFile.h"

#include "system/SafeFile.h"
#include "system/Text.h"

#include <cerrno>
#include <charconv>

namespace zentavo {
namespace {

bool isBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters change case: the bytes of an umlaut in UTF-8 stay as they are.
char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string upperKey(std::string_view key)
{
    std::string s(key);
    for (char& c : s)
        c = asciiUpper(c);
    return s;
}

std::string lowerValue(std::string_view value)
{
    std::string s(value);
    for (char& c : s)
        c = asciiLower(c);
    return s;
}

const char* const kSettingsNotWritten = "Fehler beim Zugriff auf die Ini-Datei!";

}  // namespace

std::string inOutErrorText(const FileResult& result)
{
    int code = result.systemError;
    switch (result.error) {
    case FileError::Missing:
        code = 3;  // path not found
        break;
    case FileError::ReadOnly:
    case FileError::AccessDenied:
    case FileError::NotRegularFile:
    case FileError::DanglingLink:
    case FileError::ForeignLink:
    case FileError::NoLineReadable:
    case FileError::Locked:
        code = 5;  // access denied
        break;
    default:
        if (result.systemError == EMFILE || result.systemError == ENFILE)
            code = 4;  // too many open files
        break;
    }
    return "E/A-Fehler " + std::to_string(code);
}

// ---------------------------------------------------------------- SettingsSection

SettingsSection::SettingsSection(std::string name)
    : name_(std::move(name))
{ }

long SettingsSection::indexOf(std::string_view key) const
{
    const auto it = index_.find(upperKey(key));
    return it == index_.end() ? -1 : long(it->second);
}

std::string& SettingsSection::entryFor(std::string_view key, std::string_view value, bool& created)
{
    auto [it, inserted] = index_.try_emplace(upperKey(key), entries_.size());
    created = inserted;
    if (inserted)
        entries_.push_back({std::string(key), std::string(value)});
    return entries_[it->second].value;
}

void SettingsSection::writeReplacing(std::string_view key, std::string_view value)
{
    bool created;
    std::string& stored = entryFor(key, value, created);
    if (!created)
        stored = lowerValue(value);
}

void SettingsSection::writeVerbatim(std::string_view key, std::string_view value)
{
    bool created;
    std::string& stored = entryFor(key, value, created);
    if (!created)
        stored = value;
}

bool SettingsSection::nextLine(std::string& line)
{
    if (lineCursor_ == 0) {
        line = "[" + name_ + "]";
        ++lineCursor_;
        return true;
    }
    if (lineCursor_ > entries_.size())
        return false;
    const Entry& e = entries_[lineCursor_ - 1];
    line = e.key + " = " + e.value;
    // A key line that begins with "[" and ends with "]" would read back as a
    // header; an empty remark behind it keeps it the key line it is (such a
    // line can only come from one that had a remark to begin with).
    if (line.front() == '[' && line.back() == ']')
        line += " #";
    ++lineCursor_;
    return true;
}

// --------------------------------------------------------- SettingsSections

const SettingsSection* SettingsSections::find(std::string_view name) const
{
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

SettingsSection* SettingsSections::find(std::string_view name)
{
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

SettingsSection& SettingsSections::findOrAdd(std::string_view name)
{
    auto [it, inserted] = index_.try_emplace(std::string(name), sections_.size());
    if (inserted)
        sections_.emplace_back(std::string(name));
    return sections_[it->second];
}

void SettingsSections::parseLine(std::string_view line)
{
    // Trimmed, then the remark cut off, and tested as it then stands: the
    // blank that a remark leaves behind a header ("[FORM] # note") makes the
    // line no header, as the settings files of the program always read.
    line = trim(line);
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    if (line.empty())
        return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        // The section itself appears only once a key is set in it.
        currentName_ = trim(line.substr(1, line.size() - 2));
        return;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        findOrAdd(currentName_).writeReplacing({}, trim(line));
        return;
    }
    findOrAdd(currentName_).writeReplacing(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
}

void SettingsSections::rewind()
{
    cursor_ = 0;
    for (auto& s : sections_)
        s.rewind();
}

bool SettingsSections::nextLine(std::string& line)
{
    while (cursor_ < sections_.size()) {
        if (sections_[cursor_].nextLine(line))
            return true;
        ++cursor_;
    }
    return false;
}

void parseSettingsText(std::string_view text, SettingsSections& list)
{
    // A byte order mark that an editor put in front would hide the first header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            text.remove_prefix(end + 2);
        else
            text.remove_prefix(end + 1);
        // An empty line is a gap someone left in the file, not its end: stopping
        // there would make the next save drop every setting below it.
        if (line.empty())
            continue;
        list.parseLine(lineToUtf8(line));
    }
}

std::string formatSettingsText(SettingsSections& list)
{
    std::string text;
    std::string line;
    list.rewind();
    while (list.nextLine(line)) {
        if (!line.empty() && line.front() == '[')
            text += " \r\n";
        // A line break inside a value would split it into two lines on the next load.
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        text += line;
        text += "\r\n";
    }
    return text;
}

// ------------------------------------------------------------------- SettingsFile

SettingsFile::SettingsFile(std::string fileName, bool readOnly)
    : fileName_(std::move(fileName))
    , readOnly_(readOnly)
{
    load();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::load()
{
    std::string text;
    loadResult_ = readRegularFile(fileName_, kMaxSettingsBytes, text);
    if (!loadResult_.ok())
        return;  // no file yet, or one that is not for reading: every read gives its default
    parseSettingsText(text, list_);
    diskText_ = std::move(text);
}

bool SettingsFile::writesAllowed() const
{
    return loadResult_.ok() || loadResult_.error == FileError::Missing;
}

std::string SettingsFile::readString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const
{
    const SettingsSection* s = list_.find(section);
    if (!s)
        return std::string(defaultValue);
    const long i = s->indexOf(key);
    if (i < 0 || s->value(std::size_t(i)).empty())
        return std::string(defaultValue);
    return s->value(std::size_t(i));
}

int SettingsFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string text = readString(section, key, {});
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return defaultValue;
    return value;
}

void SettingsFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    list_.findOrAdd(section).writeReplacing(key, value);
    unsaved_.push_back({std::string(section), std::string(key), std::string(value), false});
}

void SettingsFile::writeStringVerbatim(std::string_view section, std::string_view key, std::string_view value)
{
    list_.findOrAdd(section).writeVerbatim(key, value);
    unsaved_.push_back({std::string(section), std::string(key), std::string(value), true});
}

void SettingsFile::mergeWith(const std::string& diskText)
{
    SettingsSections merged;
    parseSettingsText(diskText, merged);
    for (const Write& w : unsaved_) {
        SettingsSection& section = merged.findOrAdd(w.section);
        if (w.verbatim)
            section.writeVerbatim(w.key, w.value);
        else
            section.writeReplacing(w.key, w.value);
    }
    list_ = std::move(merged);
}

SettingsSaved SettingsFile::save()
{
    if (readOnly_ || !writesAllowed())
        return {};  // a file it could not read is never written over: the program said so at start

    // Another program may have saved since this one read the file (the
    // settings are shared by everything run on this data folder): under the
    // lock, its settings are read again and this one's writes go on top.
    FileLock lock(fileName_);
    std::string onDisk;
    const FileResult read = readRegularFile(fileName_, kMaxSettingsBytes, onDisk);
    if (!read.ok() && read.error != FileError::Missing)
        return {kSettingsNotWritten};
    if (onDisk != diskText_)
        mergeWith(onDisk);

    std::string text = formatSettingsText(list_);
    if (const FileResult written = replaceFile(fileName_, text); !written)
        return {written.whileWriting ? kSettingsNotWritten : inOutErrorText(written)};
    diskText_ = std::move(text);
    unsaved_.clear();
    return {};
}

}  // namespace zentavo

#include "system/IniFile.h"

#include "system/FileWrite.h"
#include "system/Text.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The whole file, or as much of it as ended in a complete line before a read
// error. false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)  // keep what was read up to the last whole line
            text.erase(std::min(text.size(), text.find_last_of("\r\n") + 1));
        break;
    }
    ::close(fd);
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The name of target's temporary files without the saving process's id and
// the counter: ".zvm.ini.tmp-" for "zvm.ini".
std::string temporaryName(const std::string& target)
{
    const auto slash = target.rfind('/');
    return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
}

// A save cut short by a crash or a kill leaves its temporary file behind, and
// each one has a name of its own. The process id in the name tells which are
// left over: those of processes that are gone. A save still running in
// another process keeps its file.
void removeLeftTemporaries(const std::string& target)
{
    const std::string prefix = temporaryName(target);
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        pid_t pid = 0;
        const char* digits = name.data() + prefix.size();
        const auto [end, ec] = std::from_chars(digits, name.data() + name.size(), pid);
        if (ec != std::errc() || *end != '-' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;  // alive, or not ours to judge
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// A fresh file next to target, created with the usual permissions; -1 on failure.
int createTemporaryNextTo(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + temporaryName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The rename is only durable once the folder's entry has reached the disk too.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A symbolic link to the settings file stays a link: its target is replaced.
std::string resolvedTarget(const std::string& fileName)
{
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved))
        return resolved;
    return fileName;
}

}  // namespace

EIniFileIOError::EIniFileIOError()
    : std::runtime_error("Fehler beim Zugriff auf die Ini-Datei!")
{
}

// ---------------------------------------------------------------- TIniSektion

TIniSektion::TIniSektion(std::string name)
    : name_(std::move(name))
{
}

long TIniSektion::IndexOf(std::string_view key) const
{
    const auto it = index_.find(upperKey(key));
    return it == index_.end() ? -1 : long(it->second);
}

TStringObject& TIniSektion::entryFor(std::string_view key, std::string_view value, bool& created)
{
    auto [it, inserted] = index_.try_emplace(upperKey(key), entries_.size());
    created = inserted;
    if (inserted)
        entries_.push_back({std::string(key), TStringObject(std::string(value))});
    return entries_[it->second].value;
}

void TIniSektion::WriteReplacing(std::string_view key, std::string_view value)
{
    bool created;
    TStringObject& object = entryFor(key, value, created);
    if (!created)
        object.Value = lowerValue(value);
}

void TIniSektion::WriteVerbatim(std::string_view key, std::string_view value)
{
    bool created;
    TStringObject& object = entryFor(key, value, created);
    if (!created)
        object.Value = value;
}

bool TIniSektion::NextLine(std::string& line)
{
    if (lineCursor_ == 0) {
        line = "[" + name_ + "]";
        ++lineCursor_;
        return true;
    }
    if (lineCursor_ > entries_.size())
        return false;
    const Entry& e = entries_[lineCursor_ - 1];
    line = e.key + " = " + e.value.Value;
    ++lineCursor_;
    return true;
}

// --------------------------------------------------------- TIniSektionenListe

const TIniSektion* TIniSektionenListe::Find(std::string_view name) const
{
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

TIniSektion* TIniSektionenListe::Find(std::string_view name)
{
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

TIniSektion& TIniSektionenListe::FindOrAdd(std::string_view name)
{
    auto [it, inserted] = index_.try_emplace(std::string(name), sections_.size());
    if (inserted)
        sections_.emplace_back(std::string(name));
    return sections_[it->second];
}

void TIniSektionenListe::ParseLine(std::string_view line)
{
    line = trim(line);
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = trim(line.substr(0, hash));  // trimmed again, so "[FORM]  # remark" stays a header
    if (line.empty())
        return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        // The section itself appears only once a key is set in it.
        currentName_ = trim(line.substr(1, line.size() - 2));
        return;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        FindOrAdd(currentName_).WriteReplacing({}, line);
        return;
    }
    FindOrAdd(currentName_).WriteReplacing(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
}

void TIniSektionenListe::Rewind()
{
    cursor_ = 0;
    for (auto& s : sections_)
        s.Rewind();
}

bool TIniSektionenListe::NextLine(std::string& line)
{
    while (cursor_ < sections_.size()) {
        if (sections_[cursor_].NextLine(line))
            return true;
        ++cursor_;
    }
    return false;
}

void ParseIniText(std::string_view text, TIniSektionenListe& list)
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
        list.ParseLine(LineToUtf8(line));
    }
}

std::string FormatIniText(TIniSektionenListe& list)
{
    std::string text;
    std::string line;
    list.Rewind();
    while (list.NextLine(line)) {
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

// ------------------------------------------------------------------- TIniFile

TIniFile::TIniFile(std::string fileName)
    : fileName_(std::move(fileName))
{
    load();
}

TIniFile::~TIniFile()
{
    try {
        Save();
    } catch (const EIniFileIOError&) {
        // Nobody is left to tell; every save before this one has reported it.
    }
}

void TIniFile::load()
{
    std::string text;
    if (!readWholeFile(fileName_, text))
        return;  // no file yet: every read gives its default
    ParseIniText(text, list_);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const
{
    const TIniSektion* s = list_.Find(section);
    if (!s)
        return std::string(defaultValue);
    const long i = s->IndexOf(key);
    if (i < 0 || s->Object(std::size_t(i)).Value.empty())
        return std::string(defaultValue);
    return s->Object(std::size_t(i)).Value;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string text = ReadString(section, key, {});
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return defaultValue;
    return value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    list_.FindOrAdd(section).WriteReplacing(key, value);
}

void TIniFile::WriteStringVerbatim(std::string_view section, std::string_view key,
                                   std::string_view value)
{
    list_.FindOrAdd(section).WriteVerbatim(key, value);
}

void TIniFile::Save()
{
    const std::string text = FormatIniText(list_);
    const std::string target = resolvedTarget(fileName_);

    removeLeftTemporaries(target);
    std::string tempPath;
    const int fd = createTemporaryNextTo(target, tempPath);
    if (fd < 0)
        throw EIniFileIOError();

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);  // the user's permissions on the file stay

    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        throw EIniFileIOError();
    }
    syncFolder(folderOf(target));
}

}  // namespace zentavo

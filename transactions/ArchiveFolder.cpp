#include "transactions/ArchiveFolder.h"

#include "transactions/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zentavo {
namespace {

constexpr std::string_view kArchiveExtension = ".txt";

// The base name of an archive's file name, or empty for any other file.
std::string archiveBaseNameOf(const std::string& fileName)
{
    if (!fileName.ends_with(kArchiveExtension))
        return {};
    std::string base = fileName.substr(0, fileName.size() - kArchiveExtension.size());
    return isArchiveBaseName(base) ? base : std::string();
}

template <typename Found>
void forEachArchiveName(const std::string& folder, Found found)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? std::string(".") : folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string base = archiveBaseNameOf(entries->path().filename().string());
        if (!base.empty() && !found(base))
            return;
    }
}

ArchiveSummary namedSummary(const std::string& folder, const std::string& baseName)
{
    ArchiveSummary summary;
    summary.baseName = baseName;
    const size_t split = baseName.find('_');
    summary.accountNumber = baseName.substr(0, split);
    summary.bankCode = split == std::string::npos ? std::string() : baseName.substr(split + 1);
    summary.path = archivePath(folder, baseName);
    return summary;
}

// Lines, and not one of them an archive's: no archive (a link to some other
// file, or one damaged throughout), not an empty one.
void noteNoLineReadable(ArchiveSummary& summary)
{
    if (summary.read && summary.transactions == 0 && summary.unreadableLines > 0)
        summary.read = {FileError::NoLineReadable};
}

// The transactions seen, by their hash: open addressing over a power of two
// of slots, 0 standing for a free one.
class SeenTransactions {
public:
    // False when a transaction of this hash was seen before.
    bool add(uint64_t hash)
    {
        hash |= hash == 0;  // 0 marks a free slot
        if (2 * (used_ + 1) > slots_.size())
            grow();
        if (!place(slots_, hash))
            return false;
        ++used_;
        return true;
    }

private:
    static bool place(std::vector<uint64_t>& slots, uint64_t hash)
    {
        for (size_t at = size_t(hash) & (slots.size() - 1);; at = (at + 1) & (slots.size() - 1)) {
            if (slots[at] == hash)
                return false;
            if (slots[at] == 0) {
                slots[at] = hash;
                return true;
            }
        }
    }
    void grow()
    {
        std::vector<uint64_t> larger(std::max<size_t>(1024, 2 * slots_.size()), 0);
        for (uint64_t hash : slots_)
            if (hash != 0)
                place(larger, hash);
        slots_ = std::move(larger);
    }

    std::vector<uint64_t> slots_;
    size_t used_ = 0;
};

}  // namespace

ArchiveSummary summarizeArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format)
{
    ArchiveSummary summary = namedSummary(folder, baseName);
    if (!isArchiveBaseName(baseName)) {
        summary.read = FileResult{FileError::Missing};
        return summary;
    }
    // As the list would have them: each transaction once (the first line of
    // it), in the order of their keys, lines of one key in file order. Two
    // different transactions of one 64-bit hash are not told apart here.
    SeenTransactions seen;
    Transaction record(0.0);
    std::string firstKey, lastKey;
    const ArchiveSummary unread = summary;
    summary.read = forEachFileLine(summary.path, kMaxArchiveBytes, [&](std::string_view line, bool first) {
        if (!readArchiveLine(line, first, format, record)) {
            summary.unreadableLines += trimBlanks(line).empty() ? 0 : 1;
            return;
        }
        if (!seen.add(transactionHash(record)))
            return;
        if (summary.transactions++ == 0 || record.sortKey < firstKey) {
            firstKey = record.sortKey;
            summary.firstTimestamp = record.timestamp;
        }
        if (summary.transactions == 1 || record.sortKey >= lastKey) {
            lastKey = record.sortKey;
            summary.lastTimestamp = record.timestamp;
            summary.lastBalance = record.balance;
        }
    });
    if (!summary.read) {  // what was counted before the read failed does not count
        const FileResult failed = summary.read;
        summary = unread;
        summary.read = failed;
        return summary;
    }
    noteNoLineReadable(summary);
    return summary;
}

ArchiveSummary readArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format,
                           TransactionList& list)
{
    ArchiveSummary summary = namedSummary(folder, baseName);

    list.clear();
    summary.read = list.loadArchive(folder, baseName, format, false);  // read only: never written back
    summary.unreadableLines = list.rejectedLineCount();
    list.forgetRejectedLines();
    list.sort();
    list.markGaps();
    for (const Transaction& r : list) {
        if (r.kind != TransactionKind::Load && r.kind != TransactionKind::Debit)
            continue;
        if (summary.transactions++ == 0)
            summary.firstTimestamp = r.timestamp;
        summary.lastTimestamp = r.timestamp;
        summary.lastBalance = r.balance;
    }
    noteNoLineReadable(summary);
    return summary;
}

std::vector<ArchiveSummary> findArchives(const std::string& folder, const ArchiveFormat& format)
{
    std::vector<ArchiveSummary> archives;
    forEachArchiveName(folder, [&](const std::string& baseName) {
        archives.push_back(summarizeArchive(folder, baseName, format));
        return true;
    });
    std::sort(archives.begin(), archives.end(), [](const ArchiveSummary& a, const ArchiveSummary& b) {
        const bool aDated = a.readable() && a.transactions > 0;
        const bool bDated = b.readable() && b.transactions > 0;
        if (aDated != bDated)
            return aDated;
        if (aDated && a.lastTimestamp != b.lastTimestamp)
            return a.lastTimestamp > b.lastTimestamp;
        return a.baseName < b.baseName;
    });
    return archives;
}

bool holdsArchives(const std::string& folder)
{
    bool any = false;
    forEachArchiveName(folder, [&any](const std::string&) {
        any = true;
        return false;
    });
    return any;
}

bool isDataFolderFile(const std::string& dataFolder, const std::string& path)
{
    const auto realPath = [](const std::string& p) -> std::string {
        char real[PATH_MAX];
        return ::realpath(p.c_str(), real) ? std::string(real) : std::string();
    };
    // Where a write to path would land: the file a link leads to, or for a
    // new name the real folder and that name.
    std::string target = realPath(path);
    if (target.empty()) {
        const size_t slash = path.rfind('/');
        const std::string folder = realPath(slash == std::string::npos ? "."
                                                : slash == 0           ? "/"
                                                                       : path.substr(0, slash));
        if (folder.empty())
            return false;
        target = (folder == "/" ? "" : folder) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    const std::string folder = realPath(dataFolder.empty() ? "." : dataFolder);
    const size_t slash = target.rfind('/');
    if (folder.empty() || target.substr(0, std::max<size_t>(slash, 1)) != folder)
        return false;
    const std::string name = target.substr(slash + 1);
    return name == "zvm.ini" || !archiveBaseNameOf(name).empty();
}

}  // namespace zentavo

// Arbitrary bytes as archive lines and as a whole archive file. Besides not
// crashing, the archive must settle: what one rewrite produces, the next
// rewrite reproduces byte for byte, so no reading loses a line.

#include "transactions/TransactionList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using zentavo::Transaction;
using zentavo::TransactionList;

const std::string kBase = "0123456789_12345678";

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const std::string& folder()
{
    static const std::string path = [] {
        // tmpfs where there is one: the archive is flushed on every save.
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "zentavo-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A line that reads is written in a normal form, which reads back to itself.
void checkLine(std::string_view line)
{
    Transaction first(0.0);
    if (!first.parseArchiveLine(line, {}))
        return;
    const std::string written = first.formatArchiveLine({','});
    if (written.size() >= 255)
        return;  // cut to the line limit: no longer a line of this transaction
    Transaction second(0.0);
    check(second.parseArchiveLine(written, {}));
    check(second.formatArchiveLine({','}) == written);
    check(second.fromArchive && second.sortKey == first.sortKey);
}

// Loads and rewrites the archive, returning what was written.
std::string rewrite(size_t& records)
{
    TransactionList list;
    const zentavo::FileResult read = list.loadArchive(folder(), kBase, {});
    check(read.ok() || read.error == zentavo::FileError::Missing);
    list.sort();
    check(list.saveArchive(folder(), kBase, {}).ok());
    records = list.size();
    list.markGaps();
    return readFile(zentavo::archivePath(folder(), kBase));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        checkLine(text.substr(start, end - start));
        start = end + 1;
    }

    std::ofstream(zentavo::archivePath(folder(), kBase), std::ios::binary | std::ios::trunc) << text;
    size_t first = 0, second = 0, third = 0;
    rewrite(first);
    const std::string settled = rewrite(second);
    check(rewrite(third) == settled);
    check(second == third);
    return 0;
}

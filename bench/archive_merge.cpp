// The merge after a card reading with a large archive: load, sort, save (a
// flushed temporary file renamed over the archive) and gap marking.
//
//   build/bench/bench_archive_merge [--benchmark_filter=Merge]

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "transactions/CardMerge.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zentavo {
namespace {

// Each benchmark builds a History of its argument's size: a fresh temporary folder holding a saved
// archive of generated transactions, plus the card's load and debit log entries taken from that
// archive. The benchmark then times its own part of the work, and the History destructor deletes
// the folder when the benchmark function returns. kBase is the archive base name passed to every
// save, load and merge, so all of them address the same archive file.
const std::string kBase = "0123456789_12345678";

// A card's history of `lines` transactions, one an hour from 1 January 2001
// on, whose balance chain holds, and the card holding its last 3 loads and
// last 15 debits, all of which the archive has seen before.
struct History {
    std::string folder;
    std::vector<LoadEntry> loads;
    std::vector<DebitEntry> debits;

    explicit History(int lines)
    {
        // mkdtemp writes the unique name over the XXXXXX in place, so it needs a writable buffer;
        // aborting on failure stops a benchmark that would have no folder.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zentavo-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        folder = tmpl;

        // Seeding with the line count gives every run of one size the same history.
        std::mt19937 random{uint32_t(lines)};
        TransactionList archive;
        int64_t balance = 0;
        const double start = makeTimestamp(2001, 1, 1, 0, 0, 0);
        for (int i = 0; i < lines; ++i) {
            Transaction r;
            // A balance under 2000 cents forces a load, so a debit always has a balance of at
            // least 2000 and balance / 4 is at least 500: the modulo never divides by zero and a
            // debit never empties the card.
            const bool load = balance < 2000 || random() % 6 == 0;
            const int64_t amount = load ? 5000 + int64_t(random() % 20000) : 1 + int64_t(random() % (balance / 4));
            balance += load ? amount : -amount;
            r.kind = load ? TransactionKind::Load : TransactionKind::Debit;
            r.timestamp = start + i / 24.0;  // whole hours stay exact
            r.amount = amountFromCents(amount);
            r.balance = amountFromCents(balance);
            (load ? r.loadTerminalId : r.debitTerminalId) = load ? "1234567890123456" : "1234567890123456789";
            archive.append(r);
        }
        if (!archive.saveArchive(folder, kBase, {}))
            std::abort();

        // Walking back from the newest record fills loads and debits with the latest
        // kLoadLogEntries and kDebitLogEntries entries, newest first, as a card holds them.
        for (auto it = archive.end(); it != archive.begin();) {
            const Transaction& r = *--it;
            LogEntry e;
            e.valid = true;
            e.operation = r.kind == TransactionKind::Load ? "Laden" : "Abbuchen";
            e.amount = r.amount;
            e.balance = r.balance;
            e.timestamp = r.timestamp;
            // Each record sets only one of the two terminal ids, so the concatenation yields the
            // one that is set.
            e.terminalId = r.loadTerminalId + r.debitTerminalId;
            if (r.kind == TransactionKind::Load && loads.size() < kLoadLogEntries)
                loads.push_back(LoadEntry{e});
            if (r.kind == TransactionKind::Debit && debits.size() < kDebitLogEntries)
                debits.push_back(DebitEntry{e});
        }
    }
    ~History() { std::filesystem::remove_all(folder); }
};

void BM_MergeCardWithArchive(benchmark::State& state)
{
    History history(int(state.range(0)));
    TransactionList list;
    // The same list is kept across iterations, so every merge after the first starts from the
    // previous iteration's result.
    for (auto _ : state) {
        mergeCardTransactions(list, history.loads, history.debits, true, history.folder, kBase, {});
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["records"] = double(state.range(0));
}
BENCHMARK(BM_MergeCardWithArchive)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The parts on their own, to see where the time goes.
void BM_LoadArchive(benchmark::State& state)
{
    History history(int(state.range(0)));
    for (auto _ : state) {
        TransactionList list;
        if (!list.loadArchive(history.folder, kBase, {})) {
            state.SkipWithError("the archive cannot be read");
            break;
        }
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();  // freeing the records is not part of loading
        list.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadArchive)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveArchive(benchmark::State& state)
{
    History history(int(state.range(0)));
    TransactionList list;
    if (!list.loadArchive(history.folder, kBase, {}))
        state.SkipWithError("the archive cannot be read");
    for (auto _ : state)
        benchmark::DoNotOptimize(list.saveArchive(history.folder, kBase, {}));
}
BENCHMARK(BM_SaveArchive)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortAndMarkGaps(benchmark::State& state)
{
    History history(int(state.range(0)));
    for (auto _ : state) {
        // Loading is paused out, so only sort and markGaps are timed, each on a freshly loaded,
        // unsorted list.
        state.PauseTiming();
        TransactionList list;
        if (!list.loadArchive(history.folder, kBase, {})) {
            state.SkipWithError("the archive cannot be read");
            break;
        }
        state.ResumeTiming();
        list.sort();
        list.markGaps();
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortAndMarkGaps)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentavo

// Generates main, which takes the benchmark flags such as --benchmark_filter.
BENCHMARK_MAIN();

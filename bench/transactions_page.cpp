// How long the transactions page takes to fill with a large archive and to
// sort it by each column: the user must see no stall with 10,000 records.

#include "geldkarte/Timestamp.h"
#include "transactions/TransactionList.h"
#include "ui/pages/TransactionsPage.h"

#include <QApplication>
#include "bench/qt_bench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// A list of n loads and debits over the years, as an archive of that size gives it.
void fillList(TransactionList& list, int n)
{
    for (int i = 0; i < n; ++i) {
        Transaction r;
        r.kind = i % 5 == 0 ? TransactionKind::Load : TransactionKind::Debit;
        r.operation = r.kind == TransactionKind::Load ? "Laden" : "Abbuchen";
        r.timestamp = makeTimestamp(2002 + i / 3000, 1 + i / 250 % 12, 1 + i % 28, i % 24, i % 60, i % 59);
        r.amount = 0.5 + (i * 37 % 4000) / 100.0;
        r.balance = (i * 91 % 20000) / 100.0;
        r.debitTerminalId = std::to_string(2800000000000000000ULL + unsigned(i % 40));
        r.loadTerminalId = std::to_string(7605010100000000ULL + unsigned(i % 7));
        r.fromArchive = i < n - 18;
        list.append(r);
    }
    list.markGaps();
}

QString name(const QString& terminal)
{
    return terminal.endsWith('7') ? QStringLiteral("Bäckerei") : QString();
}

void fillPage(benchmark::State& state)
{
    TransactionList list;
    fillList(list, int(state.range(0)));
    TransactionsPage page;
    for (auto _ : state) {
        page.fill(list, name, false);
        benchmark::DoNotOptimize(page.model().rowCount());
    }
}
BENCHMARK(fillPage)->Arg(1000)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void sortByColumn(benchmark::State& state)
{
    TransactionList list;
    fillList(list, 10000);
    TransactionsPage page;
    page.fill(list, name, false);
    const int column = int(state.range(0));
    for (auto _ : state) {
        page.columnClicked(column);  // ascending, then descending on the next round
        benchmark::DoNotOptimize(page.model().rows().front().record);
    }
}
BENCHMARK(sortByColumn)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}

// The merge of the card's logs with its archive file, through real files in a
// temporary folder: what the list shows and what the file holds afterwards,
// also when the file is damaged, cannot be written, or the program dies while
// writing it.

#include "card_logs.h"
#include "transactions/ShownText.h"
#include "tests/testkit/testkit.h"
#include "transactions/ArchiveFolder.h"
#include "transactions/CardMerge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentavo {
namespace {

namespace fs = std::filesystem;
using testcard::CardLogs;
using testcard::eur;

const std::string kBase = "0123456789_12345678";

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// One row per record: what the transactions page would show of it, in EUR.
std::vector<std::string> shown(const TransactionList& list)
{
    const AmountView view{list.currency(), Currency::EUR, ','};
    std::vector<std::string> rows;
    for (const Transaction& r : list) {
        std::string row = r.operation + " " + recordAmountText(r, view) + " " + recordBalanceText(r, view) + " " +
            (r.negative ? "-" : "+") + (r.fromArchive ? " archive" : "");
        if (r.kind != TransactionKind::Gap)
            row += " " + r.formatArchiveLine({','}).substr(r.formatArchiveLine({','}).find(';') + 3, 19);
        rows.push_back(row);
    }
    return rows;
}

// The two transactions of the example lines, on the card.
CardLogs exampleCard()
{
    CardLogs card;
    card.load(1, {1, 2, 2001, 12, 30, 0}, 5000, 5000);
    card.debit(1, {3, 2, 2001, 9, 15, 7}, 1250, 3750);
    return card;
}

class ArchiveMerge : public testing::Test {
protected:
    std::string archive() const { return archivePath(dir.path(), kBase); }
    std::string archiveText() const { return testkit::readFile(archive()); }

    void merge(const CardLogs& card, bool useArchive = true, const std::string& base = kBase)
    {
        mergeCardTransactions(list, card.loads, card.debits, useArchive, dir.path(), base, {});
    }

    testkit::TempDir dir;
    TransactionList list;
};

TEST_F(ArchiveMerge, TheExampleTransactionsGiveTheExampleLines)
{
    merge(exampleCard());
    EXPECT_EQ(archiveText(), testkit::readFile(testkit::dataPath("archive/two-examples.expected")));
    EXPECT_EQ(shown(list),
              (std::vector<std::string>{
                  "Laden 50,00 EUR 50,00 EUR + 01;02;2001;12;30;00",
                  "Abbuchen 12,50 EUR 37,50 EUR - 03;02;2001;09;15;07",
              }));
}

TEST_F(ArchiveMerge, ReadingTheSameCardTwiceAddsNoLine)
{
    CardLogs card = exampleCard();
    card.debit(2, {2, 2, 2001, 8, 0, 0}, 0, 5000, "1234567890123456789", "Rückbuchen");
    merge(card);
    const std::string first = archiveText();
    const auto firstRows = shown(list);

    merge(card);
    EXPECT_EQ(archiveText(), first);
    EXPECT_EQ(shown(list), firstRows) << "the card's own entries win, with their own operation text";
    EXPECT_EQ(firstRows[1], "Rückbuchen 0,00 EUR 50,00 EUR + 02;02;2001;08;00;00");
}

TEST_F(ArchiveMerge, ATransactionThatLeftTheCardComesBackFromTheArchive)
{
    CardLogs before = exampleCard();
    before.load(1, {1, 2, 2001, 12, 30, 0}, 5000, 5000, "1234567890123456", "Ladefehler");
    merge(before);

    CardLogs after;  // the card has made room: only a new debit is left
    after.debit(1, {4, 2, 2001, 10, 0, 0}, 750, 3000);
    merge(after);
    EXPECT_EQ(shown(list),
              (std::vector<std::string>{
                  "Laden 50,00 EUR 50,00 EUR + archive 01;02;2001;12;30;00",
                  "Abbuchen 12,50 EUR 37,50 EUR - archive 03;02;2001;09;15;07",
                  "Abbuchen 7,50 EUR 30,00 EUR - 04;02;2001;10;00;00",
              }));
    EXPECT_EQ(archiveText(),
              testkit::readFile(testkit::dataPath("archive/two-examples.expected")) +
                  "52;1;04;02;2001;10;00;00;7,50;30,00;1234567890123456789;\r\n");
}

TEST_F(ArchiveMerge, ArchiveRecordsTakeTheCardsCurrentCurrency)
{
    merge(exampleCard());
    list.setCurrency(Currency::DM);
    merge(CardLogs{});
    EXPECT_EQ(shown(list)[0], "Laden 25,56 EUR 25,56 EUR + archive 01;02;2001;12;30;00");
}

TEST_F(ArchiveMerge, UnreadableLinesAreNotShownButSurviveTheRewriteInTheirOrder)
{
    fs::copy_file(testkit::dataPath("archive/damaged.txt"), archive());
    merge(CardLogs{});
    EXPECT_EQ(shown(list),
              (std::vector<std::string>{
                  "Laden 50,00 EUR 50,00 EUR + archive 01;02;2001;12;30;00",
                  "Abbuchen 12,50 EUR 37,50 EUR - archive 03;02;2001;09;15;07",
                  "Abbuchen 7,50 EUR 30,00 EUR - archive 05;02;2001;18;00;00",
              }));
    const std::string expected = testkit::readFile(testkit::dataPath("archive/damaged.expected"));
    EXPECT_EQ(archiveText(), expected);

    merge(CardLogs{});
    EXPECT_EQ(archiveText(), expected) << "a second rewrite keeps them once, not twice";
}

// A line of a kind the program does not know, or with fields after the
// terminal number (a later version may write either), is shown as far as it
// is read, and written back exactly as it stood, also when the card holds the
// same transaction; the other lines are written in the program's own form.
TEST_F(ArchiveMerge, LinesReadOnlyInPartAreShownAndWrittenBackAsTheyStood)
{
    const auto line = [](const std::string& body) { return Transaction::lineChecksum(body) + ";" + body; };
    const std::string unknownKind = line("7;01;02;1999;10;00;00;1.00;5.00;KIND7;");
    const std::string extraFields = line("0;01;02;1999;10;00;02;1.00;5.00;EXTRA;future;field;");
    const std::string plain = line("1;01;02;1999;10;00;01;1.00;4.00;PLAIN;");
    writeFile(archive(), unknownKind + "\r\n" + extraFields + "\n" + plain + "\r\n");
    CardLogs card;
    card.load(1, {1, 2, 1999, 10, 0, 2}, 100, 500, "EXTRA");

    merge(card);
    EXPECT_EQ(shown(list),
              (std::vector<std::string>{
                  "gelöschte Buchung(en) 6,00 EUR 6,00 EUR +",
                  "Abbuchen 1,00 EUR 5,00 EUR - archive 01;02;1999;10;00;00",
                  "Abbuchen 1,00 EUR 4,00 EUR - archive 01;02;1999;10;00;01",
                  "Laden 1,00 EUR 5,00 EUR + 01;02;1999;10;00;02",
              }));
    const std::string expected =
        unknownKind + "\r\n" + line("1;01;02;1999;10;00;01;1,00;4,00;PLAIN;") + "\r\n" + extraFields + "\r\n";
    EXPECT_EQ(archiveText(), expected);
    merge(CardLogs{});
    EXPECT_EQ(archiveText(), expected) << "and so on every rewrite";
}

// The listing summarizes an archive line by line, without the list: it must
// say what reading the whole archive says, ties and repeats included.
TEST_F(ArchiveMerge, ASummaryLineByLineSaysWhatTheWholeReadSays)
{
    const auto line = [](const std::string& body) { return Transaction::lineChecksum(body) + ";" + body + "\r\n"; };
    const std::string a = line("0;01;02;2001;12;30;00;50,00;50,00;1;");
    const std::string b = line("1;01;02;2001;12;30;00;5,00;45,00;2;");  // the same second as a
    const std::string c = line("1;03;02;2001;09;15;07;5,00;40,00;3;");
    const std::string d = line("1;03;02;2001;09;15;07;5,00;35,00;4;");  // the same second as c
    // The listing reads a file a megabyte at a time: lines of every ending,
    // a CR LF split between the first two pieces (read as two ends, it would
    // give an empty line, which counts for nothing), a line across the next.
    constexpr size_t kPiece = size_t(1) << 20;
    std::string many;
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    auto addLines = [&](size_t until) {
        for (int i = int(many.size()); many.size() < until; i += 7) {
            char body[64];
            std::snprintf(body, sizeof body, "1;%02d;02;2001;%02d;%02d;%02d;1,00;%d,00;%d;", 1 + i / 86400 % 28,
                          i / 3600 % 24, i / 60 % 60, i % 60, i % 1000, i % 5);
            many += line(body).substr(0, line(body).size() - 2) + ends[i % 4];
        }
    };
    addLines(kPiece - 200);
    many += std::string(kPiece - 1 - many.size(), 'x') + "\r\n";
    addLines(2 * kPiece - 20);
    many += line("0;01;03;2001;12;00;00;50,00;50,00;straddling;");
    addLines(2 * kPiece + 5000);
    ASSERT_EQ(many.substr(kPiece - 1, 2), "\r\n");
    const std::pair<const char*, std::string> archives[] = {
        {"lines across the pieces of the read", many},
        {"two examples", testkit::readFile(testkit::dataPath("archive/two-examples.expected"))},
        {"damaged lines among them", testkit::readFile(testkit::dataPath("archive/damaged.txt"))},
        {"ties at the start and the end", a + b + c + d},
        {"the same ties the other way round", d + c + b + a},
        {"repeated lines", c + a + c + a + b},
        {"a byte order mark, a kind it does not know",
         "\xEF\xBB\xBF" + a + line("7;02;02;2001;10;00;00;1,00;44,00;x;")},
        {"only blank lines", "\r\n  \r\n"},
        {"no line that reads", "root:x:0:0\n"},
    };
    for (const auto& [name, text] : archives) {
        SCOPED_TRACE(name);
        writeFile(archive(), text);
        TransactionList whole;
        const ArchiveSummary read = readArchive(dir.path(), kBase, {}, whole);
        const ArchiveSummary summary = summarizeArchive(dir.path(), kBase, {});
        EXPECT_EQ(summary.read.error, read.read.error);
        EXPECT_EQ(summary.transactions, read.transactions);
        EXPECT_EQ(summary.unreadableLines, read.unreadableLines);
        EXPECT_EQ(summary.firstTimestamp, read.firstTimestamp);
        EXPECT_EQ(summary.lastTimestamp, read.lastTimestamp);
        EXPECT_EQ(summary.lastBalance, read.lastBalance);
    }
}

// A read that ends by a timeout, or a window that closes, cancels the merge:
// the list is merged, the archive is not written.
TEST_F(ArchiveMerge, ACancelledMergeWritesNothing)
{
    merge(exampleCard());
    const std::string before = archiveText();
    CardLogs fuller = exampleCard();
    fuller.debit(2, {4, 2, 2001, 10, 0, 0}, 100, 3650);
    const std::atomic<bool> cancelled{true};
    mergeCardTransactions(list, fuller.loads, fuller.debits, true, dir.path(), kBase, {}, &cancelled);
    EXPECT_EQ(shown(list).size(), 3u);
    EXPECT_EQ(archiveText(), before);
}

TEST_F(ArchiveMerge, AFileWrittenWithPointsLoadsUnderACommaAndIsRewrittenWithCommas)
{
    TransactionList pointList;
    CardLogs card = exampleCard();
    mergeCardTransactions(pointList, card.loads, card.debits, true, dir.path(), kBase, {'.'});
    ASSERT_NE(archiveText().find("50.00;50.00"), std::string::npos);

    merge(CardLogs{});
    EXPECT_EQ(shown(list).size(), 2u);
    EXPECT_EQ(archiveText(), testkit::readFile(testkit::dataPath("archive/two-examples.expected")));
}

TEST_F(ArchiveMerge, AByteOrderMarkInFrontOfTheFileIsNotPartOfTheFirstLine)
{
    const std::string bom = "\xEF\xBB\xBF";
    writeFile(archive(), bom + testkit::readFile(testkit::dataPath("archive/two-examples.expected")));
    merge(CardLogs{});
    EXPECT_EQ(shown(list).size(), 2u);
    EXPECT_EQ(archiveText(), testkit::readFile(testkit::dataPath("archive/two-examples.expected")));

    // An unreadable first line keeps its mark, so rewrites do not wear it away.
    writeFile(archive(), bom + "Notiz\r\n");
    merge(CardLogs{});
    merge(CardLogs{});
    EXPECT_EQ(archiveText(), bom + "Notiz\r\n");
}

TEST_F(ArchiveMerge, AnEmptyCardWithoutArchiveWritesAnEmptyFile)
{
    merge(CardLogs{});
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(fs::exists(archive()));
    EXPECT_EQ(fs::file_size(archive()), 0u);
}

TEST_F(ArchiveMerge, WithTheOptionOffTheArchiveIsNeitherReadNorWritten)
{
    writeFile(archive(), "52;1;04;02;2001;10;00;00;7,50;30,00;1234567890123456789;\r\n");
    merge(exampleCard(), false);
    EXPECT_EQ(shown(list).size(), 2u);
    EXPECT_EQ(archiveText(), "52;1;04;02;2001;10;00;00;7,50;30,00;1234567890123456789;\r\n");
}

TEST_F(ArchiveMerge, CardEntriesOfOneMomentFollowTheArchivesAndLoadsPrecedeDebits)
{
    const testcard::Moment noon{1, 2, 2001, 12, 0, 0};
    writeFile(archive(),
              Transaction::lineChecksum("1;01;02;2001;12;00;00;1,00;9,00;111;") +
                  ";1;01;02;2001;12;00;00;1,00;9,00;111;\r\n");
    CardLogs card;
    card.debit(1, noon, 100, 8000, "222");
    card.load(3, noon, 100, 9100, "333");
    merge(card);
    std::vector<std::string> terminals;
    for (const Transaction& r : list)
        if (r.kind != TransactionKind::Gap)
            terminals.push_back(r.loadTerminalId + r.debitTerminalId);
    EXPECT_EQ(terminals, (std::vector<std::string>{"111", "333", "222"}));
}

// --- which files the archive may use -------------------------------------------

struct BaseNameCase {
    const char* name;
    std::string base;
};

const BaseNameCase kNotArchiveNames[] = {
    {"an unreadable purse account", "_"},
    {"undecodable digits", "ungültig_ungültig"},
    {"a bank code one digit short", "0123456789_1234567"},
    {"a letter in the account", "012345678A_12345678"},
    {"no underscore", "0123456789-12345678"},
};

class ArchiveBaseNames : public ArchiveMerge, public testing::WithParamInterface<BaseNameCase> { };

TEST_P(ArchiveBaseNames, OnlyAccountAndBankCodeNameAnArchive)
{
    const std::string path = archivePath(dir.path(), GetParam().base);
    const std::string someoneElses = "52;1;04;02;2001;10;00;00;7,50;30,00;1234567890123456789;\r\n";
    writeFile(path, someoneElses);
    merge(exampleCard(), true, GetParam().base);
    EXPECT_EQ(shown(list).size(), 2u) << "the card's own entries still show";
    EXPECT_EQ(testkit::readFile(path), someoneElses) << "nothing read, nothing written";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveBaseNames, testing::ValuesIn(kNotArchiveNames), testkit::CaseName{});

TEST(archiveBaseName, IsAccountUnderscoreBankCode)
{
    PurseAccount purse;
    purse.accountNumber = "0123456789";
    purse.bankCode = "12345678";
    EXPECT_EQ(archiveBaseName(purse), kBase);
    EXPECT_TRUE(isArchiveBaseName(archiveBaseName(purse)));
    EXPECT_EQ(archiveBaseName(PurseAccount{}), "_");
    EXPECT_FALSE(isArchiveBaseName(archiveBaseName(PurseAccount{})));
}

// --- writes that fail -----------------------------------------------------------

// Failures the real file system produces, even for root (whom permissions do
// not stop). Each leaves the old file and the list as they were.
enum class Obstacle {
    FolderIsAFile,
    ArchiveNameIsAFolder,
    ReadOnlyFolder,
    ReadOnlyFile,
    DiskFull,
    LinkToAnotherName,    // a link planted to any file the user may write
    LinkOfAnotherUser,    // root only: a link another user made
    TargetOfAnotherUser,  // root only: a link to another user's archive
};

struct FailedWriteCase {
    const char* name;
    Obstacle obstacle;
};

const FailedWriteCase kFailedWrites[] = {
    {"the folder replaced by a file", Obstacle::FolderIsAFile},
    {"the archive name taken by a folder with files", Obstacle::ArchiveNameIsAFolder},
    {"a read-only folder", Obstacle::ReadOnlyFolder},
    {"a read-only archive", Obstacle::ReadOnlyFile},
    {"a full disk", Obstacle::DiskFull},
    {"a link to a file of another name", Obstacle::LinkToAnotherName},
    {"a link of another user", Obstacle::LinkOfAnotherUser},
    {"a link to another user's file", Obstacle::TargetOfAnotherUser},
};

class FailedArchiveWrite : public ArchiveMerge, public testing::WithParamInterface<FailedWriteCase> {
protected:
    // A card with more on it than the archive holds, so a write would change it.
    static CardLogs fullerCard()
    {
        CardLogs card = exampleCard();
        for (int p = 2; p <= 15; ++p)
            card.debit(p, {2, 2, 2001, 8, p, 0}, 1, 5000);
        return card;
    }
};

TEST_P(FailedArchiveWrite, LeavesTheOldFileAndTheList)
{
    const Obstacle obstacle = GetParam().obstacle;
    // A read-only archive or folder is left alone for root too.
    if ((obstacle == Obstacle::LinkOfAnotherUser || obstacle == Obstacle::TargetOfAnotherUser) && geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t kNobody = 65534;

    // What a working folder shows and writes, for comparison.
    merge(exampleCard());
    const std::string old = archiveText();
    merge(fullerCard());
    const auto rows = shown(list);
    writeFile(archive(), old);

    std::string folder = dir.path();
    switch (obstacle) {
    case Obstacle::FolderIsAFile:
        folder = dir.file("not-a-folder");
        writeFile(folder, "x");
        break;
    case Obstacle::ArchiveNameIsAFolder:
        fs::remove(archive());
        fs::create_directory(archive());
        writeFile(archive() + "/inside", "x");
        break;
    case Obstacle::ReadOnlyFolder:
        chmod(dir.path().c_str(), 0555);
        break;
    case Obstacle::ReadOnlyFile:
        chmod(archive().c_str(), 0444);
        break;
    case Obstacle::DiskFull:
        break;
    case Obstacle::LinkToAnotherName:
    case Obstacle::LinkOfAnotherUser:
    case Obstacle::TargetOfAnotherUser: {
        fs::create_directory(dir.file("elsewhere"));
        const std::string target =
            dir.file(obstacle == Obstacle::LinkToAnotherName ? "elsewhere/.profile" : "elsewhere/" + kBase + ".txt");
        fs::rename(archive(), target);
        fs::create_symlink(target, archive());
        if (obstacle == Obstacle::LinkOfAnotherUser) {
            ASSERT_EQ(lchown(archive().c_str(), kNobody, kNobody), 0);
        }
        if (obstacle == Obstacle::TargetOfAnotherUser) {
            ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
        }
        break;
    }
    }
    std::vector<std::string> namesBefore;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() != ".lock")
            namesBefore.push_back(e.path().filename());

    const CardLogs card = fullerCard();
    if (obstacle == Obstacle::DiskFull) {
        // The file size limit makes write() fail with EFBIG, as a full disk
        // fails it; in a child, so the limit stays there.
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256, 256};
            setrlimit(RLIMIT_FSIZE, &limit);
            TransactionList childList;
            mergeCardTransactions(childList, card.loads, card.debits, true, dir.path(), kBase, {});
            _exit(shown(childList) == rows ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the list differs from a working folder's";
    } else {
        mergeCardTransactions(list, card.loads, card.debits, true, folder, kBase, {});
        EXPECT_EQ(shown(list), rows);
        EXPECT_FALSE(list.saveArchive(folder, kBase, {}));
    }
    chmod(dir.path().c_str(), 0755);

    if (obstacle != Obstacle::ArchiveNameIsAFolder) {
        EXPECT_EQ(archiveText(), old);  // through the link, where there is one
    }
    std::vector<std::string> namesAfter;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() != ".lock")  // the lock stays for the next merge
            namesAfter.push_back(e.path().filename());
    std::sort(namesBefore.begin(), namesBefore.end());
    std::sort(namesAfter.begin(), namesAfter.end());
    EXPECT_EQ(namesAfter, namesBefore) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedArchiveWrite, testing::ValuesIn(kFailedWrites), testkit::CaseName{});

// Every save writes a temporary file of a name of its own, so what stands at
// a name an earlier version used (or another program's save) is no obstacle
// and stays as it is.
TEST_F(ArchiveMerge, AFolderAtTheOldTemporaryNameIsNoObstacle)
{
    fs::create_directory(archive() + ".tmp");
    writeFile(archive() + ".tmp/inside", "x");
    merge(exampleCard());
    EXPECT_EQ(archiveText(), testkit::readFile(testkit::dataPath("archive/two-examples.expected")));
    EXPECT_EQ(testkit::readFile(archive() + ".tmp/inside"), "x");
}

TEST_F(ArchiveMerge, AnArchiveKeptElsewhereThroughALinkStaysThere)
{
    testkit::TempDir elsewhere;
    const std::string target = elsewhere.file(kBase + ".txt");
    writeFile(target, "");
    fs::create_symlink(target, archive());
    merge(exampleCard());
    EXPECT_TRUE(fs::is_symlink(archive()));
    EXPECT_EQ(testkit::readFile(target), testkit::readFile(testkit::dataPath("archive/two-examples.expected")));
}

// --- a crash while writing ------------------------------------------------------

TEST_F(ArchiveMerge, BeforeTheRenameTheOldFileIsWholeAndTheNewOneComplete)
{
    merge(exampleCard());
    const std::string old = archiveText();
    CardLogs card = exampleCard();
    card.debit(2, {4, 2, 2001, 10, 0, 0}, 750, 3000);

    std::string seenArchive, seenTemporary;
    list.beforeArchiveReplaced = [&](const std::string& temp) {
        seenArchive = archiveText();
        seenTemporary = testkit::readFile(temp);
    };
    merge(card);
    EXPECT_EQ(seenArchive, old);
    EXPECT_EQ(seenTemporary, archiveText());
    EXPECT_NE(archiveText(), old);
}

TEST_F(ArchiveMerge, AProcessKilledBetweenWritingAndRenamingLeavesTheOldFile)
{
    merge(exampleCard());
    const std::string old = archiveText();
    CardLogs card = exampleCard();
    card.debit(2, {4, 2, 2001, 10, 0, 0}, 750, 3000);

    const pid_t child = fork();
    if (child == 0) {
        TransactionList childList;
        childList.beforeArchiveReplaced = [](const std::string&) { _exit(0); };  // dies right here
        mergeCardTransactions(childList, card.loads, card.debits, true, dir.path(), kBase, {});
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(archiveText(), old);

    // The next reading starts from the old file and finishes the job; the
    // temporary file the dead process left is cleared away.
    merge(card);
    EXPECT_EQ(shown(list).size(), 3u);
    EXPECT_NE(archiveText().find("7,50;30,00"), std::string::npos);
    EXPECT_FALSE(fs::exists(archive() + ".tmp"));
}

// --- the index behind contains ------------------------------------------------

Transaction indexed(double amount, const char* terminal, const char* operation = "Laden")
{
    Transaction r(36892.5);
    r.amount = amount;
    r.balance = 10;
    r.loadTerminalId = terminal;
    r.operation = operation;
    return r;
}

TEST(TransactionIndex, ContainsAnswersAsAScanWouldThroughAppendsSortsCopiesAndClear)
{
    TransactionList list;
    list.append(indexed(5, "2"));
    list.append(indexed(0.0, "1"));
    list.append(indexed(0.0, "1", "Ladefehler"));  // the same transaction again

    Transaction probe = indexed(-0.0, "1", "anything");
    EXPECT_TRUE(list.contains(probe)) << "-0 and 0 are the same amount; the operation does not count";
    probe.loadTerminalId = "12";
    EXPECT_FALSE(list.contains(probe));
    probe.loadTerminalId = "1";
    probe.kind = TransactionKind::Debit;
    EXPECT_FALSE(list.contains(probe));
    probe.kind = TransactionKind::Load;

    list.sort();
    EXPECT_TRUE(list.contains(probe)) << "sorting moves the records; every one stays found";
    const TransactionList copy = list;
    list.clear();
    EXPECT_FALSE(list.contains(probe));
    EXPECT_TRUE(copy.contains(probe)) << "a copy keeps an index of its own records";
    EXPECT_TRUE(copy.contains(indexed(5, "2")));
}

// Random appends, sorts, gap marks and copies over a small pool of
// transactions, so that twins are common; after each step contains must agree
// with a scan.
TEST(TransactionIndex, ContainsAgreesWithAScanThroughThousandsOfChanges)
{
    std::mt19937 random(3750);
    auto make = [&] {
        Transaction r(36892.0 + double(random() % 7));
        r.kind = random() % 2 ? TransactionKind::Load : TransactionKind::Debit;
        r.amount = eur(int64_t(random() % 3));
        r.balance = eur(int64_t(random() % 3));
        r.debitTerminalId = random() % 2 ? "1234567890123456789" : "";
        r.sortKey = timestampKey(r.timestamp);
        return r;
    };
    auto scan = [](const TransactionList& list, const Transaction& probe) {
        return std::any_of(list.begin(), list.end(), [&](const Transaction& r) { return r.sameTransaction(probe); });
    };
    auto list = std::make_unique<TransactionList>();
    for (int step = 0; step < 5000; ++step) {
        const unsigned op = random() % 20;
        if (op < 14)
            list->append(make());
        else if (op < 16)
            list->sort();
        else if (op < 18)
            list->markGaps();  // gap entries go in front of the records
        else if (op < 19)
            list = std::make_unique<TransactionList>(*list);
        else
            list->clear();
        const Transaction probe = make();
        ASSERT_EQ(list->contains(probe), scan(*list, probe)) << "after step " << step;
    }
}

// The list keeps copies: a record changed after it went in changes nothing
// the list holds or finds.
TEST(TransactionIndex, TheListKeepsACopyOfEveryRecord)
{
    TransactionList list;
    Transaction r(36892.5);
    r.amount = eur(100);
    list.append(r);
    r.amount = eur(200);
    EXPECT_FALSE(list.contains(r));
    r.amount = eur(100);
    EXPECT_TRUE(list.contains(r));
    EXPECT_EQ(list[0].amount, eur(100));
}

}  // namespace
}  // namespace zentavo

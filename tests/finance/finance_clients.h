#pragma once
// What finance programs read from an OFX or a QIF file, through the
// libraries and tools they use, as Debian packages them: libofx's ofxdump
// (GnuCash, KMyMoney), AqBanking's command line (GnuCash and KMyMoney for
// German banks' formats) and Perl's Finance::QIF.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testfinance {

// A German desktop's time zone, written out so that it needs no tzdata.
inline constexpr const char* kGermanTime = "CET-1CEST,M3.5.0,M10.5.0/3";

// The test's process, and the clients it starts, in German time while it lives.
struct GermanTime {
    GermanTime()
    {
        setenv("TZ", kGermanTime, 1);
        tzset();
    }
    ~GermanTime()
    {
        unsetenv("TZ");
        tzset();
    }
    GermanTime(const GermanTime&) = delete;
    GermanTime& operator=(const GermanTime&) = delete;
};

// One transaction as a client read it; a field the client does not give is empty.
struct Booking {
    std::string date;    // dd.mm.yyyy
    std::string time;    // hh:mm:ss (OFX through libofx only)
    std::string amount;  // "-2.85"
    std::string payee;
    std::string memo;
    std::string id;  // OFX FITID, QIF number
    bool operator==(const Booking&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Booking& b)
{
    return out << "{" << b.date << " " << b.time << " " << b.amount << " '" << b.payee << "' '" << b.memo << "' "
               << b.id << "}";
}

struct Statement {
    std::string bankCode;
    std::string accountNumber;
    std::string currency;
    std::vector<Booking> bookings;
    std::string balance;         // "135.45"
    std::string balanceDate;     // dd.mm.yyyy (empty where the format has none)
    std::string openingBalance;  // QIF: the opening balance's amount
    std::string problems;        // what the client said went wrong, or could not be read
};

// Standard output of command (run by the shell); its standard error (kept
// in the file errors meanwhile) and a failing exit status go to problems.
inline std::string run(const std::string& command, const std::string& errors, std::string& problems)
{
    // In the locale every system has: a client's own words stay out of the way.
    FILE* pipe = popen(("LC_ALL=C.UTF-8 " + command + " 2>'" + errors + "'").c_str(), "r");
    std::string out;
    if (!pipe) {
        problems += "cannot run " + command;
        return out;
    }
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    if (pclose(pipe) != 0)
        problems += "failed: " + command + "\n";
    std::ifstream err(errors);
    std::stringstream text;
    text << err.rdbuf();
    problems += text.str();
    std::remove(errors.c_str());
    return out;
}

// "Wed Jan  8 12:31:07 2003 CET" (ctime's form, local time) as "08.01.2003" and "12:31:07".
inline void splitCtime(const std::string& text, std::string& date, std::string& time)
{
    std::tm t{};
    if (!strptime(text.c_str(), "%a %b %d %H:%M:%S %Y", &t))
        return;
    char d[16], h[16];
    std::strftime(d, sizeof d, "%d.%m.%Y", &t);
    std::strftime(h, sizeof h, "%H:%M:%S", &t);
    date = d;
    time = h;
}

// libofx's ofxdump, which prints each entity libofx hands to a finance
// program. Its one note on standard error (OpenSP and UTF-8) is no problem.
inline Statement readWithOfxdump(const std::string& path)
{
    Statement s;
    std::string errors;
    std::istringstream out(run("ofxdump '" + path + "'", path + ".err", errors));
    if (errors.find("failed:") != std::string::npos)
        s.problems = errors;
    for (std::string line; std::getline(out, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        const std::string value = line.substr(colon + 2);
        if (key == "Bank ID")
            s.bankCode = value;
        else if (key == "Account #")
            s.accountNumber = value;
        else if (key == "Default Currency")
            s.currency = value;
        else if (key == "Ledger balance")
            s.balance = value;
        else if (key == "Ledger balance date") {
            std::string time;
            splitCtime(value, s.balanceDate, time);
        } else if (key == "Date posted") {
            s.bookings.emplace_back();
            splitCtime(value, s.bookings.back().date, s.bookings.back().time);
        } else if (s.bookings.empty()) {
            continue;
        } else if (key == "Total money amount")
            s.bookings.back().amount = value;
        else if (key == "Financial institution's ID for this transaction")
            s.bookings.back().id = value;
        else if (key == "Name of payee or transaction description")
            s.bookings.back().payee = value;
        else if (key == "Extra transaction information (memo)")
            s.bookings.back().memo = value;
    }
    return s;
}

// AqBanking's OFX importer, as a finance program calls it, the result read
// back with its own list commands. AqBanking keeps settings in the home
// folder of the password database: shim (a library loaded first) gives it
// folder as its home, so that nothing is written outside it.
inline Statement readWithAqBanking(const std::string& path, const std::string& folder, const std::string& shim)
{
    Statement s;
    const std::string cli = "HOME='" + folder + "' LD_PRELOAD='" + shim + "' aqbanking-cli -D '" + folder + "/aq' ";
    const std::string context = folder + "/statement.ctx";
    std::string ignored;  // AqBanking talks about its first setup on standard error
    run(cli + "import --importer=ofx --profile=default -f '" + path + "' -c '" + context + "'", path + ".err", ignored);
    if (ignored.find("failed:") != std::string::npos)
        s.problems += ignored;
    std::string listed;
    std::istringstream transactions(
        run(cli + "listtrans -c '" + context +
                "' -T '$(dateOrValutaDateAsString)\t$(valueAsString)\t$(remoteName)\t$(purposeInOneLine)\t$(fiId)'",
            path + ".err", listed));
    for (std::string line; std::getline(transactions, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        f.resize(5);
        s.bookings.push_back({f[0], "", f[1], f[2], f[3], f[4]});
    }
    std::istringstream balances(
        run(cli + "listbal -c '" + context + "' -T '$(bankcode)\t$(accountnumber)\t$(dateAsString)\t$(valueAsString)'",
            path + ".err", listed));
    std::string line;
    std::getline(balances, line);
    std::istringstream fields(line);
    std::getline(fields, s.bankCode, '\t');
    std::getline(fields, s.accountNumber, '\t');
    std::getline(fields, s.balanceDate, '\t');
    std::getline(fields, s.balance, '\t');
    if (listed.find("failed:") != std::string::npos)
        s.problems += listed;
    return s;
}

// Perl's Finance::QIF: the account record, the opening balance and every
// transaction; any warning it gives is a problem.
inline Statement readWithFinanceQif(const std::string& path)
{
    Statement s;
    const std::string script = path + ".pl";
    std::ofstream(script) << "use strict; use warnings; use Finance::QIF;\n"
                             "my $qif = Finance::QIF->new(file => $ARGV[0]);\n"
                             "while (my $r = $qif->next) {\n"
                             "  print join(\"\\x1f\", map { $_ // '' } $r->{header}, $r->{name}, $r->{type},\n"
                             "    $r->{description}, $r->{balance}, $r->{date}, $r->{transaction}, $r->{number},\n"
                             "    $r->{payee}, $r->{memo}, $r->{category}, $r->{status}), \"\\x1e\";\n"
                             "}\n";
    std::istringstream out(run("perl '" + script + "' '" + path + "'", path + ".err", s.problems));
    for (std::string record; std::getline(out, record, '\x1e');) {
        std::vector<std::string> f;
        std::istringstream fields(record);
        for (std::string field; std::getline(fields, field, '\x1f');)
            f.push_back(field);
        f.resize(12);
        const std::string& header = f[0];
        if (header == "Account") {
            // "GeldKarte, Konto 0012345678, BLZ 76050101, Guthaben am 19.03.2003 ..."
            const std::string& d = f[3];
            auto after = [&d](const std::string& word) {
                const size_t at = d.find(word);
                return at == std::string::npos
                    ? std::string()
                    : d.substr(at + word.size(), d.find_first_of(", ", at + word.size()) - at - word.size());
            };
            s.accountNumber = after("Konto ");
            s.bankCode = after("BLZ ");
            s.balanceDate = after("Guthaben am ");
            s.balance = f[4];
        } else if (header == "Type:Bank" && f[8] == "Opening Balance") {
            s.openingBalance = f[6];
        } else if (header == "Type:Bank") {
            s.bookings.push_back({f[5], "", f[6], f[8], f[9], f[7]});
        } else {
            s.problems += "unexpected record " + header + "\n";
        }
    }
    return s;
}

}  // namespace testfinance

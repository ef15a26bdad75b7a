#pragma once
// Reads a CSV file the way another program would: with Python's csv module,
// ";" between fields, the byte-order mark taken off by the utf-8-sig codec.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace testcsv {

using Rows = std::vector<std::vector<std::string>>;

// The rows Python reads from the file; empty when Python fails on it.
inline Rows readWithPython(const std::string& csvPath)
{
    const std::string script = csvPath + ".py";
    // Fields and rows come back between ASCII unit and record separators,
    // which no field of ours holds.
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                             "    for row in csv.reader(f, delimiter=';', strict=True):\n"
                             "        sys.stdout.write('\\x1f'.join(row) + '\\x1e')\n";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + csvPath + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    if (pclose(pipe) != 0)
        return {};
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    for (char c : out) {
        if (c == '\x1f') {
            row.push_back(field);
            field.clear();
        } else if (c == '\x1e') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

}  // namespace testcsv

#pragma once
// The words of a PDF file with their boxes in millimetres from the top left
// corner of their page, as poppler's pdftotext -bbox reads them.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testkit {

struct PdfWord {
    int page = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

inline double pointsToMm(double pt)
{
    return pt * 25.4 / 72;
}

// Empty when pdftotext cannot read the file.
inline std::vector<PdfWord> readPdfWords(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, pointsToMm(m.captured(1).toDouble()), pointsToMm(m.captured(2).toDouble()),
                         pointsToMm(m.captured(3).toDouble()), pointsToMm(m.captured(4).toDouble()),
                         QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText()});
    }
    // In reading order: page, line (words of one line share their top), left to right.
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        const long ya = std::lround(a.yMin * 10), yb = std::lround(b.yMin * 10);
        return a.page != b.page ? a.page < b.page : ya != yb ? ya < yb : a.xMin < b.xMin;
    });
    return words;
}

}  // namespace testkit

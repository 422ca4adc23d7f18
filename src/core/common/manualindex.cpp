/*
 * Reads the HTML manual in a folder into a table of contents and searches its text, using Qt
 * regular expressions rather than an HTML parser. ManualContents fixes the page order and calls
 * ReadContents for each page's title and id-bearing second-level headings. SearchManual walks that
 * same order, rereads each page, flattens it through ManualPlainText and keeps pages holding every
 * word. StripTags and DecodeEntities are shared by titles, headings and plain text.
 */
#include "common/manualindex.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {

QString ReadPage(const QString& path)
{
    QFile file(path);
    // A missing or unreadable page reads as empty text, so it still gets an entry, titled with its
    // file name.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString DecodeEntities(QString text)
{
    // &amp; comes last so that "&amp;lt;" ends as "&lt;" and is not decoded a second time into
    // "<".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"},
    };
    for (const auto& [entity, character] : kEntities)
        text.replace(QLatin1String(entity), QLatin1String(character));
    return text;
}

QString StripTags(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // simplified() folds the whitespace and line breaks left where tags were into single spaces
    // and trims the ends.
    return DecodeEntities(QString(html).remove(tag)).simplified();
}

QString FirstMatch(const QString& html, const char* pattern)
{
    // The non-greedy capture with DotMatchesEverything lets an element span lines yet stop at its
    // first closing tag.
    const QRegularExpression re(QLatin1String(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? StripTags(m.captured(1)) : QString();
}

ManualPage ReadContents(const QString& folder, const QString& file)
{
    const QString html = ReadPage(folder + QLatin1Char('/') + file);
    ManualPage page;
    page.file = file.toStdString();
    QString title = FirstMatch(html, "<h1[^>]*>(.*?)</h1>");
    if (title.isEmpty())
        title = FirstMatch(html, "<title>(.*?)</title>");
    page.title = (title.isEmpty() ? file : title).toStdString();
    // Only h2 elements with a double-quoted id are kept; an h2 without an id is not listed.
    static const QRegularExpression heading(QStringLiteral("<h2[^>]*\\bid=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        page.headings.push_back({m.captured(1).toStdString(), StripTags(m.captured(2)).toStdString()});
    }
    return page;
}

} // namespace

std::string ManualPlainText(const std::string& html)
{
    QString text = QString::fromStdString(html);
    // The head goes first so that its <title> text does not remain in the plain text once the tags
    // are stripped.
    static const QRegularExpression head(QStringLiteral("<head.*?</head>"), QRegularExpression::CaseInsensitiveOption |
                                                                               QRegularExpression::DotMatchesEverythingOption);
    text.remove(head);
    return StripTags(text).toStdString();
}

std::vector<ManualPage> ManualContents(const std::string& folder)
{
    const QString dir = QString::fromStdString(folder);
    QStringList order;
    if (QFile::exists(dir + QStringLiteral("/index.html"))) {
        order << QStringLiteral("index.html");
        // Only names of lower-case letters, digits and hyphens ending in .html match, so links
        // with a path or an anchor are skipped; missing files are left out and a repeated link
        // keeps its first place.
        static const QRegularExpression link(QStringLiteral("href=\"([a-z0-9-]+\\.html)\""));
        for (auto it = link.globalMatch(ReadPage(dir + QStringLiteral("/index.html"))); it.hasNext();) {
            const QString file = it.next().captured(1);
            if (!order.contains(file) && QFile::exists(dir + QLatin1Char('/') + file))
                order << file;
        }
    }
    // Pages the index did not link follow in name order, each listed once.
    for (const QString& file : QDir(dir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (!order.contains(file))
            order << file;
    std::vector<ManualPage> pages;
    for (const QString& file : order)
        pages.push_back(ReadContents(dir, file));
    return pages;
}

std::vector<ManualMatch> SearchManual(const std::string& folder, const std::string& words)
{
    // SkipEmptyParts ignores repeated spaces; a text of only spaces gives no words and so no
    // matches.
    const QStringList wanted = QString::fromStdString(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<ManualMatch> matches;
    if (wanted.isEmpty())
        return matches;
    const QString dir = QString::fromStdString(folder);
    for (const ManualPage& page : ManualContents(folder)) {
        const QString text =
            QString::fromStdString(ManualPlainText(ReadPage(dir + QLatin1Char('/') + QString::fromStdString(page.file)).toStdString()));
        const bool all = std::all_of(wanted.begin(), wanted.end(),
                                     [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); });
        if (all)
            matches.push_back({page.file, page.title, static_cast<int>(text.count(wanted.first(), Qt::CaseInsensitive))});
    }
    // The stable sort keeps contents order among pages with equal counts.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const ManualMatch& a, const ManualMatch& b) { return a.count > b.count; });
    return matches;
}

} // namespace corvane

/*
 * Turns CLI results into JSON: UTF-8 strings and string arrays, two-decimal rounding, the
 * document's link settings, and one compact line written to stdout.
 */
#include "jsonoutput.h"

#include "configdoc/corvanedoc.h"
#include "configdoc/valuerecords.h"

#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace corvane::cli {

// The explicit length lets the view hold text that is not null-terminated.
QString JsonText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QJsonValue JsonTextOrNull(const std::optional<std::string>& utf8)
{
    return utf8 ? QJsonValue(JsonText(*utf8)) : QJsonValue(QJsonValue::Null);
}

QJsonArray JsonTexts(const std::vector<std::string>& utf8)
{
    QJsonArray array;
    for (const std::string& text : utf8)
        array.append(JsonText(text));
    return array;
}

// For example, 0.029999999 becomes 2.9999999 when scaled, rounds to 3, and gives 0.03.
double Hundredths(double value) { return std::round(value * 100.0) / 100.0; }

QJsonObject LinkJson(const CCorvaneDoc& doc)
{
    QJsonObject link;
    for (const LinkSettingText& setting : LinkSettingTexts(doc))
        if (std::string_view(setting.name) != "reserved")
            link.insert(QLatin1String(setting.name), JsonText(setting.text));
    return link;
}

void PrintJson(const QJsonObject& document)
{
    // toJson in compact mode ends without a newline, so one is added to close the line.
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
}

} // namespace corvane::cli

#pragma once
// --json: one JSON document on stdout in place of the text for people, with
// the messages on stderr as ever. Keys are lowerCamel, as export names its
// records; numbers are JSON numbers and texts UTF-8. QJsonObject orders its
// keys, so the same result prints the same bytes. A command that fails prints
// no JSON (contact, logs and equations list say what they print instead).

#include "args.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
class CCorvaneDoc;
} // namespace corvane

namespace corvane::cli {

// Its help line is the command's own: each says what it prints.
inline constexpr Option kJsonOption{"json"};

// A UTF-8 text as a JSON string; an absent one as null.
QString JsonText(std::string_view utf8);
QJsonValue JsonTextOrNull(const std::optional<std::string>& utf8);
// UTF-8 texts as an array of JSON strings.
QJsonArray JsonTexts(const std::vector<std::string>& utf8);

// A number that its text shows with two decimals ("%.2f"), rounded to them,
// so that 0.03f prints as 0.03 and not as the float's 0.029999999.
double Hundredths(double value);

// The link a data file stores: {"address": "...", "port": "..."}, the texts
// export gives them.
QJsonObject LinkJson(const CCorvaneDoc& doc);

// The document, compact, on one line of stdout.
void PrintJson(const QJsonObject& document);

} // namespace corvane::cli

/*
 * Builds what the configuration window displays: the directory tree, built once and cached;
 * parameter-list rows taken from the document's chain and value images; the row a list refill
 * selects; and conversions between UTF-8 and the code page of a character set. Text going to a
 * text program code goes through TextCodeBytes, which refuses a character the code page lacks,
 * while Utf8ToControllerText puts '?' in its place.
 */
#include "configdoc/configview.h"

#include "common/cformat.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/paramlisting.h"
#include "dictionary/directories.h"

#include "common/codepage.h"

namespace corvane {
namespace {

// Parents are pushed before their children. Recipe n gets directory kFirstRecipe + n - 1, so
// "Recipe 3" is kFirstRecipe + 2, and each recipe has kRecipeDirectory as its parent.
std::vector<TreeItemInfo> BuildTreeItems()
{
    std::vector<TreeItemInfo> items;
    auto add = [&](int directory, int parent, int image) {
        items.push_back({std::string(DirectoryName(directory)), directory, parent, image});
    };
    add(kConfigurationDirectory, -1, 0);
    for (int d = 1; d <= 4; ++d)
        add(d, kConfigurationDirectory, 0);
    add(5, -1, 1);
    add(6, -1, 3);
    add(kBlendMeterDirectory, -1, 2);
    add(kWildMeterDirectory, -1, 2);
    add(9, -1, 6);
    add(10, -1, 7);
    add(kRecipeDirectory, -1, 8);
    for (int n = 1; n <= 12; ++n)
        items.push_back({CFormat("Recipe %d", n), kFirstRecipe + n - 1, kRecipeDirectory, 8});
    return items;
}

} // namespace

const std::vector<TreeItemInfo>& DirectoryTreeItems()
{
    // A function-local static is built on the first call only, and that first build is
    // thread-safe. Every call returns the same vector.
    static const std::vector<TreeItemInfo> items = BuildTreeItems();
    return items;
}

ParamRow ParamListRow(CCorvaneDoc& doc, DBParam& param)
{
    return {&param, std::string(param.description()), ParamValueColumn(param, doc.images()),
            std::string(param.CommentText()), SecurityLevelText(param, doc.images())};
}

std::vector<ParamRow> ParamListRows(CCorvaneDoc& doc, int directory)
{
    std::vector<ParamRow> rows;
    // A directory outside 0 to kDirectoryCount - 1 returns before the chain is asked for it.
    if (directory < 0 || directory >= kDirectoryCount)
        return rows;
    auto codes = doc.chain().directory(directory);
    // The reserve may be larger than needed, because codes that IsShownInDirectory rejects are
    // left out.
    rows.reserve(codes.size());
    for (DBParam& p : codes)
        if (IsShownInDirectory(p, directory))
            rows.push_back(ParamListRow(doc, p));
    return rows;
}

int RowToSelect(int directory, int previousRow, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // A previous row is kept only in a recipe directory and only while it is still in range. For
    // example, previousRow 5 with rowCount 5 falls back to row 0.
    if (IsRecipeDirectory(directory) && previousRow >= 0 && previousRow < rowCount)
        return previousRow;
    return 0;
}

std::string_view TextCodeFontFamily(int charSet)
{
    switch (charSet) {
    case 1: return "HVD 866 Bold (DOS Cyrillic)";
    case 2: return "HVD 1251 Bold (Cyrillic)";
    case 3: return "HVD 1250 Bold (Central Europe)";
    case 4: return "HVD 1253 Bold (Greek)";
    default: return "HVD Bold";
    }
}

std::string ControllerTextToUtf8(std::string_view bytes, int charSet)
{
    return CodePage::ForCharacterSet(charSet).toUtf8(bytes);
}

std::string Utf8ToControllerText(std::string_view utf8, int charSet)
{
    return CodePage::ForCharacterSet(charSet).fromUtf8Replacing(utf8, '?');
}

CheckedWith<std::string> TextCodeBytes(std::string_view utf8, int charSet)
{
    auto bytes = CodePage::ForCharacterSet(charSet).fromUtf8(utf8, "the character set for text program codes");
    // The code page's own message becomes the refusal, so the caller gets no partial bytes.
    if (!bytes.completed())
        return CheckedWith<std::string>::refuse(std::move(bytes.outcome.message));
    return CheckedWith<std::string>::accept(std::move(bytes.value));
}

} // namespace corvane

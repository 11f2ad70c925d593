// Browsing the files of a registry database by their four title levels under one
// disposition: the distinct titles one level below those given, a page at a time, and then
// the file parts that carry one whole title path.
#include <span>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

// file_key5 is the disposition and the first title; file_key7 adds the second title.
constexpr int kKey5Width = ColumnWidth("file", "file_key5");
constexpr int kKey7Width = ColumnWidth("file", "file_key7");
constexpr int kTitle1Width = 50;
constexpr int kTitle2Width = 49;
constexpr int kTitleWidth = ColumnWidth("file", "file_name03");
// The title key (file_key2): the disposition, a blank and four abbreviations.
constexpr int kTitleKeyWidth = ColumnWidth("file", "file_key2");
constexpr int kAbbreviation = 15;
constexpr int kInternalWidth = ColumnWidth("file", "file_internal_no");

// The columns of each level of the title list, 1 to 4. SQL Server reads key7 one wider than
// the key.
const ColumnRead kLevel1[] = {CharColumn("file", "file_key5", kHex, "title")};
const ColumnRead kLevel2[] = {{"file_key7", kChar, kKey7Width + 1, kHex, "key7"},
                              {"file_name02", kBare, 0, kHex, "title"}};
const ColumnRead kLevel3[] = {{"file_name03", kBare, 0, kHex, "title"}};
const ColumnRead kLevel4[] = {{"file_name04", kBare, 0, kHex, "title"}};
const std::span<const ColumnRead> kLevelColumns[] = {kLevel1, kLevel2, kLevel3, kLevel4};

const ColumnRead kPartColumns[] = {
    {"file_no", kChar, ColumnWidth("file", "file_no"), kHex, "rs_file_no"},
    {"file_part_no", kChar, 10, kHex, "rs_file_part_no"},
    CharColumn("file", "file_internal_no", kHex, "rs_file_internal_no"),
    CharColumn("file", "file_key2", kHex, "rs_file_key2"),
    {"file_description1", kBare, 0, kHex},
    {"file_description2", kBare, 0, kHex},
};

// A third or fourth title as the statement compares it: plain text on SQL Server (a char
// column), the raw key of the title's width on Oracle.
std::string TitleText(sql::Dialect d, std::string_view title) {
  if (d == sql::Dialect::kOracle) return RawKey(d, title, kTitleWidth, Fit::kExact);
  return QuotedText(title);
}

// The level of a title list: its condition, and the column and literal that the boundary
// and locate values compare with. On levels 1 and 2 the value joins a key after the titles
// above it; each title fills its width in the joined key, on both engines, so that the key
// lines up with the stored ones however the caller passes the titles.
struct Level {
  int number;
  std::string condition;
  std::string paged_column;
  std::string key_prefix;  // levels 1 and 2: the key before the value
  int value_width = 0;
  int key_width = 0;       // 0: the value is a third or fourth title

  std::string Literal(sql::Dialect d, std::string_view value) const {
    if (key_width == 0) return TitleText(d, value);
    return RawKey(d, key_prefix + Fitted(value, value_width, Fit::kExact), key_width, Fit::kFilled);
  }
};

Level LevelOf(sql::Dialect d, const std::string& disposition, const std::string& title1, const std::string& title2,
              const std::string& title3) {
  const std::string key5 = disposition + Fitted(title1, kTitle1Width, Fit::kExact);
  const std::string key7 = key5 + Fitted(title2, kTitle2Width, Fit::kExact);
  if (IsBlank(title1)) {
    return {1,
            "file_key5 between " + RawKey(d, disposition, kKey5Width, Fit::kFilled) + " and " +
                RawKey(d, disposition + std::string(60, 'Z'), kKey5Width, Fit::kCut),
            "file_key5", disposition, kTitle1Width, kKey5Width};
  }
  if (IsBlank(title2)) {
    return {2, "file_key5 = " + RawKey(d, key5, kKey5Width, Fit::kFilled), "file_key7", key5, kTitle2Width,
            kKey7Width};
  }
  const std::string key7_equals = "file_key7 = " + RawKey(d, key7, kKey7Width, Fit::kFilled);
  if (IsBlank(title3)) return {3, key7_equals, "file_name03", "", 0, 0};
  return {4, key7_equals + " and file_name03 = " + TitleText(d, title3), "file_name04", "", 0, 0};
}

// A title's 15 characters in the title key: a longer one gives its first 10 and last 5.
std::string Abbreviation(const std::string& title) {
  if (title.size() >= static_cast<size_t>(kAbbreviation)) return title.substr(0, 10) + Right(title, 5);
  return PadRight(title, kAbbreviation);
}

}  // namespace

RecordsetPtr BusLogic::GetFileTitleListRecord(std::string strDBPrefix, std::string Disposition, std::string Title1,
                                              std::string Title2, std::string Title3, std::string /*Title4*/,
                                              std::string ExtraCriteria, std::string Locate, std::string intPageSize,
                                              std::string Direction, ConnectionPtr conConnection,
                                              Variant* strError) {
  return WithFailureHandler(" GetFileTitleListRecord:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const int32_t size = PageSize(intPageSize);
    const bool next = Direction == "NEXT";
    const Level level = LevelOf(d, Disposition, Title1, Title2, Title3);
    // No row limit on Oracle: it answers every title of the level.
    std::string sql = LimitedDistinct(d, " select", size) + SelectList(d, kLevelColumns[level.number - 1]) +
                      " from " + PrefixedTable(strDBPrefix, "file") + " ";
    Conditions where("where ");
    where.Add(level.condition);
    if (!ExtraCriteria.empty()) {
      where.Add(level.paged_column + (next ? " > " : " < ") + level.Literal(d, ExtraCriteria));
    }
    if (!Locate.empty()) where.Add(level.paged_column + " >= " + level.Literal(d, UCase(Locate)));
    sql += where.text() + (next ? " order by title asc" : " order by title desc");
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetFileTitleProfileRecord(std::string strDBPrefix, std::string Disposition,
                                                 std::string Title1, std::string Title2, std::string Title3,
                                                 std::string Title4, std::string ExtraCriteria, std::string PageSize,
                                                 std::string Direction, ConnectionPtr conConnection,
                                                 Variant* strError) {
  return WithFailureHandler(" GetFileTitleProfileRecord:", strError, [&] {
    std::string title_key = Disposition + " ";
    for (const std::string* title : {&Title1, &Title2, &Title3, &Title4}) title_key += Abbreviation(Trim(*title));
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const int32_t size = nw::PageSize(PageSize);
    const bool next = Direction == "NEXT";
    // No row limit on Oracle: it answers every part of the title key.
    std::string sql = LimitedSelect(d, "select", size) + SelectList(d, kPartColumns) + " from " +
                      PrefixedTable(strDBPrefix, "file") +
                      " where file_key2 = " + RawKey(d, title_key, kTitleKeyWidth, Fit::kAsIs);
    if (!ExtraCriteria.empty()) {
      sql += " and file_internal_no" + std::string(next ? " > " : " < ") +
             RawKey(d, ExtraCriteria, kInternalWidth, Fit::kAsIs);
    }
    sql += next ? " order by file_internal_no asc" : " order by file_internal_no desc";
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw

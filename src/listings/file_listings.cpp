// The paged file-part listings of one registry database, by file number and part, barcode or
// old series number; the same limited to what the user may see; and the probe that tells a
// page whether any part lies beyond a given one.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/profile_paging.h"
#include "security/security_model.h"

namespace nw {

namespace {

constexpr std::string_view kFolderNumber = "FolderNumber";
constexpr std::string_view kFolderIndex = "file_ind1";
constexpr int kFileWidth = ColumnWidth("file", "file_no");
constexpr int kPartWidth = ColumnWidth("file", "file_part_no");
constexpr int kBarcodeWidth = ColumnWidth("file", "file_barcode_no");
constexpr int kOldWidth = ColumnWidth("file", "file_old_no");
constexpr int kPartFill = 4;  // "Z"s after the prefix of a "*" part pattern

// The single keys; FolderNumber pages by the file number and part (FolderConditions).
const PageKey kFileKeys[] = {
    {"BarcodeNumber", "file_barcode_no", "file_barcode_no", "file_barcode_no", kBarcodeWidth, Fit::kFilled, true,
     kBarcodeWidth, kBarcodeWidth, "file_ind4"},
    {"OldSeriesNumber", "file_old_no", "file_old_no", "file_old_no", kOldWidth, Fit::kFilled, true, kOldWidth,
     kOldWidth, "file_ind6"},
};

// The page's columns: the key of a barcode or old series listing follows the internal
// number; Oracle adds the bookmark.
const ColumnRead kHeadColumns[] = {
    CharColumn("file", "file_no", kBare, "rs_file_no"),
    CharColumn("file", "file_part_no", kBare, "rs_file_part_no"),
    CharColumn("file", "file_internal_no", kBare, "rs_file_internal_no"),
};
const ColumnRead kBarcodeColumn = CharColumn("file", "file_barcode_no", kBare, "rs_file_barcode_no");
const ColumnRead kOldColumn = CharColumn("file", "file_old_no", kBare, "rs_file_old_no");
const ColumnRead kTailColumns[] = {
    {"file_sec", kBare, 0, kBare, {}, "CONVERT(char(6), file_sec) as file_sec"},
    {"file_dept"},
    {"file_name01"},
    {"file_name02"},
    {"file_name03"},
    {"file_name04"},
    {"file_description1", kBare, 0, kBare, {}, "CONVERT(char(65), file_description1) as file_description1",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(file_description1)), 0, 65) as file_description1"},
};

std::string FileColumns(sql::Dialect d, std::string_view search_by) {
  std::vector<ColumnRead> reads(std::begin(kHeadColumns), std::end(kHeadColumns));
  if (search_by == kFileKeys[0].search_by) reads.push_back(kBarcodeColumn);
  if (search_by == kFileKeys[1].search_by) reads.push_back(kOldColumn);
  reads.insert(reads.end(), std::begin(kTailColumns), std::end(kTailColumns));
  if (d == sql::Dialect::kOracle) reads.push_back({"bookmark"});
  return SelectList(d, reads);
}

// The eight paging parameters of a file listing, as the caller passed them.
struct FilePage {
  std::string search_by;
  std::string file, part;                    // SearchCriteria1 and 2
  std::string boundary_file, boundary_part;  // ExtraCriteria1 and 2
  std::string page_size;
  std::string direction;

  bool next() const { return direction == "NEXT"; }
  bool by_folder() const { return search_by == kFolderNumber; }
};

// How a FolderNumber page goes on from a boundary file given without its part: strictly
// beyond it, or (GetFileProfileRecord going forward) from it again, all its parts included.
enum class FileBoundary { kStrict, kRepeated };

// The condition of one criterion on a key column: a range for a pattern, else equality
// with value. Oracle pads and cuts the range bounds to the key; SQL Server's conversion
// pads them with zero bytes.
std::string Criterion(sql::Dialect d, const std::string& column, const std::string& criterion, int width, int fill,
                      const std::string& value) {
  const PatternRange range = RangeOf(criterion, fill);
  if (!range.wildcard) return column + " = " + value;
  const Fit fit = d == sql::Dialect::kOracle ? Fit::kExact : Fit::kAsIs;
  return column + " between " + RawKey(d, range.lower, width, fit) + " and " + RawKey(d, range.upper, width, fit);
}

// Adds the file and part criteria and the boundary of a FolderNumber page to where and
// answers its ORDER BY clause. A boundary part makes the boundary the two-part key: the
// later parts of the boundary file, then the later files; so a file with more parts than
// a page still pages on, and going back keeps the boundary file's earlier parts.
std::string FolderConditions(sql::Dialect d, const FilePage& p, FileBoundary mode, Conditions& where) {
  if (p.file != "*") {
    where.Add(Criterion(d, "file_no", p.file, kFileWidth, kRangeFill, RawKey(d, p.file, kFileWidth, Fit::kFilled)));
  }
  if (p.part != "*") {
    where.Add(Criterion(d, "file_part_no", p.part, kPartWidth, kPartFill,
                        VarRawKey(d, p.part, kPartWidth, Fit::kFilled)));
  }
  if (!p.boundary_file.empty()) {
    const std::string file = RawKey(d, p.boundary_file, kFileWidth, Fit::kFilled);
    const std::string beyond = p.next() ? " > " : " < ";
    if (!p.boundary_part.empty()) {
      where.Add("(file_no" + beyond + file + " OR (file_no = " + file + " and file_part_no" + beyond +
                RawKey(d, p.boundary_part, kPartWidth, Fit::kFilled) + "))");
    } else if (mode == FileBoundary::kRepeated && p.next()) {
      where.Add("file_no >= " + file);
    } else {
      where.Add("file_no" + beyond + file);
    }
  }
  return p.next() ? " ORDER BY file_no ASC, file_part_no ASC" : " ORDER BY file_no DESC, file_part_no DESC";
}

// Adds the conditions of a page to where and answers its ORDER BY clause; nothing for a
// SearchBy that names no key.
std::string FileConditions(sql::Dialect d, const FilePage& p, FileBoundary mode, Conditions& where) {
  if (p.by_folder()) return FolderConditions(d, p, mode, where);
  const PageKey* key = FindPageKey(kFileKeys, p.search_by);
  if (!key) return "";
  // The boundary of a single key is that key alone.
  const ProfilePaging page{p.search_by, p.file, p.boundary_file, p.page_size, p.direction};
  return PageConditions(d, page, *key, where);
}

// The index a page names in its SQL Server hint, or "" for a SearchBy that names no key.
std::string_view IndexOf(const FilePage& p) {
  if (p.by_folder()) return kFolderIndex;
  const PageKey* key = FindPageKey(kFileKeys, p.search_by);
  return key ? key->index : std::string_view();
}

}  // namespace

RecordsetPtr BusLogic::GetFileProfileRecord(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria1,
                                            std::string SearchCriteria2, std::string ExtraCriteria1,
                                            std::string ExtraCriteria2, std::string NumberOfRecord,
                                            std::string Direction, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileProfileRecord:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const FilePage page{SearchBy, SearchCriteria1, SearchCriteria2, ExtraCriteria1, ExtraCriteria2, NumberOfRecord,
                        Direction};
    const int32_t size = PageSize(page.page_size);
    const std::string table = PrefixedTable(strDBPrefix, "file");
    std::string sql = LimitedSelect(d, " SELECT", size) + FileColumns(d, page.search_by);
    // Without a known key the statement has no source, and the database refuses it.
    if (const std::string_view index = IndexOf(page); !index.empty()) {
      sql += " FROM " + table;
      sql += IndexHint(d, PrefixedTable(strDBPrefix, index), " ");
      Conditions where;
      const std::string order = FileConditions(d, page, FileBoundary::kRepeated, where);
      sql += where.text() + order;
    }
    sql = LimitRows(d, sql, size);
    if (frame.oracle()) TraceMsg(sql);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetFileProfileRecord2(std::string strDBPrefix, std::string SearchBy,
                                             std::string SearchCriteria1, std::string SearchCriteria2,
                                             std::string ExtraCriteria1, std::string ExtraCriteria2,
                                             std::string NumberOfRecord, std::string Direction,
                                             std::string /*UserDBLevel*/, std::string strUserName,
                                             ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileProfileRecord2:", strError, [&] {
    const UserSecurity security = ReadUserSecurity(*this, BarePrefixOf(strDBPrefix), conConnection, strUserName);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const FilePage page{SearchBy, SearchCriteria1, SearchCriteria2, ExtraCriteria1, ExtraCriteria2, NumberOfRecord,
                        Direction};
    const int32_t size = PageSize(page.page_size);
    std::string sql = LimitedSelect(d, " SELECT", size) + FileColumns(d, page.search_by) + " FROM " +
                      PrefixedTable(strDBPrefix, "file") + " ";
    Conditions where("WHERE ");
    if (!security.full_access) where.Add(SecurityFilter(d, "file_sec", security.asec_ids));
    // An unknown SearchBy leaves the restriction alone: the first rows it passes, unordered.
    const std::string order = FileConditions(d, page, FileBoundary::kStrict, where);
    sql += where.text() + order;
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

bool BusLogic::CheckFileProfilePageExists(std::string strDBPrefix, std::string strFileNumber,
                                          std::string strPartNumber, std::string strDirection,
                                          ConnectionPtr conConnection, Variant* strError) {
  // The error texts GetRecords hands back for each query; both stay empty on Oracle.
  Variant first, second;
  auto fail = [&](const ComError& e) {
    ReportFailureText(ErrorText(e, " CheckFileProfilePageExists ") + " first error:" + CStr(first) +
                          " second error:" + CStr(second),
                      strError);
    return false;
  };
  try {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string table = PrefixedTable(strDBPrefix, "file");
    std::string head = LimitedSelect(d, "select", 1) + (frame.oracle() ? "file_no as file_no" : "file_no");
    head += " from " + table;
    head += IndexHint(d, PrefixedTable(strDBPrefix, kFolderIndex), "") + " where ";
    const std::string beyond = UCase(strDirection) == "NEXT" ? " > " : " < ";
    // The file number is followed by 19 blanks here: the key conversion cuts it all the same.
    const std::string later_file =
        head + "file_no" + beyond +
        RawKey(d, strFileNumber + Space(kFileWidth - 1), kFileWidth, frame.oracle() ? Fit::kExact : Fit::kAsIs);
    const std::string later_part = head + KeyEquals(d, "file_no", strFileNumber, kFileWidth) + " and file_part_no" +
                                   beyond + RawKey(d, strPartNumber, kPartWidth, Fit::kFilled);
    RecordsetPtr files, parts;
    if (frame.oracle()) {
      files = OpenStandardRecordset(LimitRows(d, later_file, 1), conConnection);
      parts = OpenStandardRecordset(LimitRows(d, later_part, 1), conConnection);
    } else {
      files = GetRecords(later_file, conConnection, 0, &first);
      parts = GetRecords(later_part, conConnection, 0, &second);
    }
    // A failed query answers through its error text; no error is pending then.
    if (!CStr(first).empty() || !CStr(second).empty()) return fail(ComError(0, "", ""));
    const bool beyond_exists = !files->Eof() || !parts->Eof();
    files->Close();
    parts->Close();
    return beyond_exists;
  } catch (...) {
    return fail(AsComError(std::current_exception()));
  }
}

}  // namespace nw

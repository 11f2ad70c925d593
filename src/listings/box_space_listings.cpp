// The paged listings of the shared box and shelf-space store: boxes by number, by the
// space holding them or by barcode (as a page, or as the text of one); spaces by number
// or barcode; and the spaces of a box type in a record centre, paged downward.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/sql_frame.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

// Builds SQL pages over std_box and std_space and opens them as recordsets, except for
// GetBoxProfileRecord2, which hands back the text. The box and space listings pack their arguments
// into a ProfilePaging, whose search_by decides both the select list, through StoreColumns, and
// the index hint, conditions and order, through PageOf and a key table. The free-space listing
// uses no key table and writes its own conditions. A statement that is opened here passes through
// LimitRows last, once its order is in place.
constexpr std::string_view kBarcode = "BarcodeNumber";
// The widths are looked up by table and column name at compile time, so a key follows its column
// instead of a number repeated here.
constexpr int kBoxTypeWidth = ColumnWidth("std_space", "space_box_type");
constexpr int kCentreWidth = ColumnWidth("std_space", "space_repos_code");
constexpr int kSpaceWidth = ColumnWidth("std_space", "space_no");
constexpr int kBoxNumberWidth = ColumnWidth("std_box", "box_number");
constexpr int kBoxSpaceWidth = ColumnWidth("std_box", "box_space_no");
constexpr int kBoxBarcodeWidth = ColumnWidth("std_box", "box_barcode_no");
constexpr int kSpaceBarcodeWidth = ColumnWidth("std_space", "space_barcode_no");

// The box barcode's blank bound of 10 is the listing's own.
const PageKey kBoxKeys[] = {
    {"BoxNumber", "box_number", "box_number", "box_number", kBoxNumberWidth, Fit::kExact, true, kBoxNumberWidth,
     kBoxNumberWidth, "std_box_ind1"},
    // The boxes of the named spaces, in box-number order.
    {"SpaceNumber", "box_space_no", "box_number", "box_space_no", kBoxSpaceWidth, Fit::kExact, true, kBoxSpaceWidth,
     kBoxSpaceWidth, "std_box_ind1"},
    {"BarcodeNumber", "box_barcode_no", "box_barcode_no", "box_barcode_no", kBoxBarcodeWidth, Fit::kExact, true,
     kBoxBarcodeWidth, 10, "std_box_ind4"},
};

// Unlike the space entry of kBoxKeys, which names box_number in the middle, each entry here names
// one column in all three places. The index names go into the hint as they stand, without a
// database prefix.
const PageKey kSpaceKeys[] = {
    {"SpaceNumber", "space_no", "space_no", "space_no", kSpaceWidth, Fit::kExact, true, kSpaceWidth, kSpaceWidth,
     "std_space_ind1"},
    {"BarcodeNumber", "space_barcode_no", "space_barcode_no", "space_barcode_no", kSpaceBarcodeWidth, Fit::kExact,
     true, kSpaceBarcodeWidth, kSpaceBarcodeWidth, "std_space_ind5"},
};

// The barcode column (the 7th) is listed only when the listing is by barcode.
const ColumnRead kBoxColumns[] = {
    CharColumn("std_box", "box_number", kHex, "rs_box_number"),
    CharColumn("std_box", "box_space_no", kHex, "rs_box_space_no"),
    CharColumn("std_box", "box_internal_no", kHex, "rs_box_internal_no"),
    {"box_cont_sect", kBare, 0, kHex},
    {"box_available", kBare, 0, kHex},
    {"box_descr", kBare, 0, kHex},
    CharColumn("std_box", "box_barcode_no", kHex, "rs_box_barcode_no"),
    CharColumn("std_box", "box_sec", kTrim),
};

// In a listing by SpaceNumber the eight entries become seven and space_box_type moves up to
// directly follow space_left, so positions after the barcode depend on the search.
const ColumnRead kSpaceColumns[] = {
    CharColumn("std_space", "space_no", kHex, "rs_space_no"),
    CharColumn("std_space", "space_repos_code", kHex, "rs_space_repos_code"),
    {"bookmark"},
    {"space_capacity", kBare, 0, kHex},
    {"space_boxes_present", kBare, 0, kHex},
    CharColumn("std_space", "space_left", kHex, "rs_space_left"),
    CharColumn("std_space", "space_barcode_no", kHex, "rs_space_barcode_no"),
    CharColumn("std_space", "space_box_type", kHex, "rs_space_box_type"),
};
// Counted from zero, and shared by kBoxColumns and kSpaceColumns: six columns must precede the
// barcode in both. Adding or moving a column ahead of it in either list would make StoreColumns
// drop the wrong one.
constexpr size_t kBarcodeColumn = 6;

// Goes straight to SelectList, not through StoreColumns: position 6 here is space_box_type, which
// the removal would lose. The bookmark and the capacity also stand the other way round from
// kSpaceColumns.
const ColumnRead kFreeSpaceColumns[] = {
    CharColumn("std_space", "space_no", kHex, "rs_SPACE_NO"),
    CharColumn("std_space", "space_repos_code", kHex, "rs_space_repos_code"),
    {"space_capacity", kBare, 0, kHex},
    {"bookmark"},
    {"space_boxes_present", kBare, 0, kHex},
    CharColumn("std_space", "space_left", kHex, "rs_space_left"),
    CharColumn("std_space", "space_box_type", kHex, "rs_space_box_type"),
};

// The columns of a box or space page: the barcode column only for a barcode listing.
std::string StoreColumns(sql::Dialect d, std::span<const ColumnRead> columns, const std::string& search_by,
                         OracleReads oracle) {
  // Works on a copy, because the column tables are constants shared by every call and the erase
  // below needs a list of its own.
  std::vector<ColumnRead> listed(columns.begin(), columns.end());
  // The comparison is exact, so a SearchBy that differs from "BarcodeNumber" even in case loses
  // the barcode column.
  if (search_by != kBarcode) listed.erase(listed.begin() + kBarcodeColumn);
  return SelectList(d, listed, oracle);
}

// Source, conditions and order of a page of the store; without a known key there is no
// source, and the database refuses the statement.
std::string PageOf(sql::Dialect d, std::span<const PageKey> keys, std::string_view table,
                   const ProfilePaging& page) {
  const PageKey* key = FindPageKey(keys, page.search_by);
  if (!key) return "";
  std::string sql = " from " + std::string(table);
  sql += IndexHint(d, key->index, " ");
  Conditions where;
  // PageConditions fills where and returns the order text, so it has to run in a statement of its
  // own before where.text() is read. Within one concatenation the evaluation order would not be
  // guaranteed.
  const std::string order = PageConditions(d, page, *key, where);
  return sql + where.text() + order;
}

// Both box listings share this, so the opened page and the text differ only in the OracleReads
// choice and in the LimitRows step, which is left to the caller.
std::string BoxPage(sql::Dialect d, const ProfilePaging& page, int32_t size, OracleReads oracle) {
  return LimitedSelect(d, " select", size) + StoreColumns(d, kBoxColumns, page.search_by, oracle) +
         PageOf(d, kBoxKeys, "std_box", page);
}

// Blanks around the word and its case do not matter: " *all " counts as "*ALL".
bool IsAll(std::string_view text) { return UCase(Trim(text)) == "*ALL"; }

}  // namespace

RecordsetPtr BusLogic::GetBoxProfileRecord(std::string SearchBy, std::string SearchCriteria,
                                           std::string ExtraCriteria, std::string NumberOfRecord,
                                           std::string Direction, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxProfileRecord:", strError, [&] {
    SqlFrame frame(*this);
    const ProfilePaging page{SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction};
    const int32_t size = PageSize(page.page_size);
    // The same size goes into the select head and into LimitRows, so the two limits agree
    // whichever dialect is in use.
    const std::string sql = LimitRows(frame.dialect(), BoxPage(frame.dialect(), page, size, OracleReads::kAsStored),
                                      size);
    // The third argument, which the space listings do not pass, holds the direction and the
    // statement as finally limited.
    return OpenStandardRecordset(sql, conConnection, Direction + " - " + sql);
  });
}

// Nothing is run here and the connection is ignored, so an unknown SearchBy gives a text without a
// source that fails only when the caller runs it.
Variant BusLogic::GetBoxProfileRecord2(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                                       std::string NumberOfRecord, std::string Direction,
                                       ConnectionPtr /*conConnection*/, Variant* strError) {
  return WithFailureHandler(" GetBoxProfileRecord2:", strError, [&] {
    SqlFrame frame(*this);
    const ProfilePaging page{SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction};
    // The caller runs it: no row limit on Oracle.
    return Variant(BoxPage(frame.dialect(), page, PageSize(page.page_size), OracleReads::kAsRead));
  });
}

RecordsetPtr BusLogic::GetSpaceProfileRecord(std::string SearchBy, std::string SearchCriteria,
                                             std::string ExtraCriteria, std::string NumberOfRecord,
                                             std::string Direction, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetSpaceProfileRecord:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ProfilePaging page{SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction};
    const int32_t size = PageSize(page.page_size);
    const std::string sql = LimitedSelect(d, " SELECT", size) +
                            StoreColumns(d, kSpaceColumns, page.search_by, OracleReads::kAsRead) +
                            PageOf(d, kSpaceKeys, "std_space", page);
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

RecordsetPtr BusLogic::GetFreeSpaceProfileRecord(std::string BoxType, std::string RecordCenter,
                                                 std::string ExtraCriteria, std::string NumberOfRecord,
                                                 std::string Direction, ConnectionPtr conConnection,
                                                 Variant* strError) {
  return WithFailureHandler(" GetFreeSpaceProfileRecord:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const int32_t size = PageSize(NumberOfRecord);
    // Only the exact word "NEXT" runs downward; an empty or lower-case direction takes the upward
    // branch.
    const bool next = Direction == "NEXT";
    std::string sql = LimitedSelect(d, " SELECT", size) + SelectList(d, kFreeSpaceColumns) +
                      " from std_space";
    // "*ALL" still writes a condition, since the clauses added below begin with "and" and need a
    // Where before them. A space whose box type is null matches neither form.
    sql += IsAll(BoxType) ? " Where space_box_type > " + KeyLiteral(d, "", kBoxTypeWidth)
                          : " Where space_box_type = " + KeyLiteral(d, BoxType, kBoxTypeWidth);
    sql += IsAll(RecordCenter) ? "     and space_repos_code > " + KeyLiteral(d, "", kCentreWidth)
                               : "     and space_repos_code = " + KeyLiteral(d, RecordCenter, kCentreWidth);
    // Oracle reads a boundary of blanks as none.
    const bool bounded = frame.oracle() ? !Trim(ExtraCriteria).empty() : !ExtraCriteria.empty();
    // The comparison is strict, so the boundary space is not repeated. With boundary 0500, "NEXT"
    // lists 0499, 0498 and so on down, and any other direction 0501, 0502 and so on up.
    if (bounded) sql += (next ? " and space_no < " : " and space_no > ") + KeyLiteral(d, ExtraCriteria, kSpaceWidth);
    // "NEXT" runs downward from the boundary: the first page holds the highest numbers.
    sql += next ? " ORDER BY space_no DESC" : " ORDER BY space_no ASC";
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

}  // namespace nw

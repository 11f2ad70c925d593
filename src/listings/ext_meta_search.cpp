// The extended-metadata searches of one registry database: documents whose ext row of kind
// "D" (and note sections) meet the search form, one page at a time by internal number, and
// file parts whose row of kind "F" meets it, at most n of them in no order.
#include <algorithm>
#include <vector>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/doc_page_columns.h"
#include "listings/ext_meta_criteria.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

constexpr int kInternalWidth = ColumnWidth("doc", "doc_internal_no");

// The page of the document searches; Oracle lists the internal number first.
std::vector<ColumnRead> DocColumns(sql::Dialect d) {
  std::vector<ColumnRead> columns(kDocPageColumns, kDocPageColumns + kDocSearchColumns);
  if (d == sql::Dialect::kOracle) {
    std::rotate(columns.begin(), columns.begin() + kDocInternalNoColumn, columns.begin() + kDocInternalNoColumn + 1);
  }
  return columns;
}


const PlacedColumn kFileColumns[] = {
    {CharColumn("file", "file_no", kBare, "rs_file_no"), {1, 2}},
    {CharColumn("file", "file_part_no", kBare, "rs_file_part_no"), {2, 3}},
    {CharColumn("file", "file_internal_no", kBare, "rs_file_internal_no"), {3, 1}},
    {CharColumn("file", "file_sec", kBare), {4, 4}},
    {{"file_dept"}, {5, 5}},
    {{"file_name01"}, {6, 6}},
    {{"file_name02"}, {7, 7}},
    {{"file_name03"}, {8, 8}},
    {{"file_name04"}, {9, 9}},
};

std::string Columns(sql::Dialect d, std::span<const PlacedColumn> table) {
  return SelectList(d, InPlaceOrder(table, d == sql::Dialect::kOracle ? 1 : 0), OracleReads::kAsStored);
}

// The slot conditions but the note's, each followed by " and ", then the kind test.
std::string Restriction(sql::Dialect d, const ExtMetaCriteria& slots, std::string_view kind) {
  std::string restriction;
  for (int k = 0; k < kExtMetaSlots; ++k) {
    const ExtMetaSlot& slot = slots[static_cast<size_t>(k)];
    if (k == kNoteSlot || !slot.takes_part()) continue;
    const std::string condition = ExtMetaCondition(d, k, slot);
    if (!condition.empty()) restriction += condition + " and ";
  }
  return restriction + "ext_type = " + RawKey(d, kind, 1);
}

// The Oracle row limit; the limited statement is traced here as well as when it is opened.
std::string Limited(sql::Dialect d, const std::string& sql, int32_t size) {
  const std::string limited = LimitRows(d, sql, size);
  if (limited.size() != sql.size()) TraceMsg(limited);
  return limited;
}

}  // namespace

RecordsetPtr BusLogic::GetDocProfileRecordExtMeta(std::string strDBPrefix, std::string SearchBy,
                                                  std::string SearchCriteria, std::string ExtraCriteria,
                                                  std::string NumberOfRecord, std::string Direction, Variant& params,
                                                  ConnectionPtr conConnection, Variant* strError) {
  TraceMsg("strDBPrefix = " + strDBPrefix + ", SearchBy = " + SearchBy + ", SearchCriteria = " + SearchCriteria +
           ", ExtraCriteria = " + ExtraCriteria + ", NumberOfRecord = " + NumberOfRecord +
           ", Direction = " + Direction);
  return WithFailureHandler(" GetDocProfileRecordExtMeta:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ExtMetaCriteria slots = ReadExtMetaCriteria(params);
    const int32_t size = PageSize(NumberOfRecord);
    const bool next = Direction == "NEXT";
    const std::string doc = PrefixedTable(strDBPrefix, "doc");
    const std::string ext = PrefixedTable(strDBPrefix, "ext");
    const std::string note = PrefixedTable(strDBPrefix, "note");
    const ExtMetaSlot& note_slot = slots[kNoteSlot];
    const std::string note_join = note + ".note_internal_no = " + ext + ".ext_internal_no ";

    std::string sql = frame.oracle() ? " SELECT  distinct " : TopSelect(d, " SELECT", size);
    sql += SelectList(d, DocColumns(d), OracleReads::kAsStored) + " from " + doc + ", " + ext + " ";
    // Oracle joins the sections and removes the copies; SQL Server asks whether one exists, so
    // that a document comes once and counts once towards the page.
    if (frame.oracle() && note_slot.takes_part()) sql += ", " + note + " ";
    sql += "where " + doc + ".doc_internal_no = " + ext + ".ext_internal_no and ";
    if (note_slot.takes_part()) {
      const std::string condition = note_join + "and " + NoteCondition(d, "D", note_slot);
      sql += frame.oracle() ? condition + "and " : "exists (select 1 from " + note + " where " + condition + ") and ";
    }
    sql += Restriction(d, slots, "D");
    if (!ExtraCriteria.empty()) {
      sql += std::string(" and doc_internal_no ") + (next ? "> " : "< ") +
             RawKey(d, ExtraCriteria, kInternalWidth, Fit::kCut);
    } else if (frame.oracle()) {
      // Oracle sorts on the document's key: from below every key, the first or last page is
      // read through that key's index, as every later page is, not sorted whole.
      sql += " and doc_internal_no > " + LowestKey(d, kInternalWidth);
    }
    sql += " ORDER BY " + (frame.oracle() ? std::string("rs_doc_internal_no") : ext + ".ext_internal_no");
    if (!next) sql += " DESC";
    return OpenStandardRecordset(Limited(d, sql, size), conConnection);
  });
}

RecordsetPtr BusLogic::GetFileProfileRecordExtMeta(std::string strDBPrefix, std::string /*SearchBy*/,
                                                   std::string /*SearchCriteria1*/, std::string /*SearchCriteria2*/,
                                                   std::string /*ExtraCriteria1*/, std::string /*ExtraCriteria2*/,
                                                   std::string NumberOfRecord, std::string /*Direction*/,
                                                   Variant& params, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileProfileRecordExtMeta:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ExtMetaCriteria slots = ReadExtMetaCriteria(params);
    const int32_t size = PageSize(NumberOfRecord);
    const std::string file = PrefixedTable(strDBPrefix, "file");
    const std::string ext = PrefixedTable(strDBPrefix, "ext");
    const std::string note = PrefixedTable(strDBPrefix, "note");
    const ExtMetaSlot& note_slot = slots[kNoteSlot];
    const std::string note_join = note + ".note_internal_no = " + ext + ".ext_internal_no ";

    if (frame.oracle()) {
      std::string sql = "Select distinct " + Columns(d, kFileColumns) + " from " + file + ", " + ext + " ";
      if (note_slot.takes_part()) sql += ", " + note + " ";
      sql += "where " + file + ".file_internal_no = " + ext + ".ext_internal_no and ";
      if (note_slot.takes_part()) sql += note_join + "and " + NoteCondition(d, "F", note_slot) + "and ";
      sql += Restriction(d, slots, "F");
      return OpenStandardRecordset(Limited(d, sql, size), conConnection);
    }
    // The keys are narrowed in ext first; file is read for those keys only.
    std::string keys = LimitedDistinct(d, "SELECT", size) + "ext_internal_no from " + ext + " ";
    if (note_slot.takes_part()) {
      keys += "INNER JOIN " + note + " ON " + note_join + "WHERE " + NoteCondition(d, "F", note_slot) + "and ";
    } else {
      keys += "where ";
    }
    keys += Restriction(d, slots, "F");
    const std::string sql = TopSelect(d, "Select", size) + Columns(d, kFileColumns) + " from " + file +
                            " where file_internal_no in (" + keys + ")";
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw

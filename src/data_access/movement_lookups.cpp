// The movement histories of file parts, documents and boxes (newest first, the time text
// breaking ties within a day), the action officers, the actions selected by bookmark or by
// officer, the resubmissions of an officer, and the actions of one document. Every outer
// join keeps the rows whose partner is missing, in both dialects.
#include <cmath>
#include <cstdint>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// A caller's text as a whole number of 32 bits: 13 when it is not one, 6 when it is too big.
int32_t WholeNumber(const std::string& text) {
  // A text that gives no number and a number with a fraction both end as error 13: "12.5" is
  // parsed, but its floor is 12, so it is refused and not rounded. A value that is not a number
  // differs from its own floor and fails here too.
  auto n = ParseNumber(text);
  if (!n || *n != std::floor(*n)) RaiseError(kErrTypeMismatch, kComponentSource);
  // The range is tested on the parsed value before the cast, because converting a floating value
  // outside 32 bits is undefined. "3000000000" is whole, so it passes the line above and raises
  // error 6 here.
  if (*n < INT32_MIN || *n > INT32_MAX) RaiseError(kErrOverflow, kComponentSource);
  return static_cast<int32_t>(*n);
}

// FileNowAt reads move_date, move_ao_no and ao_name from this list by name, so those names must
// survive any change. The last column comes from the joined table and is Null when the movement's
// officer has no row there.
const ColumnRead kFileMovementColumns[] = {
    CharColumn("move", "move_file_no"), CharColumn("move", "move_file_part_no"), {"move_date"},
    CharColumn("move", "move_time"),    {"move_ao_no", kBare, 0, kHex},          {"move_source", kBare, 0, kHex},
    CharColumn("ao", "ao_name"),
};

// The "*=" outer join can stand only in a WHERE clause, so this definition needs the listed form
// on SQL Server too. The condition then comes first in WHERE, followed by the two keys: move_ao_no
// *= ao_no AND move_file_no = ... AND move_file_part_no = .... The descending order matters beyond
// display: FileNowAt takes the first row as the latest movement.
constexpr Lookup kFileMovementRecord{
    .label = " GetFileMovementRecord:",
    .table = Prefixed("move"),
    .columns = {.list = kFileMovementColumns},
    .join_form = JoinForm::kListed,
    .joins = {{Prefixed("ao"), "move_ao_no *= ao_no", "move_ao_no = ao_no (+)"}},
    .keys = {Key("move", "move_file_no"), Key("move", "move_file_part_no")},
    .order = " ORDER BY move_date DESC, move_time DESC",
    .spelling = {.join = {.comma = ","}, .and_joins = " AND "},
};

// The names carry no alias although two tables are read, so a column added here must be qualified
// if both tables have it. DocNowAt depends on dm_date, dm_move_to and ao_name.
const ColumnRead kDocMovementColumns[] = {
    CharColumn("dm", "dm_internal_no"), {"dm_date"},                         CharColumn("dm", "dm_time"),
    {"dm_registration", kBare, 0, kHex}, {"dm_type", kBare, 0, kHex},         {"dm_move_to", kBare, 0, kHex},
    CharColumn("ao", "ao_name"),        {"dm_move_to_part", kBare, 0, kHex}, {"dm_move_from", kBare, 0, kHex},
    {"dm_move_part", kBare, 0, kHex},   {"dm_source", kBare, 0, kHex},
};

// SQL Server gets the join condition in FROM, which leaves only the key in WHERE; Oracle gets both
// in WHERE, joined by the default lower-case " and ". The key's width is looked up without its
// qualifier: "D.dm_internal_no" is cut after the dot and found as dm_internal_no of dm.
constexpr Lookup kDocMovementRecord{
    .label = " GetDocMovementRecord:",
    .table = Prefixed("dm", "D"),
    .columns = {.list = kDocMovementColumns},
    .joins = {{Prefixed("ao", "A"), "D.dm_move_to = A.ao_no", "D.dm_move_to = A.ao_no (+)"}},
    .keys = {Key("dm", "D.dm_internal_no")},
    .order = " ORDER BY D.dm_date desc, dm_time desc",
};

// The three NowAt methods choose their wording from bm_space_no, bm_source and bm_ao_no, and take
// ao_name from the joined table, where it can be Null.
const ColumnRead kBoxMovementColumns[] = {
    CharColumn("std_bm", "bm_box_no"), {"bm_date"},                   CharColumn("std_bm", "bm_time"),
    {"bm_ao_no", kBare, 0, kHex},      {"bm_source", kBare, 0, kHex}, {"bm_space_no", kBare, 0, kHex},
    CharColumn("std_ao", "ao_name"),
};

// Both tables are shared, so no caller's prefix enters the statement. The first row must stay the
// newest one, since the NowAt methods read no other.
constexpr Lookup kBoxMovementRecord{
    .label = " GetBoxMovementRecord ",
    .table = Shared("std_bm"),
    .columns = {.list = kBoxMovementColumns},
    .join_form = JoinForm::kListed,
    .joins = {{Shared("std_ao"), "bm_ao_no *= ao_no", "bm_ao_no = ao_no (+)"}},
    .keys = {Key("std_bm", "bm_box_no")},
    .order = " ORDER BY bm_date DESC, bm_time DESC",
    .spelling = {.and_joins = " AND "},
};

// Oracle reads these bare as well.
const ColumnRead kOfficerColumns[] = {
    CharColumn("ao", "ao_no", kBare), CharColumn("ao", "ao_name", kBare), CharColumn("ao", "ao_orgn", kBare),
    {"ao_loc"},                       {"ao_secure"},                      {"ao_tele"},
    {"ao_loc"},
};

// Every officer for "*"; Oracle compares with the raw literal of the number padded to its
// width, every byte encoded.
constexpr Lookup kAORecord{
    .label = " GetAORecord ",
    .table = Prefixed("ao"),
    .columns = {.list = kOfficerColumns},
    .keys = {Key("ao", "ao_no", {.form = KeyForm::kEncodedOnOracle, .star = Star::kNoFilter})},
    .order = " ORDER BY ao_no, ao_name",
};

// Oracle reads these bare as well; the last one is computed. The file part, document and
// officer numbers have always been read as 20 characters, wider than they are stored.
const ColumnRead kActionColumns[] = {
    CharColumn("doc", "doc_registration", kBare),
    {"doc_sec", kChar, 0},
    CharColumn("doc", "doc_internal_no", kBare),
    CharColumn("act", "act_file_no", kBare),
    {"act_doc_no", kChar, 20},
    {"act_date"},
    {"A.bookmark"},
    {"act_complete"},
    {"act_priority"},
    {"act_action"},
    {"act_del_no"},
    {"act_ao_no", kChar, 20},
    {"act_date_allocated"},
    {"act_file_part_no", kChar, 20},
    {"act_type"},
    {"act_hours_bud"},
    {"act_hours_spent"},
    {"sort", kBare, 0, kBare, {}, "case when act_date is null then 1 else 0 end As sort",
     "decode(act_date, null, 1, 0) as sort"},
};

// The officer of an action, compared as GetAORecord compares it.
constexpr KeyCondition kActionOfficerKey = Key("act", "A.act_ao_no", {.form = KeyForm::kEncodedOnOracle});

// file_internal_no and F.File_Sec come from the outer-joined table and are Null when the file part
// is gone. The width of the last column is asked for as file_sec, while the statement keeps its
// own spelling with the qualifier.
const ColumnRead kResubmitColumns[] = {
    CharColumn("bup", "bup_file_no", kTrim),
    CharColumn("file", "file_internal_no", kTrim),
    {"bup_date"},
    CharColumn("bup", "bup_ao_no", kTrim),
    {"bup_date_copy"},
    {"bup_end_date"},
    CharColumn("bup", "bup_file_part_no", kTrim),
    {"bup_desc", kBare, 0, kHex},
    {"F.File_Sec", kChar, ColumnWidth("file", "file_sec"), kHex},
};

// Resubmissions whose file part is gone stay in the result.
constexpr Lookup kResubmitRecord{
    .label = " GetResubmitRecord:",
    .table = Prefixed("bup", "B"),
    .columns = {.list = kResubmitColumns},
    .joins = {{Prefixed("file", "F"), "(B.bup_file_no = F.file_no) and (B.bup_file_part_no = F.file_part_no)",
               "(B.bup_file_no = F.file_no (+)) and (B.bup_file_part_no = F.file_part_no (+))"}},
    .keys = {Key("bup", "B.bup_ao_no")},
};

// The officer table is joined twice, so its ao_name has to be qualified and renamed. Without
// AOName and DelName the recordset would hold two columns of one name, and a read by name could
// not tell the officer from the delegate.
const ColumnRead kWorkflowColumns[] = {
    CharColumn("act", "act_file_no"),
    CharColumn("act", "act_file_part_no"),
    CharColumn("act", "act_doc_no"),
    {"act_date"},
    {"act_complete"},
    {"act_priority", kBare, 0, kHex},
    {"act_action", kBare, 0, kHex},
    {"act_del_no", kBare, 0, kHex},
    CharColumn("act", "act_ao_no"),
    {"act_date_allocated"},
    {"act_type", kBare, 0, kHex},
    {"act_hours_bud", kBare, 0, kHex},
    {"act_hours_spent", kBare, 0, kHex},
    CharColumn("ao", "AO.ao_name", kHex, "AOName"),
    CharColumn("ao", "del.ao_name", kHex, "DelName"),
};

// The delegating officer's number is wider than an officer's: on Oracle its first 10 bytes,
// still raw, meet the officer's key.
constexpr Lookup kDocWorkflow{
    .label = " GetDocWorkflow:",
    .table = Prefixed("act", "A"),
    .columns = {.list = kWorkflowColumns},
    .joins = {{Prefixed("ao", "AO"), "A.act_ao_no = AO.ao_no", "(A.act_ao_no = AO.ao_no (+))"},
              {Prefixed("ao", "del"), "A.act_del_no = del.ao_no",
               "(HEXTORAW(SUBSTR(RAWTOHEX(A.act_del_no),1,20)) = del.ao_no (+))"}},
    .keys = {Key("act", "A.act_file_no"), Key("act", "A.act_file_part_no"), Key("act", "A.act_doc_no")},
    .order = " ORDER BY act_date ASC",
};

}  // namespace

RecordsetPtr BusLogic::GetFileMovementRecord(std::string strDBPrefix, std::string strFolderNumber,
                                             std::string strPartNumber, ConnectionPtr conConnection,
                                             Variant* strError) {
  // The call holds views of this method's own string parameters, which live until RunLookup has
  // returned. An empty number is still a present key, so its condition stays and the lookup does
  // not widen to every part.
  return RunLookup<RecordsetPtr>(*this, kFileMovementRecord,
                                 {strDBPrefix, {strFolderNumber, strPartNumber}, conConnection, strError});
}

// The key is the document's internal number, not its registration number; DocNowAt first gets it
// from the summary it finds by registration.
RecordsetPtr BusLogic::GetDocMovementRecord(std::string strDBPrefix, std::string strInternalNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocMovementRecord,
                                 {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetBoxMovementRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                            Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kBoxMovementRecord, {{}, {strBoxNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetAORecord(std::string strDBPrefix, std::string strAONumber, ConnectionPtr conConnection,
                                   Variant* strError) {
  // The key "*" drops the only condition, so the statement has no WHERE at all.
  return RunLookup<RecordsetPtr>(*this, kAORecord, {strDBPrefix, {strAONumber}, conConnection, strError});
}

// The statement is put together here and not by a Lookup definition, because the searched column
// depends on strSearchBy. A selector other than the two known ones adds no condition: strSearchFor
// is then ignored and the actions are limited by bIncompleteOnly alone.
RecordsetPtr BusLogic::GetActionRecord(std::string strDBPrefix, std::string strSearchBy, std::string strSearchFor,
                                       ConnectionPtr conConnection, bool bIncompleteOnly, Variant* strError) {
  return WithFailureHandler(" GetActionRecord ", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    // Actions without a document stay in the result.
    const OuterJoin document[] = {
        {PrefixedTable(strDBPrefix, "doc"), "D",
         "( A.act_file_no = D.doc_file_no) and ( A.act_file_part_no = D.doc_file_part_no) and ( A.act_doc_no = "
         "D.doc_no)",
         "A.act_file_no = D.doc_file_no (+) and A.act_file_part_no = D.doc_file_part_no (+) and A.act_doc_no = "
         "D.doc_no (+)"}};
    // Conditions that the join leaves for WHERE start the filter, and add puts " and " only before
    // a later one, so the filter is well formed whether or not the join leaves any.
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "act"), "A", document);
    std::string filter = from.join_conditions;
    auto add = [&filter](const std::string& condition) {
      filter += filter.empty() ? "" : " and ";
      filter += condition;
    };
    // Case and outer blanks do not count: " bookmark " selects as BOOKMARK does.
    std::string selector = UCase(Trim(strSearchBy));
    if (selector == "BOOKMARK") {
      // The bookmark is written without quotes, so the text must pass WholeNumber first and comes
      // out as digits with at most a minus sign. Its errors are raised inside the failure handler.
      add("A.BOOKMARK = " + std::to_string(WholeNumber(strSearchFor)));
    } else if (selector == "AONUMBER") {
      // This condition has no special meaning for "*", unlike GetAORecord: here it is compared as
      // an officer number.
      add(KeyConditionText(d, kActionOfficerKey, strSearchFor));
    }
    // With bookmark 7 and nothing from the join, the filter becomes "A.BOOKMARK = 7 and
    // act_complete is null".
    if (bIncompleteOnly) add("act_complete is null");
    std::string sql = "SELECT " + SelectList(d, kActionColumns) + " " + from.from;
    if (!filter.empty()) sql += " WHERE " + filter;
    // The computed sort is 1 for an action without a date and 0 otherwise, which puts undated
    // actions last within a registration in both dialects, although SQL Server and Oracle place
    // Nulls at opposite ends by default.
    sql += " ORDER BY doc_registration, sort, act_date";
    return OpenStandardRecordset(sql, conConnection);
  });
}

// The definition gives no order, so callers cannot rely on the sequence of the rows.
RecordsetPtr BusLogic::GetResubmitRecord(std::string strDBPrefix, std::string strAONumber,
                                         ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kResubmitRecord, {strDBPrefix, {strAONumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetDocWorkflow(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                                      std::string strDocNumber, ConnectionPtr conConnection, Variant* strError) {
  // The keys are matched to the conditions by place alone: file, part, document. All three are
  // strings, so a swap would compile and compare each number with the wrong column at the wrong
  // width.
  return RunLookup<RecordsetPtr>(*this, kDocWorkflow,
                                 {strDBPrefix, {strFileNumber, strPartNumber, strDocNumber}, conConnection, strError});
}

}  // namespace nw

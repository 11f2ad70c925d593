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
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"

namespace nw {

namespace {

// A caller's text as a whole number of 32 bits: 13 when it is not one, 6 when it is too big.
int32_t WholeNumber(const std::string& text) {
  auto n = ParseNumber(text);
  if (!n || *n != std::floor(*n)) RaiseError(kErrTypeMismatch, kComponentSource);
  if (*n < INT32_MIN || *n > INT32_MAX) RaiseError(kErrOverflow, kComponentSource);
  return static_cast<int32_t>(*n);
}

const ColumnRead kFileMovementColumns[] = {
    {"move_file_no", kChar, 20, kHex},      {"move_file_part_no", kChar, 4, kHex}, {"move_date", kBare, 0, kBare},
    {"move_time", kChar, 4, kHex},          {"move_ao_no", kBare, 0, kHex},        {"move_source", kBare, 0, kHex},
    {"ao_name", kChar, 30, kHex},
};

const ColumnRead kDocMovementColumns[] = {
    {"dm_internal_no", kChar, 8, kHex}, {"dm_date", kBare, 0, kBare},         {"dm_time", kChar, 4, kHex},
    {"dm_registration", kBare, 0, kHex}, {"dm_type", kBare, 0, kHex},         {"dm_move_to", kBare, 0, kHex},
    {"ao_name", kChar, 30, kHex},       {"dm_move_to_part", kBare, 0, kHex}, {"dm_move_from", kBare, 0, kHex},
    {"dm_move_part", kBare, 0, kHex},   {"dm_source", kBare, 0, kHex},
};

const ColumnRead kBoxMovementColumns[] = {
    {"bm_box_no", kChar, 20, kHex}, {"bm_date", kBare, 0, kBare},    {"bm_time", kChar, 4, kHex},
    {"bm_ao_no", kBare, 0, kHex},   {"bm_source", kBare, 0, kHex},   {"bm_space_no", kBare, 0, kHex},
    {"ao_name", kChar, 30, kHex},
};

// Oracle reads these bare as well.
const ColumnRead kOfficerColumns[] = {
    {"ao_no", kChar, 10},   {"ao_name", kChar, 30}, {"ao_orgn", kChar, 10}, {"ao_loc"},
    {"ao_secure"},          {"ao_tele"},            {"ao_loc"},
};

// Oracle reads these bare as well; the last one is computed.
const ColumnRead kActionColumns[] = {
    {"doc_registration", kChar, 10},
    {"doc_sec", kChar, 0},
    {"doc_internal_no", kChar, 8},
    {"act_file_no", kChar, 20},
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

const ColumnRead kResubmitColumns[] = {
    {"bup_file_no", kChar, 20, kTrim},     {"file_internal_no", kChar, 8, kTrim}, {"bup_date"},
    {"bup_ao_no", kChar, 10, kTrim},       {"bup_date_copy"},                     {"bup_end_date"},
    {"bup_file_part_no", kChar, 4, kTrim}, {"bup_desc", kBare, 0, kHex},          {"F.File_Sec", kChar, 6, kHex},
};

const ColumnRead kWorkflowColumns[] = {
    {"act_file_no", kChar, 20, kHex},
    {"act_file_part_no", kChar, 4, kHex},
    {"act_doc_no", kChar, 4, kHex},
    {"act_date"},
    {"act_complete"},
    {"act_priority", kBare, 0, kHex},
    {"act_action", kBare, 0, kHex},
    {"act_del_no", kBare, 0, kHex},
    {"act_ao_no", kChar, 10, kHex},
    {"act_date_allocated"},
    {"act_type", kBare, 0, kHex},
    {"act_hours_bud", kBare, 0, kHex},
    {"act_hours_spent", kBare, 0, kHex},
    {"AO.ao_name", kChar, 30, kHex, "AOName"},
    {"del.ao_name", kChar, 30, kHex, "DelName"},
};

}  // namespace

RecordsetPtr BusLogic::GetFileMovementRecord(std::string strDBPrefix, std::string strFolderNumber,
                                             std::string strPartNumber, ConnectionPtr conConnection,
                                             Variant* strError) {
  return WithFailureHandler(" GetFileMovementRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string tables = PrefixedTable(strDBPrefix, "move") + "," + PrefixedTable(strDBPrefix, "ao") + " ";
    std::string join = frame.oracle() ? "move_ao_no = ao_no (+)" : "move_ao_no *= ao_no";
    std::string sql = "SELECT " + SelectList(d, kFileMovementColumns) + " FROM " + tables + "WHERE " + join +
                      " AND " + KeyEquals(d, "move_file_no", strFolderNumber, 20) + " AND " +
                      KeyEquals(d, "move_file_part_no", strPartNumber, 4) + " ORDER BY move_date DESC, move_time DESC";
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocMovementRecord(std::string strDBPrefix, std::string strInternalNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocMovementRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    const OuterJoin officer[] = {{PrefixedTable(strDBPrefix, "ao"), "A", "D.dm_move_to = A.ao_no",
                                  "D.dm_move_to = A.ao_no (+)"}};
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "dm"), "D", officer);
    std::string sql = "SELECT " + SelectList(d, kDocMovementColumns) + " " + from.from +
                      from.Where(KeyEquals(d, "D.dm_internal_no", strInternalNumber, 8)) +
                      " ORDER BY D.dm_date desc, dm_time desc";
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetBoxMovementRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                            Variant* strError) {
  return WithFailureHandler(" GetBoxMovementRecord ", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string join = frame.oracle() ? "bm_ao_no = ao_no (+)" : "bm_ao_no *= ao_no";
    std::string sql = "SELECT " + SelectList(d, kBoxMovementColumns) + " FROM std_bm, std_ao WHERE " + join +
                      " AND " + KeyEquals(d, "bm_box_no", strBoxNumber, 20) + " ORDER BY bm_date DESC, bm_time DESC";
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetAORecord(std::string strDBPrefix, std::string strAONumber, ConnectionPtr conConnection,
                                   Variant* strError) {
  return WithFailureHandler(" GetAORecord ", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, kOfficerColumns) + " FROM " + PrefixedTable(strDBPrefix, "ao");
    if (strAONumber != "*") {
      // Oracle compares with the raw literal of the number padded to 10, every byte encoded.
      sql += " WHERE " + (frame.oracle() ? "ao_no = " + KeyLiteral(d, strAONumber, 10)
                                         : KeyEquals(d, "ao_no", strAONumber, 10));
    }
    sql += " ORDER BY ao_no, ao_name";
    return OpenStandardRecordset(sql, conConnection);
  });
}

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
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "act"), "A", document);
    std::string filter = from.join_conditions;
    auto add = [&filter](const std::string& condition) {
      filter += filter.empty() ? "" : " and ";
      filter += condition;
    };
    std::string selector = UCase(Trim(strSearchBy));
    if (selector == "BOOKMARK") {
      add("A.BOOKMARK = " + std::to_string(WholeNumber(strSearchFor)));
    } else if (selector == "AONUMBER") {
      add(frame.oracle() ? "A.act_ao_no = " + KeyLiteral(d, strSearchFor, 10)
                         : KeyEquals(d, "A.act_ao_no", strSearchFor, 10));
    }
    if (bIncompleteOnly) add("act_complete is null");
    std::string sql = "SELECT " + SelectList(d, kActionColumns) + " " + from.from;
    if (!filter.empty()) sql += " WHERE " + filter;
    sql += " ORDER BY doc_registration, sort, act_date";
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetResubmitRecord(std::string strDBPrefix, std::string strAONumber,
                                         ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetResubmitRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    // Resubmissions whose file part is gone stay in the result.
    const OuterJoin file[] = {
        {PrefixedTable(strDBPrefix, "file"), "F",
         "(B.bup_file_no = F.file_no) and (B.bup_file_part_no = F.file_part_no)",
         "(B.bup_file_no = F.file_no (+)) and (B.bup_file_part_no = F.file_part_no (+))"}};
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "bup"), "B", file);
    std::string sql = "SELECT " + SelectList(d, kResubmitColumns) + " " + from.from +
                      from.Where(KeyEquals(d, "B.bup_ao_no", strAONumber, 10));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocWorkflow(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                                      std::string strDocNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocWorkflow:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    // The delegating officer's number is wider than an officer's: on Oracle its first 10
    // bytes, still raw, meet the officer's key.
    const OuterJoin officers[] = {
        {PrefixedTable(strDBPrefix, "ao"), "AO", "A.act_ao_no = AO.ao_no", "(A.act_ao_no = AO.ao_no (+))"},
        {PrefixedTable(strDBPrefix, "ao"), "del", "A.act_del_no = del.ao_no",
         "(HEXTORAW(SUBSTR(RAWTOHEX(A.act_del_no),1,20)) = del.ao_no (+))"}};
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "act"), "A", officers);
    std::string sql = "SELECT " + SelectList(d, kWorkflowColumns) + " " + from.from +
                      from.Where(KeyEquals(d, "A.act_file_no", strFileNumber, 20) + " AND " +
                                 KeyEquals(d, "A.act_file_part_no", strPartNumber, 4) + " AND " +
                                 KeyEquals(d, "A.act_doc_no", strDocNumber, 4)) +
                      " ORDER BY act_date ASC";
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw

// The lookups of files, boxes, spaces, box types and record centres: one statement each,
// the caller's key compared at its column's width, and the recordset itself or one value of
// its rows as the answer.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// The word for a disposition code, the first three characters of a file part's second key.
std::string DispositionWord(const std::string& key2) {
  // Only the first three characters count, so a key of "005" followed by anything gives
  // "Destroyed". An empty key or any other code gives "Registry".
  const std::string code = Left(key2, 3);
  if (code == "003") return "Archives";
  if (code == "004") return "Intermediate storage";
  if (code == "005") return "Destroyed";
  if (code == "006") return "Missing";
  return "Registry";
}

// The first two columns repeat the keys under other names; the answer is taken from file_key2
// alone, which therefore keeps its own name.
const ColumnRead kDispositionColumns[] = {
    CharColumn("file", "file_no", kTrim, "FileNum"),
    CharColumn("file", "file_part_no", kTrim, "FilePartNum"),
    CharColumn("file", "file_key2", kTrim),
};

// The first row's file_key2 passes through DispositionWord. A part that is not found answers
// "Unknown", which keeps it apart from the "Registry" of a part whose code is not listed.
constexpr Lookup kFileDisposition{
    .label = " GetFileDisposition:",
    .table = Prefixed("file"),
    .columns = {.list = kDispositionColumns},
    .keys = {Key("file", "file_no"), Key("file", "file_part_no")},
    .answer = Answer::kFirstRow,
    .fields = {"file_key2"},
    .no_row = "Unknown",
    .wording = DispositionWord,
};

// Box content rows of the database the prefix names; a row whose database is gone still
// counts on SQL Server's side of the join.
constexpr JoinedTable kContentDatabase = {Shared("std_db", "DB"), "box.bxct_db_name = DB.db_name",
                                          "box.bxct_db_name = DB.db_name(+)"};
// This condition takes its value from the call's database prefix, not from the caller's list of
// keys, and compares only the first three characters. std_bxct is shared by the databases, so
// without it a number could match a content row of another database.
constexpr KeyCondition kContentPrefix = {
    .column = "DB.db_prefix", .form = KeyForm::kText, .key = kPrefixKey, .text = KeyText::kFirstThree};
// Both box number lookups use this spelling, since they join the same two tables; a change here
// alters both statements.
constexpr Spelling kContentSpelling = {.join = {.as = " as "}, .and_joins = " AND "};

// The names carry the alias "box." because the statement also reads std_db as DB. The answer field
// below is named without the alias, as the recordset knows it.
const ColumnRead kFileBoxColumns[] = {
    CharColumn("std_bxct", "box.bxct_file_no"),
    CharColumn("std_bxct", "box.bxct_part_no"),
    CharColumn("std_bxct", "box.bxct_db_name"),
    CharColumn("std_bxct", "box.bxct_box_no"),
};
// Oracle reads the box number alone.
const ColumnRead kFileBoxOracleColumns[] = {CharColumn("std_bxct", "box.bxct_box_no", kTrim)};

// The caller gives the first two keys, folder and part number; the third comes from the prefix.
// The answer is the box number of the first matching row, trimmed, and no order is set, so nothing
// here decides which row comes first if several match.
constexpr Lookup kFileBoxNumber{
    .label = " GetFileBoxNumber:",
    .table = Shared("std_bxct", "box"),
    .columns = {.list = kFileBoxColumns},
    .oracle_columns = kFileBoxOracleColumns,
    .joins = {kContentDatabase},
    // SQL Server's file key literal closes with a blank before its parenthesis.
    .keys = {Key("std_bxct", "box.bxct_file_no", {.blanks = {.before_close = true}}),
             Key("std_bxct", "box.bxct_part_no"), kContentPrefix},
    .spelling = kContentSpelling,
    .answer = Answer::kFirstRow,
    .fields = {"bxct_box_no"},
    .trim = true,
};

// One list serves both dialects here, unlike the file lookup, which has a shorter one for Oracle.
const ColumnRead kDocBoxColumns[] = {
    CharColumn("std_bxct", "box.bxct_doc_regno", kTrim),
    CharColumn("std_bxct", "box.bxct_db_name", kTrim),
    CharColumn("std_bxct", "box.bxct_box_no", kTrim),
};

// A document is found by its registration number alone, with no part number, so the caller
// supplies one key and the prefix condition supplies the other.
constexpr Lookup kDocBoxNumber{
    .label = " GetDocBoxNumber:",
    .table = Shared("std_bxct", "box"),
    .columns = {.list = kDocBoxColumns},
    .joins = {kContentDatabase},
    .keys = {Key("std_bxct", "box.bxct_doc_regno"), kContentPrefix},
    .spelling = kContentSpelling,
    .answer = Answer::kFirstRow,
    .fields = {"bxct_box_no"},
    .trim = true,
};

// These are columns of std_space, not of the record centres' own table; the similarly named
// kRecordCentreColumns further down reads std_rpst.
const ColumnRead kRecordCenterColumns[] = {
    CharColumn("std_space", "space_no"),
    CharColumn("std_space", "space_repos_code"),
};

// Answers the space_repos_code stored with the space, trimmed: a code, not the address that
// GetRecordCenterRecord reads.
constexpr Lookup kRecordCenter{
    .label = " GetRecordCenter:",
    .table = Shared("std_space"),
    .columns = {.list = kRecordCenterColumns},
    .keys = {Key("std_space", "space_no")},
    .answer = Answer::kFirstRow,
    .fields = {"space_repos_code"},
    .trim = true,
};

// SQL Server reads the keys at the server's default char length of 30.
const ColumnRead kOtherContentColumns[] = {
    {"cont_box_no", kChar, 0, kHex},
    {"cont_sect_no", kChar, 0, kHex},
    {"cont_content1", kBare, 0, kHex},
    {"cont_content2", kBare, 0, kHex},
};

// Both content fields of every matching row go into the one answer, unlike the lookups that stop
// at the first row. The box number is the only key, so the rows of all the box's sections take
// part.
constexpr Lookup kBoxOtherContent{
    .label = " GetBoxOtherContent ",
    .table = Shared("std_cont"),
    .columns = {.list = kOtherContentColumns},
    .keys = {Key("std_cont", "cont_box_no")},
    .sql_server_end = " ",
    .answer = Answer::kEveryRow,
    .fields = {"cont_content1", "cont_content2"},
    .trim = true,
};

// File and document columns are both read, together with the database name, since one box can hold
// content from several databases.
const ColumnRead kBoxContentColumns[] = {
    CharColumn("std_bxct", "bxct_box_no"),    CharColumn("std_bxct", "bxct_file_no"),
    CharColumn("std_bxct", "bxct_part_no"),   CharColumn("std_bxct", "bxct_doc_regno"),
    CharColumn("std_bxct", "bxct_db_name"),
};

// The order keeps the parts of one file next to each other. No database condition is set, so the
// recordset covers the box's content from every database.
constexpr Lookup kBoxContentRecord{
    .label = " GetBoxContentRecord ",
    .first_trace = "GetBoxContentRecord",
    .table = Shared("std_bxct"),
    .columns = {.list = kBoxContentColumns},
    .keys = {Key("std_bxct", "bxct_box_no")},
    .order = " ORDER BY bxct_file_no, bxct_part_no",
};

// The character columns are read at their declared widths through CharColumn; the others are given
// width 0 and are read bare. The first column comes back under the name SPACE_NO.
const ColumnRead kSpaceColumns[] = {
    CharColumn("std_space", "space_no", kHex, "SPACE_NO"),
    {"space_rc_no", kBare, 0, kHex},
    CharColumn("std_space", "space_repos_code"),
    CharColumn("std_space", "space_barcode_no"),
    {"space_floor", kBare, 0, kHex},
    {"space_room", kBare, 0, kHex},
    {"space_row", kBare, 0, kHex},
    {"space_bay", kBare, 0, kHex},
    {"space_shelf", kBare, 0, kHex},
    {"space_slot", kBare, 0, kHex},
    {"space_capacity", kBare, 0, kHex},
    CharColumn("std_space", "space_left"),
    {"space_boxes_present", kBare, 0, kHex},
    CharColumn("std_space", "space_box_type"),
};

// With the star option, a space number of "*" asks for every space instead of one, so the caller
// must be ready for many rows.
constexpr Lookup kSpaceRecord{
    .label = " GetSpaceRecord:",
    .table = Shared("std_space"),
    .columns = {.list = kSpaceColumns},
    .keys = {Key("std_space", "space_no", {.star = Star::kEveryRow})},
};

const ColumnRead kBoxTypeColumns[] = {CharColumn("std_boxt", "boxt_type"), {"boxt_type_descr", kBare, 0, kHex}};

// The same pattern as the space lookup: one box type by its key, or the whole list for "*".
constexpr Lookup kBoxTypeRecord{
    .label = " GetBoxTypeRecord:",
    .table = Shared("std_boxt"),
    .columns = {.list = kBoxTypeColumns},
    .keys = {Key("std_boxt", "boxt_type", {.star = Star::kEveryRow})},
};

const ColumnRead kRecordCentreColumns[] = {CharColumn("std_rpst", "rpst_id"), {"rpst_address", kBare, 0, kHex}};

// Reads the centre itself by rpst_id, where kRecordCenter above starts from a space number.
constexpr Lookup kRecordCenterRecord{
    .label = " GetRecordCenterRecord:",
    .table = Shared("std_rpst"),
    .columns = {.list = kRecordCentreColumns},
    .keys = {Key("std_rpst", "rpst_id", {.star = Star::kEveryRow})},
};

const ColumnRead kBoxSpaceColumns[] = {CharColumn("std_box", "box_number"), CharColumn("std_box", "box_space_no")};

// No star option is set on this key: the answer is a single value, the trimmed space number of the
// first matching box.
constexpr Lookup kBoxSpaceNumber{
    .label = " GetBoxSpaceNumber:",
    .table = Shared("std_box"),
    .columns = {.list = kBoxSpaceColumns},
    .keys = {Key("std_box", "box_number")},
    .answer = Answer::kFirstRow,
    .fields = {"box_space_no"},
    .trim = true,
};

}  // namespace

// The keys must stand in the order of kFileDisposition's key list, folder number and then part
// number. Both are plain strings, so a swap would compile and search for the wrong part.
std::string BusLogic::GetFileDisposition(std::string strDBPrefix, std::string strFolderNumber,
                                         std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kFileDisposition,
                                {strDBPrefix, {strFolderNumber, strPartNumber}, conConnection, strError});
}

// Only two keys are passed for a lookup with three conditions; the third reads strDBPrefix from
// the same call.
std::string BusLogic::GetFileBoxNumber(std::string strDBPrefix, std::string strFolderNumber,
                                       std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kFileBoxNumber,
                                {strDBPrefix, {strFolderNumber, strPartNumber}, conConnection, strError});
}

// The prefix is needed even though std_bxct is a shared table, because it picks the database the
// registration number belongs to.
std::string BusLogic::GetDocBoxNumber(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr conConnection,
                                      Variant* strError) {
  return RunLookup<std::string>(*this, kDocBoxNumber, {strDBPrefix, {strRegNumber}, conConnection, strError});
}

// The empty first member is the database prefix: std_space is shared, and none of this lookup's
// keys reads the prefix. The other lookups on shared tables below do the same.
std::string BusLogic::GetRecordCenter(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kRecordCenter, {{}, {strSpaceNumber}, conConnection, strError});
}

std::string BusLogic::GetBoxOtherContent(std::string strBoxInternalNumber, std::string strBoxContSect,
                                         ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kBoxOtherContent, {{}, {strBoxInternalNumber}, conConnection, strError});
}

// The caller gets the open recordset itself and reads the rows from it, where the string lookups
// hand back only a finished value.
RecordsetPtr BusLogic::GetBoxContentRecord(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kBoxContentRecord, {{}, {strBoxNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetSpaceRecord(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kSpaceRecord, {{}, {strSpaceNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetBoxTypeRecord(std::string strBoxType, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kBoxTypeRecord, {{}, {strBoxType}, conConnection, strError});
}

RecordsetPtr BusLogic::GetRecordCenterRecord(std::string strRecordCenter, ConnectionPtr conConnection,
                                             Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kRecordCenterRecord, {{}, {strRecordCenter}, conConnection, strError});
}

std::string BusLogic::GetBoxSpaceNumber(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kBoxSpaceNumber, {{}, {strBoxNumber}, conConnection, strError});
}

}  // namespace nw

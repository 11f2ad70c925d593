// One-shot lookups of the security model: the id an item carries, a user's level,
// nominated security and codes in a database, and the conversion between ids and codes.
// None has a failure handler: every failure, a read on an empty result included, reaches
// the caller.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "security/security_sql.h"

namespace nw {

namespace {

// Internal numbers of documents and boxes are 8 digits with leading zeros.
std::string InternalNumber(const std::string& number) { return Format(Variant(number), "00000000"); }

// The first row's security id by its bytes, or "0" when the item has no row.
Variant ItemSecurityId(const std::string& sql) {
  // The connection belongs to this helper, so the callers pass only the statement text and the
  // recordset is closed before the id is handed back.
  OwnConnection own;
  RecordsetPtr rs = own.OpenStatic(sql);
  // "0" survives only when the result is empty. The test for a current row has to come before the
  // field is read, because reading without one is an error.
  std::string id = "0";
  if (!rs->Bof() && !rs->Eof()) id = FieldText(rs->FieldValue(0));
  rs->Close();
  return Variant(id);
}

// A raw column read as trimmed text under its own name.
std::string TrimmedRaw(std::string_view col) { return TrimmedRawAsText(col) + " as " + std::string(col); }

// The user's asec ids of the database as a sub-select, for the code lookups.
std::string UserAsecIds(sql::Dialect d, const std::string& prefix, const std::string& user) {
  // The text opens a bracket that the "))" of the return closes, together with the inner select of
  // the officers. The result can therefore follow "in" directly, as both callers use it. Only the
  // asec list is read here, whereas UserAsecIdListSql adds the ssec list too.
  std::string col = d == sql::Dialect::kOracle ? "(select " + TrimmedRaw("asec_id") + " "
                                               : std::string("(select convert(char, asec_id) as asec_id ");
  return col + "From " + BareTable(prefix, "asec") + " where asec_orgao in (select udb_aono " +
         UserRowsOfDatabase(d, user, prefix, true) + "))";
}

// Both forms name the column sec_code and end in a blank, so a caller can append "From std_sec"
// and read the field by the same name on either engine.
std::string SecCodeColumn(sql::Dialect d) {
  return d == sql::Dialect::kOracle ? "select " + TrimmedRaw("sec_code") + " "
                                    : std::string("select convert(char, sec_code) as sec_code ");
}

}  // namespace

// A file part is identified by two columns, and both must match. Each value is brought to the
// catalogue width of its column rather than formatted as a number, unlike the document and box
// lookups.
Variant BusLogic::GetFileSec(std::string dbPrefix, std::string file_no, std::string file_part_no) {
  SqlFrame frame(*this);
  const sql::Dialect d = frame.dialect();
  return ItemSecurityId("select file_sec From " + BareTable(dbPrefix, "file") +
                        " where file_no = " + KeyLiteral(d, file_no, ColumnWidth("file", "file_no")) +
                        " and file_part_no = " + KeyLiteral(d, file_part_no, ColumnWidth("file", "file_part_no")));
}

// The number is formatted before it becomes a key, so "123" is looked up as "00000123".
Variant BusLogic::GetDocSec(std::string dbPrefix, std::string doc_internal_no) {
  SqlFrame frame(*this);
  return ItemSecurityId("select doc_sec From " + BareTable(dbPrefix, "doc") +
                        " where doc_internal_no = " + KeyLiteral(frame.dialect(), InternalNumber(doc_internal_no)));
}

// Works in two steps: a probe on a private connection finds out whether the document lies on a
// file part, then the main query is built to suit. The result has a file_sec column only when it
// does, so a caller must not rely on column positions: doc_sec comes second with a file and first
// without one.
RecordsetPtr BusLogic::getFileDocAttsSec(std::string dbPrefix, std::string comp_docintno, std::string comp_att_no,
                                         std::string comp_ver_no, std::string comp_no, ConnectionPtr conConnection) {
  SqlFrame frame(*this);
  const sql::Dialect d = frame.dialect();
  OwnConnection own;
  // Pads the number to eight digits, so "123" becomes "00000123"; a longer text keeps only its
  // last eight characters. This must happen before the values array below copies the number.
  if (frame.oracle()) comp_docintno = Right("00000000" + comp_docintno, 8);
  const std::string comp = BareTable(dbPrefix, "comp");
  const std::string atts = BareTable(dbPrefix, "atts");
  const std::string doc = BareTable(dbPrefix, "doc");
  const std::string file = BareTable(dbPrefix, "file");

  // Does the document lie on a file part?
  const std::string doc_key = KeyLiteral(d, InternalNumber(comp_docintno));
  // File number and part number are fetched by two sub-selects, and both carry the same document
  // key, so they describe the same document.
  std::string probe;
  if (frame.oracle()) {
    probe = "select " + TrimmedRaw("file_sec") + " From " + file + " where file_no in (select doc_file_no as doc_file_no From " +
            doc + " where doc_internal_no = " + doc_key + ") and file_part_no in (select doc_file_part_no as doc_part_no From " +
            doc + " where doc_internal_no = " + doc_key + ")";
  } else {
    probe = "select convert(char, file_sec) as file_sec From " + file +
            " where file_no in (select convert(char, doc_file_no) as doc_file_no From " + doc +
            " where doc_internal_no = " + doc_key +
            ") and file_part_no in (select convert(char, doc_file_part_no) as doc_part_no From " + doc +
            " where doc_internal_no = " + doc_key + ")";
  }
  RecordsetPtr on_file = OpenStandardRecordset(probe, own.get());
  // Only the presence of a row counts here. The file_sec it holds is read again by the main query.
  const bool with_file = on_file->RecordCount() != 0;
  on_file->Close();

  // The column names are fixed text and only the second entry of each pair comes from the caller,
  // so only that one goes through a literal function.
  const std::string values[4][2] = {{"comp_docintno", comp_docintno},
                                    {"comp_att_no", comp_att_no},
                                    {"comp_ver_no", comp_ver_no},
                                    {"comp_no", comp_no}};
  std::string sql;
  if (frame.oracle()) {
    sql = "select " + std::string(with_file ? TrimmedRaw("file_sec") + ", " : "") + TrimmedRaw("doc_sec") + ", " +
          TrimmedRaw("atts_sec") + " from " + comp + "," + atts + "," + doc + (with_file ? "," + file : "") +
          " where " + comp + ".comp_att_no = " + atts + ".atts_no and " + comp + ".comp_docintno = " + atts +
          ".atts_docintno and " + doc + ".doc_internal_no = " + comp + ".comp_docintno";
    // The file table is joined only when the probe found a row. An inner join to it would
    // otherwise drop every row of a document that lies on no file.
    if (with_file)
      sql += " and " + file + ".file_no = " + doc + ".doc_file_no and " + file + ".file_part_no = " + doc +
             ".doc_file_part_no";
    // Each condition can start with " and " because the where clause already holds the join
    // conditions. The flag with_file changes only the form of the key literal, not the columns
    // compared.
    for (const auto& [column, value] : values)
      sql += " and " + comp + "." + column + " = " +
             (with_file ? RawKey(d, value, 0, Fit::kAsIs) : KeyLiteral(d, value));
  } else {
    sql = "select " + std::string(with_file ? "convert(char, file_sec) as file_sec, " : "") +
          "convert(char, doc_sec) as doc_sec, convert(char, atts_sec) as atts_sec From " + comp + " JOIN " + atts +
          " on " + comp + ".comp_att_no = " + atts + ".atts_no and " + comp + ".comp_docintno = " + atts +
          ".atts_docintno JOIN " + doc + " on " + doc + ".doc_internal_no = " + comp + ".comp_docintno";
    if (with_file)
      sql += " JOIN " + file + " on " + file + ".file_no = " + doc + ".doc_file_no and " + file +
             ".file_part_no = " + doc + ".doc_file_part_no";
    sql += " Where ";
    // Here the joins stand in their own ON clauses, so the first condition follows "Where"
    // directly and only the later three take an " and ".
    for (size_t i = 0; i < 4; ++i)
      sql += (i ? " and " : "") + comp + "." + values[i][0] + " = " + QuotedText(values[i][1]);
  }
  // Opened on the caller's connection and returned open, since own ends with this method. Closing
  // the recordset is left to the caller.
  return OpenStandardRecordset(sql, conConnection);
}

// Boxes are kept in one std_box table without a database prefix, so the number alone selects the
// row.
Variant BusLogic::GetBoxSec(std::string box_internal_no) {
  SqlFrame frame(*this);
  return ItemSecurityId("select box_sec From std_box where box_internal_no = " +
                        KeyLiteral(frame.dialect(), InternalNumber(box_internal_no)));
}

// The level is returned as the field holds it, without trimming. IsFullAccessLevel does its own
// trimming, so a caller comparing the text directly has to allow for blanks.
Variant BusLogic::GetDBLevel(std::string dbPrefix, std::string UserID) {
  SqlFrame frame(*this);
  OwnConnection own;
  std::string sql = frame.oracle() ? "select " + RawAsText("udb_dblevel") + " as udb_dblevel " : "select udb_dblevel ";
  RecordsetPtr rs = own.OpenStatic(sql + UserRowsOfDatabase(frame.dialect(), UserID, dbPrefix, false));
  Variant level = rs->Collect(Variant("udb_dblevel"));
  rs->Close();
  return level;
}

// Finds the user's action officers in the database and reads the nominated security of the first
// row. The statement sets no order, so with several officers nothing fixes which one is answered.
Variant BusLogic::getUserNomSec(std::string dbPrefix, std::string UserID) {
  SqlFrame frame(*this);
  OwnConnection own;
  std::string sql = frame.oracle() ? "select " + TrimmedRaw("ao_nom_sec") + " "
                                   : std::string("select convert(char(6), ao_nom_sec) as ao_nom_sec ");
  sql += "From " + BareTable(dbPrefix, "ao") + " where ao_no in (select udb_aono " +
         UserRowsOfDatabase(frame.dialect(), UserID, dbPrefix, true) + ")";
  RecordsetPtr rs = own.OpenStatic(sql);
  Variant nominated = rs->Collect(Variant("ao_nom_sec"));
  rs->Close();
  return nominated;
}

// Lists the codes whose bookmark is among the user's asec ids, in ascending sec_rank. The
// recordset stays open on the caller's connection.
RecordsetPtr BusLogic::getAllSecCodeBookmark(std::string dbPrefix, std::string UserID, ConnectionPtr conConnection) {
  SqlFrame frame(*this);
  const sql::Dialect d = frame.dialect();
  std::string sql = frame.oracle() ? "select bookmark as bookmark, " + TrimmedRaw("sec_code") + " "
                                   : std::string("select convert(char, bookmark) as bookmark, "
                                                 "convert(char, sec_code) as sec_code ");
  sql += "From std_sec where bookmark in " + UserAsecIds(d, dbPrefix, UserID) + " order by sec_rank";
  return OpenStandardRecordset(sql, conConnection);
}

// The lowest code is the one with the highest sec_rank: for ids ranked 10, 20 and 40 the code of
// rank 40 is answered. A user without ids gives a Null maximum, which matches no row, so the read
// of sec_code fails.
Variant BusLogic::getUsersLowestSecCode(std::string dbPrefix, std::string UserID, ConnectionPtr conConnection) {
  SqlFrame frame(*this);
  const sql::Dialect d = frame.dialect();
  std::string sql = SecCodeColumn(d) + "From std_sec where sec_rank in (select max(sec_rank) From std_sec " +
                    "where bookmark in " + UserAsecIds(d, dbPrefix, UserID) + ")";
  RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
  Variant code = rs->Collect(Variant("sec_code"));
  rs->Close();
  return code;
}

// An id without a row in std_sec is answered with "-", not with an error or an empty text.
std::string BusLogic::asecIdToSecCode(std::string asecId) {
  SqlFrame frame(*this);
  OwnConnection own;
  RecordsetPtr rs = OpenStandardRecordset(
      SecCodeColumn(frame.dialect()) + "From std_sec where bookmark = " + QuotedText(asecId), own.get());
  std::string code = "-";
  if (rs->RecordCount() > 0) code = FieldText(rs->Collect(Variant("sec_code")));
  rs->Close();
  return code;
}

// The reverse of asecIdToSecCode, but a code that is not found gives an empty text instead of "-".
// On Oracle both sides are put in upper case, so case does not matter; on SQL Server the collation
// decides.
std::string BusLogic::SecCodeToasecId(std::string asecCode) {
  SqlFrame frame(*this);
  OwnConnection own;
  std::string sql = "select bookmark as sec_id From std_sec ";
  if (frame.oracle())
    sql += "where UPPER(" + TrimmedRawAsText("sec_code") + ")  = " + QuotedText(UCase(asecCode));
  else
    sql += "where convert(char,sec_code) = " + QuotedText(asecCode);
  RecordsetPtr rs = OpenStandardRecordset(sql, own.get());
  std::string id;
  if (rs->RecordCount() > 0) id = FieldText(rs->Collect(Variant("sec_id")));
  rs->Close();
  return id;
}

}  // namespace nw

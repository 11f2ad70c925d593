// The lookups of files, boxes, spaces, box types and record centres: one statement in each
// dialect, the caller's key as a fixed-width key literal, the standard recordset, and the
// recordset itself or one value of its first row as the answer.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// "RTRIM(LTRIM(HEXTOCHAR(col),' '),' ') as alias": a raw column read as trimmed text.
std::string TrimmedRaw(std::string_view col, std::string_view alias) {
  return "RTRIM(LTRIM(HEXTOCHAR(" + std::string(col) + "),' '),' ') as " + std::string(alias);
}

std::string Hex(std::string_view col) { return "HEXTOCHAR(RAWTOHEX(" + std::string(col) + ")) as " + std::string(col); }

std::string Char(int width, std::string_view col) {
  return "CONVERT(char(" + std::to_string(width) + ")," + std::string(col) + ") as " + std::string(col);
}

// The database prefix compared with DB.db_prefix: the first three characters, trimmed.
std::string PrefixCompare(sql::Dialect d, const std::string& strDBPrefix) {
  std::string prefix = Trim(Left(strDBPrefix, 3));
  if (d == sql::Dialect::kOracle) return "DB.db_prefix = HEXTORAW(RAWTOHEX('" + SQLQuote(Variant(prefix)) + "'))";
  return "DB.db_prefix = '" + SQLQuote(Variant(prefix)) + "'";
}

std::string DispositionWord(const std::string& code) {
  if (code == "003") return "Archives";
  if (code == "004") return "Intermediate storage";
  if (code == "005") return "Destroyed";
  if (code == "006") return "Missing";
  return "Registry";
}

}  // namespace

std::string BusLogic::GetFileDisposition(std::string strDBPrefix, std::string strFolderNumber,
                                         std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  std::string result;
  // A failure keeps the answer reached so far.
  WithFailureHandler(" GetFileDisposition:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string table = PrefixedTable(strDBPrefix, "file");
    std::string sql;
    if (frame.oracle()) {
      sql = "SELECT " + TrimmedRaw("file_no", "FileNum") + ", " + TrimmedRaw("file_part_no", "FilePartNum") + ", " +
            TrimmedRaw("file_key2", "file_key2") + " FROM " + table + " WHERE " +
            KeyEquals(d, "file_no", strFolderNumber, 20) + " AND " + KeyEquals(d, "file_part_no", strPartNumber, 4);
    } else {
      sql = "SELECT CONVERT(char(20),file_no) as FileNum, CONVERT(char(4),file_part_no) as FilePartNum, "
            "CONVERT(char(64),file_key2) as file_key2 FROM " +
            table + " WHERE " + KeyEquals(d, "file_no", strFolderNumber, 20) + " AND " +
            KeyEquals(d, "file_part_no", strPartNumber, 4);
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    if (rs->Eof()) {
      result = "Unknown";
    } else {
      rs->MoveFirst();
      result = DispositionWord(Left(FieldText(rs->Collect(Variant("file_key2"))), 3));
    }
    rs->Close();
    return 0;
  });
  return result;
}

namespace {

std::string BoxOfContents(sql::Dialect d, const std::string& strDBPrefix, const std::string& key_filter,
                          const std::string& ss_columns, const std::string& ora_columns) {
  if (d == sql::Dialect::kOracle)
    return "SELECT " + ora_columns + " FROM std_bxct box, std_db DB WHERE box.bxct_db_name = DB.db_name(+) AND " +
           key_filter + " AND " + PrefixCompare(d, strDBPrefix);
  return "SELECT " + ss_columns +
         " FROM std_bxct as box LEFT OUTER JOIN std_db as DB ON box.bxct_db_name = DB.db_name WHERE " + key_filter +
         " AND " + PrefixCompare(d, strDBPrefix);
}

}  // namespace

std::string BusLogic::GetFileBoxNumber(std::string strDBPrefix, std::string strFolderNumber,
                                       std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileBoxNumber:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string filter;
    if (frame.oracle()) {
      filter = KeyEquals(d, "box.bxct_file_no", strFolderNumber, 20) + " AND " +
               KeyEquals(d, "box.bxct_part_no", strPartNumber, 4);
    } else {
      // The file key literal closes with a blank before its parenthesis.
      filter = "box.bxct_file_no = convert(binary(20),'" + SQLQuote(Variant(strFolderNumber)) + Space(20) +
               "' ) AND " + KeyEquals(d, "box.bxct_part_no", strPartNumber, 4);
    }
    std::string sql = BoxOfContents(
        d, strDBPrefix, filter,
        "CONVERT(char(20),box.bxct_file_no) as bxct_file_no, CONVERT(char(4),box.bxct_part_no) as bxct_part_no, "
        "CONVERT(char(10),box.bxct_db_name) as bxct_db_name, CONVERT(char(20),box.bxct_box_no) as bxct_box_no",
        TrimmedRaw("box.bxct_box_no", "bxct_box_no"));
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    std::string box = FirstRowText(*rs, "bxct_box_no");
    rs->Close();
    return box;
  });
}

std::string BusLogic::GetDocBoxNumber(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr conConnection,
                                      Variant* strError) {
  std::string result;
  // A failure keeps the answer reached so far.
  WithFailureHandler(" GetDocBoxNumber:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = BoxOfContents(
        d, strDBPrefix, KeyEquals(d, "box.bxct_doc_regno", strRegNumber, 10),
        "CONVERT(char(10),box.bxct_doc_regno) as bxct_doc_regno, CONVERT(char(10),box.bxct_db_name) as bxct_db_name, "
        "CONVERT(char(20),box.bxct_box_no) as bxct_box_no",
        TrimmedRaw("box.bxct_doc_regno", "bxct_doc_regno") + ", " + TrimmedRaw("box.bxct_db_name", "bxct_db_name") +
            ", " + TrimmedRaw("box.bxct_box_no", "bxct_box_no"));
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    result = FirstRowText(*rs, "bxct_box_no");
    rs->Close();
    return 0;
  });
  return result;
}

std::string BusLogic::GetRecordCenter(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetRecordCenter:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql;
    if (frame.oracle()) {
      sql = "SELECT HEXTOCHAR(RAWTOHEX(space_no)) as space_no, HEXTOCHAR(RAWTOHEX(space_repos_code)) as "
            "space_repos_code FROM std_space WHERE space_no = HEXTORAW(RAWTOHEX('" +
            SQLQuote(Variant(Left(strSpaceNumber + Space(20), 20))) + "'))";
    } else {
      sql = "SELECT CONVERT(char(20),space_no) as space_no, CONVERT(char(20),space_repos_code) as space_repos_code "
            "FROM std_space WHERE space_no = convert(binary(20),'" +
            SQLQuote(Variant(strSpaceNumber)) + Space(20) + "')";
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    std::string centre = FirstRowText(*rs, "space_repos_code");
    rs->Close();
    return centre;
  });
}

std::string BusLogic::GetBoxOtherContent(std::string strBoxInternalNumber, std::string strBoxContSect,
                                         ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxOtherContent ", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql;
    if (frame.oracle()) {
      sql = "SELECT " + Hex("cont_box_no") + ", " + Hex("cont_sect_no") + ", " + Hex("cont_content1") + ", " +
            Hex("cont_content2") + " FROM std_cont WHERE " + KeyEquals(d, "cont_box_no", strBoxInternalNumber, 8);
    } else {
      sql = "SELECT convert(char,cont_box_no) as cont_box_no, convert(char,cont_sect_no) as cont_sect_no, "
            "cont_content1, cont_content2 FROM std_cont WHERE " +
            KeyEquals(d, "cont_box_no", strBoxInternalNumber, 8) + " ";
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    std::string text;
    if (!rs->Eof()) {
      rs->MoveFirst();
      for (; !rs->Eof(); rs->MoveNext()) {
        text += Trim(FieldText(rs->Collect(Variant("cont_content1"))));
        text += Trim(FieldText(rs->Collect(Variant("cont_content2"))));
      }
    }
    rs->Close();
    return text;
  });
}

RecordsetPtr BusLogic::GetBoxContentRecord(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxContentRecord ", strError, [&] {
    TraceMsg("GetBoxContentRecord");
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string cols = frame.oracle() ? Hex("bxct_box_no") + ", " + Hex("bxct_file_no") + ", " +
                                            Hex("bxct_part_no") + ", " + Hex("bxct_doc_regno") + ", " +
                                            Hex("bxct_db_name")
                                      : Char(20, "bxct_box_no") + ", " + Char(20, "bxct_file_no") + ", " +
                                            Char(4, "bxct_part_no") + ", " + Char(10, "bxct_doc_regno") + ", " +
                                            Char(10, "bxct_db_name");
    std::string sql = "SELECT " + cols + " FROM std_bxct WHERE " + KeyEquals(d, "bxct_box_no", strBoxNumber, 20) +
                      " ORDER BY bxct_file_no, bxct_part_no";
    return OpenStandardRecordset(sql, conConnection);
  });
}

namespace {

// A lookup whose key "*" (exactly) means every row.
std::string KeyOrAll(sql::Dialect d, std::string_view col, const std::string& key, int width) {
  return key == "*" ? KeyAll(d, col, width) : KeyEquals(d, col, key, width);
}

}  // namespace

RecordsetPtr BusLogic::GetSpaceRecord(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetSpaceRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string cols;
    if (frame.oracle()) {
      cols = "HEXTOCHAR(RAWTOHEX(space_no)) as SPACE_NO";
      for (const char* c : {"space_rc_no", "space_repos_code", "space_barcode_no", "space_floor", "space_room",
                            "space_row", "space_bay", "space_shelf", "space_slot", "space_capacity", "space_left",
                            "space_boxes_present", "space_box_type"})
        cols += ", " + Hex(c);
    } else {
      cols = "CONVERT(char(20),space_no) as SPACE_NO, space_rc_no, " + Char(20, "space_repos_code") + ", " +
             Char(20, "space_barcode_no") +
             ", space_floor, space_room, space_row, space_bay, space_shelf, space_slot, space_capacity, " +
             Char(4, "space_left") + ", space_boxes_present, " + Char(10, "space_box_type");
    }
    std::string sql = "SELECT " + cols + " FROM std_space WHERE " + KeyOrAll(d, "space_no", strSpaceNumber, 20);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetBoxTypeRecord(std::string strBoxType, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxTypeRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string cols = frame.oracle() ? Hex("boxt_type") + ", " + Hex("boxt_type_descr")
                                      : Char(10, "boxt_type") + ", boxt_type_descr";
    std::string sql = "SELECT " + cols + " FROM std_boxt WHERE " + KeyOrAll(d, "boxt_type", strBoxType, 10);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetRecordCenterRecord(std::string strRecordCenter, ConnectionPtr conConnection,
                                             Variant* strError) {
  return WithFailureHandler(" GetRecordCenterRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string cols =
        frame.oracle() ? Hex("rpst_id") + ", " + Hex("rpst_address") : Char(20, "rpst_id") + ", rpst_address";
    std::string sql = "SELECT " + cols + " FROM std_rpst WHERE " + KeyOrAll(d, "rpst_id", strRecordCenter, 20);
    return OpenStandardRecordset(sql, conConnection);
  });
}

std::string BusLogic::GetBoxSpaceNumber(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxSpaceNumber:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string cols = frame.oracle() ? Hex("box_number") + ", " + Hex("box_space_no")
                                      : Char(20, "box_number") + ", " + Char(20, "box_space_no");
    std::string sql = "SELECT " + cols + " FROM std_box WHERE " + KeyEquals(d, "box_number", strBoxNumber, 20);
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    std::string space = FirstRowText(*rs, "box_space_no");
    rs->Close();
    return space;
  });
}

}  // namespace nw

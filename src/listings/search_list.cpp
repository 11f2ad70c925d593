// A found full-text document mapped back to its stored file's component row, with the
// document and the attachment version it belongs to.
#include <exception>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/column_catalogue.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement.h"

namespace nw {

namespace {

constexpr int kStoredNameWidth = ColumnWidth("comp", "comp_filename");

// Oracle reads every column as stored; SQL Server reads the document keys as fixed texts.
const ColumnRead kSearchListColumns[] = {
    {"vers_date"},     {"vers_filesize"}, {"vers_checkout"}, {"vers_checkoutby"}, {"vers_checkoutdate"},
    {"comp_docintno"}, {"comp_att_no"},   {"comp_ver_no"},   {"comp_no"},
    {"doc_internal_no", kBare, 0, kBare, {}, "convert(char(8),doc_internal_no) as doc_internal_no"},
    {"doc_file_no", kBare, 0, kBare, {}, "convert(char(20),doc_file_no) as doc_file_no"},
    {"doc_registration", kBare, 0, kBare, {}, "convert(char(10),doc_registration) as doc_registration"},
    {"doc_date"},      {"comp_orig_filename"}, {"comp_filename"},
};

// The stored-file name: the text after the second "\" counted back from the next-to-last
// character (the last one is never counted). Fewer than two is a type mismatch.
std::string StoredFileName(const std::string& path) {
  int found = 0;
  for (size_t pos = path.size() >= 2 ? path.size() - 1 : 0; pos-- > 0;) {
    if (path[pos] == '\\' && ++found == 2) return path.substr(pos + 1);
  }
  RaiseError(kErrTypeMismatch, kComponentSource);
}

}  // namespace

RecordsetPtr BusLogic::ISYS_GetSearchList(Variant& vntAttachName, Variant& vntDBPrefix, Variant& vntImagesPath,
                                          ConnectionPtr conConnection, Variant* strError) {
  try {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string name = StoredFileName(CStr(vntAttachName));
    const std::string prefix = CStr(vntDBPrefix);
    const std::string doc = PrefixedTable(prefix, "doc"), comp = PrefixedTable(prefix, "comp"),
                      vers = PrefixedTable(prefix, "vers");
    std::string sql = "select " + SelectList(d, kSearchListColumns, OracleReads::kAsStored);
    const std::string doc_to_comp = doc + ".doc_internal_no = " + comp + ".comp_docintno";
    const std::string comp_to_vers =
        comp + ".comp_docintno = " + vers + ".vers_docintno and vers_att_no = comp_att_no and comp_ver_no = vers_no";
    if (frame.oracle()) {
      sql += " from " + doc + ", " + comp + ", " + vers + " where " + doc_to_comp + " and " + comp_to_vers + " and " +
             comp + ".comp_filename = " + KeyLiteral(d, name, kStoredNameWidth);
    } else {
      sql += " from " + doc + " inner join " + comp + " on " + doc_to_comp + " inner join " + vers + " on " +
             comp_to_vers + " where " + comp + ".comp_filename = " + StringLiteral(d, name);
    }
    return OpenStandardRecordset(sql, conConnection);
  } catch (...) {
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " ISYS_GetSearchList ", kFullTextErrorPrefix),
                      strError);
    return nullptr;
  }
}

}  // namespace nw

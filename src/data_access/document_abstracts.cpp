// Single values of one document: its author, its abstract by registration or internal number,
// its registration number and its page count. The key is compared with a hexadecimal literal
// of every byte of the key text, so no caller text reaches the statement as SQL.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

constexpr int kRegistrationWidth = 10;
constexpr int kInternalNoWidth = 8;

// An internal number as the author and registration lookups take it: eight digits with
// leading zeros; Oracle first keeps the last eight characters of the zero-filled text.
std::string EightDigits(sql::Dialect d, const std::string& number) {
  std::string text = number;
  if (d == sql::Dialect::kOracle) text = Right("00000000" + text, kInternalNoWidth);
  return Format(Variant(text), "00000000");
}

std::string ByInternalNo(sql::Dialect d, const std::string& key) {
  return "where doc_internal_no = " + KeyLiteral(d, key, 0);
}

// The abstract's two parts joined; a Null part adds nothing.
std::string AbstractOf(sql::Dialect d, const std::string& table, const std::string& where,
                       const ConnectionPtr& conn) {
  std::string sql = d == sql::Dialect::kOracle
                        ? "select RTRIM(LTRIM(HEXTOCHAR(doc_abstract1),' '),' ') as doc_abstract1,"
                          "RTRIM(LTRIM(HEXTOCHAR(doc_abstract2),' '),' ') as doc_abstract2 "
                        : "select doc_abstract1,doc_abstract2 ";
  sql += "From " + table + " " + where;
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  if (rs->Eof()) return "";
  rs->MoveFirst();
  return FieldText(rs->Collect(Variant("doc_abstract1"))) + FieldText(rs->Collect(Variant("doc_abstract2")));
}

}  // namespace

RecordsetPtr BusLogic::GetAuthorsName(std::string strDBPrefix, std::string strInternalNumber,
                                      ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetAuthorsName:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = frame.oracle() ? "select HEXTOCHAR(RAWTOHEX(doc_author)) as doc_author " : "select doc_author ";
    sql += "From " + PrefixedTable(strDBPrefix, "doc") + " " + ByInternalNo(d, EightDigits(d, strInternalNumber));
    return OpenStandardRecordset(sql, conConnection);
  });
}

std::string BusLogic::GetDocAbstract1(std::string strDBPrefix, std::string docRegistration,
                                      ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocAbstract1:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    return AbstractOf(d, PrefixedTable(strDBPrefix, "doc"),
                      "where doc_registration = " + KeyLiteral(d, docRegistration, kRegistrationWidth), conConnection);
  });
}

std::string BusLogic::GetDocAbstract2(std::string strDBPrefix, std::string strInternalNo,
                                      ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocAbstract2:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    // Padded, not formatted: only the stored eight-character form matches.
    return AbstractOf(d, PrefixedTable(strDBPrefix, "doc"), ByInternalNo(d, PadRight(strInternalNo, kInternalNoWidth)),
                      conConnection);
  });
}

std::string BusLogic::GetDocRegistration(std::string strDBPrefix, std::string docInternalNo,
                                         ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocRegistration:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = frame.oracle()
                          ? "select RTRIM(LTRIM(HEXTOCHAR(doc_registration),' '),' ') as doc_registration "
                          : "select convert(char, doc_registration) as doc_registration ";
    sql += "From " + PrefixedTable(strDBPrefix, "doc") + " " + ByInternalNo(d, EightDigits(d, docInternalNo));
    TraceMsg(sql);
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(sql, conConnection, ado::kCursorStatic, ado::kLockReadOnly, -1);
    // No row test: a missing document fails here (3021) and is reported; so does a Null.
    Variant value = rs->Collect(Variant("doc_registration"));
    if (value.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
    return FieldText(value);
  });
}

std::string BusLogic::GetDocIPages(std::string dbPrefix, std::string doc_internal_no, ConnectionPtr conConnection) {
  SqlFrame frame(*this);
  auto d = frame.dialect();
  std::string sql = "select doc_ipages from " + BareTable(dbPrefix, "doc") + " " +
                    ByInternalNo(d, Format(Variant(doc_internal_no), "00000000"));
  RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
  std::string pages = "0";
  if (!rs->Bof() && !rs->Eof()) {
    Variant value = rs->FieldValue(0);
    // SQL Server hands the text over; Oracle the raw bytes, read one character per byte.
    pages = frame.oracle() ? BinaryToString(value) : CStr(value);
  }
  if (rs->State() == ado::kStateOpen) rs->Close();
  return pages;
}

}  // namespace nw

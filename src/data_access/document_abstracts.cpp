// Single values of one document: its author, its abstract by registration or internal number,
// its registration number and its page count. The key is compared with a hexadecimal literal
// of every byte of the key text, so no caller text reaches the statement as SQL.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/sql_frame.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// An internal number as the author and registration lookups take it: eight digits with
// leading zeros; Oracle first keeps the last eight characters of the zero-filled text.
constexpr KeyCondition kEightDigits = {
    .column = "doc_internal_no", .form = KeyForm::kEncoded, .text = KeyText::kLastDigits, .digits = "00000000"};

const ColumnRead kAuthorColumns[] = {{"doc_author", kBare, 0, kHex}};

constexpr Lookup kAuthorsName{
    .label = " GetAuthorsName:",
    .table = Prefixed("doc"),
    .columns = {.list = kAuthorColumns},
    .keys = {kEightDigits},
    .spelling = kLowerCase,
};

// The abstract's two parts joined; a Null part adds nothing.
const ColumnRead kAbstractColumns[] = {{"doc_abstract1", kBare, 0, kTrim}, {"doc_abstract2", kBare, 0, kTrim}};
constexpr Spelling kAbstractSpelling = {
    .select = kLowerCase.select, .comma = ",", .join = kLowerCase.join};

constexpr Lookup Abstract(std::string_view label, KeyCondition key) {
  return Lookup{
      .label = label,
      .table = Prefixed("doc"),
      .columns = {.list = kAbstractColumns},
      .keys = {key},
      .spelling = kAbstractSpelling,
      .answer = Answer::kFirstRow,
      .fields = {"doc_abstract1", "doc_abstract2"},
  };
}

constexpr Lookup kDocAbstract1 =
    Abstract(" GetDocAbstract1:", Key("doc", "doc_registration", {.form = KeyForm::kEncoded}));
// Padded, not formatted: only the stored eight-character form matches.
constexpr Lookup kDocAbstract2 =
    Abstract(" GetDocAbstract2:", Key("doc", "doc_internal_no", {.form = KeyForm::kEncoded}));

const ColumnRead kRegistrationColumns[] = {
    {"doc_registration", kBare, 0, kTrim, {}, "convert(char, doc_registration) as doc_registration"}};

// Its own answer below: the row is read without a client cursor or a row test.
constexpr Lookup kDocRegistration{
    .table = Prefixed("doc"),
    .columns = {.list = kRegistrationColumns},
    .keys = {kEightDigits},
    .spelling = kLowerCase,
};

const ColumnRead kPagesColumns[] = {{"doc_ipages"}};

// Formatted, not cut: a longer number stays longer. The prefix comes without its separator.
constexpr Lookup kDocIPages{
    .table = {"doc", Home::kBarePrefixed},
    .columns = {.list = kPagesColumns},
    .keys = {{.column = "doc_internal_no", .form = KeyForm::kEncoded, .text = KeyText::kDigits,
              .digits = "00000000"}},
    .spelling = {.select = "select ", .join = {.from = "from ", .where = " where "}},
};

}  // namespace

RecordsetPtr BusLogic::GetAuthorsName(std::string strDBPrefix, std::string strInternalNumber,
                                      ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kAuthorsName, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

std::string BusLogic::GetDocAbstract1(std::string strDBPrefix, std::string docRegistration,
                                      ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kDocAbstract1, {strDBPrefix, {docRegistration}, conConnection, strError});
}

std::string BusLogic::GetDocAbstract2(std::string strDBPrefix, std::string strInternalNo,
                                      ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kDocAbstract2, {strDBPrefix, {strInternalNo}, conConnection, strError});
}

std::string BusLogic::GetDocRegistration(std::string strDBPrefix, std::string docInternalNo,
                                         ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocRegistration:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql = LookupStatement(frame.dialect(), kDocRegistration, {strDBPrefix, {docInternalNo}});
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
  RecordsetPtr rs =
      OpenStandardRecordset(LookupStatement(frame.dialect(), kDocIPages, {dbPrefix, {doc_internal_no}}), conConnection);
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

// The lookups of the extended fields: the caption rows of documents and files, the ext row of
// one document or file part, its note sections in order, a document's address and an e-mail
// attachment's addressees. Keys are written as 8 digits (a text that is not a number stays as
// it is) and every byte of them is encoded.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// Each lookup here is a constant that names its table, columns, key conditions and wording, and
// RunLookup turns it into SQL for the current dialect, opens it and reports failures. The methods
// add the prefix, the connection, strError and the caller's keys. Keys meet their conditions by
// position, so the order in a definition's .keys and in the method's call must agree.
// GetDocAddrData stands apart: its key comparison differs between the engines, so it builds and
// opens its own statement under the same kind of failure handler.
constexpr KeyCondition ItemKey(std::string_view column) {
  return {.column = column, .form = KeyForm::kEncoded, .text = KeyText::kDigits, .digits = "00000000"};
}
// The value belongs to the definition, so no caller key is read for it. The condition still takes
// up its place in the list: one that followed it would read the caller's key of its own index, not
// the next unused one.
constexpr KeyCondition FixedKind(std::string_view column, std::string_view kind) {
  return {.column = column, .form = KeyForm::kEncoded, .fixed = kind};
}
// With no fixed value, the condition takes the caller's key at its own index. An empty text still
// counts as a key and filters; only an absent key drops the condition.
constexpr KeyCondition CallerKind(std::string_view column) { return {.column = column, .form = KeyForm::kEncoded}; }

// The statement is put together by plain concatenation, so the blanks at the ends of these words
// are what separates them from the column list, the table and the conditions.
constexpr Spelling kWords = {.select = "select ", .join = {.from = "From ", .where = " where "}, .and_keys = " and "};

// The 255 is the width of the SQL Server conversion; the Oracle form of these columns is chosen
// separately by kHex.
const ColumnRead kCaptionColumns[] = {
    {"conf_key", kChar, 255, kHex},
    {"conf_part1", kChar, 255, kHex},
    {"conf_part2", kChar, 255, kHex},
};

// The only condition is a fixed one, so methods using this definition pass no keys. With "C11" the
// filter is conf_key equal to the encoded C11, read from the conf table of the caller's prefix.
constexpr Lookup Caption(std::string_view label, std::string_view key) {
  Lookup def{.label = label,
             .table = Prefixed("conf"),
             .columns = {.list = kCaptionColumns},
             .keys = {FixedKind("conf_key", key)},
             .spelling = kWords};
  return def;
}

// Document and file captions lie in the same table and differ only in this key: C11 for documents,
// C10 for files.
constexpr Lookup kDocCaptions = Caption(" GetDocProfileRecordExtMetaCapt:", "C11");
constexpr Lookup kFileCaptions = Caption(" GetFileProfileRecordExtMetaCapt:", "C10");

// SQL Server reads the dates as yyyy/mm/dd text, Oracle hands the stored dates over.
#define NW_EXT_DATE(n) \
  {"ext_date" #n, kBare, 0, kBare, "ext_date" #n, "convert(char(10), ext_date" #n ",111) as ext_date" #n}
// The date entries need the alias because a converted expression has no column name of its own on
// SQL Server; with it the field is called ext_date1 under both engines. The char(10) just holds
// the date text: 4 + 1 + 2 + 1 + 2 characters.
const ColumnRead kExtColumns[] = {
    CharColumn("ext", "ext_text1"), CharColumn("ext", "ext_text2"), CharColumn("ext", "ext_text3"),
    CharColumn("ext", "ext_text4"), CharColumn("ext", "ext_text5"), CharColumn("ext", "ext_text6"),
    CharColumn("ext", "ext_text7"), CharColumn("ext", "ext_text8"), CharColumn("ext", "ext_text9"),
    CharColumn("ext", "ext_text10"), CharColumn("ext", "ext_memo1"), CharColumn("ext", "ext_memo2"),
    CharColumn("ext", "ext_numb1"), CharColumn("ext", "ext_numb2"), CharColumn("ext", "ext_numb3"),
    CharColumn("ext", "ext_deci1"), CharColumn("ext", "ext_deci2"), CharColumn("ext", "ext_deci3"),
    NW_EXT_DATE(1), NW_EXT_DATE(2), NW_EXT_DATE(3),
};
#undef NW_EXT_DATE

// Both conditions are needed, since the ext table keeps rows of several types under internal
// numbers. For the number 123 and kind "D" the filter asks for ext_internal_no 00000123 and
// ext_type D, both encoded.
constexpr Lookup ExtRow(std::string_view label, std::string_view kind) {
  Lookup def{.label = label,
             .table = Prefixed("ext"),
             .columns = {.list = kExtColumns},
             .keys = {ItemKey("ext_internal_no"), FixedKind("ext_type", kind)},
             .spelling = kWords};
  return def;
}

constexpr Lookup kDocExtMeta = ExtRow(" GetDocExtMeta:", "D");
constexpr Lookup kFileExtMeta = ExtRow(" GetFileExtMeta:", "F");

// A section's text is split over two columns, so a reader has to join note_content1 and
// note_content2 within a row before going on to the next row.
const ColumnRead kNoteColumns[] = {
    {"note_content1", kBare, 0, kHex},
    {"note_content2", kBare, 0, kHex},
};

// One note can span several rows, and the order by section number is what lets a caller append
// them as they come. The internal number must be the first key of the call and the note type the
// second.
constexpr Lookup kNoteSections = {
    .label = " GetExtMetaUnlimited:",
    .table = Prefixed("note"),
    .columns = {.list = kNoteColumns},
    .keys = {ItemKey("note_internal_no"), CallerKind("note_type")},
    .order = "order by note_sect_no asc",
    .spelling = {.select = "select ", .join = {.from = "from ", .where = " where "}, .and_keys = " and "},
};

// E-mail attachments reuse the two memo columns for their addressees. Callers see them as
// to_Address and cc_Address, so a changed alias changes the field names they read.
const ColumnRead kAddresseeColumns[] = {
    {"ext_memo1", kChar, 255, kHex, "to_Address"},
    {"ext_memo2", kChar, 255, kHex, "cc_Address"},
};

// This is the same table and number key as ExtRow, but ExtRow always selects the full extended
// column list, so the two renamed columns need a definition of their own.
constexpr Lookup kAddressees = {
    .label = " GetAddressesRecord:",
    .table = Prefixed("ext"),
    .columns = {.list = kAddresseeColumns},
    .keys = {ItemKey("ext_internal_no"), FixedKind("ext_type", "T")},
    .spelling = kWords,
};

const ColumnRead kAddressColumns[] = {CharColumn("ext", "ext_memo1"), CharColumn("ext", "ext_memo2")};
// Only the Oracle branch of GetDocAddrData uses this width, to bring the caller's number to the
// size of the stored key.
constexpr int kInternalWidth = ColumnWidth("ext", "ext_internal_no");

}  // namespace

// The unnamed parameters have no influence on the result: the prefix alone picks the caption
// table, and the Variant& argument is left untouched.
RecordsetPtr BusLogic::GetDocProfileRecordExtMetaCapt(std::string strDBPrefix, std::string, std::string,
                                                      std::string, std::string, std::string, Variant&,
                                                      ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocCaptions, {.prefix = strDBPrefix, .connection = conConnection, .error = strError});
}

RecordsetPtr BusLogic::GetFileProfileRecordExtMetaCapt(std::string strDBPrefix, std::string, std::string,
                                                       std::string, std::string, std::string, Variant&,
                                                       ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kFileCaptions, {.prefix = strDBPrefix, .connection = conConnection, .error = strError});
}

RecordsetPtr BusLogic::GetDocExtMeta(std::string strDBPrefix, std::string strInternalNumber,
                                     ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(
      *this, kDocExtMeta,
      {.prefix = strDBPrefix, .keys = {strInternalNumber}, .connection = conConnection, .error = strError});
}

RecordsetPtr BusLogic::GetFileExtMeta(std::string strDBPrefix, std::string strInternalNumber,
                                      ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(
      *this, kFileExtMeta,
      {.prefix = strDBPrefix, .keys = {strInternalNumber}, .connection = conConnection, .error = strError});
}

// The note type goes into the statement as the caller gives it, while the internal number is first
// brought to 8 digits.
RecordsetPtr BusLogic::GetExtMetaUnlimited(std::string strDBPrefix, std::string strInternalNumber,
                                           std::string strExtType, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kNoteSections,
                                 {.prefix = strDBPrefix,
                                  .keys = {strInternalNumber, strExtType},
                                  .connection = conConnection,
                                  .error = strError});
}

RecordsetPtr BusLogic::GetAddressesRecord(std::string strDBPrefix, std::string strInternalNumber,
                                          ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(
      *this, kAddressees,
      {.prefix = strDBPrefix, .keys = {strInternalNumber}, .connection = conConnection, .error = strError});
}

// SQL Server compares the stored key as a number (123 finds 00000123); Oracle compares the
// 8 characters of the key as given.
RecordsetPtr BusLogic::GetDocAddrData(std::string strDBPrefix, std::string docIntNo, ConnectionPtr conConnection,
                                      Variant* strError) {
  // The frame has to exist before the dialect is read, because it carries out the engine switch
  // that settles which SQL is right. Everything from the switch to the opening runs inside the
  // handler, so a failure in any step is reported under the same label.
  return WithFailureHandler(" GetDocAddrData:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    std::string key;
    if (frame.oracle()) {
      key = "ext_type = " + RawKey(d, "A", 1) + " and ext_internal_no = " + RawKey(d, docIntNo, kInternalWidth);
    } else {
      // The literal stands without quotes on purpose: comparing a character value with a number
      // makes SQL Server convert the character side, so leading zeros stop mattering.
      key = "convert(char, ext_type) = 'A' and convert(char, ext_internal_no) = " + NumberLiteral(docIntNo);
    }
    const std::string sql =
        "select " + SelectList(d, kAddressColumns) + " From " + PrefixedTable(strDBPrefix, "ext") + " where " + key;
    return OpenStandardRecordset(sql, conConnection, "GetDocAddrData() -> " + sql);
  });
}

}  // namespace nw

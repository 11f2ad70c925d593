#pragma once
// The frame every SQL method of BusLogic stands on: the engine switch runs first and
// chooses the dialect; caller values enter the text only through the literal helpers and
// the key forms below; the text goes to the trace and opens the standard recordset (client
// cursor, static, read-only, options -1) on the caller's connection.
#include <memory>
#include <string>
#include <string_view>

#include "calvexinary/connection.h"
#include "calvexinary/recordset.h"
#include "platform/sql/dialect.h"

namespace nw {

class BusLogic;

class SqlFrame {
 public:
  // Runs setupDBType and getDatabaseType on the object.
  explicit SqlFrame(BusLogic& self);
  sql::Dialect dialect() const { return dialect_; }
  bool oracle() const { return dialect_ == sql::Dialect::kOracle; }

 private:
  sql::Dialect dialect_;
};

// The standard recordset, opened on conn after the text is traced.
RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn);
// The same for a method that sends a trace line of its own in place of the bare text.
RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn, const std::string& trace_line);

// The named field of the first row as text (Null reads as ""), blanks removed at both ends
// when trim is set; fallback when the recordset has no row.
std::string FirstRowText(ado::Recordset& rs, std::string_view field, bool trim = true, std::string fallback = "");

// A field's value as text: a String as it is, a Byte array byte for byte, Null as "".
std::string FieldText(const Variant& value);

// ---- key columns in the two dialects ------------------------------------------------

// Reads key column col as text of width n under its own name:
// "CONVERT(char(n),col) as col" / "HEXTOCHAR(RAWTOHEX(col)) as col".
std::string KeyColumn(sql::Dialect d, std::string_view col, int width);
// The same with another name: "... as alias".
std::string KeyColumnAs(sql::Dialect d, std::string_view col, int width, std::string_view alias);
// Compares key column col with the caller's key, padded or cut to n:
// "col = convert(binary(n),'key' + n blanks')" / "col = HEXTORAW(RAWTOHEX('key cut to n'))".
std::string KeyEquals(sql::Dialect d, std::string_view col, std::string_view key, int width);
// Every row: "col > convert(binary(n), '')" / "col > HEXTORAW(RAWTOHEX('n blanks'))".
std::string KeyAll(sql::Dialect d, std::string_view col, int width);

}  // namespace nw

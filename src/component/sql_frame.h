#pragma once
// The frame every SQL method of BusLogic stands on: the engine switch runs first and
// chooses the dialect; caller values enter the text only through the statement builder
// (statement.h); the text goes to the trace and opens the standard recordset (client
// cursor, static, read-only, options -1) on the caller's connection.
#include <memory>
#include <string>
#include <string_view>

#include "calvexinary/connection.h"
#include "calvexinary/recordset.h"
#include "component/statement.h"
#include "platform/sql/dialect.h"

namespace nw {

class BusLogic;

class SqlFrame {
 public:
  // Runs the engine switch (SetUpSqlEngine) and getDatabaseType on the object.
  explicit SqlFrame(BusLogic& self);
  sql::Dialect dialect() const { return dialect_; }
  bool oracle() const { return dialect_ == sql::Dialect::kOracle; }

 private:
  sql::Dialect dialect_;
};

// The caller's connection used as an object (a statement run on it, a transaction): error 91
// when it is Nothing, as a call on an unset object variable raises.
ado::Connection& ConnectionObject(const ConnectionPtr& conn);

// The standard recordset, opened on conn after the text is traced.
RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn);
// The same for a method that sends a trace line of its own in place of the bare text.
RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn, const std::string& trace_line);

// The named field of the first row as text (Null reads as ""), blanks removed at both ends
// when trim is set; fallback when the recordset has no row.
std::string FirstRowText(ado::Recordset& rs, std::string_view field, bool trim = true, std::string fallback = "");

// A field's value as text: a String as it is, a Byte array byte for byte, Null as "".
std::string FieldText(const Variant& value);

}  // namespace nw

/*
 * Holds what the rewrite passes ask about a dialect: choices set once in a constructor, and
 * message methods that throw in that server's wording. The throwing methods are noreturn, so
 * control does not come back to a rewrite that calls one. A value that cannot be converted carries
 * kConversion, too deep a nesting kSyntax, and the other refusals kUnsupported. RulesOf hands out
 * one shared const object per dialect.
 */
#include "platform/sql/dialect_rules.h"

#include <string>

#include "automation/ascii.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

// Both helpers are noreturn too, so an override that ends in a call to one keeps its own promise
// not to return.
[[noreturn]] void Unsupported(const std::string& message) { throw Error(ErrorCode::kUnsupported, message); }
[[noreturn]] void Conversion(const std::string& message) { throw Error(ErrorCode::kConversion, message); }

class SqlServerRules final : public DialectRules {
 public:
  SqlServerRules() : DialectRules(Dialect::kSqlServer) {
    outer_join = OuterJoinMarker::kOperator;
    conversion = ConversionForm::kConvert;
    empty_text_is_null = false;
    nulls_sort_high = false;
    raw_text_columns = false;
    blank_text_is_zero = true;
    rownum_limits = false;
    pseudo_columns = false;
    texts_ignore_case = true;
    plus_joins_texts = true;
    pads_fixed_texts = true;
    empty_date_is_day_zero = true;
    // store_names_column keeps its default of false in this class, so ss_store_within takes two
    // arguments, the width and the value.
    store_within = "ss_store_within";
    store_date = "ss_store_date";
    to_number = "ss_num";
    like = "ss_like";
  }
  [[noreturn]] void BadNumber(std::string_view text) const override {
    Conversion("Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
  }
  [[noreturn]] void BadDate(std::string_view text) const override {
    Conversion("Conversion failed when converting date and/or time from character string '" + std::string(text) +
               "'.");
  }
  [[noreturn]] void UnknownFunction(std::string_view name) const override {
    Unsupported("'" + std::string(name) + "' is not a recognized built-in function name.");
  }
  [[noreturn]] void WrongArgumentCount(std::string_view upper_name, std::string_view count) const override {
    Unsupported("The " + std::string(upper_name) + " function requires " + std::string(count) + " argument(s).");
  }
  [[noreturn]] void ColumnNamedTwice(std::string_view column) const override {
    Unsupported("The column name '" + std::string(column) +
                "' is specified more than once in the SET clause or column list of an INSERT. A column cannot be "
                "assigned more than one value in the same clause. Modify the clause to make sure that a column is "
                "updated only once. If this statement updates or inserts columns into a view, column aliasing can "
                "conceal the duplication in your code.");
  }
  [[noreturn]] void WrongValueCount(bool listed, bool selected, bool too_many) const override {
    // Without a column list the text is the same for VALUES and SELECT, too many or too few, so
    // this case is settled first.
    if (!listed) Unsupported("Column name or number of supplied values does not match table definition.");
    if (selected) {
      Unsupported(std::string("The select list for the INSERT statement contains ") + (too_many ? "more" : "fewer") +
                  " items than the insert list. The number of SELECT values must match the number of INSERT "
                  "columns.");
    }
    // This sentence counts columns where the one above counts select items, so the words swap: 3
    // columns and 2 values give too_many false and "There are more columns".
    Unsupported(std::string("There are ") + (too_many ? "fewer" : "more") +
                " columns in the INSERT statement than values specified in the VALUES clause. The number of values "
                "in the VALUES clause must match the number of columns specified in the INSERT statement.");
  }
  [[noreturn]] void TooDeep() const override {
    // Thrown directly because the two helpers fix other codes, and this failure has to carry
    // kSyntax.
    throw Error(ErrorCode::kSyntax,
                "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into "
                "smaller queries.");
  }
  std::string OuterJoinOperator() const override { return "The outer-join operator *="; }
};

class OracleRules final : public DialectRules {
 public:
  OracleRules() : DialectRules(Dialect::kOracle) {
    outer_join = OuterJoinMarker::kColumn;
    conversion = ConversionForm::kCast;
    // Goes with empty_date_is_day_zero being false below: an empty text stored into a date column
    // is NULL here, not 1900-01-01.
    empty_text_is_null = true;
    nulls_sort_high = true;
    raw_text_columns = true;
    blank_text_is_zero = false;
    rownum_limits = true;
    pseudo_columns = true;
    texts_ignore_case = false;
    plus_joins_texts = false;
    pads_fixed_texts = false;
    empty_date_is_day_zero = false;
    store_within = "ora_store_within";
    store_date = "ora_store_date";
    // ora_store_within takes the column's name as a third argument for its message; this flag
    // tells the rewrite to pass it.
    store_names_column = true;
    to_number = "ora_num";
    like = "ora_like";
  }
  [[noreturn]] void BadNumber(std::string_view) const override { Conversion("ORA-01722: invalid number"); }
  [[noreturn]] void BadDate(std::string_view text) const override {
    Conversion("ORA-01858: the text '" + std::string(text) + "' is not a date in the expected format");
  }
  [[noreturn]] void UnknownFunction(std::string_view name) const override {
    // Oracle folds unquoted names to upper case, so a call to foo is reported as "FOO".
    const std::string upper = AsciiUpper(name);
    Unsupported("ORA-00904: \"" + upper + "\": invalid identifier");
  }
  [[noreturn]] void WrongArgumentCount(std::string_view upper_name, std::string_view count) const override {
    Unsupported("ORA-00909: invalid number of arguments to " + std::string(upper_name) + " (it takes " +
                std::string(count) + ")");
  }
  [[noreturn]] void ColumnNamedTwice(std::string_view) const override {
    Unsupported("ORA-00957: duplicate column name");
  }
  [[noreturn]] void WrongValueCount(bool, bool, bool too_many) const override {
    // Only the direction matters here: for 2 columns, 3 values give ORA-00913 and 1 value gives
    // ORA-00947.
    Unsupported(too_many ? "ORA-00913: too many values" : "ORA-00947: not enough values");
  }
  [[noreturn]] void TooDeep() const override {
    throw Error(ErrorCode::kSyntax,
                "The statement is nested too deeply; rewrite the query or break it up into smaller queries");
  }
  std::string OuterJoinOperator() const override { return "The outer-join operator (+)"; }
};

}  // namespace

// Neither class above overrides this, so both dialects share the one wording.
void DialectRules::BadHex(std::string_view text) const {
  Conversion("ORA-01465: invalid hex number '" + std::string(text) + "'");
}

// Both objects are built on the first call, which C++ makes thread-safe for local statics. Callers
// may keep the reference, and since it is const they cannot change a rule for everyone else.
const DialectRules& RulesOf(Dialect dialect) {
  static const SqlServerRules kSqlServer;
  static const OracleRules kOracle;
  if (dialect == Dialect::kSqlServer) return kSqlServer;
  return kOracle;
}

}  // namespace nw::sql

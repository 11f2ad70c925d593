#pragma once
// What sets one dialect's rewrites apart from the other's: the server's messages and the
// choices it makes where the two servers differ. The rewrite passes ask the rules object
// of the statement's dialect instead of testing which dialect they run for.
#include <string>
#include <string_view>

#include "platform/sql/dialect.h"

namespace nw::sql {

// How a dialect writes an old-style outer join in a comma FROM list.
enum class OuterJoinMarker {
  kOperator,  // a *= b, a =* b
  kColumn,    // a = b (+)
};

// How a dialect converts a value to a type.
enum class ConversionForm {
  kConvert,  // CONVERT(type, x [, style]) and CAST, by SQL Server's rules
  kCast,     // CAST(x AS type), by Oracle's rules
};

class DialectRules {
 public:
  virtual ~DialectRules() = default;

  // ---- messages; each throws sql::Error
  [[noreturn]] virtual void BadNumber(std::string_view text) const = 0;
  [[noreturn]] virtual void BadDate(std::string_view text) const = 0;
  [[noreturn]] virtual void BadHex(std::string_view text) const;
  [[noreturn]] virtual void UnknownFunction(std::string_view name) const = 0;
  // upper_name called with a number of arguments outside "count" (as "2" or "1 to 3").
  [[noreturn]] virtual void WrongArgumentCount(std::string_view upper_name, std::string_view count) const = 0;
  // An INSERT or UPDATE that gives a column two values.
  [[noreturn]] virtual void ColumnNamedTwice(std::string_view column) const = 0;
  // An INSERT row of more (too_many) or fewer values than the columns it fills: those of its
  // column list (listed) or else all the table's, from VALUES or from a SELECT (selected).
  [[noreturn]] virtual void WrongValueCount(bool listed, bool selected, bool too_many) const = 0;
  // A statement nested deeper than the parser reads (kSyntax).
  [[noreturn]] virtual void TooDeep() const = 0;
  // The outer-join operator as messages name it.
  virtual std::string OuterJoinOperator() const = 0;

  // ---- choices
  Dialect dialect;
  OuterJoinMarker outer_join = OuterJoinMarker::kOperator;
  ConversionForm conversion = ConversionForm::kConvert;
  bool empty_text_is_null = false;      // '' reads as NULL
  bool nulls_sort_high = false;         // NULLs sort above every value
  bool raw_text_columns = false;        // texts and keys live in RAW columns, read as hex where a text is expected
  bool blank_text_is_zero = false;      // a blank text converts to the number 0
  bool rownum_limits = false;           // ROWNUM bounds are row limits
  bool pseudo_columns = false;          // ROWNUM, SYSDATE and sequence.NEXTVAL
  bool texts_ignore_case = false;       // texts compare, sort and group without regard to case or trailing blanks
  bool plus_joins_texts = false;        // "+" joins texts
  bool pads_fixed_texts = false;        // a text stored into char(n) is blank-padded to n; a longer one is refused
  bool empty_date_is_day_zero = false;  // an empty text stored into a date column is 1900-01-01
  // The engine function that refuses a value wider than the column it is stored into (other
  // than the padded char(n) above): (width, value) on SQL Server, which cuts blanks past the
  // width; (width, value, column as the message names it) on Oracle, which cuts nothing.
  const char* store_within = "";
  bool store_names_column = false;
  // The engine function that stores a value other than a quoted text into a date column as
  // the server converts it, or refuses it.
  const char* store_date = "";
  const char* to_number = "";           // the engine function converting a text to a number
  const char* like = "";                // the engine function behind LIKE

 protected:
  explicit DialectRules(Dialect d) : dialect(d) {}
};

// The rules of a dialect; they live as long as the process.
const DialectRules& RulesOf(Dialect dialect);

}  // namespace nw::sql

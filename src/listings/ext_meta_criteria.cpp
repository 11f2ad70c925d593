#include "listings/ext_meta_criteria.h"

#include <algorithm>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "component/statement.h"

namespace nw {

namespace {

constexpr int kFirstValue = kExtMetaSlots;
constexpr int kLastValue = 2 * kExtMetaSlots - 1;
constexpr int kNoteWidth = ColumnWidth("note", "note_content1");

// The comparison of an operator word of the number, decimal and date slots, or "".
std::string_view Comparison(std::string_view op) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"equal", " = "},
      {"lessThan", " < "},
      {"greaterThan", " > "},
      {"lessThanOrEqualTo", " <= "},
      {"greaterThanOrEqualTo", " >= "},
      {"notEqual", " <> "},
  };
  for (const auto& [word, comparison] : kWords) {
    if (op == word) return comparison;
  }
  return {};
}

bool Oracle(sql::Dialect d) { return d == sql::Dialect::kOracle; }

// A text column, read on Oracle from its raw bytes as text without blanks at either end,
// upper-cased.
std::string TextColumn(sql::Dialect d, const std::string& col) {
  return Oracle(d) ? UpperRawAsText(col) : col;
}

// A number held as text, compared as a number on both engines.
std::string NumberColumn(sql::Dialect d, const std::string& col, bool decimal) {
  if (Oracle(d)) return "CAST(TRIM(" + RawAsText(col) + ") AS NUMBER)";
  return decimal ? "convert(real, " + col + ")" : col;
}

std::string ColumnOf(int k) {
  if (k < 10) return "ext_text" + std::to_string(k + 1);
  if (k == 10) return "ext_memo1";
  if (k < 15) return "ext_numb" + std::to_string(k - 11);
  if (k < 18) return "ext_deci" + std::to_string(k - 14);
  return "ext_date" + std::to_string(k - 17);
}

}  // namespace

ExtMetaCriteria ReadExtMetaCriteria(const Variant& params) {
  if (!params.isArray()) RaiseError(kErrTypeMismatch);
  const SafeArray& a = params.array();
  ExtMetaCriteria slots;
  for (int32_t k = 0; k < kExtMetaSlots; ++k) slots[static_cast<size_t>(k)].op = CStr(a.at({k}));
  const int32_t last = std::min<int32_t>(a.ubound(), kLastValue);
  for (int32_t i = kFirstValue; i <= last; ++i) slots[static_cast<size_t>(i - kFirstValue)].value = CStr(a.at({i}));
  return slots;
}

std::string ExtMetaCondition(sql::Dialect d, int k, const ExtMetaSlot& slot) {
  const std::string col = ColumnOf(k);
  const bool oracle = Oracle(d);
  if (k <= 10) {
    const std::string value = oracle ? UCase(slot.value) : slot.value;
    if (slot.op == "EqualTo") return TextColumn(d, col) + " = " + QuotedText(value);
    return TextColumn(d, col) + " like " + QuotedText("%" + value + "%");
  }
  const std::string_view comparison = Comparison(slot.op);
  if (comparison.empty()) return "";
  if (k < 18) return NumberColumn(d, col, k >= 15) + std::string(comparison) + NumberLiteral(slot.value);
  // A value the host reads as a date goes in as yyyy-mm-dd; any other as it is.
  std::string date = slot.value;
  if (const std::optional<Date> parsed = ParseDate(slot.value)) date = FormatWindowsPattern(*parsed, "yyyy-MM-dd");
  return col + std::string(comparison) + IsoDateText(d, date) + (oracle ? "" : " ");
}

std::string NoteCondition(sql::Dialect d, std::string_view item_type, const ExtMetaSlot& slot) {
  const bool oracle = Oracle(d);
  const bool equal = slot.op == "EqualTo";
  std::string condition = "note_type = " + RawKey(d, item_type, 1) + " AND (";
  bool first = true;
  for (const char* col : {"note_content1", "note_content2"}) {
    if (!first) condition += " OR ";
    first = false;
    if (!oracle) {
      condition += col + std::string(equal ? " = " + QuotedText(slot.value) : " like " + QuotedText("%" + slot.value + "%"));
      continue;
    }
    // The stored sections are padded: equality compares the value padded alike.
    const std::string value = UCase(slot.value);
    condition += "UPPER(" + RawAsText(col) + ")";
    condition += equal ? " = " + QuotedText(value, kNoteWidth, Fit::kPadded)
                       : " like '%' || " + QuotedText(value) + " || '%'";
  }
  return condition + ") ";
}

}  // namespace nw

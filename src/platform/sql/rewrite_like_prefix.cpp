// LIKE on a column with a pattern that starts with plain characters: beside the LIKE, which
// stays and decides, a range on the column under the rule its index orders by, so that the
// index finds the rows the LIKE can match instead of every row being read. The range holds
// every value the LIKE matches, or none is added: SQL Server's LIKE ignores letter case and
// the value's trailing blanks, and its texts' index orders under ss_text (lower case, trailing
// blanks dropped); Oracle's LIKE reads a RAW column as its hex text, and the column's index
// orders its bytes byte for byte.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/encoding.h"
#include "platform/sql/bytes.h"
#include "platform/sql/functions.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

struct Range {
  std::string low;   // included
  std::string high;  // excluded
};

// The characters a pattern starts with that match only themselves (an escaped one
// included), up to its first wildcard.
std::string PlainPrefix(std::string_view pattern, int escape, bool brackets) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (escape >= 0 && static_cast<unsigned char>(c) == escape) {
      if (i + 1 == pattern.size()) break;
      out += pattern[++i];
    } else if (c == '%' || c == '_' || (brackets && c == '[')) {
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// The LIKE matches a character by its upper case, the collation orders it by its lower case:
// the range may rely on a character only where every character of the same upper case has
// the same lower case too.
bool FoldsAlike(unsigned char c) {
  for (int x = 0; x < 256; ++x) {
    const auto b = static_cast<unsigned char>(x);
    if (UpperCp1252(b) == UpperCp1252(c) && LowerCp1252(b) != LowerCp1252(c)) return false;
  }
  return true;
}

// Every text that starts with the prefix, letter case aside and with any trailing blanks,
// under ss_text. The upper end raises the last character to the next one that is its own
// lower case and no blank (which the collation would drop); a character nothing sorts above
// is left out of the range.
std::optional<Range> TextRange(std::string_view prefix) {
  std::string low;
  for (char c : prefix) {
    const auto u = static_cast<unsigned char>(c);
    if (!FoldsAlike(u)) break;
    low += static_cast<char>(LowerCp1252(u));
  }
  while (!low.empty() && low.back() == ' ') low.pop_back();
  while (!low.empty()) {
    for (int x = static_cast<unsigned char>(low.back()) + 1; x < 256; ++x) {
      const auto next = static_cast<unsigned char>(x);
      if (next != ' ' && LowerCp1252(next) == next) {
        std::string high = low;
        high.back() = static_cast<char>(next);
        return Range{std::move(low), std::move(high)};
      }
    }
    low.pop_back();
  }
  return std::nullopt;
}

// Every value whose hex text starts with the prefix, byte for byte: the whole pairs of
// upper-case hex digits the prefix starts with (the hex text is upper case), the last byte
// below 0xFF raised by one for the upper end.
std::optional<Range> RawRange(std::string_view prefix) {
  size_t digits = 0;
  while (digits < prefix.size() && ((prefix[digits] >= '0' && prefix[digits] <= '9') ||
                                    (prefix[digits] >= 'A' && prefix[digits] <= 'F'))) {
    ++digits;
  }
  std::string low = HexDecode(prefix.substr(0, digits - digits % 2)).value_or(std::string());
  while (!low.empty() && static_cast<unsigned char>(low.back()) == 0xFF) low.pop_back();
  if (low.empty()) return std::nullopt;
  std::string high = low;
  high.back() = static_cast<char>(static_cast<unsigned char>(high.back()) + 1);
  return Range{std::move(low), std::move(high)};
}

}  // namespace

// A column of a table (not of a derived table): its values are stored with the text
// affinity its declared type gives, so a range compares them as texts.
bool Rewriter::IsStoredColumn(const Expr& col, const Scope& scope) const {
  return StoredColumnType(col, scope).has_value();
}

// The range conditions to add beside a LIKE (rewritten operands, the value not yet read as
// hex); none when the LIKE is negated, its value is not a stored column, its pattern or escape
// is not a literal the LIKE accepts, or the pattern starts with no plain character.
std::vector<ExprPtr> Rewriter::LikePrefixRange(const Expr& like, Kind value_kind, const Scope& scope) const {
  std::vector<ExprPtr> out;
  const Expr& value = *like.args[0];
  const Expr& pattern = *like.args[1];
  if (like.negated || !IsStringLiteral(pattern) || !IsStoredColumn(value, scope)) return out;
  int escape = -1;
  if (like.args.size() > 2) {
    // An escape the LIKE refuses must still fail on every row.
    const Expr& e = *like.args[2];
    if (!IsStringLiteral(e) || e.text.size() != 1) return out;
    escape = static_cast<unsigned char>(e.text[0]);
  }
  std::optional<Range> range;
  const char* collation = nullptr;
  if (rules_.raw_text_columns) {
    if (!IsRawColumn(value, value_kind)) return out;
    range = RawRange(PlainPrefix(pattern.text, escape, false));
    collation = "BINARY";
  } else if (rules_.texts_ignore_case) {
    // Only a text column's index orders under the text collation; a binary one's does not.
    if (value_kind != Kind::kText) return out;
    range = TextRange(PlainPrefix(pattern.text, escape, true));
    collation = kSsTextCollation;
  }
  if (!range) return out;
  auto bound = [&](const char* op, std::string text) {
    auto column = NewExpr(ExprType::kColumn, value.offset);
    column->text = value.text;
    column->qualifier = value.qualifier;
    column->collate = collation;
    auto cmp = NewExpr(ExprType::kBinary, value.offset);
    cmp->text = op;
    cmp->args.push_back(std::move(column));
    cmp->args.push_back(NewString(std::move(text), rules_.raw_text_columns, value.offset));
    return cmp;
  };
  out.push_back(bound(">=", std::move(range->low)));
  out.push_back(bound("<", std::move(range->high)));
  return out;
}

}  // namespace nw::sql::rewrite

#include "platform/sql/rewrite.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/error.h"
#include "platform/sql/functions.h"

namespace nw::sql {
namespace {

// What an expression yields, as far as the translator can tell.
enum class Kind { kUnknown, kNumber, kText, kKey, kDate };

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IEquals(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

Kind KindOf(ColumnKind k) {
  switch (k) {
    case ColumnKind::kKey: return Kind::kKey;
    case ColumnKind::kText: return Kind::kText;
    case ColumnKind::kDate: return Kind::kDate;
    case ColumnKind::kInteger:
    case ColumnKind::kReal: return Kind::kNumber;
    case ColumnKind::kUnknown: break;
  }
  return Kind::kUnknown;
}

[[noreturn]] void Unsupported(const std::string& message) { throw Error(ErrorCode::kUnsupported, message); }
[[noreturn]] void Conversion(const std::string& message) { throw Error(ErrorCode::kConversion, message); }

ExprPtr NewExpr(ExprType type, size_t offset = 0) {
  auto e = std::make_unique<Expr>();
  e->type = type;
  e->offset = offset;
  return e;
}

ExprPtr NewString(std::string bytes, bool raw, size_t offset = 0) {
  auto e = NewExpr(ExprType::kString, offset);
  e->text = std::move(bytes);
  e->raw_value = raw;
  return e;
}

ExprPtr NewNumber(std::string text, size_t offset = 0) {
  auto e = NewExpr(ExprType::kNumber, offset);
  e->text = std::move(text);
  return e;
}

ExprPtr NewCall(std::string name, std::vector<ExprPtr> args, size_t offset = 0) {
  auto e = NewExpr(ExprType::kCall, offset);
  e->text = std::move(name);
  e->args = std::move(args);
  return e;
}

ExprPtr Call1(std::string name, ExprPtr a) {
  size_t off = a->offset;
  std::vector<ExprPtr> args;
  args.push_back(std::move(a));
  return NewCall(std::move(name), std::move(args), off);
}

ExprPtr Call2(std::string name, ExprPtr a, ExprPtr b) {
  size_t off = a->offset;
  std::vector<ExprPtr> args;
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return NewCall(std::move(name), std::move(args), off);
}

ExprPtr AndChain(std::vector<ExprPtr> parts) {
  if (parts.empty()) return nullptr;
  if (parts.size() == 1) return std::move(parts.front());
  auto e = NewExpr(ExprType::kBinary, parts.front()->offset);
  e->text = "AND";
  e->args = std::move(parts);
  return e;
}

void SplitAnd(ExprPtr e, std::vector<ExprPtr>& out) {
  if (e->type == ExprType::kBinary && e->text == "AND") {
    for (auto& a : e->args) SplitAnd(std::move(a), out);
    return;
  }
  out.push_back(std::move(e));
}

bool IsStringLiteral(const Expr& e) { return e.type == ExprType::kString && !e.raw_value; }

bool IsCall(const Expr& e, std::string_view upper_name, size_t nargs) {
  return e.type == ExprType::kFunction && Upper(e.text) == upper_name && e.args.size() == nargs;
}

// Visits every node of an expression that belongs to the same query level.
void VisitLevel(Expr& e, const std::function<void(Expr&)>& fn) {
  fn(e);
  for (auto& a : e.args) {
    if (a) VisitLevel(*a, fn);
  }
}

// A text holding a number the way the servers read one: blanks around, optional sign,
// digits with an optional fraction and exponent. Answers the number's text.
std::optional<std::string> NumberText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string out;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out.push_back('-');
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out.push_back(s[i++]), ++digits;
  if (i < s.size() && s[i] == '.') {
    out.push_back(s[i++]);
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out.push_back(s[i++]), ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out.push_back(s[i++]);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out.push_back(s[i++]), ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (out.size() > 1 && out[0] == '.') out.insert(out.begin(), '0');
  if (out.size() > 2 && out[0] == '-' && out[1] == '.') out.insert(out.begin() + 1, '0');
  return out;
}

struct Entry {
  std::string table;
  std::string alias;
  bool derived = false;
  std::vector<std::pair<std::string, Kind>> columns;  // a derived table's result columns
  std::vector<Entry> star_entries;                    // ... and what its "select *" reaches
};

struct Scope {
  std::vector<Entry> entries;
  const Scope* parent = nullptr;
};

class Rewriter {
 public:
  Rewriter(Dialect dialect, const Schema& schema)
      : schema_(schema), sqlserver_(dialect == Dialect::kSqlServer) {}

  ResultKinds Run(Statement& st) {
    ResultKinds result;
    switch (st.type) {
      case StatementType::kNone:
        break;
      case StatementType::kSelect: {
        // The servers hand back the highest or lowest value of a column in the column's own
        // type: a binary or RAW column's as bytes.
        std::vector<bool> extreme;
        for (const auto& item : st.select->cores[0].items) {
          const Expr& x = *item.expr;
          extreme.push_back((IsCall(x, "MAX", 1) || IsCall(x, "MIN", 1)) && x.args[0]->type == ExprType::kColumn);
        }
        auto kinds = RewriteSelect(*st.select, nullptr, nullptr);
        bool star = false;
        for (const auto& item : st.select->cores[0].items) star |= item.expr->type == ExprType::kStar;
        if (!star) {
          for (size_t i = 0; i < kinds.size(); ++i) {
            const Kind k = kinds[i];
            const bool typed = i < extreme.size() && extreme[i];
            result.push_back(k == Kind::kDate                 ? ColumnKind::kDate
                             : typed && k == Kind::kKey  ? ColumnKind::kKey
                             : typed && k == Kind::kText ? ColumnKind::kText
                                                         : ColumnKind::kUnknown);
          }
        }
        break;
      }
      case StatementType::kInsert: {
        Scope scope;
        scope.entries.push_back(Entry{st.table, st.alias, false, {}, {}});
        for (auto& row : st.rows) {
          for (size_t i = 0; i < row.size(); ++i) {
            RewriteExpr(row[i], scope);
            if (i < st.columns.size()) AssignTo(st.table, st.columns[i], row[i]);
          }
        }
        if (st.select) RewriteSelect(*st.select, nullptr, nullptr);
        break;
      }
      case StatementType::kUpdate: {
        Scope scope;
        scope.entries.push_back(Entry{st.table, st.alias, false, {}, {}});
        for (auto& a : st.assignments) {
          RewriteExpr(a.value, scope);
          AssignTo(st.table, a.column, a.value);
        }
        if (st.where) RewriteExpr(st.where, scope);
        break;
      }
      case StatementType::kDelete: {
        Scope scope;
        scope.entries.push_back(Entry{st.table, st.alias, false, {}, {}});
        if (st.where) RewriteExpr(st.where, scope);
        break;
      }
    }
    return result;
  }

 private:
  // ---------------------------------------------------------------- messages
  [[noreturn]] void BadNumber(std::string_view text) const {
    if (sqlserver_) {
      Conversion("Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
    }
    Conversion("ORA-01722: invalid number");
  }
  [[noreturn]] void BadDate(std::string_view text) const {
    if (sqlserver_) Conversion("Conversion failed when converting date and/or time from character string '" + std::string(text) + "'.");
    Conversion("ORA-01858: the text '" + std::string(text) + "' is not a date in the expected format");
  }
  [[noreturn]] void BadHex(std::string_view text) const {
    Conversion("ORA-01465: invalid hex number '" + std::string(text) + "'");
  }
  [[noreturn]] void UnknownFunction(const std::string& name) const {
    if (sqlserver_) Unsupported("'" + name + "' is not a recognized built-in function name.");
    Unsupported("ORA-00904: \"" + Upper(name) + "\": invalid identifier");
  }
  void CheckArgs(const Expr& e, size_t min, size_t max) const {
    if (e.args.size() < min || e.args.size() > max) {
      std::string n = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
      if (sqlserver_) {
        Unsupported("The " + Upper(e.text) + " function requires " + n + " argument(s).");
      }
      Unsupported("ORA-00909: invalid number of arguments to " + Upper(e.text) + " (it takes " + n + ")");
    }
  }

  // ---------------------------------------------------------------- scopes
  static bool MatchesQualifier(const Entry& entry, std::string_view q) {
    if (!entry.alias.empty()) return IEquals(entry.alias, q);
    if (IEquals(entry.table, q)) return true;
    auto dot = entry.table.rfind('.');
    return dot != std::string::npos && IEquals(std::string_view(entry.table).substr(dot + 1), q);
  }

  std::optional<Kind> EntryColumn(const Entry& entry, std::string_view name) const {
    if (!entry.derived) {
      auto type = schema_.Column(entry.table, name);
      if (!type) return std::nullopt;
      return KindOf(type->kind);
    }
    for (const auto& [col, kind] : entry.columns) {
      if (IEquals(col, name)) return kind;
    }
    for (const auto& inner : entry.star_entries) {
      if (auto k = EntryColumn(inner, name)) return k;
    }
    return std::nullopt;
  }

  // The entry of this level a column belongs to; -1 when none (it may belong to an outer
  // level), -2 when it is ambiguous.
  int FindEntry(const Expr& col, const Scope& scope) const {
    if (!col.qualifier.empty()) {
      for (size_t i = 0; i < scope.entries.size(); ++i) {
        if (MatchesQualifier(scope.entries[i], col.qualifier)) return static_cast<int>(i);
      }
      return -1;
    }
    int found = -1;
    for (size_t i = 0; i < scope.entries.size(); ++i) {
      if (EntryColumn(scope.entries[i], col.text)) {
        if (found >= 0) return -2;
        found = static_cast<int>(i);
      }
    }
    return found;
  }

  // The column's kind, and whether any level knows the column at all.
  std::pair<Kind, bool> ResolveColumn(const Expr& col, const Scope& scope) const {
    for (const Scope* s = &scope; s != nullptr; s = s->parent) {
      int i = FindEntry(col, *s);
      if (i == -2) return {Kind::kUnknown, true};
      if (i >= 0) {
        auto k = EntryColumn(s->entries[static_cast<size_t>(i)], col.text);
        return {k.value_or(Kind::kUnknown), k.has_value()};
      }
    }
    return {Kind::kUnknown, false};
  }

  // ---------------------------------------------------------------- selects
  std::vector<Kind> RewriteSelect(Select& sel, const Scope* parent, std::vector<Entry>* first_entries) {
    std::vector<Kind> kinds;
    Scope first_scope;
    for (size_t i = 0; i < sel.cores.size(); ++i) {
      Scope scope;
      scope.parent = parent;
      auto k = RewriteCore(sel, i, scope);
      if (i == 0) {
        kinds = std::move(k);
        first_scope = std::move(scope);
      }
    }
    for (auto& o : sel.order_by) {
      const int item = ResultItem(sel.cores[0], *o.expr);
      Kind k = RewriteExpr(o.expr, first_scope);
      if (item >= 0 && static_cast<size_t>(item) < kinds.size()) k = kinds[static_cast<size_t>(item)];
      CollateText(*o.expr, k);
      o.nulls_high = !sqlserver_;
    }
    if (first_entries) *first_entries = first_scope.entries;
    return kinds;
  }

  std::vector<Kind> RewriteCore(Select& sel, size_t index, Scope& scope) {
    SelectCore& core = sel.cores[index];
    for (auto& ref : core.from) {
      Entry entry;
      entry.table = ref.name;
      entry.alias = ref.alias;
      if (ref.subquery) {
        entry.derived = true;
        std::vector<Entry> inner;
        auto kinds = RewriteSelect(*ref.subquery, nullptr, &inner);
        const auto& items = ref.subquery->cores[0].items;
        for (size_t i = 0; i < items.size(); ++i) {
          const Expr& ex = *items[i].expr;
          if (ex.type == ExprType::kStar) {
            for (auto& e : inner) {
              if (ex.qualifier.empty() || MatchesQualifier(e, ex.qualifier)) entry.star_entries.push_back(e);
            }
            continue;
          }
          std::string name = !items[i].alias.empty() ? items[i].alias : ex.type == ExprType::kColumn ? ex.text : "";
          entry.columns.emplace_back(name, i < kinds.size() ? kinds[i] : Kind::kUnknown);
        }
      }
      scope.entries.push_back(std::move(entry));
    }

    RestructureOuterJoins(core, scope);
    if (!sqlserver_) ApplyRownum(sel, index);
    if (core.top) {
      if (sel.cores.size() > 1) Unsupported("TOP in a query joined by UNION is not supported");
      core.limit = core.top;
    }

    for (auto& ref : core.from) {
      if (ref.on) RewriteExpr(ref.on, scope);
    }
    if (core.where) RewriteExpr(core.where, scope);
    if (sqlserver_ && Deduplicates(sel, index)) ExpandStars(core, scope);
    std::vector<Kind> kinds;
    for (auto& item : core.items) {
      const bool was_column = item.expr->type == ExprType::kColumn || item.expr->type == ExprType::kStar;
      kinds.push_back(RewriteExpr(item.expr, scope));
      // A computed column keeps the name it was written with.
      if (item.alias.empty() && !(was_column && item.expr->type == ExprType::kColumn) &&
          item.expr->type != ExprType::kStar) {
        item.alias = item.source_text;
      }
    }
    if (Deduplicates(sel, index)) {
      for (size_t i = 0; i < core.items.size(); ++i) {
        Expr& item = *core.items[i].expr;
        if (item.type == ExprType::kColumn && core.items[i].alias.empty() && kinds[i] == Kind::kText) {
          core.items[i].alias = item.text;  // the collation must not rename the column
        }
        CollateText(item, kinds[i]);
      }
    }
    for (auto& g : core.group_by) CollateText(*g, RewriteExpr(g, scope));
    if (core.having) RewriteExpr(core.having, scope);
    return kinds;
  }

  // ---------------------------------------------------------------- outer joins
  bool HasOuterMarker(const Expr& e) const {
    if (e.type == ExprType::kColumn && e.outer_mark) return true;
    if (e.type == ExprType::kBinary && (e.text == "*=" || e.text == "=*")) return true;
    for (const auto& a : e.args) {
      if (a && HasOuterMarker(*a)) return true;
    }
    return false;
  }

  // Old-style outer joins of a comma FROM list ("*=" on SQL Server, "(+)" on Oracle)
  // become LEFT JOINs: each condition that marks a table turns into the ON clause of that
  // table, the tables keep their FROM-list order, and every other condition stays in WHERE.
  void RestructureOuterJoins(SelectCore& core, Scope& scope) {
    if (!core.where || !HasOuterMarker(*core.where)) return;
    const std::string op_name = sqlserver_ ? "The outer-join operator *=" : "The outer-join operator (+)";
    for (const auto& ref : core.from) {
      if (ref.join != JoinType::kFirst && ref.join != JoinType::kComma) {
        Unsupported(op_name + " together with JOIN clauses is not supported");
      }
    }
    std::vector<ExprPtr> conjuncts;
    SplitAnd(std::move(core.where), conjuncts);
    std::vector<ExprPtr> remaining;
    std::map<int, std::vector<ExprPtr>> on;
    for (auto& c : conjuncts) {
      if (!HasOuterMarker(*c)) {
        remaining.push_back(std::move(c));
        continue;
      }
      int table = -1;
      auto claim = [&](const Expr& col) {
        int i = FindEntry(col, scope);
        if (i < 0) {
          for (const auto& ref : core.from) {
            if (!ref.subquery && !schema_.HasTable(ref.name)) {
              throw Error(ErrorCode::kEngine, "no such table: " + ref.name);
            }
          }
          Unsupported(op_name + " names the column '" + col.text + "', which no table of the FROM list holds" +
                      (i == -2 ? " alone" : ""));
        }
        if (table >= 0 && table != i) Unsupported(op_name + " marks two different tables in one condition");
        table = i;
      };
      if (sqlserver_) {
        if (c->type != ExprType::kBinary || (c->text != "*=" && c->text != "=*")) {
          Unsupported(op_name + " is supported only as a condition of its own joined by AND");
        }
        const bool left_keeps = c->text == "*=";
        Expr& optional_side = *c->args[left_keeps ? 1 : 0];
        if (HasOuterMarker(*c->args[0]) || HasOuterMarker(*c->args[1])) {
          Unsupported(op_name + " is supported only as a condition of its own joined by AND");
        }
        VisitLevel(optional_side, [&](Expr& x) {
          if (x.type == ExprType::kColumn) claim(x);
        });
        if (table < 0) Unsupported(op_name + " needs a column of the outer table on its marked side");
        c->text = "=";
      } else {
        bool bad = false;
        std::function<void(Expr&, bool)> walk = [&](Expr& x, bool under_or) {
          if (x.type == ExprType::kColumn && x.outer_mark) {
            if (under_or) bad = true;
            claim(x);
            x.outer_mark = false;
          }
          bool this_or = (x.type == ExprType::kBinary && x.text == "OR") ||
                         (x.type == ExprType::kUnary && x.text == "NOT") || x.type == ExprType::kInList;
          for (auto& a : x.args) {
            if (a) walk(*a, under_or || this_or);
          }
        };
        walk(*c, false);
        if (bad) Unsupported("ORA-01719: outer join operator (+) not allowed in operand of OR or IN");
      }
      on[table].push_back(std::move(c));
    }
    if (on.size() == core.from.size()) Unsupported(op_name + " marks every table of the FROM list");

    // Tables that every row keeps come first, in FROM-list order; then the outer tables, in
    // FROM-list order, each after the outer tables its ON clause reads.
    std::vector<int> order;
    std::vector<bool> placed(core.from.size(), false);
    for (size_t i = 0; i < core.from.size(); ++i) {
      if (!on.count(static_cast<int>(i))) {
        order.push_back(static_cast<int>(i));
        placed[i] = true;
      }
    }
    auto ready = [&](int t) {
      bool ok = true;
      for (auto& cond : on[t]) {
        VisitLevel(*cond, [&](Expr& x) {
          if (x.type != ExprType::kColumn) return;
          int i = FindEntry(x, scope);
          if (i >= 0 && i != t && !placed[static_cast<size_t>(i)]) ok = false;
        });
      }
      return ok;
    };
    std::vector<int> pending;
    for (const auto& [t, conds] : on) pending.push_back(t);
    while (!pending.empty()) {
      auto it = std::find_if(pending.begin(), pending.end(), ready);
      if (it == pending.end()) Unsupported(op_name + " joins tables to each other in a circle");
      order.push_back(*it);
      placed[static_cast<size_t>(*it)] = true;
      pending.erase(it);
    }
    std::vector<TableRef> from;
    std::vector<Entry> entries;
    for (int t : order) {
      TableRef ref = std::move(core.from[static_cast<size_t>(t)]);
      entries.push_back(std::move(scope.entries[static_cast<size_t>(t)]));
      if (on.count(t)) {
        ref.join = JoinType::kLeft;
        ref.on = AndChain(std::move(on[t]));
      } else {
        ref.join = from.empty() ? JoinType::kFirst : JoinType::kComma;
      }
      from.push_back(std::move(ref));
    }
    core.from = std::move(from);
    scope.entries = std::move(entries);
    core.where = remaining.empty() ? nullptr : AndChain(std::move(remaining));
  }

  // ---------------------------------------------------------------- ROWNUM
  static bool IsRownum(const Expr& e) {
    return e.type == ExprType::kColumn && e.qualifier.empty() && Upper(e.text) == "ROWNUM";
  }

  static bool MentionsRownum(const Expr& e) {
    if (IsRownum(e)) return true;
    for (const auto& a : e.args) {
      if (a && MentionsRownum(*a)) return true;
    }
    return false;
  }

  static bool HasAggregate(const Expr& e) {
    if (e.type == ExprType::kFunction) {
      std::string n = Upper(e.text);
      if (n == "COUNT" || n == "MAX" || n == "MIN" || n == "SUM" || n == "AVG") return true;
    }
    for (const auto& a : e.args) {
      if (a && HasAggregate(*a)) return true;
    }
    return false;
  }

  // A ROWNUM bound joined by AND to the WHERE of a query that neither sorts, groups nor
  // removes duplicates numbers the rows after the other conditions: a LIMIT.
  void ApplyRownum(Select& sel, size_t index) {
    SelectCore& core = sel.cores[index];
    if (!core.where || !MentionsRownum(*core.where)) return;
    std::vector<ExprPtr> conjuncts;
    SplitAnd(std::move(core.where), conjuncts);
    std::vector<ExprPtr> remaining;
    std::optional<int64_t> limit;
    for (auto& c : conjuncts) {
      if (!MentionsRownum(*c)) {
        remaining.push_back(std::move(c));
        continue;
      }
      bool ok = c->type == ExprType::kBinary && c->args.size() == 2;
      std::string op = ok ? c->text : "";
      const Expr* number = nullptr;
      if (ok && IsRownum(*c->args[0]) && c->args[1]->type == ExprType::kNumber) {
        number = c->args[1].get();
      } else if (ok && IsRownum(*c->args[1]) && c->args[0]->type == ExprType::kNumber) {
        number = c->args[0].get();
        op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
      }
      if (!number || number->text.find_first_not_of("0123456789") != std::string::npos || number->text.size() > 18 ||
          (op != "<=" && op != "<" && op != "=")) {
        Unsupported("ROWNUM is supported only as a row limit of the form ROWNUM <= n, ROWNUM < n or ROWNUM = 1");
      }
      int64_t n = std::stoll(number->text);
      int64_t this_limit = op == "<=" ? n : op == "<" ? std::max<int64_t>(n - 1, 0) : (n == 1 ? 1 : 0);
      limit = limit ? std::min(*limit, this_limit) : this_limit;
    }
    bool aggregate = false;
    for (const auto& item : core.items) aggregate |= HasAggregate(*item.expr);
    if (sel.cores.size() > 1 || !sel.order_by.empty() || core.distinct || !core.group_by.empty() || core.having ||
        aggregate) {
      Unsupported(
          "ROWNUM in a query that also sorts, groups, removes duplicates or joins by UNION is not supported "
          "(Oracle numbers the rows first); wrap the query as select * from (...) where rownum <= n");
    }
    core.limit = limit;
    core.where = remaining.empty() ? nullptr : AndChain(std::move(remaining));
  }

  // ---------------------------------------------------------------- comparisons

  // Oracle keeps texts in RAW columns: a bare column there is RAW.
  bool IsRawColumn(const Expr& e, Kind k) const {
    return !sqlserver_ && e.type == ExprType::kColumn && (k == Kind::kKey || k == Kind::kText);
  }

  // Turns a quoted text into the number the server converts it to.
  ExprPtr NumberFromLiteral(const Expr& lit) const {
    auto text = NumberText(lit.text);
    if (!text) {
      if (sqlserver_ && lit.text.find_first_not_of(' ') == std::string::npos) return NewNumber("0", lit.offset);
      BadNumber(lit.text);
    }
    return NewNumber(*text, lit.offset);
  }

  // The implicit conversions the servers apply when two operands meet: a date column and
  // a quoted text, an Oracle RAW column and hex text, a text and a number.
  void ConvertOperand(ExprPtr& operand, Kind& kind, const Expr& other, Kind other_kind) {
    if (other_kind == Kind::kDate && IsStringLiteral(*operand)) {
      auto dt = ParseDateText(operand->text);
      if (!dt) BadDate(operand->text);
      operand = NewString(FormatIso(*dt), false, operand->offset);
      kind = Kind::kDate;
      return;
    }
    if (IsRawColumn(other, other_kind) && operand->type == ExprType::kCall && operand->text == "RAWTOHEX") {
      // RAW compared with the hex text of a value: Oracle reads the hex back into bytes.
      operand = std::move(operand->args[0]);
      kind = Kind::kKey;
      return;
    }
    if (IsRawColumn(other, other_kind) && IsStringLiteral(*operand)) {
      auto bytes = HexDecode(operand->text);
      if (!bytes) BadHex(operand->text);
      operand = NewString(*bytes, true, operand->offset);
      kind = Kind::kKey;
      return;
    }
    if (other_kind == Kind::kNumber && kind == Kind::kText && !IsRawColumn(*operand, kind)) {
      if (IsStringLiteral(*operand)) {
        operand = NumberFromLiteral(*operand);
      } else {
        operand = Call1(sqlserver_ ? "ss_num" : "ora_num", std::move(operand));
      }
      kind = Kind::kNumber;
    }
  }

  void Compare(ExprPtr& left, Kind& lk, ExprPtr& right, Kind& rk) {
    ConvertOperand(right, rk, *left, lk);
    ConvertOperand(left, lk, *right, rk);
  }

  // The server's rule for comparing values rides on the left operand. Oracle compares bytes.
  // SQL Server compares binary with binary byte for byte; as soon as a text takes part, it
  // compares texts without regard to letter case or trailing blanks; other values (dates,
  // values of unknown kind) without regard to trailing blanks.
  void AttachCollation(Expr& left, Kind lk, bool any_number, bool any_text, bool other_binary) const {
    if (left.type == ExprType::kNull || lk == Kind::kNumber || any_number) return;
    if (!sqlserver_) {
      left.collate = "BINARY";
    } else if (lk == Kind::kText || any_text) {
      left.collate = kSsTextCollation;
    } else {
      left.collate = lk == Kind::kKey && other_binary ? "BINARY" : "RTRIM";
    }
  }

  // SQL Server sorts, groups and tells apart texts by the same rule as it compares them.
  void CollateText(Expr& e, Kind k) const {
    if (sqlserver_ && k == Kind::kText && e.collate.empty() && e.type != ExprType::kStar) {
      e.collate = kSsTextCollation;
    }
  }

  // Whether the rows of a core are compared with each other: DISTINCT, or a UNION that
  // removes duplicates.
  static bool Deduplicates(const Select& sel, size_t index) {
    if (sel.cores[index].distinct) return true;
    return std::any_of(sel.compound_ops.begin(), sel.compound_ops.end(),
                       [](const std::string& op) { return op != "UNION ALL"; });
  }

  // A "*" that covers a text column becomes the columns it covers, so that each text can
  // carry the collation by which duplicates are told apart. A "*" over a derived table or a
  // table the schema does not list stays as it is.
  void ExpandStars(SelectCore& core, const Scope& scope) const {
    std::vector<SelectItem> items;
    for (auto& item : core.items) {
      if (item.expr->type != ExprType::kStar) {
        items.push_back(std::move(item));
        continue;
      }
      std::vector<SelectItem> columns;
      bool listed = true, text = false;
      for (const Entry& entry : scope.entries) {
        if (!item.expr->qualifier.empty() && !MatchesQualifier(entry, item.expr->qualifier)) continue;
        const std::vector<std::string> names =
            entry.derived ? std::vector<std::string>{} : schema_.ColumnNames(entry.table);
        listed &= !names.empty();
        for (const std::string& name : names) {
          SelectItem column;
          column.expr = NewExpr(ExprType::kColumn, item.expr->offset);
          column.expr->text = name;
          column.expr->qualifier = entry.alias.empty() ? entry.table : entry.alias;
          column.alias = name;
          text |= EntryColumn(entry, name) == Kind::kText;
          columns.push_back(std::move(column));
        }
      }
      if (!listed || !text) {
        items.push_back(std::move(item));
        continue;
      }
      for (auto& column : columns) items.push_back(std::move(column));
    }
    core.items = std::move(items);
  }

  // The select item an ORDER BY term names by its alias, or -1.
  static int ResultItem(const SelectCore& core, const Expr& term) {
    if (term.type != ExprType::kColumn || !term.qualifier.empty()) return -1;
    for (size_t i = 0; i < core.items.size(); ++i) {
      if (!core.items[i].alias.empty() && IEquals(core.items[i].alias, term.text)) return static_cast<int>(i);
    }
    return -1;
  }

  // ---------------------------------------------------------------- expressions
  Kind RewriteExpr(ExprPtr& e, const Scope& scope) {
    switch (e->type) {
      case ExprType::kString:
        if (!sqlserver_ && e->text.empty()) {
          e = NewExpr(ExprType::kNull, e->offset);  // Oracle: the empty text is NULL
          return Kind::kUnknown;
        }
        return e->raw_value ? Kind::kKey : Kind::kText;
      case ExprType::kHex:
        e->type = ExprType::kString;
        e->raw_value = true;
        return Kind::kKey;
      case ExprType::kNumber:
        return Kind::kNumber;
      case ExprType::kNull:
      case ExprType::kStar:
      case ExprType::kRawSql:
      case ExprType::kCall:
        return Kind::kUnknown;
      case ExprType::kColumn:
        return RewriteColumn(e, scope);
      case ExprType::kUnary: {
        if (e->text == "~") Unsupported("The bitwise operator '~' is not supported");
        RewriteExpr(e->args[0], scope);
        return Kind::kNumber;
      }
      case ExprType::kBinary:
        return RewriteBinary(e, scope);
      case ExprType::kFunction:
        return RewriteFunction(e, scope);
      case ExprType::kCast:
      case ExprType::kConvert:
        return RewriteConversion(e, scope);
      case ExprType::kCase: {
        Kind result = Kind::kUnknown;
        bool first_then = true;
        bool text_compared = false, number_compared = false;
        size_t start = e->case_operand ? 1 : 0;
        for (size_t i = 0; i < e->args.size(); ++i) {
          Kind k = RewriteExpr(e->args[i], scope);
          bool is_then = i >= start && (i - start) % 2 == 1;
          bool is_else = e->case_else && i + 1 == e->args.size();
          if ((is_then || is_else) && first_then && e->args[i]->type != ExprType::kNull) {
            result = k;
            first_then = false;
          }
          // CASE x WHEN y compares x = y.
          if (e->case_operand && !is_then && !is_else) {
            text_compared |= k == Kind::kText;
            number_compared |= k == Kind::kNumber;
          }
        }
        if (text_compared && !number_compared) CollateText(*e->args[0], Kind::kText);
        return result;
      }
      case ExprType::kSubquery: {
        auto kinds = RewriteSelect(*e->select, &scope, nullptr);
        return kinds.empty() ? Kind::kUnknown : kinds[0];
      }
      case ExprType::kExists:
        RewriteSelect(*e->select, &scope, nullptr);
        return Kind::kNumber;
      case ExprType::kIsNull:
        RewriteExpr(e->args[0], scope);
        return Kind::kNumber;
      case ExprType::kInList:
      case ExprType::kBetween: {
        Kind lk = RewriteExpr(e->args[0], scope);
        bool any_number = false;
        bool any_text = false;
        bool all_binary = true;
        for (size_t i = 1; i < e->args.size(); ++i) {
          Kind k = RewriteExpr(e->args[i], scope);
          ConvertOperand(e->args[i], k, *e->args[0], lk);
          any_number |= k == Kind::kNumber;
          any_text |= k == Kind::kText;
          all_binary &= k == Kind::kKey;
        }
        if (any_number && lk == Kind::kText && !IsRawColumn(*e->args[0], lk)) {
          e->args[0] = Call1(sqlserver_ ? "ss_num" : "ora_num", std::move(e->args[0]));
          lk = Kind::kNumber;
        }
        AttachCollation(*e->args[0], lk, any_number, any_text, all_binary);
        return Kind::kNumber;
      }
      case ExprType::kInSelect: {
        Kind lk = RewriteExpr(e->args[0], scope);
        auto kinds = RewriteSelect(*e->select, &scope, nullptr);
        Kind rk = kinds.empty() ? Kind::kUnknown : kinds[0];
        if (rk == Kind::kNumber && lk == Kind::kText && !IsRawColumn(*e->args[0], lk)) {
          e->args[0] = Call1(sqlserver_ ? "ss_num" : "ora_num", std::move(e->args[0]));
          lk = Kind::kNumber;
        }
        AttachCollation(*e->args[0], lk, rk == Kind::kNumber, rk == Kind::kText, rk == Kind::kKey);
        return Kind::kNumber;
      }
      case ExprType::kLike:
        return RewriteLike(e, scope);
    }
    return Kind::kUnknown;
  }

  Kind RewriteColumn(ExprPtr& e, const Scope& scope) {
    if (e->outer_mark) Unsupported("The outer-join operator (+) is supported only in the WHERE conditions of a comma join");
    const std::string name = Upper(e->text);
    if (!sqlserver_) {
      if (name == "ROWNUM" && e->qualifier.empty()) {
        Unsupported("ROWNUM is supported only as a row limit of the form ROWNUM <= n joined by AND to the WHERE clause");
      }
      if (name == "NEXTVAL" && !e->qualifier.empty()) {
        // A sequence: sequence.nextval.
        e = Call1("ora_nextval", NewString(e->qualifier, false, e->offset));
        return Kind::kNumber;
      }
      if (name == "CURRVAL" && !e->qualifier.empty()) Unsupported("Sequence CURRVAL is not supported");
    }
    auto [kind, known] = ResolveColumn(*e, scope);
    if (!known && !sqlserver_ && name == "SYSDATE" && e->qualifier.empty()) {
      e = NewCall("ora_sysdate", {}, e->offset);
      return Kind::kDate;
    }
    return kind;
  }

  Kind RewriteBinary(ExprPtr& e, const Scope& scope) {
    const std::string op = e->text;
    if (op == "*=" || op == "=*") {
      Unsupported("The outer-join operator " + op + " is supported only between the tables of a comma FROM list, as a condition joined by AND");
    }
    if (op == "||") {
      // Oracle joins texts with NULL read as the empty text, and an empty result is NULL.
      std::vector<ExprPtr> parts;
      std::function<void(ExprPtr&)> flatten = [&](ExprPtr& x) {
        if (x->type == ExprType::kBinary && x->text == "||") {
          flatten(x->args[0]);
          flatten(x->args[1]);
        } else {
          RewriteExpr(x, scope);
          parts.push_back(std::move(x));
        }
      };
      flatten(e);
      e = NewCall("ora_concat", std::move(parts));
      return Kind::kText;
    }
    if (op == "AND" || op == "OR") {
      for (auto& a : e->args) RewriteExpr(a, scope);
      return Kind::kNumber;
    }
    if (op == "%" && (e->args[0]->type == ExprType::kHex || e->args[1]->type == ExprType::kHex)) {
      Unsupported("The data types varbinary and varchar are incompatible in the modulo operator.");
    }
    Kind lk = RewriteExpr(e->args[0], scope);
    Kind rk = RewriteExpr(e->args[1], scope);
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
      Compare(e->args[0], lk, e->args[1], rk);
      AttachCollation(*e->args[0], lk, rk == Kind::kNumber, rk == Kind::kText, rk == Kind::kKey);
      return Kind::kNumber;
    }
    if (op == "+" && sqlserver_ && !(lk == Kind::kNumber && rk == Kind::kNumber)) {
      // Texts are joined, numbers added; the operand types decide at run time.
      bool text = lk == Kind::kText || lk == Kind::kKey || rk == Kind::kText || rk == Kind::kKey;
      e = Call2("ss_plus", std::move(e->args[0]), std::move(e->args[1]));
      return text ? Kind::kText : Kind::kUnknown;
    }
    return Kind::kNumber;
  }

  Kind RewriteLike(ExprPtr& e, const Scope& scope) {
    Kind vk = RewriteExpr(e->args[0], scope);
    for (size_t i = 1; i < e->args.size(); ++i) RewriteExpr(e->args[i], scope);
    if (IsRawColumn(*e->args[0], vk)) {
      // Oracle reads a RAW column as its hex text where a text is expected.
      e->args[0] = Call1("RAWTOHEX", std::move(e->args[0]));
    }
    const bool negated = e->negated;
    auto call = NewCall(sqlserver_ ? "ss_like" : "ora_like", std::move(e->args), e->offset);
    if (negated) {
      auto n = NewExpr(ExprType::kUnary, call->offset);
      n->text = "NOT";
      n->args.push_back(std::move(call));
      e = std::move(n);
    } else {
      e = std::move(call);
    }
    return Kind::kNumber;
  }

  // Renames a function call to an engine function after rewriting its arguments.
  Kind Rename(ExprPtr& e, const Scope& scope, const char* name, Kind kind, size_t min, size_t max) {
    CheckArgs(*e, min, max);
    for (auto& a : e->args) RewriteExpr(a, scope);
    e->type = ExprType::kCall;
    e->text = name;
    return kind;
  }

  Kind Native(ExprPtr& e, const Scope& scope, Kind kind) {
    for (auto& a : e->args) {
      if (a->type != ExprType::kStar) RewriteExpr(a, scope);
    }
    return kind;
  }

  Kind RewriteFunction(ExprPtr& e, const Scope& scope) {
    const std::string name = Upper(e->text);
    if (e->distinct && name != "COUNT" && name != "SUM" && name != "AVG" && name != "MAX" && name != "MIN") {
      Unsupported("DISTINCT inside " + name + "() is not supported");
    }
    for (const auto& a : e->args) {
      if (a->type == ExprType::kStar && name != "COUNT") Incorrect("*");
    }
    // Both dialects.
    if (name == "COUNT" && e->distinct && e->args.size() == 1) {
      CollateText(*e->args[0], RewriteExpr(e->args[0], scope));
      return Kind::kNumber;
    }
    if (name == "COUNT" || name == "SUM" || name == "AVG") return Native(e, scope, Kind::kNumber);
    if (name == "MAX" || name == "MIN") {
      CheckArgs(*e, 1, 1);
      Kind k = RewriteExpr(e->args[0], scope);
      CollateText(*e->args[0], k);
      return k;
    }
    if (name == "COALESCE") {
      Kind k = Kind::kUnknown;
      for (auto& a : e->args) {
        Kind ak = RewriteExpr(a, scope);
        if (k == Kind::kUnknown) k = ak;
      }
      return k;
    }
    if (name == "ABS") return Rename(e, scope, "abs", Kind::kNumber, 1, 1);
    if (name == "REPLACE") return Rename(e, scope, "replace", Kind::kText, 3, 3);
    if (name == "UPPER") return Rename(e, scope, "nw_upper", Kind::kText, 1, 1);
    if (name == "LOWER") return Rename(e, scope, "nw_lower", Kind::kText, 1, 1);
    return sqlserver_ ? SqlServerFunction(e, scope, name) : OracleFunction(e, scope, name);
  }

  [[noreturn]] void Incorrect(std::string_view near) const {
    throw Error(ErrorCode::kSyntax, "Incorrect syntax near '" + std::string(near) + "'");
  }

  Kind SqlServerFunction(ExprPtr& e, const Scope& scope, const std::string& name) {
    if (name == "LEFT") return Rename(e, scope, "ss_left", Kind::kText, 2, 2);
    if (name == "RIGHT") return Rename(e, scope, "ss_right", Kind::kText, 2, 2);
    if (name == "SUBSTRING") return Rename(e, scope, "ss_substring", Kind::kText, 3, 3);
    if (name == "LEN") return Rename(e, scope, "ss_len", Kind::kNumber, 1, 1);
    if (name == "CHAR") return Rename(e, scope, "ss_chr", Kind::kText, 1, 1);
    if (name == "GETDATE") return Rename(e, scope, "ss_getdate", Kind::kDate, 0, 0);
    if (name == "RTRIM") return Rename(e, scope, "rtrim", Kind::kText, 1, 1);
    if (name == "LTRIM") return Rename(e, scope, "ltrim", Kind::kText, 1, 1);
    if (name == "ISNULL") {
      CheckArgs(*e, 2, 2);
      Kind k = RewriteExpr(e->args[0], scope);
      Kind k2 = RewriteExpr(e->args[1], scope);
      e->type = ExprType::kCall;
      e->text = "ifnull";
      return k != Kind::kUnknown ? k : k2;
    }
    if (name == "COL_LENGTH") {
      CheckArgs(*e, 2, 2);
      if (!IsStringLiteral(*e->args[0]) || !IsStringLiteral(*e->args[1])) {
        Unsupported("COL_LENGTH is supported with quoted table and column names only");
      }
      // Only whether the column exists matters to the component.
      auto quote = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) {
          if (c == '\0') Unsupported("COL_LENGTH with a NUL character in a name is not supported");
          out += c;
          if (c == '\'') out += '\'';
        }
        return out + "'";
      };
      auto raw = NewExpr(ExprType::kRawSql, e->offset);
      raw->text = "(SELECT 1 FROM pragma_table_info(" + quote(e->args[0]->text) + ") WHERE name = " +
                  quote(e->args[1]->text) + " COLLATE NOCASE)";
      e = std::move(raw);
      return Kind::kNumber;
    }
    UnknownFunction(e->text);
  }

  // HEXTOCHAR(RAWTOHEX(x)) reads a RAW value as text, which on text storage is the value.
  static ExprPtr RawAsText(ExprPtr value) {
    if (value->type == ExprType::kString) {
      value->raw_value = false;
      return value;
    }
    if (value->type == ExprType::kNull) return value;
    return Call1("ora_rawtext", std::move(value));
  }

  static bool IsRawish(const Expr& e) {
    if (e.type == ExprType::kColumn) return true;
    if (IsCall(e, "HEXTORAW", 1)) return true;
    if ((IsCall(e, "MAX", 1) || IsCall(e, "MIN", 1)) && e.args[0]->type == ExprType::kColumn) return true;
    return false;
  }

  Kind OracleFunction(ExprPtr& e, const Scope& scope, const std::string& name) {
    // CHR is SQL Server's CHAR.
    if (name == "CHR") return Rename(e, scope, "ss_chr", Kind::kText, 1, 1);
    if (name == "HEXTOCHAR") {
      CheckArgs(*e, 1, 1);
      ExprPtr& arg = e->args[0];
      if (IsCall(*arg, "RAWTOHEX", 1)) {
        RewriteExpr(arg->args[0], scope);
        e = RawAsText(std::move(arg->args[0]));
      } else if (IsRawish(*arg)) {
        // Oracle turns a RAW argument into its hex text before HEXTOCHAR decodes it.
        RewriteExpr(arg, scope);
        e = RawAsText(std::move(arg));
      } else {
        RewriteExpr(arg, scope);
        if (arg->type == ExprType::kString) {
          auto bytes = HexDecode(arg->text);
          if (!bytes) BadHex(arg->text);
          e = bytes->empty() ? NewExpr(ExprType::kNull, arg->offset) : NewString(*bytes, false, arg->offset);
        } else {
          e = Call1("HEXTOCHAR", std::move(arg));
        }
      }
      return Kind::kText;
    }
    if (name == "RAWTOHEX") {
      CheckArgs(*e, 1, 1);
      RewriteExpr(e->args[0], scope);
      ExprPtr& arg = e->args[0];
      if (arg->type == ExprType::kString) {
        e = NewString(HexEncode(arg->text), false, arg->offset);
      } else if (arg->type == ExprType::kNull) {
        e = std::move(arg);
      } else {
        e = Call1("RAWTOHEX", std::move(arg));
      }
      return Kind::kText;
    }
    if (name == "HEXTORAW") {
      CheckArgs(*e, 1, 1);
      ExprPtr& arg = e->args[0];
      if (IsCall(*arg, "RAWTOHEX", 1)) {
        RewriteExpr(arg->args[0], scope);
        ExprPtr value = std::move(arg->args[0]);
        if (value->type == ExprType::kString) {
          value->raw_value = true;
          e = std::move(value);
        } else if (value->type == ExprType::kNull) {
          e = std::move(value);
        } else {
          e = Call1("ora_rawtext", std::move(value));
        }
        return Kind::kKey;
      }
      RewriteExpr(arg, scope);
      if (arg->type == ExprType::kString) {
        auto bytes = HexDecode(arg->text);
        if (!bytes) BadHex(arg->text);
        e = bytes->empty() ? NewExpr(ExprType::kNull, arg->offset) : NewString(*bytes, true, arg->offset);
      } else if (arg->type != ExprType::kNull) {
        e = Call1("HEXTORAW", std::move(arg));
      } else {
        e = std::move(arg);
      }
      return Kind::kKey;
    }
    if (name == "DECODE") {
      if (e->args.size() < 3) CheckArgs(*e, 3, 255);
      Kind k = Kind::kUnknown;
      for (size_t i = 0; i < e->args.size(); ++i) {
        Kind ak = RewriteExpr(e->args[i], scope);
        bool result_arg = i >= 2 && (i % 2 == 0 || i + 1 == e->args.size());
        if (result_arg && k == Kind::kUnknown && e->args[i]->type != ExprType::kNull) k = ak;
      }
      e->type = ExprType::kCall;
      e->text = "decode";
      return k;
    }
    if (name == "TO_DATE") {
      CheckArgs(*e, 1, 2);
      for (auto& a : e->args) RewriteExpr(a, scope);
      bool constant = true;
      for (auto& a : e->args) constant &= a->type == ExprType::kString;
      if (e->args[0]->type == ExprType::kNull) {
        e = NewExpr(ExprType::kNull, e->offset);
      } else if (constant) {
        std::string_view format = e->args.size() > 1 ? std::string_view(e->args[1]->text) : std::string_view();
        auto dt = ParseOracleDate(e->args[0]->text, format);
        if (!dt) BadDate(e->args[0]->text);
        e = NewString(FormatIso(*dt), false, e->offset);
      } else {
        e->type = ExprType::kCall;
        e->text = "to_date";
      }
      return Kind::kDate;
    }
    if (name == "NVL") {
      CheckArgs(*e, 2, 2);
      Kind k = RewriteExpr(e->args[0], scope);
      Kind k2 = RewriteExpr(e->args[1], scope);
      e->type = ExprType::kCall;
      e->text = "ifnull";
      return k != Kind::kUnknown ? k : k2;
    }
    if (name == "SUBSTR") return Rename(e, scope, "ora_substr", Kind::kText, 2, 3);
    if (name == "RTRIM") return Rename(e, scope, "ora_rtrim", Kind::kText, 1, 2);
    if (name == "LTRIM") return Rename(e, scope, "ora_ltrim", Kind::kText, 1, 2);
    if (name == "TRIM") return Rename(e, scope, "ora_trim", Kind::kText, 1, 1);
    if (name == "LENGTH") return Rename(e, scope, "ora_length", Kind::kNumber, 1, 1);
    UnknownFunction(e->text);
  }

  // CONVERT(type, x [, style]) and CAST(x AS type).
  Kind RewriteConversion(ExprPtr& e, const Scope& scope) {
    const TypeName type = e->cast_type;
    const bool convert = e->type == ExprType::kConvert;
    Kind vk = RewriteExpr(e->args[0], scope);
    ExprPtr value = std::move(e->args[0]);
    std::optional<int> style;
    if (convert && e->args.size() > 1) {
      RewriteExpr(e->args[1], scope);
      const Expr& s = *e->args[1];
      if (s.type != ExprType::kNumber || s.text.find_first_not_of("0123456789") != std::string::npos || s.text.size() > 4) {
        Unsupported("CONVERT takes a whole-number style");
      }
      style = std::stoi(s.text);
    }
    const std::string& t = type.name;
    auto width = [&](int deflt) { return type.length.value_or(deflt); };
    if (sqlserver_) {
      if (t == "CHAR" || t == "NCHAR" || t == "VARCHAR" || t == "NVARCHAR") {
        const bool fixed = t == "CHAR" || t == "NCHAR";
        const int n = width(30);
        if (n < 1 || n > 8000) Unsupported("The size (" + std::to_string(n) + ") given to the type '" + t + "' is not allowed");
        if (style || vk == Kind::kDate) {
          // A date written by a conversion style; other values ignore the style.
          if (style && !FormatSqlServerStyle(DateTime{2000, 1, 1, 0, 0, 0}, *style)) {
            Unsupported("CONVERT style " + std::to_string(*style) + " is not supported");
          }
          value = Call2("ss_datestyle", std::move(value), NewNumber(std::to_string(style.value_or(0))));
        }
        if (value->type == ExprType::kString) {
          std::string s = value->text.substr(0, static_cast<size_t>(n));
          if (fixed) s.resize(static_cast<size_t>(n), ' ');
          e = NewString(std::move(s), false, value->offset);
        } else {
          e = Call2(fixed ? "ss_char" : "ss_varchar", NewNumber(std::to_string(n)), std::move(value));
        }
        return Kind::kText;
      }
      if (style) Unsupported("CONVERT with a style is supported only to char or varchar");
      if (t == "BINARY" || t == "VARBINARY") {
        const bool fixed = t == "BINARY";
        const int n = width(30);
        if (n < 1 || n > 8000) Unsupported("The size (" + std::to_string(n) + ") given to the type '" + t + "' is not allowed");
        if (value->type == ExprType::kString) {
          // binary(n) keeps the first n bytes and pads a shorter value with zero bytes.
          std::string s = value->text.substr(0, static_cast<size_t>(n));
          if (fixed) s.resize(static_cast<size_t>(n), '\0');
          e = NewString(std::move(s), true, value->offset);
        } else {
          e = Call2(fixed ? "ss_binary" : "ss_varbinary", NewNumber(std::to_string(n)), std::move(value));
        }
        return Kind::kKey;
      }
      if (t == "DATETIME" || t == "SMALLDATETIME" || t == "DATE") {
        if (IsStringLiteral(*value)) {
          auto dt = ParseDateText(value->text);
          if (!dt) BadDate(value->text);
          e = NewString(FormatIso(*dt), false, value->offset);
        } else {
          e = Call1("ss_datetime", std::move(value));
        }
        return Kind::kDate;
      }
      if (t == "INT" || t == "INTEGER" || t == "SMALLINT" || t == "TINYINT" || t == "BIGINT") {
        e = Call1("ss_int", std::move(value));
        return Kind::kNumber;
      }
      if (t == "REAL" || t == "FLOAT" || t == "DECIMAL" || t == "NUMERIC" || t == "MONEY") {
        e = Call1("ss_real", std::move(value));
        return Kind::kNumber;
      }
      Unsupported("Conversion to " + t + " is not supported");
    }
    // Oracle CAST.
    if (t == "CHAR" || t == "NCHAR" || t == "VARCHAR" || t == "VARCHAR2" || t == "NVARCHAR2") {
      const bool fixed = t == "CHAR" || t == "NCHAR";
      if (!fixed && !type.length) Incorrect(")");
      const int n = width(1);
      if (n < 1 || n > 4000) Unsupported("ORA-00910: specified length too long for its datatype");
      if (IsRawColumn(*value, vk)) value = Call1("RAWTOHEX", std::move(value));
      e = Call2(fixed ? "ora_char" : "ora_varchar", NewNumber(std::to_string(n)), std::move(value));
      return Kind::kText;
    }
    if (t == "NUMBER" || t == "INT" || t == "INTEGER" || t == "SMALLINT" || t == "DECIMAL" || t == "NUMERIC" ||
        t == "FLOAT" || t == "REAL") {
      e = Call1("ora_num", std::move(value));
      return Kind::kNumber;
    }
    if (t == "DATE") {
      e = Call1("to_date", std::move(value));
      return Kind::kDate;
    }
    Unsupported("CAST to " + t + " is not supported");
  }

  // A value stored into a column: dates are normalised, and Oracle reads a quoted text
  // bound for a RAW column as hex.
  void AssignTo(const std::string& table, const std::string& column, ExprPtr& value) {
    auto type = schema_.Column(table, column);
    if (!type) return;
    Kind k = KindOf(type->kind);
    Expr target;
    target.type = ExprType::kColumn;
    target.text = column;
    Kind vk = value->type == ExprType::kString ? (value->raw_value ? Kind::kKey : Kind::kText) : Kind::kUnknown;
    ConvertOperand(value, vk, target, k);
  }

  const Schema& schema_;
  const bool sqlserver_;
};

}  // namespace

ResultKinds Rewrite(Dialect dialect, const Schema& schema, Statement& statement) {
  Rewriter rewriter(dialect, schema);
  return rewriter.Run(statement);
}

}  // namespace nw::sql

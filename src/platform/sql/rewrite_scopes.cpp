// Scopes: which table of which query level a column name belongs to, and the select
// levels themselves (FROM list, derived tables, select items, ORDER BY).
#include <algorithm>

#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

// Whether the rows of a core are compared with each other: DISTINCT, or a UNION that
// removes duplicates.
bool Deduplicates(const Select& sel, size_t index) {
  if (sel.cores[index].distinct) return true;
  return std::any_of(sel.compound_ops.begin(), sel.compound_ops.end(),
                     [](const std::string& op) { return op != "UNION ALL"; });
}

// Adds a source to the end of the lookup order, leaving out what the sources before it
// already answer.
void AppendSource(DerivedColumns& sources, const ColumnSource& source) {
  if (source.is_table) {
    for (const ColumnSource& s : sources) {
      if (s.is_table && s.table == source.table) return;
    }
    sources.push_back(source);
    return;
  }
  for (const auto& column : source.columns) {
    bool known = false;
    for (const ColumnSource& s : sources) {
      for (const auto& c : s.columns) known = known || IEquals(c.first, column.first);
    }
    if (known) continue;
    if (sources.empty() || sources.back().is_table) sources.emplace_back();
    sources.back().columns.push_back(column);
  }
}

}  // namespace

int ResultItem(const SelectCore& core, const Expr& term) {
  if (term.type != ExprType::kColumn || !term.qualifier.empty()) return -1;
  for (size_t i = 0; i < core.items.size(); ++i) {
    if (!core.items[i].alias.empty() && IEquals(core.items[i].alias, term.text)) return static_cast<int>(i);
  }
  return -1;
}

bool MatchesQualifier(const Entry& entry, std::string_view q) {
  if (!entry.alias.empty()) return IEquals(entry.alias, q);
  if (IEquals(entry.table, q)) return true;
  auto dot = entry.table.rfind('.');
  return dot != std::string::npos && IEquals(std::string_view(entry.table).substr(dot + 1), q);
}

std::optional<Kind> Rewriter::EntryColumn(const Entry& entry, std::string_view name) const {
  auto table_column = [this, name](const std::string& table) -> std::optional<Kind> {
    auto type = schema_.Column(table, name);
    if (!type) return std::nullopt;
    return KindOf(type->kind);
  };
  if (!entry.derived) return table_column(entry.table);
  for (const ColumnSource& source : *entry.columns) {
    if (source.is_table) {
      if (auto k = table_column(source.table)) return k;
      continue;
    }
    for (const auto& column : source.columns) {
      if (IEquals(column.first, name)) return column.second;
    }
  }
  return std::nullopt;
}

// The entry of this level a column belongs to; -1 when none (it may belong to an outer
// level), -2 when it is ambiguous.
int Rewriter::FindEntry(const Expr& col, const Scope& scope) const {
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

// The declared type of a column of a table (not of a derived table), or nullopt.
std::optional<ColumnType> Rewriter::StoredColumnType(const Expr& col, const Scope& scope) const {
  if (col.type != ExprType::kColumn) return std::nullopt;
  for (const Scope* s = &scope; s != nullptr; s = s->parent) {
    const int i = FindEntry(col, *s);
    if (i == -2) return std::nullopt;
    if (i >= 0) {
      const Entry& entry = s->entries[static_cast<size_t>(i)];
      if (entry.derived) return std::nullopt;
      return schema_.Column(entry.table, col.text);
    }
  }
  return std::nullopt;
}

// The column's kind, and whether any level knows the column at all.
std::pair<Kind, bool> Rewriter::ResolveColumn(const Expr& col, const Scope& scope) const {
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

std::vector<Kind> Rewriter::RewriteSelect(Select& sel, const Scope* parent, std::vector<Entry>* first_entries) {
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
  OrderThroughJoin(sel, first_scope);
  for (auto& o : sel.order_by) {
    const int item = ResultItem(sel.cores[0], *o.expr);
    Kind k = RewriteExpr(o.expr, first_scope);
    if (item >= 0 && static_cast<size_t>(item) < kinds.size()) k = kinds[static_cast<size_t>(item)];
    CollateText(*o.expr, k);
    o.nulls_high = rules_.nulls_sort_high;
  }
  if (first_entries) *first_entries = first_scope.entries;
  return kinds;
}

// A FROM-list table; a derived table carries the columns its select list yields.
Entry Rewriter::FromEntry(TableRef& ref) {
  Entry entry;
  entry.table = ref.name;
  entry.alias = ref.alias;
  if (!ref.subquery) return entry;
  entry.derived = true;
  std::vector<Entry> inner;
  auto kinds = RewriteSelect(*ref.subquery, nullptr, &inner);
  const auto& items = ref.subquery->cores[0].items;
  auto columns = std::make_shared<DerivedColumns>();
  ColumnSource own;
  for (size_t i = 0; i < items.size(); ++i) {
    const Expr& ex = *items[i].expr;
    if (ex.type == ExprType::kStar) continue;
    std::string name = !items[i].alias.empty() ? items[i].alias : ex.type == ExprType::kColumn ? ex.text : "";
    own.columns.emplace_back(std::move(name), i < kinds.size() ? kinds[i] : Kind::kUnknown);
  }
  AppendSource(*columns, own);
  for (const auto& item : items) {
    const Expr& ex = *item.expr;
    if (ex.type != ExprType::kStar) continue;
    for (const Entry& e : inner) {
      if (!ex.qualifier.empty() && !MatchesQualifier(e, ex.qualifier)) continue;
      if (!e.derived) {
        ColumnSource table;
        table.is_table = true;
        table.table = e.table;
        AppendSource(*columns, table);
      } else {
        for (const ColumnSource& source : *e.columns) AppendSource(*columns, source);
      }
    }
  }
  entry.columns = std::move(columns);
  return entry;
}

std::vector<Kind> Rewriter::RewriteCore(Select& sel, size_t index, Scope& scope) {
  SelectCore& core = sel.cores[index];
  for (auto& ref : core.from) scope.entries.push_back(FromEntry(ref));

  RestructureOuterJoins(core, scope);
  ApplyRowLimits(sel, index);

  for (auto& ref : core.from) {
    if (ref.on) RewriteExpr(ref.on, scope);
  }
  if (core.where) RewriteExpr(core.where, scope);
  if (rules_.texts_ignore_case && Deduplicates(sel, index)) ExpandStars(core, scope);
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

// The columns a "*" covers among entries, each named through its entry; none when it reaches
// a table the schema does not list, or a derived table for which derived (given the entry's
// index) answers no items. *text tells whether a table's column is a text.
std::vector<SelectItem> Rewriter::StarColumns(const Expr& star, const std::vector<Entry>& entries, bool* text,
                                              const DerivedItems& derived) const {
  std::vector<SelectItem> columns;
  bool listed = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (!star.qualifier.empty() && !MatchesQualifier(entry, star.qualifier)) continue;
    if (entry.derived) {
      std::vector<SelectItem> items = derived ? derived(i) : std::vector<SelectItem>{};
      listed &= !items.empty();
      for (auto& item : items) columns.push_back(std::move(item));
      continue;
    }
    const std::vector<std::string> names = schema_.ColumnNames(entry.table);
    listed &= !names.empty();
    for (const std::string& name : names) {
      if (text) *text |= EntryColumn(entry, name) == Kind::kText;
      columns.push_back(StarColumn(entry.alias.empty() ? entry.table : entry.alias, name, star.offset));
    }
  }
  if (!listed) columns.clear();
  return columns;
}

// A "*" that covers a text column becomes the columns it covers, so that each text can
// carry the collation by which duplicates are told apart. A "*" over a derived table or a
// table the schema does not list stays as it is.
void Rewriter::ExpandStars(SelectCore& core, const Scope& scope) const {
  ReplaceStars(core, [&](const Expr& star) {
    bool text = false;
    std::vector<SelectItem> columns = StarColumns(star, scope.entries, &text);
    if (!text) columns.clear();
    return columns;
  });
}

}  // namespace nw::sql::rewrite

// Translation time of a statement against its nesting depth. The parser refuses statements
// nested deeper than the servers take, so the trees are built directly: the rewrite passes
// and the printer must spend the same work on each level however deep it lies.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/sql/ast.h"
#include "platform/sql/printer.h"
#include "platform/sql/rewrite.h"
#include "platform/sql/schema.h"

namespace {

using namespace nw::sql;

// One table t(k KEYTEXT, name CHARTEXT, n INTEGER).
class OneTable : public Schema {
 public:
  bool HasTable(std::string_view table) const override { return table == "t"; }
  std::optional<ColumnType> Column(std::string_view table, std::string_view column) const override {
    if (table != "t") return std::nullopt;
    if (column == "k") return ColumnType{ColumnKind::kKey, 8};
    if (column == "name") return ColumnType{ColumnKind::kText, 30};
    if (column == "n") return ColumnType{ColumnKind::kInteger, std::nullopt};
    return std::nullopt;
  }
  std::vector<std::string> ColumnNames(std::string_view table) const override {
    if (table != "t") return {};
    return {"k", "name", "n"};
  }
};

ExprPtr Column(std::string name, std::string qualifier = "") {
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kColumn;
  e->text = std::move(name);
  e->qualifier = std::move(qualifier);
  return e;
}

ExprPtr Text(std::string value) {
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kString;
  e->text = std::move(value);
  return e;
}

ExprPtr Binary(std::string op, ExprPtr a, ExprPtr b) {
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kBinary;
  e->text = std::move(op);
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

SelectPtr OneCore(SelectCore core) {
  auto sel = std::make_unique<Select>();
  sel->cores.push_back(std::move(core));
  return sel;
}

SelectItem Item(ExprPtr e) {
  SelectItem item;
  item.expr = std::move(e);
  return item;
}

TableRef Table() {
  TableRef ref;
  ref.name = "t";
  return ref;
}

// select * from (... (select * from t where name = '78') d where d.name = '78' ...) d where d.name = '78'
Statement DerivedTables(int depth) {
  SelectCore core;
  core.items.push_back(Item(std::make_unique<Expr>()));
  core.items.back().expr->type = ExprType::kStar;
  core.from.push_back(Table());
  core.where = Binary("=", Column("name"), Text("78"));
  SelectPtr sel = OneCore(std::move(core));
  for (int level = 1; level < depth; ++level) {
    SelectCore outer;
    outer.items.push_back(Item(std::make_unique<Expr>()));
    outer.items.back().expr->type = ExprType::kStar;
    TableRef ref;
    ref.alias = "d";
    ref.subquery = std::move(sel);
    outer.from.push_back(std::move(ref));
    outer.where = Binary("=", Column("name", "d"), Text("78"));
    sel = OneCore(std::move(outer));
  }
  Statement st;
  st.type = StatementType::kSelect;
  st.select = std::move(sel);
  return st;
}

// select k from t where k in (select k from t where k in (...) and name = '78') and name = '78'
Statement NestedConditions(int depth) {
  SelectPtr sel;
  for (int level = 0; level < depth; ++level) {
    SelectCore core;
    core.items.push_back(Item(Column("k")));
    core.from.push_back(Table());
    ExprPtr where = Binary("=", Column("name"), Text("78"));
    if (sel) {
      auto in = std::make_unique<Expr>();
      in->type = ExprType::kInSelect;
      in->args.push_back(Column("k"));
      in->select = std::move(sel);
      where = Binary("AND", std::move(in), std::move(where));
    }
    core.where = std::move(where);
    sel = OneCore(std::move(core));
  }
  Statement st;
  st.type = StatementType::kSelect;
  st.select = std::move(sel);
  return st;
}

template <Statement (*Build)(int), Dialect kDialect>
void Translate(benchmark::State& state) {
  const OneTable schema;
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Statement st = Build(depth);
    state.ResumeTiming();
    Rewrite(kDialect, schema, st);
    benchmark::DoNotOptimize(Print(st));
    state.PauseTiming();
    st = Statement();  // freeing is not translation
    state.ResumeTiming();
  }
  state.SetComplexityN(depth);
}

#define DEPTHS ->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN)
BENCHMARK(Translate<DerivedTables, Dialect::kSqlServer>) DEPTHS;
BENCHMARK(Translate<DerivedTables, Dialect::kOracle>) DEPTHS;
BENCHMARK(Translate<NestedConditions, Dialect::kSqlServer>) DEPTHS;
BENCHMARK(Translate<NestedConditions, Dialect::kOracle>) DEPTHS;

}  // namespace

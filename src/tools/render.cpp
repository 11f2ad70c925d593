/*
 * Turns a Variant into text for output in three forms: a typed JSON tree, a readable layout and a
 * brief one. A recordset is read through late-bound calls into a Table of field names and values,
 * which then becomes JSON arrays or an aligned grid; an array is walked by its bounds. Texts go
 * from code page 1252 to UTF-8 on the way. Reading or counting an open recordset moves its cursor,
 * so a caller finds it at the first row afterwards, not where it stood.
 */
#include "tools/render.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <locale>
#include <sstream>

#include "automation/activation.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "automation/encoding.h"
#include "platform/host/event_log.h"

namespace nw::tools {

namespace {

using json = nlohmann::ordered_json;

// Arguments serve indexed properties, such as Item of Fields with a column number.
Variant Get(Object& o, const char* name, std::vector<Variant> args = {}) {
  return Call(o, name, args, InvokeKind::kPropertyGet);
}

struct Table {
  std::vector<std::string> fields;
  std::vector<std::vector<Variant>> rows;
};

bool IsRecordset(const Object& o) { return o.className() == "Recordset"; }

// Reads every row of a recordset, leaving it at its first row again.
Table ReadRecordset(Object& rs) {
  Table t;
  // State 0 is a closed recordset, which yields neither fields nor rows.
  if (CLng(Get(rs, "State")) == 0) return t;
  ObjectPtr fields = Get(rs, "Fields").object();
  int32_t n = CLng(Get(*fields, "Count"));
  for (int32_t i = 0; i < n; ++i) {
    ObjectPtr f = Get(*fields, "Item", {Variant(i)}).object();
    t.fields.push_back(CStr(Get(*f, "Name")));
  }
  std::vector<Variant> none;
  // The cursor may arrive anywhere, so it is rewound first. EOF and BOF both true mean no rows at
  // all, and ADO raises an error for MoveFirst then.
  if (!CBool(Get(rs, "EOF")) || !CBool(Get(rs, "BOF"))) Call(rs, "MoveFirst", none);
  while (!CBool(Get(rs, "EOF"))) {
    std::vector<Variant> row;
    for (int32_t i = 0; i < n; ++i) {
      ObjectPtr f = Get(*fields, "Item", {Variant(i)}).object();
      row.push_back(Get(*f, "Value"));
    }
    t.rows.push_back(std::move(row));
    Call(rs, "MoveNext", none);
  }
  if (!t.rows.empty()) Call(rs, "MoveFirst", none);
  return t;
}

// The rows of a recordset, walked without reading them, leaving it at its first row again.
int64_t CountRows(Object& rs) {
  if (CLng(Get(rs, "State")) == 0) return 0;
  std::vector<Variant> none;
  if (!CBool(Get(rs, "EOF")) || !CBool(Get(rs, "BOF"))) Call(rs, "MoveFirst", none);
  int64_t n = 0;
  // The walk ends at EOF, which is why the rewind below is needed whenever a row was counted.
  for (; !CBool(Get(rs, "EOF")); ++n) Call(rs, "MoveNext", none);
  if (n > 0) Call(rs, "MoveFirst", none);
  return n;
}

std::string RowCount(int64_t rows) { return "Recordset, " + std::to_string(rows) + " row(s)"; }

// "Array(0 To 3, 1 To 2)": the bounds of each dimension.
std::string ArrayBounds(const SafeArray& a) {
  std::ostringstream out;
  // The global locale could group digits and turn a bound of 1000 into "1,000".
  out.imbue(std::locale::classic());
  out << "Array";
  // Dimensions count from 1, and the first one opens the parenthesis. An array without dimensions
  // skips the loop and becomes "Array()".
  for (int d = 1; d <= a.dims(); ++d) out << (d == 1 ? "(" : ", ") << a.lbound(d) << " To " << a.ubound(d);
  out << (a.dims() ? ")" : "()");
  return out.str();
}

std::string IsoDate(Date d) {
  DateParts p = SplitDate(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

std::string Hex(const Bytes& b) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) s += kDigits[c >> 4], s += kDigits[c & 15];
  return s;
}

// The indexes of one dimension, lower to upper bound; an upper bound of 2,147,483,647 ends the
// walk instead of stepping past it.
std::vector<int32_t> Bounds(const SafeArray& a, int dim) {
  std::vector<int32_t> out;
  // An empty dimension such as 0 To -1 gives no indexes.
  for (int64_t i = a.lbound(dim); i <= a.ubound(dim); ++i) out.push_back(static_cast<int32_t>(i));
  return out;
}

// Recurses one dimension per level, with the first dimension outermost: (0 To 1, 0 To 2) gives two
// lists of three items. The levels share index, which must already have one slot per dimension;
// each level sets its own slot before going deeper. An element that is itself an array goes back
// through ToJson.
json ArrayItems(const SafeArray& a, size_t dim, std::vector<int32_t>& index) {
  json list = json::array();
  for (const int32_t i : Bounds(a, static_cast<int>(dim) + 1)) {
    index[dim] = i;
    if (dim + 1 == index.size()) list.push_back(ToJson(a.at(index)));
    else list.push_back(ArrayItems(a, dim + 1, index));
  }
  return list;
}

// Control characters as JSON writes them (\t, \r, \n, \u0000; DEL and C1 as the event log
// writes them, \u0085), so that a value is read as one on the terminal: NUL padding shows, a
// line end in a text cannot pass for the next line, and no text drives the terminal.
std::string Printable(const std::string& text) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative: they would fail the 0x20
    // test and index kDigits below its start.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u >= 0x20) {
      out += c;
    } else {
      out += "\\u00";
      out += kDigits[u >> 4];
      out += kDigits[u & 15];
    }
  }
  return host::EscapeControls(out);
}

// One value as the text of a grid cell or list line. Nested arrays and objects are only named,
// which keeps a cell on one line.
std::string Scalar(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty: return "Empty";
    case VarType::kNull: return "Null";
    case VarType::kError: return "Missing";
    case VarType::kDate: return IsoDate(v.date());
    case VarType::kString: return Printable(Cp1252ToUtf8(v.str()));
    case VarType::kByteArray: return "0x" + Hex(v.bytes());
    case VarType::kObject: return v.object() ? "<" + v.object()->className() + ">" : "Nothing";
    case VarType::kVariantArray: return "<array>";
    default: return Cp1252ToUtf8(CStr(v));
  }
}

// Each column is as wide as its longest cell or header. Headers "id" and "name" over "7" and "Ann"
// give widths 2 and 4, so the rule is "---+-----". Short rows are filled with blanks, and cells
// beyond the header are dropped.
std::string Grid(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> width(header.size(), 0);
  for (size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
  for (const auto& r : rows)
    for (size_t c = 0; c < r.size() && c < width.size(); ++c) width[c] = std::max(width[c], r[c].size());
  std::ostringstream out;
  out.imbue(std::locale::classic());  // numbers without a host's grouping
  auto line = [&](const std::vector<std::string>& cells) {
    for (size_t c = 0; c < width.size(); ++c) {
      std::string cell = c < cells.size() ? cells[c] : "";
      // The min keeps this unsigned subtraction from wrapping round if a cell were ever longer
      // than its column.
      out << (c ? " | " : "") << cell << std::string(width[c] - std::min(width[c], cell.size()), ' ');
    }
    out << '\n';
  };
  line(header);
  for (size_t c = 0; c < width.size(); ++c) out << (c ? "-+-" : "") << std::string(width[c], '-');
  out << '\n';
  for (const auto& r : rows) line(r);
  return out.str();
}

}  // namespace

// Every result is an object whose first key is "type"; ordered_json keeps the keys in the order
// written here. Cells and array items come back through this function, so they carry their types
// too.
json ToJson(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty: return {{"type", "Empty"}};
    case VarType::kNull: return {{"type", "Null"}};
    case VarType::kError: return {{"type", "Missing"}};
    case VarType::kInteger: return {{"type", "Integer"}, {"value", v.integer()}};
    case VarType::kLong: return {{"type", "Long"}, {"value", v.lng()}};
    case VarType::kDouble: return {{"type", "Double"}, {"value", v.dbl()}};
    case VarType::kBoolean: return {{"type", "Boolean"}, {"value", v.boolean()}};
    case VarType::kDate: return {{"type", "Date"}, {"value", IsoDate(v.date())}};
    case VarType::kString: return {{"type", "String"}, {"value", Cp1252ToUtf8(v.str())}};
    case VarType::kByteArray: return {{"type", "Bytes"}, {"hex", Hex(v.bytes())}};
    case VarType::kVariantArray: {
      const SafeArray& a = v.array();
      json lb = json::array(), ub = json::array();
      for (int d = 1; d <= a.dims(); ++d) lb.push_back(a.lbound(d)), ub.push_back(a.ubound(d));
      std::vector<int32_t> index(static_cast<size_t>(a.dims()));
      // ArrayItems stops when dim + 1 equals the size of index, which cannot happen with no
      // dimensions, so that case must not reach it.
      json items = a.dims() ? ArrayItems(a, 0, index) : json::array();
      return {{"type", "Array"}, {"lbound", lb}, {"ubound", ub}, {"items", items}};
    }
    case VarType::kObject: {
      const ObjectPtr& o = v.object();
      if (!o) return {{"type", "Object"}, {"class", "Nothing"}};
      if (IsRecordset(*o)) {
        Table t = ReadRecordset(*o);
        json rows = json::array();
        for (const auto& r : t.rows) {
          // Rows are lists in field order rather than objects keyed by name, so two fields of the
          // same name both survive.
          json row = json::array();
          for (const auto& cell : r) row.push_back(ToJson(cell));
          rows.push_back(row);
        }
        json fields = json::array();
        // dump() throws on text that is not valid UTF-8, so names are converted just as values
        // are.
        for (const auto& f : t.fields) fields.push_back(Cp1252ToUtf8(f));
        return {{"type", "Recordset"}, {"fields", fields}, {"rows", rows}};
      }
      return {{"type", "Object"}, {"class", o->className()}};
    }
  }
  return {{"type", "Empty"}};
}

std::string ToReadable(const Variant& v) {
  if (v.isObject() && v.object() && IsRecordset(*v.object())) {
    Table t = ReadRecordset(*v.object());
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : t.rows) {
      std::vector<std::string> cells;
      for (const auto& c : r) cells.push_back(Scalar(c));
      rows.push_back(cells);
    }
    std::vector<std::string> header;
    for (const auto& f : t.fields) header.push_back(Printable(Cp1252ToUtf8(f)));
    return RowCount(static_cast<int64_t>(t.rows.size())) + "\n" + Grid(header, rows);
  }
  if (v.isArray()) {
    const SafeArray& a = v.array();
    // The first dimension is taken as the column and the second as the row, so each line of the
    // grid is one column: (0 To 1, 0 To 2) prints two lines with three values each.
    if (a.dims() == 2) {
      std::vector<std::string> header{"(col,row)"};
      const std::vector<int32_t> columns = Bounds(a, 1), row_numbers = Bounds(a, 2);
      for (int32_t r : row_numbers) header.push_back(std::to_string(r));
      std::vector<std::vector<std::string>> rows;
      for (int32_t c : columns) {
        std::vector<std::string> cells{std::to_string(c)};
        for (int32_t r : row_numbers) cells.push_back(Scalar(a.at({c, r})));
        rows.push_back(cells);
      }
      return ArrayBounds(a) + "\n" + Grid(header, rows);
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << ArrayBounds(a) << "\n";
    // With no dimensions, or more than two, the bounds are the whole answer.
    if (a.dims() == 1)
      for (int32_t i : Bounds(a, 1)) out << "  [" << i << "] " << Scalar(a.at({i})) << "\n";
    return out.str();
  }
  // The quotes make an empty text and trailing blanks visible.
  if (v.isString()) return "String \"" + Scalar(v) + "\"";
  // These three are types without a value, so Scalar's word for them is complete and a type name
  // would only repeat it.
  if (v.isEmpty() || v.isNull() || v.isMissing()) return Scalar(v);
  return v.typeName() + " " + Scalar(v);
}

// Only recordsets and arrays are shortened; a long string still comes out whole.
std::string ToBrief(const Variant& v) {
  if (v.isObject() && v.object() && IsRecordset(*v.object())) return RowCount(CountRows(*v.object()));
  if (v.isArray()) return ArrayBounds(v.array());
  return ToReadable(v);
}

// dump() without an indent adds no line breaks and escapes the controls below 0x20 itself, which
// leaves the rest to EscapeControls.
std::string ToJsonLine(const nlohmann::ordered_json& j) { return host::EscapeControls(j.dump()); }

}  // namespace nw::tools

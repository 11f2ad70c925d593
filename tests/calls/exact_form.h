#pragma once
// The exact, readable form of what calls answer, for call files. One value:
//
//   Empty  Null  Missing  Nothing  <Connection>    True  False
//   5%  5&  2.5#                  Integer, Long, Double (the VB type suffixes)
//   #2003-01-15#  #2003-01-15 10:20:30#
//   'text'  b'bytes'              '' is a quote; \\ a backslash; \xHH a control character
//   Array(0 To 2) 'a'|'b'|Null
//   Array(0 To 3, 1 To 2)         then "  [1] ..." for each index of the second dimension,
//                                 the items along the first dimension
//   Recordset f1|f2|...           then "  v1|v2|..." for each row; "Recordset (closed)"
//
// A call answers "result <value>", then "arg N <value>" for each argument it changed, or
// "error N <description>" when it fails. Several calls on one object give each block after
// a line "call: METHOD". In a statements record each statement sent is "E: <text>" and
// the answer is summed up in lines "E= ...", E the engine, a value of several lines kept
// to its first line with the count of the others and a hash of them.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nw::test {

// The lines of a value in the JSON form of tools/render.h.
std::vector<std::string> ExactLines(const nlohmann::ordered_json& value);

// A statement on one line: control characters as \xHH, a backslash doubled and a blank
// at its end as \x20, so that it survives editors.
std::string StatementLine(std::string_view statement);

// The summary of a call's lines in a statements record.
std::vector<std::string> Summary(const std::vector<std::string>& lines);

// Whether an actual line meets an expected one: equal; for "error N fragment" the same
// number and a description holding the fragment; for a line ending in " *" (a value that
// changes from run to run, such as a connection handle) any line that starts like it.
bool LineMatches(const std::string& expected, const std::string& actual);

// The actual lines to write back, keeping each expected line that still matches (its
// fragment or "*").
std::vector<std::string> Merged(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace nw::test

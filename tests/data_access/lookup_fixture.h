#pragma once
// A sample registry per test for the lookup suites, parameterised over the two engines, with
// the small readers those suites share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "automation/convert.h"
#include "support/registry_fixture.h"

namespace nw::test {

class LookupTest : public EngineTest {
 protected:
  // The named field of every row, trimmed at both ends, Null as "": what a page shows, the
  // same on both engines (Oracle keeps no empty texts).
  static std::vector<std::string> Trimmed(ado::Recordset& rs, const std::string& field) {
    std::vector<std::string> values = Column(rs, field);
    for (auto& v : values) v = v == "<null>" ? "" : Trim(v);
    return values;
  }
  // Runs SQLite text straight on the registry file, for rows the seed does not hold.
  void Native(const std::string& sql) { reg_.Native(sql); }
  // The field names in order.
  static std::vector<std::string> Names(ado::Recordset& rs) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < rs.FieldCount(); ++i) names.push_back(rs.FieldName(static_cast<size_t>(i)));
    return names;
  }
};


}  // namespace nw::test

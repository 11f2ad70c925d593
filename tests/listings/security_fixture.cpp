/*
 * Names each parameterised run: 'S' becomes SqlServer, anything else Oracle.
 */
#include "listings/security_fixture.h"

namespace nw::test {

std::string EngineName(const ::testing::TestParamInfo<char>& info) {
  return info.param == 'S' ? "SqlServer" : "Oracle";
}

}  // namespace nw::test

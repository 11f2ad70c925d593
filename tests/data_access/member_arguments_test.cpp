// Every BusLogic member called by name, as a page calls it, with one hostile argument and
// plain values for the rest (read from the slot list's parameter declarations): an object
// parameter given Nothing or an object of another class, a database prefix or a key of 1 MB. Each
// answers as the automation rules say, through the member's own failure convention where it
// has one, and never ends the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "automation/convert.h"
#include "automation/dates.h"
#include "platform/host/event_log.h"
#include "support/registry_fixture.h"

namespace nw {
namespace {

struct Param {
  std::string type;  // as declared, without the default
  std::string name;
};

struct Member {
  const char* name;
  const char* declaration;  // "(type name, type name = default, ...)"
};

#define NW_MEMBER(result, name, params) {#name, #params},
#define NW_UNBUILT(name)
const Member kMembers[] = {
#include "calvexinary/buslogic_slots.inc"
};
#undef NW_MEMBER
#undef NW_UNBUILT

std::string Stripped(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  const size_t e = s.find_last_not_of(' ');
  return b == std::string_view::npos ? "" : std::string(s.substr(b, e - b + 1));
}

std::vector<Param> Params(std::string_view declaration) {
  declaration = declaration.substr(1, declaration.size() - 2);  // the parentheses
  std::vector<Param> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= declaration.size(); ++i) {
    const char c = i < declaration.size() ? declaration[i] : ',';
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    std::string item = Stripped(declaration.substr(start, i - start));
    start = i + 1;
    if (item.empty()) continue;
    if (const size_t eq = item.find('='); eq != std::string::npos) item = Stripped(item.substr(0, eq));
    const size_t space = item.find_last_of(" &*");
    out.push_back({Stripped(item.substr(0, space + 1)), item.substr(space + 1)});
  }
  return out;
}

bool IsObjectParam(const Param& p) {
  return p.type.find("Connection") != std::string::npos ||
         (p.type.rfind("Variant", 0) == 0 && p.name.find("Connection") != std::string::npos);
}

bool IsPrefixParam(const Param& p) {
  return p.name.find("Prefix") != std::string::npos || p.name.find("prefix") != std::string::npos;
}

// The error texts a member writes back (strError, strErrDesc, errorMessage, vntMessage, sErr).
bool IsReport(const Param& p) {
  return p.type.rfind("Variant", 0) == 0 && (p.name.find("Err") != std::string::npos ||
                                              p.name.find("Message") != std::string::npos);
}

// A plain value of the parameter's type; a prefix carries the sample database's.
Variant PlainValue(const Param& p) {
  if (IsPrefixParam(p)) return Variant(p.name.find("DB") != std::string::npos ? "ABC_" : "ABC");
  if (p.type.rfind("std::optional", 0) == 0) return Variant::Missing();
  if (p.type == "Variant*") return Variant();
  if (p.type.rfind("int16_t", 0) == 0 || p.type.rfind("int32_t", 0) == 0) return Variant(int16_t{1});
  if (p.type.rfind("bool", 0) == 0) return Variant(false);
  if (p.type.rfind("double", 0) == 0) return Variant(1.0);
  if (p.type.rfind("Date", 0) == 0 || p.name.find("Date") != std::string::npos) return Variant(MakeDate(2003, 2, 5));
  if (p.name == "params" || p.name == "arrSearch") {  // search criteria, all of them blank
    SafeArray a = p.name == "params" ? SafeArray::Vector(0, 60) : SafeArray::Matrix(0, 1, 0, 30);
    for (Variant& v : a.items()) v = Variant("");
    return Variant(std::move(a));
  }
  if (p.name == "PromptType") return Variant("FILE");  // a per-database prompt
  if (p.name == "vntAttachName") return Variant("C:\\images\\ABC\\a.doc");
  if (p.type.rfind("Variant", 0) == 0) return Variant();  // results and other values as none
  if (p.name.find("Sort") != std::string::npos) return Variant("");
  return Variant("1");
}

struct Outcome {
  Variant result;
  bool thrown = false;
  int32_t number = 0;   // of a raised error
  std::string reports;  // the texts written back
};

Outcome CallWith(BusLogic& bus, const Member& m, const std::function<Variant(const Param&)>& value) {
  host::EventLogCapture log;  // a member without an error text writes only here
  const std::vector<Param> params = Params(m.declaration);
  std::vector<Variant> args;
  for (const Param& p : params) args.push_back(value(p));
  Outcome out;
  try {
    out.result = bus.Invoke(m.name, args);
  } catch (const ComError& e) {
    out.thrown = true;
    out.number = e.number();
  }
  for (size_t i = 0; i < params.size(); ++i)
    if (IsReport(params[i]) && args[i].isString()) out.reports += args[i].str() + "|";
  for (const host::EventEntry& e : log.entries()) out.reports += e.text + "|";
  return out;
}

constexpr int32_t kErrConnectionInvalid = -2146824579;  // ADO's 3709

// Whether the call failed with that error: raised, or in its error texts (the full text
// carries the number, a text of the description alone the description).
bool Reports(const Outcome& o, int32_t number) {
  if (o.thrown) return o.number == number;
  const std::string description =
      number == kErrConnectionInvalid ? "The connection cannot be used" : ErrorDescription(number);
  return o.reports.find("error: " + std::to_string(number) + " ") != std::string::npos ||
         o.reports.find(description) != std::string::npos;
}

// Members that answer their statement as text and read nothing: the connection is not used.
constexpr std::string_view kOwnConnection[] = {"GetDocProfileRecord2", "GetBoxProfileRecord2"};

// Members that read only the first three characters of the prefix.
constexpr std::string_view kFirstThree[] = {"Guard_ASP2SQL", "GetFileBoxNumber", "GetDocBoxNumber"};

class MemberArguments : public test::SharedEngineTest {
 protected:
  test::ScopedEnv no_log_{"NW_EVENTLOG", "off"};
};

// Nothing where an object belongs: 91 where the member uses it as an object, ADO's invalid
// connection (3709) where it hands it to a recordset as its connection; another class's
// object: 13 (438 where the member takes a Variant and calls it late).
TEST_P(MemberArguments, ObjectParametersTakeNothingAndOtherClassesWithoutACrash) {
  const ObjectPtr wrong_class = std::make_shared<ado::Recordset>();
  const std::pair<const char*, ObjectPtr> hostile[] = {{"Nothing", nullptr}, {"a Recordset", wrong_class}};
  int members = 0;
  for (const Member& m : kMembers) {
    const std::vector<Param> params = Params(m.declaration);
    if (std::none_of(params.begin(), params.end(), IsObjectParam)) continue;
    ++members;
    for (const auto& [label, given] : hostile) {
      SCOPED_TRACE(std::string(m.name) + " given " + label);
      const ObjectPtr object = given;
      const Outcome o = CallWith(bus(), m, [&](const Param& p) {
        return IsObjectParam(p) ? Variant(ObjectPtr(object)) : PlainValue(p);
      });
      if (object) {
        EXPECT_TRUE(Reports(o, kErrTypeMismatch)) << o.number << " " << o.reports;
      } else if (std::find(std::begin(kOwnConnection), std::end(kOwnConnection), std::string_view(m.name)) !=
                 std::end(kOwnConnection)) {
        EXPECT_FALSE(o.thrown);
        EXPECT_EQ(o.reports, "");
      } else {
        EXPECT_TRUE(Reports(o, kErrObjectVariableNotSet) || Reports(o, kErrConnectionInvalid))
            << o.number << " " << o.reports;
      }
    }
  }
  EXPECT_GT(members, 100);
}

// A prefix of 1 MB is refused before any statement is built (error 5 through the member's
// own convention), so it costs no more than a short one.
TEST_P(MemberArguments, APrefixLongerThanATableNameIsRefused) {
  const std::string long_prefix(1 << 20, 'A');
  int members = 0;
  for (const Member& m : kMembers) {
    const std::vector<Param> params = Params(m.declaration);
    if (std::none_of(params.begin(), params.end(), IsPrefixParam)) continue;
    ++members;
    SCOPED_TRACE(m.name);
    const Outcome o = CallWith(bus(), m, [&](const Param& p) {
      if (IsPrefixParam(p)) return Variant(long_prefix);
      return IsObjectParam(p) ? Variant(ObjectPtr(conn())) : PlainValue(p);
    });
    const std::string_view name = m.name;
    if (std::find(std::begin(kFirstThree), std::end(kFirstThree), name) != std::end(kFirstThree)) {
      EXPECT_FALSE(o.thrown);
      EXPECT_EQ(o.reports, "");
    } else if (name.starts_with("Guard_ASP")) {
      EXPECT_EQ(o.result, Variant(true));  // fails closed, reporting nothing
    } else {
      EXPECT_TRUE(o.thrown ? o.number == kErrInvalidProcCall
                           : o.reports.find("Invalid database prefix") != std::string::npos)
          << o.number << " " << o.reports.substr(0, 300);
    }
  }
  EXPECT_GT(members, 100);
}

// A key text of 1 MB is refused the same way where it would enter a statement whole.
TEST_P(MemberArguments, AKeyTextLongerThanAnyColumnIsRefused) {
  const std::string long_key(1 << 20, 'B');
  const std::vector<std::string> members = {"GetBoxDetailRecord", "GetSpaceRecord", "GetDocSummaryFromReg",
                                            "GetFileSummary", "GetAORecord"};
  for (const Member& m : kMembers) {
    if (std::find(members.begin(), members.end(), m.name) == members.end()) continue;
    SCOPED_TRACE(m.name);
    bool keyed = false;
    const Outcome o = CallWith(bus(), m, [&](const Param& p) {
      if (IsObjectParam(p)) return Variant(ObjectPtr(conn()));
      if (keyed || IsPrefixParam(p) || p.type != "std::string") return PlainValue(p);
      keyed = true;  // the first key of the member
      return Variant(long_key);
    });
    const bool refused = o.reports.find("error: 5 QuorvixNWBO " + std::string(m.name)) != std::string::npos &&
                         o.reports.find("Text too long: give at most 8000 characters") != std::string::npos;
    if (!oracle() || refused) {
      EXPECT_TRUE(refused) << o.reports;
      continue;
    }
    // Oracle's key forms cut a key to its width, which costs nothing and matches nothing.
    EXPECT_EQ(o.reports, "");
    ASSERT_FALSE(o.thrown) << o.number;
    const auto rs = o.result.isObject() ? std::dynamic_pointer_cast<ado::Recordset>(o.result.object()) : nullptr;
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, MemberArguments, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

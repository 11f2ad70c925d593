/*
 * Runs each lookup listed in kCases by name through Invoke, once per engine, on an open
 * connection, on a closed one and with a malformed prefix. Args turns a row's texts into Variants
 * and adds an empty one at the end, into which the member writes its error text; Answered tells
 * whether the result holds data. A new row needs arguments that find something in the sample
 * registry, and a member whose last parameter is that error text.
 */
#include <gtest/gtest.h>

#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;

// Every lookup by name, as a page calls it: it answers on an open connection, and on a
// closed one it answers its default with the error text and its label in strError.
struct DispatchCase {
  const char* method;
  std::vector<std::string> args;  // "conn" stands for the connection, "b:" for False
  // Compared literally, with its leading blank and its closing colon or blank, which differ from
  // member to member.
  const char* label;
};

// Rows that start with "ABC_" also take part in the prefix test; the box lookups start with a box
// number and are skipped there.
const DispatchCase kCases[] = {
    {"GetFileMovementRecord", {"ABC_", "F100", "01", "conn"}, " GetFileMovementRecord:"},
    {"GetDocMovementRecord", {"ABC_", "00001234", "conn"}, " GetDocMovementRecord:"},
    {"GetBoxMovementRecord", {"B0001", "conn"}, " GetBoxMovementRecord "},
    {"GetAORecord", {"ABC_", "*", "conn"}, " GetAORecord "},
    {"GetActionRecord", {"ABC_", "*", "", "conn", "b:"}, " GetActionRecord "},
    {"GetResubmitRecord", {"ABC_", "AO1", "conn"}, " GetResubmitRecord:"},
    {"GetDocWorkflow", {"ABC_", "F100", "01", "0001", "conn"}, " GetDocWorkflow:"},
    {"GetFileSummary", {"ABC_", "F100", "01", "conn"}, " GetFileSummary:"},
    {"GetBoxSummary", {"B0001", "conn"}, " GetBoxSummary:"},
    {"GetFileDetailRecord", {"ABC_", "00000001", "conn"}, " GetFileDetailRecord:"},
    {"GetDocDetailRecord", {"ABC_", "00001234", "conn"}, " GetDocDetailRecord:"},
    {"GetBoxDetailRecord", {"B0001", "conn"}, " GetBoxDetailRecord "},
    {"GetDocRetention", {"ABC_", "00001234", "conn"}, " GetDocRetention:"},
    {"GetDocWorkflowRecord", {"ABC_", "00001234", "conn"}, " GetDocWorkflowRecord:"},
    {"GetSenderRecord", {"ABC_", "00001234", "conn"}, " GetSenderRecord:"},
    {"GetDocSummaryFromReg", {"ABC_", "R0000001", "conn"}, " GetDocSummaryFromReg:"},
    {"GetDocSummaryFromFile", {"ABC_", "F100", "01", "", "conn"}, " GetDocSummaryFromFile:"},
    {"GetDocCountFromFile", {"ABC_", "F100", "01", "", "conn"}, " GetDocCountFromFile:"},
    {"GetDocCountFromFile2", {"ABC_", "F100", "01", "", "conn"}, " GetDocCountFromFile2:"},
    {"GetDocAttachment", {"ABC_", "1234", "conn"}, " GetDocAttachment:"},
    {"GetSingleDocAttachment", {"ABC_", "1234", "1", "conn"}, " GetSingleDocAttachment:"},
    {"GetSingleAttachment", {"ABC_", "1234", "1", "conn", "1"}, " GetSingleAttachment:"},
    {"GetDocVersionRecord", {"ABC_", "00001234", "0001", "conn"}, " GetDocVersionRecord:"},
};

class LookupDispatch : public test::LookupTest {
 protected:
  // The connection is a parameter so that the same row can run on an open and on a closed one.
  // Texts other than the two markers are passed on as strings, numbers included, which leaves
  // their conversion to Invoke.
  std::vector<Variant> Args(const DispatchCase& c, const ConnectionPtr& connection) {
    std::vector<Variant> args;
    for (const auto& a : c.args) {
      if (a == "conn")
        args.emplace_back(ObjectPtr(connection));
      else if (a == "b:")
        args.emplace_back(false);
      else
        args.emplace_back(a);
    }
    args.emplace_back();  // strError
    return args;
  }
  // A recordset counts only when it stands on a row, and a count only when it is above zero. A
  // null object fails the cast and so counts as no answer.
  static bool Answered(const Variant& result) {
    if (result.isObject()) {
      auto rs = std::dynamic_pointer_cast<ado::Recordset>(result.object());
      return rs && !rs->Eof();
    }
    return result.type() == VarType::kInteger && result.integer() > 0;
  }
};

TEST_P(LookupDispatch, EveryLookupAnswersByNameAndReportsItsFailures) {
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.method);
    std::vector<Variant> args = Args(c, conn());
    EXPECT_TRUE(Answered(bus().Invoke(c.method, args)));
    EXPECT_TRUE(args.back().isEmpty()) << CStr(args.back());
  }
  auto closed = reg_.ClosedConnection();
  // Started after the successful pass, so that it holds only what the closed connection causes.
  host::EventLogCapture log;
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.method);
    std::vector<Variant> args = Args(c, closed);
    Variant result = bus().Invoke(c.method, args);
    EXPECT_FALSE(Answered(result));
    // The default is a null object for the lookups that return a recordset and a 16-bit zero for
    // those that count.
    EXPECT_TRUE(result.isObject() ? result.object() == nullptr : result == Variant(int16_t{0}));
    const std::string text = CStr(args.back());
    EXPECT_EQ(text.rfind("VestrolaNW error: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.label), std::string::npos) << text;
    // The text returned to the caller and the one in the event log must be the same.
    EXPECT_TRUE(log.contains(text));
  }
  // One entry per failed lookup: a member that logged twice would break this even though its text
  // is found above.
  EXPECT_EQ(log.entries().size(), std::size(kCases));
}

TEST_P(LookupDispatch, APrefixThatIsNoNameFails) {
  for (const DispatchCase& c : kCases) {
    if (c.args[0] != "ABC_") continue;
    SCOPED_TRACE(c.method);
    // The connection is open here, so the prefix is the only thing that can make the call fail.
    std::vector<Variant> args = Args(c, conn());
    args[0] = Variant("ABC_doc;--");
    EXPECT_FALSE(Answered(bus().Invoke(c.method, args)));
    // The label comes directly before the message, with nothing between them, as in " GetAORecord
    // Invalid database prefix".
    EXPECT_NE(CStr(args.back()).find(std::string(c.label) + "Invalid database prefix"), std::string::npos)
        << CStr(args.back());
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, LookupDispatch, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

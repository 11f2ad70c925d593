/*
 * Calls listings through the bus by method name, once per engine, and checks both their answers
 * and their error reports. For each table row, Args builds a fresh argument vector; the first call
 * must yield rows and leave the last slot empty. A second call with a bad page size must yield
 * nothing, write the labelled error into that slot and log one entry. Two lists without paging
 * follow the loop with hand-built arguments.
 */
#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

// Every listing by name, as a page calls it: a page of rows (or a statement) on an open
// connection; on a page size that is no number, its default with its label in strError.
struct DispatchCase {
  // Passed to Invoke as the name to call, and shown by SCOPED_TRACE when a check fails.
  const char* method;
  std::vector<Variant> args;  // "conn" stands for the connection; strError follows
  const char* label;
  // Zero-based index into args. It still fits after Args, which replaces in place and appends only
  // at the end. GetFileProfileRecord2 holds "5" at 6 and 8; 6 picks the first.
  size_t size_arg;            // the page size's place
};

// Must stay above kCases, whose rows copy it during initialization.
const Variant kConn("conn");

const DispatchCase kCases[] = {
    {"GetDocProfileRecord", {"ABC_", "RegNumber", "*", "", "5", "NEXT", kConn}, " GetDocProfileRecord:", 4},
    {"GetDocProfileRecord3", {"ABC_", "BarcodeNumber", "*", "", "5", "NEXT", kConn, "JSMITH"},
     " GetDocProfileRecord3:", 4},
    {"GetDocProfileRecord2", {"ABC_", "RegNumber", "A*", "", "5", "NEXT", kConn}, " GetDocProfileRecord2:", 4},
    {"GetDocMovementProfileRecord", {"ABC_", "00001234", Variant(), "", "5", "NEXT", kConn},
     " GetDocMovementProfileRecord:", 4},
    {"GetBoxProfileRecord", {"BoxNumber", "B*", "", "5", "NEXT", kConn}, " GetBoxProfileRecord:", 3},
    {"GetBoxProfileRecord2", {"SpaceNumber", "S-0001", "", "5", "NEXT", kConn}, " GetBoxProfileRecord2:", 3},
    {"GetSpaceProfileRecord", {"SpaceNumber", "*", "", "5", "PREVIOUS", kConn}, " GetSpaceProfileRecord:", 3},
    {"GetFreeSpaceProfileRecord", {"STD", "*ALL", "", "5", "NEXT", kConn}, " GetFreeSpaceProfileRecord:", 3},
    {"GetFileProfileRecord", {"ABC_", "FolderNumber", "F8*", "*", "F800", "01", "5", "NEXT", kConn},
     " GetFileProfileRecord:", 6},
    {"GetFileProfileRecord2", {"ABC_", "BarcodeNumber", "*", "*", "", "", "5", "PREVIOUS", "5", "JSMITH", kConn},
     " GetFileProfileRecord2:", 6},
    {"GetFileTitleListRecord", {"ABC_", "001", "ADMINISTRATION", "", "", "", "", "", "5", "NEXT", kConn},
     " GetFileTitleListRecord:", 8},
    {"GetFileTitleProfileRecord", {"ABC_", "001", "ADMINISTRATION", "POLICY", "STAFF", "LEAVE", "", "5", "NEXT",
                                   kConn},
     " GetFileTitleProfileRecord:", 7},
};

class ListingDispatch : public test::ListingTest {
 protected:
  // isString is tested first because a row may also hold an empty Variant. A row value that is
  // really the text "conn" would be replaced too.
  std::vector<Variant> Args(const DispatchCase& c) {
    std::vector<Variant> args;
    for (const Variant& a : c.args) args.push_back(a.isString() && a.str() == "conn" ? Variant(ObjectPtr(conn())) : a);
    args.emplace_back();  // strError
    return args;
  }
};

TEST_P(ListingDispatch, EveryListingAnswersByNameAndReportsItsFailures) {
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.method);
    std::vector<Variant> args = Args(c);
    Variant result = bus().Invoke(c.method, args);
    // A string result is a statement: opening it on the same connection shows that it runs and
    // finds rows.
    if (result.isString()) {
      auto rs = std::make_shared<ado::Recordset>();
      rs->Open(result.str(), conn(), ado::kCursorStatic);
      EXPECT_FALSE(rs->Eof());
    } else {
      // A failed ASSERT leaves the whole test, so the remaining rows are not tried for that
      // engine.
      ASSERT_TRUE(result.isObject());
      auto rs = std::dynamic_pointer_cast<ado::Recordset>(result.object());
      ASSERT_TRUE(rs);
      EXPECT_FALSE(rs->Eof());
    }
    EXPECT_TRUE(args.back().isEmpty()) << CStr(args.back());

    host::EventLogCapture log;
    // Rebuilt so that text left in the error slot by the first call cannot satisfy the label
    // check.
    args = Args(c);
    args[c.size_arg] = Variant("five");
    result = bus().Invoke(c.method, args);
    // Failure may come back as a null object or as an empty Variant; both count as no result.
    EXPECT_TRUE(result.isObject() ? result.object() == nullptr : result.isEmpty());
    EXPECT_NE(CStr(args.back()).find(std::string(c.label) + "Type mismatch"), std::string::npos) << CStr(args.back());
    EXPECT_EQ(log.entries().size(), 1u);
  }
  // The two unpaged lists.
  std::vector<Variant> list = {Variant("ABC_"), Variant("F100"), Variant("01"), Variant(ObjectPtr(conn())), Variant()};
  EXPECT_FALSE(std::dynamic_pointer_cast<ado::Recordset>(bus().Invoke("GetDocListRecord", list).object())->Eof());
  // The fourth argument is not a valid sort order, so the call must return a null object and a
  // labelled error.
  std::vector<Variant> list2 = {Variant("ABC_"), Variant("F100"), Variant("01"), Variant("doc_no; --"),
                                Variant(""),     Variant(ObjectPtr(conn())), Variant()};
  EXPECT_FALSE(bus().Invoke("GetDocListRecord2", list2).object());
  EXPECT_NE(CStr(list2.back()).find(" GetDocListRecord2:Invalid sort order"), std::string::npos);
}

// The rows are looped over inside one test, so this makes two tests, one per engine, not one per
// row.
INSTANTIATE_TEST_SUITE_P(Engines, ListingDispatch, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

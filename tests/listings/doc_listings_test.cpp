#include <algorithm>
#include <set>
#include <span>

#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;

class DocListings : public test::ListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);

  RecordsetPtr Page(const std::string& by, const std::string& criteria, const std::string& extra,
                    const std::string& size, const std::string& direction, Variant* error = nullptr) {
    return bus().GetDocProfileRecord(prefix_, by, criteria, extra, size, direction, conn(), error);
  }
  RecordsetPtr Restricted(std::string_view user, const std::string& by, const std::string& criteria,
                          const std::string& extra, const std::string& size, const std::string& direction,
                          Variant* error = nullptr) {
    return bus().GetDocProfileRecord3(prefix_, by, criteria, extra, size, direction, conn(), str(user), error);
  }
  std::vector<std::string> Registrations(const std::string& criteria, const std::string& extra = "",
                                         const std::string& direction = "NEXT") {
    return Keys(Page("RegNumber", criteria, extra, "100", direction), "rs_doc_registration");
  }
  // Runs a statement the way its caller would.
  RecordsetPtr Run(const Variant& statement) {
    EXPECT_TRUE(statement.isString());
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(CStr(statement), conn(), ado::kCursorStatic);
    return rs;
  }
  // The registrations of the documents carrying one of the ids.
  std::vector<std::string> RegistrationsWithIds(const std::set<std::string>& ids) {
    std::vector<std::string> regs;
    auto all = Page("RegNumber", "*", "", "1000", "NEXT");
    std::vector<std::string> keys = Keys(all, "rs_doc_registration"), secs = Keys(all, "doc_sec");
    for (size_t i = 0; i < keys.size(); ++i) {
      if (ids.count(Trim(secs[i]))) regs.push_back(keys[i]);
    }
    return regs;
  }
};

struct KeyCase {
  const char* search_by;
  const char* field;
  const char* column;
};

const KeyCase kKeys[] = {
    {"InternalNumber", "rs_doc_internal_no", "doc_internal_no"},
    {"RegNumber", "rs_doc_registration", "doc_registration"},
    {"BarcodeNumber", "rs_doc_barcode_no", "doc_barcode_no"},
};

TEST_P(DocListings, PagingBothWaysReturnsEveryDocumentOnceInKeyOrder) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.search_by);
    const std::vector<std::string> expected = TableKeys(prefix_ + "doc", k.column);
    ASSERT_GT(expected.size(), 30u);
    for (int size : {7, 1}) {
      test::PageFn page = [&](const std::string& extra, const std::string& direction) {
        return Page(k.search_by, "*", extra, std::to_string(size), direction);
      };
      EXPECT_EQ(WalkAll(page, k.field, size, true), expected) << size;
      EXPECT_EQ(WalkAll(page, k.field, size, false), expected) << size;
    }
  }
}

TEST_P(DocListings, RestrictedPagingReturnsEveryVisibleDocumentOnce) {
  const std::pair<std::string_view, std::set<std::string>> users[] = {
      // The restricted listing reads the first id list only: not the id granted through ssec.
      {s::kUserWithIds, {str(s::kSecInternal), str(s::kSecRestricted)}},
      {s::kUserLevel9WithIds, {str(s::kSecTopSecret)}},
  };
  for (const auto& [user, ids] : users) {
    SCOPED_TRACE(user);
    std::vector<std::string> expected = RegistrationsWithIds(ids);
    ASSERT_FALSE(expected.empty());
    test::PageFn page = [&, user = user](const std::string& extra, const std::string& direction) {
      return Restricted(user, "RegNumber", "*", extra, "4", direction);
    };
    EXPECT_EQ(WalkAll(page, "rs_doc_registration", 4, true), expected);
    EXPECT_EQ(WalkAll(page, "rs_doc_registration", 4, false), expected);
  }
}

// A user holding a thousand ids: the filter names them all, and the engines take it.
TEST_P(DocListings, RestrictedPagingTakesAThousandIds) {
  const std::string table = prefix_ + "asec";
  reg_.Native("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 998) INSERT INTO " + table +
              " (asec_id, asec_orgao) SELECT printf('Z%05d', i), printf('%-10s', '" + str(s::kAoSmith) + "') FROM n");
  // The last id granted marks one document that no other id of the user shows.
  reg_.Native("UPDATE " + prefix_ + "doc SET doc_sec = 'Z00998' WHERE doc_registration = (SELECT min(doc_registration) FROM " +
              prefix_ + "doc WHERE doc_sec = '" + str(s::kSecTopSecret) + "')");
  std::vector<std::string> expected =
      RegistrationsWithIds({str(s::kSecInternal), str(s::kSecRestricted), "Z00998"});
  ASSERT_EQ(expected.size(), RegistrationsWithIds({str(s::kSecInternal), str(s::kSecRestricted)}).size() + 1);
  test::PageFn page = [&](const std::string& extra, const std::string& direction) {
    return Restricted(s::kUserWithIds, "RegNumber", "*", extra, "50", direction);
  };
  EXPECT_EQ(WalkAll(page, "rs_doc_registration", 50, true), expected);
  EXPECT_EQ(WalkAll(page, "rs_doc_registration", 50, false), expected);
}

TEST_P(DocListings, PatternsAndSingleValues) {
  struct Case {
    const char* search_by;
    const char* criteria;
    std::vector<std::string> expected;  // registrations
  };
  const Case cases[] = {
      // Up to AB and 20 "Z": a lower-case z in the third place sorts above it.
      {"RegNumber", "AB*", {"AB1", "AB2", "ABC", "ABZ"}},
      // Up to ABZ: the stored ABZ with its blanks lies above it.
      {"RegNumber", "AB?", {"AB1", "AB2", "ABC"}},
      {"RegNumber", "A*B", {}},
      {"RegNumber", "ABC", {"ABC"}},
      {"RegNumber", "O'R5", {"O'R5"}},
      {"RegNumber", "R0000001XYZ", {}},  // cut to ten characters: R0000001XY
      {"BarcodeNumber", "DBC0000001XYZ", {"R0000001"}},
      {"BarcodeNumber", "DBC000000?", {"R0000001", "R0000002", "R0000003", "R0000004", "O'R5", "AB1", "AB2", "ABZ",
                                       "ABz"}},
      {"InternalNumber", "00001234", {"R0000001"}},
      {"InternalNumber", "0000123*", {}},  // no ranges on the internal number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.search_by) + " " + c.criteria);
    auto rs = Page(c.search_by, c.criteria, "", "100", "NEXT");
    ASSERT_TRUE(rs);
    std::vector<std::string> got = Keys(rs, "rs_doc_registration");
    std::vector<std::string> want = c.expected;
    if (std::string(c.search_by) == "RegNumber") std::sort(want.begin(), want.end());
    if (std::string(c.search_by) == "BarcodeNumber") {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want);
  }
  // "?" alone has an empty fixed part: no lower bound, up to "Z", the blank barcode included.
  const std::string upper = oracle() ? "HEXTORAW('5A')" : "0x5A";
  for (const KeyCase& k : std::span(kKeys).subspan(1)) {
    SCOPED_TRACE(k.search_by);
    std::vector<std::string> got = Keys(Page(k.search_by, "?", "", "100", "NEXT"), "rs_doc_registration");
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want =
        TableKeys(prefix_ + "doc", "doc_registration", std::string(k.column) + " <= " + upper);
    EXPECT_GT(want.size(), 40u);
    EXPECT_EQ(got, want);
  }
}

TEST_P(DocListings, BoundariesAndDirections) {
  const std::vector<std::string> all = TableKeys(prefix_ + "doc", "doc_registration");
  // The first and the last page.
  EXPECT_EQ(Keys(Page("RegNumber", "*", "", "3", "NEXT"), "rs_doc_registration"),
            std::vector<std::string>(all.begin(), all.begin() + 3));
  EXPECT_EQ(Keys(Page("RegNumber", "*", "", "3", "PREVIOUS"), "rs_doc_registration"),
            std::vector<std::string>(all.rbegin(), all.rbegin() + 3));
  // Only "NEXT" in capitals pages forward.
  EXPECT_EQ(Registrations("*", "", "next"), std::vector<std::string>(all.rbegin(), all.rend()));
  // A boundary of one blank is a boundary: nothing lies below it.
  EXPECT_TRUE(Registrations("*", " ", "PREVIOUS").empty());
  EXPECT_EQ(Registrations("*", " ", "NEXT"), all);
  // A boundary inside a range.
  EXPECT_EQ(Registrations("AB*", "AB2"), (std::vector<std::string>{"ABC", "ABZ"}));
  EXPECT_EQ(Registrations("AB*", "AB2", "PREVIOUS"), (std::vector<std::string>{"AB1"}));
  // A boundary longer than the key is cut to it.
  EXPECT_EQ(Registrations("AB*", "AB2       XYZ"), (std::vector<std::string>{"ABC", "ABZ"}));
}

TEST_P(DocListings, PageSizeZeroAndTheProfileRoad) {
  // No rows on SQL Server (TOP 0); no limit on Oracle.
  auto zero = Page("RegNumber", "*", "", "0", "NEXT");
  ASSERT_TRUE(zero);
  EXPECT_EQ(Rows(*zero).size(), oracle() ? TableKeys(prefix_ + "doc", "doc_registration").size() : 0u);
  // Below zero: still no limit on Oracle; SQL Server refuses a negative TOP.
  Variant error;
  auto negative = Page("RegNumber", "*", "", "-1", "NEXT", &error);
  EXPECT_EQ(negative != nullptr, oracle()) << CStr(error);
  if (negative) {
    EXPECT_EQ(Rows(*negative).size(), Rows(*zero).size());
  }

  // Adding an attachment reads these six columns of one document's first row.
  auto one = Page("InternalNumber", str(s::kDocInternalNo), "", "1", "NEXT");
  ASSERT_TRUE(one);
  ASSERT_EQ(Rows(*one).size(), 1u);
  EXPECT_EQ(one->FieldCount(), 19);
  const std::pair<const char*, const char*> fields[] = {
      {"doc_author", "J. Smith"}, {"doc_disposal", "7Y"},  {"doc_record_category", "RC1"},
      {"doc_media_type", "PAPER"}, {"doc_format", "PDF"}, {"doc_originating_org", "Head office"}};
  for (const auto& [field, value] : fields) EXPECT_EQ(Trim(FieldText(one->Collect(Variant(field)))), value);
  // On Oracle the stored values come back unconverted.
  EXPECT_EQ(one->Collect(Variant("rs_doc_registration")).isBytes(), oracle());
  EXPECT_TRUE(Rows(*Page("InternalNumber", "99999999", "", "1", "NEXT")).empty());
}

TEST_P(DocListings, FailuresAnswerNothingAndReportTheirLabel) {
  struct Case {
    const char* prefix;
    const char* search_by;
    const char* size;
    const char* text;  // the start of the error text after the label
  };
  const Case cases[] = {
      {"ABC_", "RegNumber", "twenty", " GetDocProfileRecord:Type mismatch"},
      {"ABC_", "RegNumber", "", " GetDocProfileRecord:Type mismatch"},
      {"AB;C_", "RegNumber", "20", " GetDocProfileRecord:Invalid database prefix"},
      {"", "RegNumber", "20", " GetDocProfileRecord:Invalid database prefix"},
      // No known key: the statement has no source and the database refuses it.
      {"ABC_", "Registration", "20", " GetDocProfileRecord:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.search_by + " " + c.size);
    host::EventLogCapture log;
    Variant error;
    auto rs = bus().GetDocProfileRecord(c.prefix, c.search_by, "*", "", c.size, "NEXT", conn(), &error);
    EXPECT_FALSE(rs);
    ASSERT_TRUE(error.isString());
    EXPECT_EQ(error.str().rfind("VestrolaNW error: ", 0), 0u) << error.str();
    EXPECT_NE(error.str().find(c.text), std::string::npos) << error.str();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, error.str());
  }
  Variant error;
  EXPECT_FALSE(bus().GetDocProfileRecord(prefix_, "RegNumber", "*", "", "20", "NEXT", reg_.ClosedConnection(), &error));
  EXPECT_NE(error.str().find(" GetDocProfileRecord:"), std::string::npos);
}

TEST_P(DocListings, RestrictedListingFollowsTheUsersIds) {
  const auto all = Keys(Page("RegNumber", "*", "", "100", "NEXT"), "rs_doc_registration");
  // Full access: the same rows as the plain listing.
  EXPECT_EQ(Keys(Restricted(s::kUserLevel9NoIds, "RegNumber", "*", "", "100", "NEXT"), "rs_doc_registration"), all);
  // Only an empty id and no full access: nothing.
  auto none = Restricted(s::kUserNoAccess, "RegNumber", "*", "", "100", "NEXT");
  ASSERT_TRUE(none);
  EXPECT_TRUE(Rows(*none).empty());
  // A key that names no listed value: the filter alone, every visible document.
  std::vector<std::string> visible =
      RegistrationsWithIds({str(s::kSecInternal), str(s::kSecRestricted)});
  std::vector<std::string> unordered = Keys(Restricted(s::kUserWithIds, "Nothing", "", "", "100", "NEXT"),
                                            "rs_doc_registration");
  std::sort(unordered.begin(), unordered.end());
  EXPECT_EQ(unordered, visible);
  // One WHERE; the boundary joins the key condition with AND.
  host::TraceCapture trace;
  auto abc = Restricted(s::kUserLevel9NoIds, "RegNumber", "ABC", "AB2", "10", "NEXT");
  EXPECT_EQ(Keys(abc, "rs_doc_registration"), std::vector<std::string>{"ABC"});
  const std::string sql = trace.lines().back();
  EXPECT_EQ(sql.find("WHERE"), sql.rfind("WHERE")) << sql;  // the Oracle limit writes "where rownum"
  EXPECT_NE(sql.find(" AND doc_registration > "), std::string::npos) << sql;
  // A range without a lower bound after the filter, the blank barcode included.
  for (const char* by : {"RegNumber", "BarcodeNumber"}) {
    std::vector<std::string> got = Keys(Restricted(s::kUserLevel9NoIds, by, "?", "", "100", "NEXT"),
                                        "rs_doc_registration");
    std::sort(got.begin(), got.end());
    std::vector<std::string> sorted_all = all;
    std::sort(sorted_all.begin(), sorted_all.end());
    EXPECT_EQ(got, sorted_all) << by;
  }
}

TEST_P(DocListings, RestrictedListingFailures) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "20"}, {"AB;C_", "20"}, {prefix_, "x"}};
  for (const auto& [prefix, size] : cases) {
    SCOPED_TRACE(prefix + " " + size);
    host::EventLogCapture log;
    Variant error;
    EXPECT_FALSE(bus().GetDocProfileRecord3(prefix, "RegNumber", "*", "", size, "NEXT", conn(),
                                            str(s::kUserWithIds), &error));
    EXPECT_NE(error.str().find(" GetDocProfileRecord3:"), std::string::npos) << error.str();
    EXPECT_EQ(log.entries().size(), 1u);
  }
}

TEST_P(DocListings, StatementTextRunsAsThePage) {
  for (const char* by : {"RegNumber", "BarcodeNumber"}) {
    SCOPED_TRACE(by);
    const std::string field = std::string(by) == "RegNumber" ? "rs_doc_registration" : "rs_doc_barcode_no";
    // A boundary; the blank boundary of a first or last page; a range without a lower bound.
    const std::pair<const char*, const char*> pages[] = {{"*", "G0000010"}, {"*", ""}, {"?", ""}};
    for (const auto& [criteria, extra] : pages) {
      for (const char* direction : {"NEXT", "PREVIOUS"}) {
        SCOPED_TRACE(std::string(criteria) + " " + extra + " " + direction);
        Variant text = bus().GetDocProfileRecord2(prefix_, by, criteria, extra, "5", direction, conn());
        auto ran = Run(text);
        EXPECT_EQ(ran->FieldCount(), 14);
        std::vector<std::string> got = Keys(ran, field);
        std::vector<std::string> page = Keys(Page(by, criteria, extra, "5", direction), field);
        EXPECT_FALSE(page.empty());
        // Oracle leaves the limit to the caller: the page is the head of the answer.
        if (oracle()) {
          EXPECT_FALSE(UCase(CStr(text)).find("ROWNUM") != std::string::npos);
          ASSERT_GE(got.size(), page.size());
          got.resize(page.size());
        }
        EXPECT_EQ(got, page);
      }
    }
  }
  // Every column comes back as text; the security id trimmed.
  auto one = Run(bus().GetDocProfileRecord2(prefix_, "RegNumber", str(s::kDocRegistration), "", "1", "NEXT", conn()));
  ASSERT_EQ(Rows(*one).size(), 1u);
  EXPECT_EQ(FieldText(one->Collect(Variant("doc_sec"))), s::kSecInternal);
  EXPECT_TRUE(one->Collect(Variant("rs_doc_registration")).isString());
  // The internal number is not among its keys: no condition and no order.
  Variant unordered = bus().GetDocProfileRecord2(prefix_, "InternalNumber", "00001234", "", "100", "NEXT", conn());
  EXPECT_EQ(CStr(unordered).find("ORDER BY"), std::string::npos);
  EXPECT_EQ(Rows(*Run(unordered)).size(), TableKeys(prefix_ + "doc", "doc_registration").size());
  // Failures answer Empty.
  host::EventLogCapture log;
  Variant error;
  EXPECT_TRUE(bus().GetDocProfileRecord2("A'B_", "RegNumber", "*", "", "5", "NEXT", conn(), &error).isEmpty());
  EXPECT_NE(error.str().find(" GetDocProfileRecord2:Invalid database prefix"), std::string::npos) << error.str();
  EXPECT_TRUE(bus().GetDocProfileRecord2(prefix_, "RegNumber", "*", "", "5.x", "NEXT", conn(), &error).isEmpty());
  EXPECT_NE(error.str().find(" GetDocProfileRecord2:Type mismatch"), std::string::npos) << error.str();
  EXPECT_EQ(log.entries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, DocListings, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

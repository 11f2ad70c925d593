/*
 * Tests two document searches and a file search that take their criteria as one array inside a
 * Variant, each test running for 'S' and 'O'. Form and Terms build the arrays, DocPage, Files and
 * AddressPage send them with the fixture's prefix and connection, and the results are compared as
 * lists of keys or, through Digits, as short strings of last digits. Where the engines differ,
 * oracle() picks the expected answer. The paging tests hand a page function to WalkAll, and the
 * failure tests check the returned error text together with the number of log entries.
 */
#include <algorithm>
#include <map>

#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;

// The search form as a page fills it: slot -> {operator, value}; upper bound 41 unless asked.
using Slots = std::map<int, std::pair<std::string, std::string>>;

// Each number is the element that holds the slot's operator; its value lies 21 elements further
// on. kText1 uses 0 and 21, kDate3 uses 20 and 41, which is why a full form ends at 41.
enum { kText1 = 0, kText10 = 9, kMemo1 = 10, kNote = 11, kNumb1 = 12, kNumb2 = 13, kDeci1 = 15, kDeci3 = 17,
       kDate1 = 18, kDate3 = 20 };

// Every key in slots has to be at most upper, as the operator is written without a check. A value
// is left out when its element would lie past the end: with upper 20 the form has operators only.
Variant Form(const Slots& slots, int32_t upper = 41) {
  SafeArray a = SafeArray::Vector(0, upper);
  // Unused elements hold empty text, which the searches take as no condition; a Null would make
  // the call fail.
  for (int32_t i = 0; i <= upper; ++i) a.at({i}) = Variant("");
  for (const auto& [k, v] : slots) {
    a.at({k}) = Variant(v.first);
    if (21 + k <= upper) a.at({21 + k}) = Variant(v.second);
  }
  return Variant(std::move(a));
}

// The address form: elements 0 to 5.
Variant Terms(std::vector<std::string> terms) {
  terms.resize(6);
  SafeArray a = SafeArray::Vector(0, 5);
  for (int32_t i = 0; i < 6; ++i) a.at({i}) = Variant(terms[static_cast<size_t>(i)]);
  return Variant(std::move(a));
}

// The internal numbers 00001234, 00001235 and 00001236 as their last digit.
std::string Digits(const std::vector<std::string>& keys) {
  std::string digits;
  // back() needs a character, so an empty key shows as a question mark in the compared string.
  for (const std::string& k : keys) digits += k.empty() ? '?' : k.back();
  return digits;
}

class ExtMetaSearch : public test::SharedListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);

  // params comes by value so that the result of Form can be passed directly; AddressPage takes a
  // reference and needs a named Variant.
  RecordsetPtr DocPage(Variant params, const std::string& extra = "", const std::string& size = "50",
                       const std::string& direction = "NEXT", Variant* error = nullptr) {
    return bus().GetDocProfileRecordExtMeta(prefix_, "", "", extra, size, direction, params, conn(), error);
  }
  // The documents found, as the last digits of their internal numbers, in the order given.
  std::string Docs(const Slots& slots, int32_t upper = 41) {
    Variant params = Form(slots, upper);
    Variant error;
    RecordsetPtr rs = DocPage(params, "", "50", "NEXT", &error);
    // A failure comes back as text, so a case that expects digits shows the error in its own
    // message and the rest of the table still runs.
    if (!rs) return "failed: " + CStr(error);
    return Digits(Keys(rs, "rs_doc_internal_no"));
  }
  std::vector<std::string> Files(const Slots& slots) {
    Variant params = Form(slots);
    return Keys(bus().GetFileProfileRecordExtMeta(prefix_, "", "", "", "", "", "50", "NEXT", params, conn()),
                "rs_file_internal_no");
  }
  RecordsetPtr AddressPage(Variant& params, const std::string& extra = "", const std::string& size = "50",
                           const std::string& direction = "NEXT", Variant* error = nullptr) {
    return bus().GetDocProfileRecordAddr(prefix_, "", "", extra, size, direction, params, conn(), error);
  }
  std::vector<std::string> Addressed(const std::vector<std::string>& terms) {
    Variant params = Terms(terms);
    return Keys(AddressPage(params), "rs_doc_registration");
  }
};

// Seeded kind "D" rows: 1234 text1 " Abc ", memo, numb1 12, numb2 10, deci1 2.5, date1
// 2004-01-31, three note sections; 1235 "other", 9, 2003-05-05; 1236 "Abc", 100, 10.25, text10
// "Tenth", deci3 7.5, date3 2005-06-30.
TEST_P(ExtMetaSearch, EachSlotKindWithEachOperatorWord) {
  // An expected string lists the last digits in the order returned: "46" means 00001234 and then
  // 00001236. It is empty when a search succeeds without rows, whereas a failed one starts with
  // "failed: ".
  struct Case {
    const char* name;
    Slots slots;
    const char* sql_server;
    const char* oracle;  // nullptr: as SQL Server
  };
  // numb1 is 12, 9 and 100, so lessThan 10 leaves 5 and greaterThan 10 leaves 46. A Null does not
  // meet notEqual: numb2 is 10 in 1234 alone, so notEqual 9 finds 4 and not 456. An operator word
  // that a number slot does not know drops the condition and gives all three.
  const Case cases[] = {
      {"no slot", {}, "456", nullptr},
      // SQL Server compares without trailing blanks only; Oracle trims and ignores case.
      {"text equal", {{kText1, {"EqualTo", "Abc"}}}, "6", "46"},
      {"text equal, other case", {{kText1, {"EqualTo", "ABC"}}}, "6", "46"},
      {"text contains", {{kText1, {"Contains", "bc"}}}, "46", nullptr},
      {"text, a number word means contains", {{kText1, {"equal", "b"}}}, "46", nullptr},
      {"text 10", {{kText10, {"EqualTo", "Tenth"}}}, "6", nullptr},
      {"memo contains", {{kMemo1, {"x", "memo"}}}, "4", nullptr},
      {"number equal", {{kNumb1, {"equal", "12"}}}, "4", nullptr},
      // Compared as numbers on both engines: as texts "12" and "100" lie below "9".
      {"number less than", {{kNumb1, {"lessThan", "9"}}}, "", nullptr},
      {"number less than 10", {{kNumb1, {"lessThan", "10"}}}, "5", nullptr},
      {"number greater than", {{kNumb1, {"greaterThan", "10"}}}, "46", nullptr},
      {"number at most", {{kNumb1, {"lessThanOrEqualTo", "12"}}}, "45", nullptr},
      {"number at least", {{kNumb1, {"greaterThanOrEqualTo", "100"}}}, "6", nullptr},
      {"number not equal", {{kNumb1, {"notEqual", "12"}}}, "56", nullptr},
      {"number not equal, others Null", {{kNumb2, {"notEqual", "9"}}}, "4", nullptr},
      {"number, a text word is no condition", {{kNumb1, {"EqualTo", "12"}}}, "456", nullptr},
      {"number, words keep their case", {{kNumb1, {"Equal", "12"}}}, "456", nullptr},
      {"decimal less than", {{kDeci1, {"lessThan", "3"}}}, "4", nullptr},
      {"decimal greater than", {{kDeci1, {"greaterThan", "3.5"}}}, "6", nullptr},
      {"decimal 3", {{kDeci3, {"equal", "7.5"}}}, "6", nullptr},
      {"date equal", {{kDate1, {"equal", "2004-01-31"}}}, "4", nullptr},
      {"date in the host's form", {{kDate1, {"greaterThanOrEqualTo", "31/01/2004"}}}, "4", nullptr},
      {"date before", {{kDate1, {"lessThan", "2004-01-01"}}}, "5", nullptr},
      {"date 3", {{kDate3, {"equal", "2005-06-30"}}}, "6", nullptr},
      {"empty operator", {{kNumb1, {"", "12"}}}, "456", nullptr},
      {"empty value", {{kText1, {"EqualTo", ""}}}, "456", nullptr},
      {"two slots", {{kText1, {"Contains", "Abc"}}, {kNumb1, {"greaterThan", "50"}}}, "6", nullptr},
      {"a quote", {{kText1, {"Contains", "O'Brien"}}}, "", nullptr},
      // Once, though two sections mention it.
      {"note contains", {{kNote, {"Contains", "budget"}}}, "4", nullptr},
      {"note equal", {{kNote, {"EqualTo", "third section"}}}, "4", nullptr},
      // The file's note under 00001234 is not the document's.
      {"a file's note", {{kNote, {"Contains", "file note"}}}, "", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Docs(c.slots), oracle() && c.oracle ? c.oracle : c.sql_server) << c.name;
  }
}

TEST_P(ExtMetaSearch, ValuesAreReadUpToElement41) {
  // Slot 20 has its value in element 41, the last one read, so it shows whether the end of the
  // form is reached. Upper bounds of 42 and 60 only add empty elements, which change nothing.
  const Slots date3 = {{kDate3, {"equal", "2005-06-30"}}};
  EXPECT_EQ(Docs(date3, 41), "6");
  EXPECT_EQ(Docs(date3, 42), "6");
  EXPECT_EQ(Docs(date3, 60), "6");
  // Operators without values: no slot takes part.
  EXPECT_EQ(Docs(date3, 20), "456");
  // date1 has its value in element 39, just inside this array, so the condition holds although
  // elements 40 and 41 are absent.
  EXPECT_EQ(Docs({{kDate1, {"equal", "2004-01-31"}}}, 39), "4");
}

TEST_P(ExtMetaSearch, FilesFound) {
  const std::string file(s::kFileInternalNo);
  EXPECT_EQ(Files({}), std::vector<std::string>{file});
  EXPECT_EQ(Files({{kNumb1, {"equal", "5"}}}), std::vector<std::string>{file});
  // The file's note is found here, while the document search for "file note" comes back empty: the
  // two searches do not mix their notes.
  EXPECT_EQ(Files({{kNote, {"Contains", "note"}}}), std::vector<std::string>{file});
  // numb1 of the file equals 5, so the strict comparison has to leave it out.
  EXPECT_TRUE(Files({{kNumb1, {"lessThan", "5"}}}).empty());
  EXPECT_TRUE(Files({{kText1, {"Contains", "Abc"}}}).empty());
}

TEST_P(ExtMetaSearch, DocumentPagesByInternalNumber) {
  auto page = [this](const std::string& extra, const std::string& direction) {
    // The size here has to agree with the 2 given to WalkAll. Three documents make one full page
    // and one page with a single row.
    return DocPage(Form({}), extra, "2", direction);
  };
  const std::vector<std::string> all = {"00001234", "00001235", "00001236"};
  EXPECT_EQ(WalkAll(page, "rs_doc_internal_no", 2, true), all);
  EXPECT_EQ(WalkAll(page, "rs_doc_internal_no", 2, false), all);
  // The boundary is cut to 8 characters.
  EXPECT_EQ(Digits(Keys(DocPage(Form({}), "00001234XYZ", "9"), "rs_doc_internal_no")), "56");
  // SQL Server's TOP 0 answers nothing, Oracle's page size 0 has no limit.
  EXPECT_EQ(Digits(Keys(DocPage(Form({}), "", "0"), "rs_doc_internal_no")), oracle() ? "456" : "");
  // A quote in the boundary stays inside its literal.
  EXPECT_EQ(Digits(Keys(DocPage(Form({}), "0'1", "9"), "rs_doc_internal_no")), "456");
}

TEST_P(ExtMetaSearch, FailuresAreReported) {
  Variant null_element = Form({{kText1, {"Contains", "x"}}});
  // Element 3 is the operator of a slot without a criterion; a Null there fails the call even so.
  null_element.array().at({3}) = Variant::Null();
  // error starts with the error number where one is expected, such as 13 for Type mismatch. The
  // bad date is refused by the database, so only the method's label is fixed there.
  struct Case {
    const char* name;
    Variant params;
    const char* size;
    const char* prefix;
    const char* error;
  };
  const Case cases[] = {
      {"not an array", Variant("x"), "5", "ABC_", "13 QuorvixNWBO GetDocProfileRecordExtMeta:Type mismatch"},
      {"20 elements", Form({}, 19), "5", "ABC_", "9 QuorvixNWBO GetDocProfileRecordExtMeta:Subscript out of range"},
      {"a Null element", null_element, "5", "ABC_", "94 QuorvixNWBO GetDocProfileRecordExtMeta:Invalid use of Null"},
      {"a number that is not one", Form({{kNumb1, {"equal", "1x"}}}), "5", "ABC_",
       "13 QuorvixNWBO GetDocProfileRecordExtMeta:Type mismatch"},
      {"a page size that is not a number", Form({}), "many", "ABC_",
       "13 QuorvixNWBO GetDocProfileRecordExtMeta:Type mismatch"},
      {"a bad prefix", Form({}), "5", "AB C_", "5 QuorvixNWBO GetDocProfileRecordExtMeta:Invalid database prefix"},
      // The database refuses the text.
      {"a date that is not one", Form({{kDate1, {"equal", "soon"}}}), "5", "ABC_",
       " GetDocProfileRecordExtMeta:"},
  };
  for (const Case& c : cases) {
    host::EventLogCapture log;
    Variant params = c.params;
    Variant error;
    EXPECT_EQ(bus().GetDocProfileRecordExtMeta(c.prefix, "", "", "", c.size, "NEXT", params, conn(), &error),
              nullptr)
        << c.name;
    const std::string text = CStr(error);
    EXPECT_EQ(text.rfind("VestrolaNW error: ", 0), 0u) << c.name << ": " << text;
    EXPECT_NE(text.find(c.error), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(log.entries().size(), 1u) << c.name;
  }
  // The file search: its own label.
  host::EventLogCapture log;
  // The value cannot be read as a decimal. The label must name the file search, although it takes
  // the same form as the document search.
  Variant params = Form({{kDeci1, {"lessThan", "x"}}});
  Variant error;
  EXPECT_EQ(bus().GetFileProfileRecordExtMeta(prefix_, "", "", "", "", "", "5", "", params, conn(), &error),
            nullptr);
  EXPECT_NE(CStr(error).find("13 QuorvixNWBO GetFileProfileRecordExtMeta:Type mismatch"), std::string::npos);
  EXPECT_EQ(log.entries().size(), 1u);
}

TEST_P(ExtMetaSearch, TracesItsInputsAndOracleItsLimitedStatementTwice) {
  // The capture has to exist before the call, or the line with the inputs would be missed.
  host::TraceCapture trace;
  ASSERT_NE(DocPage(Form({}), "", "3"), nullptr);
  const std::vector<std::string> lines = trace.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(),
            "strDBPrefix = ABC_, SearchBy = , SearchCriteria = , ExtraCriteria = , NumberOfRecord = 3, Direction = NEXT");
  // The last line serves as its own reference: counting its equals finds a statement traced twice
  // whatever its text is.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), oracle() ? 2 : 1);
}

// Seeded address rows: R0000001 (00001234) "1 Main Street / North Town", smith@example.org;
// R0000002 "2 South Road / South Town"; R0000003 "c/o O'Neill / 3 North Road / South Bay".
TEST_P(ExtMetaSearch, AddressTerms) {
  using Regs = std::vector<std::string>;
  const Regs all = {"R0000001", "R0000002", "R0000003"};
  // Element 0 is the first term, 1 the second, 2 the word that joins them and 3 the term for the
  // other field. Terms fills the rest with empty text.
  struct Case {
    const char* name;
    std::vector<std::string> terms;
    Regs found;
  };
  // "north" finds R0000001 and R0000003, "south" finds R0000002 and R0000003. BUT NOT therefore
  // leaves R0000001, And leaves R0000003, and OR NOT gives R0000001 and R0000003. With an empty
  // first term the second is ignored and all rows come back.
  const Case cases[] = {
      {"nothing", {}, all},
      {"all of the first field", {"*ALL", "", "", "smith"}, {"R0000001"}},
      {"all in another case", {"*all  "}, all},
      {"a wildcard", {"main*street"}, {"R0000001"}},
      {"second term alone", {"", "north", "AND"}, all},
      {"but not", {"north", "south", "BUT NOT"}, {"R0000001"}},
      {"but not in lower case", {"north", "south", "but not"}, {"R0000001"}},
      {"and not", {"north", "south", "AND NOT"}, {"R0000001"}},
      {"and", {"north", "south", "And"}, {"R0000003"}},
      {"or", {"main", "bay", "OR"}, {"R0000001", "R0000003"}},
      {"or not", {"north", "south", "OR NOT"}, {"R0000001", "R0000003"}},
      {"an unknown word without a second term", {"north", "", "XOR"}, {"R0000001", "R0000003"}},
      {"a quote", {"O'Neill"}, {"R0000003"}},
      {"both fields", {"town", "", "", "example"}, {"R0000001"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Addressed(c.terms), c.found) << c.name;
}

TEST_P(ExtMetaSearch, AddressArrayIsNeverRewritten) {
  // The array holds stars and a quote, which the search has to treat specially for its query. The
  // copy is taken before the first call, and the second call shows that the array still gives the
  // same result.
  Variant params = Terms({"*ALL", "", "", "O'Neill*", "", "BUT NOT"});
  const Variant before = params;
  const std::vector<std::string> first = Keys(AddressPage(params), "rs_doc_registration");
  EXPECT_TRUE(params.array() == before.array());
  EXPECT_EQ(Keys(AddressPage(params), "rs_doc_registration"), first);
}

TEST_P(ExtMetaSearch, AddressPages) {
  Variant params = Terms({});
  // params is captured by reference, so all pages of a walk read the same array. At size 1 each
  // row found becomes the boundary of the next page.
  auto page = [this, &params](const std::string& extra, const std::string& direction) {
    return AddressPage(params, extra, "1", direction);
  };
  const std::vector<std::string> all = {"R0000001", "R0000002", "R0000003"};
  EXPECT_EQ(WalkAll(page, "rs_doc_registration", 1, true), all);
  EXPECT_EQ(WalkAll(page, "rs_doc_registration", 1, false), all);
  // Backward: the keys just below the boundary, ascending.
  EXPECT_EQ(Keys(AddressPage(params, str(s::kDocArchived), "1", "PREVIOUS"), "rs_doc_registration"),
            std::vector<std::string>{"R0000002"});
  // Size 1 above gives R0000002, the nearest key below the boundary, not the first key of the
  // table. Size 2 gives the two nearest in ascending order, so the page is cut from the boundary
  // down before its rows are put in order.
  EXPECT_EQ(Keys(AddressPage(params, str(s::kDocArchived), "2", "PREVIOUS"), "rs_doc_registration"),
            (std::vector<std::string>{"R0000001", "R0000002"}));
  EXPECT_EQ(Keys(AddressPage(params, "", "0"), "rs_doc_registration"),
            oracle() ? all : std::vector<std::string>{});
}

TEST_P(ExtMetaSearch, AddressFailures) {
  struct Case {
    const char* name;
    Variant params;
    const char* size;
    const char* error;
  };
  // XOR fails here because both terms are filled; AddressTerms shows it passing when the second is
  // empty. Bounds 0 to 4 leave out element 5, which is enough for the subscript error.
  const Case cases[] = {
      {"a joining word outside the list", Terms({"north", "south", "XOR"}), "5", "5 QuorvixNWBO GetDocProfileRecordAddr:Invalid joining word"},
      {"five elements", Variant(SafeArray::Vector(0, 4)), "5", "9 QuorvixNWBO GetDocProfileRecordAddr:Subscript out of range"},
      {"not an array", Variant(""), "5", "13 QuorvixNWBO GetDocProfileRecordAddr:Type mismatch"},
      {"a page size that is not a number", Terms({}), "x", "13 QuorvixNWBO GetDocProfileRecordAddr:Type mismatch"},
  };
  for (const Case& c : cases) {
    host::EventLogCapture log;
    Variant params = c.params;
    Variant error;
    EXPECT_EQ(AddressPage(params, "", c.size, "NEXT", &error), nullptr) << c.name;
    EXPECT_NE(CStr(error).find(c.error), std::string::npos) << c.name << ": " << CStr(error);
    EXPECT_EQ(log.entries().size(), 1u) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ExtMetaSearch, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

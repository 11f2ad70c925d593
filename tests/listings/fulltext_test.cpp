// The full-text methods through BusLogic on the sample registry's index, and on indexes of
// their own: the road from instance to document lines, every failure stopping at its cause,
// the index paths, the line codes, the path helpers and the per-thread location.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "automation/convert.h"
#include "component/globals.h"
#include "listings/isys_glob.h"
#include "listings/isys_line.h"
#include "listings/listing_fixture.h"
#include "platform/fulltext/corpus.h"
#include "platform/host/event_log.h"
#include "platform/host/location.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
namespace s = tools::sample;
using fulltext::testing::BuildOrFail;
using fulltext::testing::WriteFile;

// The error record a good close leaves to the caller, and the record after a failed one.
const std::string kClearRecord(240, '\0');
std::string FailedRecord(const std::string& text) { return text + std::string(240 - text.size(), '\0'); }

// A found document of the sample index and its second line, where "budget" stands.
constexpr std::string_view kBudgetDoc = "00000001\\00000002.DOC";
const std::string kHit = "<B><I><U><FONT COLOR = '#AA0000'>budget</B></I></FONT></U></B>";

struct Found {
  Variant result, count, paths, ids;
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= paths.array().ubound(); ++i)
      if (!paths.array().at({i}).isEmpty()) out.push_back(paths.array().at({i}).str());
    return out;
  }
};

// A client of the full-text methods as a page holds one: the object and its handles.
class Client {
 public:
  explicit Client(BusLogic& bus) : bus_(bus) {}
  BusLogic& bus() { return bus_; }

  Variant Open() {
    Variant message;
    EXPECT_EQ(bus_.ISYS_OpenISYSInstance(handle, message), Variant(true)) << CStr(message);
    return handle;
  }
  int16_t OpenIndex(const std::string& path, Variant* message = nullptr) {
    Variant name(path), m;
    int16_t r = bus_.ISYS_OpenISYSDatabase(handle, name, message ? *message : m);
    return r;
  }
  Found Search(const std::string& query, Variant conflate = Variant(), Variant type = Variant(),
               Variant sort = Variant(int16_t{0})) {
    Found f;
    Variant q(query);
    f.result = bus_.ISYS_DoISYSSearch(handle, q, sort, conflate, type, f.count, f.paths, f.ids);
    return f;
  }
  Variant OpenDoc(const std::string& path, Variant& lines, Variant& name, Variant& message) {
    Variant p(path);
    return bus_.ISYS_OpenISYSDoc(handle, p, lines, name, message);
  }
  // The document's lines as HTML; empty when it cannot be opened.
  std::vector<std::string> Read(const std::string& path) {
    Variant lines, name, message;
    Variant doc = OpenDoc(path, lines, name, message);
    std::vector<std::string> out;
    if (doc.type() != VarType::kInteger || doc.integer() <= 0) return out;
    for (int32_t i = 1; i <= lines.lng(); ++i) {
      Variant line_no(i), html, m;
      EXPECT_EQ(bus_.ISYS_GetISYSline(handle, doc, line_no, html, m), Variant(true)) << CStr(m);
      out.push_back(CStr(html));
    }
    Variant m;
    bus_.ISYS_CloseISYSDoc(handle, doc, m);
    EXPECT_EQ(m, Variant(kClearRecord));
    return out;
  }
  void CloseAll() {
    Variant m1, m2;
    EXPECT_EQ(bus_.ISYS_CloseISYSDatabase(handle, m1), Variant(true)) << CStr(m1);
    EXPECT_EQ(bus_.ISYS_CloseISYSInstance(handle, m2), Variant(true)) << CStr(m2);
  }

  Variant handle;

 private:
  BusLogic& bus_;
};

std::string IndexedPath(const std::string& component_dir, std::string_view stored) {
  std::string path = component_dir + "/" + std::string(s::kMainImageDir) + "/" + std::string(stored);
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}

class FullText : public test::SharedListingTest {
 protected:
  // No system settings file is read.
  test::TempDir system_dir_;
  test::ScopedEnv system_env_{"NW_SYSTEM_DIR", system_dir_.str()};
  std::string Indexed(std::string_view stored) const { return IndexedPath(reg_.dir(), stored); }
};

TEST_P(FullText, TheRoadFromInstanceToLines) {
  Client c(bus());
  Variant handle = c.Open();
  EXPECT_EQ(handle.type(), VarType::kInteger);
  EXPECT_GT(handle.integer(), 0);
  ASSERT_EQ(c.OpenIndex(str(s::kFullTextFolder)), -1);

  // Find modes: only " y " conflates "budgets" to "budget".
  struct Mode {
    Variant conflate;
    size_t found;
  };
  const Mode modes[] = {{Variant(" y "), 3}, {Variant("N"), 0}, {Variant(), 0}, {Variant("yes"), 0}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(CStr(m.conflate));
    Found f = c.Search("budgets", m.conflate);
    EXPECT_EQ(f.result, Variant(true));
    EXPECT_EQ(f.count, Variant(static_cast<int16_t>(m.found)));
    EXPECT_EQ(f.paths.array().ubound(), static_cast<int32_t>(m.found));
    EXPECT_TRUE(f.paths.array().at({0}).isEmpty());
    EXPECT_TRUE(f.ids.array().at({0}).isEmpty());
    EXPECT_EQ(f.ids.array().ubound(), static_cast<int32_t>(m.found));
  }

  // Each sort type gives the same three documents; type 1 orders them by path.
  std::vector<std::string> by_path;
  for (int16_t sort = 0; sort <= 3; ++sort) {
    Found f = c.Search(str(s::kFullTextWord), Variant(), Variant(int16_t{0}), Variant(sort));
    ASSERT_EQ(f.count, Variant(int16_t{3}));
    std::vector<std::string> paths = f.Paths();
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(f.ids.array().at({i}).type(), VarType::kLong);
    if (sort == 1) {
      by_path = paths;
      EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_NE(std::find(paths.begin(), paths.end(), Indexed(kBudgetDoc)), paths.end());
  }

  // Plain language: stop words dropped, any word may match.
  Found english = c.Search("where the archives are", Variant(), Variant(int16_t{1}));
  EXPECT_EQ(english.result, Variant(true));
  EXPECT_EQ(english.Paths(), std::vector<std::string>{Indexed("00000001\\00000003.DOC")});

  // The lines of a found document, hits of the last find marked.
  c.Search(str(s::kFullTextWord));
  Variant lines, name, message;
  Variant doc = c.OpenDoc(Indexed(kBudgetDoc), lines, name, message);
  ASSERT_EQ(doc.type(), VarType::kInteger);
  EXPECT_GT(doc.integer(), 0);
  EXPECT_EQ(lines, Variant(int32_t{2}));
  // The whole name buffer: the document's name, its NUL and the rest of the buffer.
  ASSERT_EQ(name.type(), VarType::kString);
  ASSERT_EQ(name.str().size(), 256u);
  const size_t end = name.str().find('\0');
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(Indexed(kBudgetDoc).ends_with(name.str().substr(0, end))) << name.str().substr(0, end);
  EXPECT_GT(end, 0u);
  Variant closed;
  c.bus().ISYS_CloseISYSDoc(c.handle, doc, closed);
  EXPECT_EQ(closed, Variant(kClearRecord));
  EXPECT_EQ(c.Read(Indexed(kBudgetDoc)),
            (std::vector<std::string>{"Annual report, second version", "The " + kHit + " was approved by the board."}));
  c.CloseAll();
}

TEST_P(FullText, FailuresStopAtTheirCauseAndLeaveOtherInstancesWorking) {
  Client good(bus());
  good.Open();
  ASSERT_EQ(good.OpenIndex(str(s::kFullTextFolder)), -1);
  good.Search(str(s::kFullTextWord));
  Variant lines, name, message;
  Variant doc = good.OpenDoc(Indexed(kBudgetDoc), lines, name, message);
  ASSERT_GT(doc.integer(), 0);

  Client stale(bus());
  stale.Open();
  const int16_t stale_handle = stale.handle.integer();
  Variant m;
  ASSERT_EQ(bus().ISYS_CloseISYSInstance(stale.handle, m), Variant(true));
  const std::string not_open = "Instance " + std::to_string(stale_handle) + " is not open.";

  // Each method with a handle that is no open instance, and with one that is no number.
  using Call = std::function<Variant(const Variant& handle, Variant& message)>;
  struct Case {
    const char* method;
    Call call;
    Variant stale_result;
    Variant bad_result;
    std::string bad_message;
  };
  const std::string type_mismatch = "Quorvix NW error: 13 Type mismatch";
  const Case cases[] = {
      {"ISYS_OpenISYSDatabase",
       [&](const Variant& h, Variant& msg) {
         Variant hh = h, path(str(s::kFullTextFolder));
         return Variant(bus().ISYS_OpenISYSDatabase(hh, path, msg));
       },
       Variant(int16_t{0}), Variant(int16_t{0}), ""},
      {"ISYS_DoISYSSearch",
       [&](const Variant& h, Variant&) {
         Variant q("budget"), sort(int16_t{0}), conflate, type, count, paths, ids;
         return bus().ISYS_DoISYSSearch(h, q, sort, conflate, type, count, paths, ids);
       },
       Variant(false), Variant(false), ""},
      {"ISYS_OpenISYSDoc",
       [&](const Variant& h, Variant& msg) {
         Variant hh = h, path(Indexed(kBudgetDoc)), n, f;
         return bus().ISYS_OpenISYSDoc(hh, path, n, f, msg);
       },
       Variant(int16_t{0}), Variant(), "Error in ISYS_OpenISYSDoc: Type mismatch"},
      {"ISYS_GetISYSline",
       [&](const Variant& h, Variant& msg) {
         Variant hh = h, d = doc, line(int32_t{1}), html;
         return bus().ISYS_GetISYSline(hh, d, line, html, msg);
       },
       Variant(false), Variant(), "Error in ISYS_GetISYSline Type mismatch"},
      {"ISYS_CloseISYSDoc",
       [&](const Variant& h, Variant& msg) {
         Variant hh = h, d = doc;
         bus().ISYS_CloseISYSDoc(hh, d, msg);
         return Variant();
       },
       Variant(), Variant(), "Error in ISYS_CloseISYSDoc: "},
      {"ISYS_CloseISYSDatabase", [&](const Variant& h, Variant& msg) { return bus().ISYS_CloseISYSDatabase(h, msg); },
       Variant(false), Variant(false), "ISYSGLOB - CloseISYSDatabase" + type_mismatch},
      {"ISYS_CloseISYSInstance", [&](const Variant& h, Variant& msg) { return bus().ISYS_CloseISYSInstance(h, msg); },
       Variant(false), Variant(false), "ISYSGLOB - CloseISYSInstance" + type_mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    {
      host::EventLogCapture log;
      Variant msg;
      EXPECT_EQ(c.call(Variant(stale_handle), msg), c.stale_result);
      if (std::string(c.method) != "ISYS_DoISYSSearch") {
        EXPECT_EQ(msg, Variant(not_open));
      }
      ASSERT_EQ(log.entries().size(), 1u);
      EXPECT_EQ(log.entries()[0].text, "ISYS Error " + not_open + std::string(240 - not_open.size(), ' '));
    }
    {
      host::EventLogCapture log;
      Variant msg;
      EXPECT_EQ(c.call(Variant("abc"), msg), c.bad_result);
      if (std::string(c.method) == "ISYS_DoISYSSearch") {
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].text, "Quorvix NW error: 13 QuorvixNWBO ISYSSearch:Type mismatch");
      } else if (std::string(c.method) == "ISYS_OpenISYSDatabase") {
        // The message names a path of the server: the event log has it, the caller does not.
        EXPECT_TRUE(msg.isEmpty()) << CStr(msg);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].text,
                  "ISYSGLOB - ISYS_OpenISYSDatabase" + reg_.dir() + "\\ABC\\isys" + type_mismatch);
      } else {
        EXPECT_EQ(msg, Variant(c.bad_message));
      }
    }
  }
  // The good client's instance, index and document were never touched.
  Variant line_no(int32_t{2}), html;
  ASSERT_EQ(bus().ISYS_GetISYSline(good.handle, doc, line_no, html, m), Variant(true)) << CStr(m);
  EXPECT_NE(CStr(html).find(kHit), std::string::npos);

  // A line beyond the document; a document closed twice; an instance closed twice.
  Variant far(int32_t{3});
  Variant beyond_msg;
  EXPECT_EQ(bus().ISYS_GetISYSline(good.handle, doc, far, html, beyond_msg), Variant(false));
  EXPECT_NE(CStr(beyond_msg).find("Line 3 is outside the document"), std::string::npos) << CStr(beyond_msg);
  Variant first, second;
  bus().ISYS_CloseISYSDoc(good.handle, doc, first);
  EXPECT_EQ(first, Variant(kClearRecord));
  {
    // The failed close is reported, and nothing of it is left for the next check.
    host::EventLogCapture log;
    bus().ISYS_CloseISYSDoc(good.handle, doc, second);
    const std::string closed_twice = "Document handle " + std::to_string(doc.integer()) + " is not open.";
    EXPECT_EQ(second, Variant(FailedRecord(closed_twice)));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "ISYS Error " + closed_twice + std::string(240 - closed_twice.size(), ' '));
    EXPECT_EQ(Globals().gstrISYSError, kClearRecord);
  }
  good.CloseAll();
  Variant again;
  EXPECT_EQ(bus().ISYS_CloseISYSInstance(good.handle, again), Variant(false));
  EXPECT_EQ(again, Variant("Instance " + std::to_string(good.handle.integer()) + " is not open."));
}

// The search type is compared with 0 as a number: Empty is 0, a number or a numeric text
// chooses by its value, Null is not 0, and a text that is no number is a type mismatch.
TEST_P(FullText, TheSearchTypeIsANumber) {
  Client c(bus());
  c.Open();
  ASSERT_EQ(c.OpenIndex(str(s::kFullTextFolder)), -1);
  const std::vector<std::string> english{Indexed("00000001\\00000003.DOC")};
  const std::vector<std::string> query_language{};
  struct Case {
    const char* name;
    Variant type;
    std::optional<std::vector<std::string>> found;  // none: a type mismatch
  };
  const Case cases[] = {
      {"Empty", Variant(), query_language},
      {"Integer 0", Variant(int16_t{0}), query_language},
      {"text 0", Variant(" 0 "), query_language},
      {"Integer 1", Variant(int16_t{1}), english},
      {"text 1", Variant("1"), english},
      {"Null", Variant::Null(), english},
      {"text", Variant("abc"), std::nullopt},
      {"empty text", Variant(""), std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host::EventLogCapture log;
    Found f = c.Search("where the archives are", Variant(), k.type);
    EXPECT_EQ(f.result, Variant(k.found.has_value()));
    if (k.found) {
      EXPECT_EQ(f.Paths(), *k.found);
      EXPECT_TRUE(log.entries().empty());
    } else {
      EXPECT_TRUE(f.count.isEmpty()) << CStr(f.count);  // as received: the search never ran
      ASSERT_EQ(log.entries().size(), 1u);
      EXPECT_EQ(log.entries()[0].text, "Quorvix NW error: 13 QuorvixNWBO ISYSSearch:Type mismatch");
    }
  }
  c.CloseAll();
}

TEST_P(FullText, ABadQueryFailsAloneAndADocumentOutsideTheIndexIsNotRead) {
  Client c(bus());
  c.Open();
  ASSERT_EQ(c.OpenIndex(str(s::kFullTextFolder)), -1);
  {
    host::EventLogCapture log;
    Found bad = c.Search("(budget");
    EXPECT_EQ(bad.result, Variant(false));
    EXPECT_EQ(bad.count, Variant(int16_t{0}));
    EXPECT_EQ(bad.paths.array().ubound(), 0);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text.rfind("ISYS Error ", 0), 0u);
  }
  // Nothing of it reaches the next search on the thread: its first hit is there.
  Found next = c.Search(str(s::kFullTextWord));
  EXPECT_EQ(next.result, Variant(true));
  EXPECT_EQ(next.count, Variant(int16_t{3}));
  EXPECT_FALSE(next.paths.array().at({1}).isEmpty());
  // A NUL separates words as a blank does: what follows it is searched too.
  Found after_nul = c.Search(std::string("zzznosuchword\0OR ", 17) + str(s::kFullTextWord));
  EXPECT_EQ(after_nul.result, Variant(true));
  EXPECT_EQ(after_nul.count, Variant(int16_t{3}));

  Variant lines("kept"), name("kept"), message;
  const std::string ini = reg_.dir() + "\\setupNW.ini";
  EXPECT_EQ(c.OpenDoc(ini, lines, name, message), Variant(int16_t{0}));
  EXPECT_EQ(message, Variant("The document " + ini + " is not in the open index."));
  EXPECT_EQ(lines, Variant("kept"));
  EXPECT_EQ(name, Variant("kept"));
  // A message quoting the caller's path shows its line breaks as "?".
  EXPECT_EQ(c.OpenDoc(ini + "\r\nFORGED", lines, name, message), Variant(int16_t{0}));
  EXPECT_EQ(message, Variant("The document " + ini + "??FORGED is not in the open index."));
  c.CloseAll();
}

INSTANTIATE_TEST_SUITE_P(Engines, FullText, ::testing::Values('S', 'O'), test::EngineName);

// ---- index folders of their own ---------------------------------------------------------

class FullTextFolders : public ::testing::Test {
 protected:
  test::TempDir app_;
  test::TempDir system_;
  test::ScopedEnv app_env_{"NW_APP_PATH", app_.str()};
  test::ScopedEnv system_env_{"NW_SYSTEM_DIR", system_.str()};

  void WriteSettings(const std::string& root) const {
    std::ofstream(app_.path() / "setupNW.ini") << "[ISYSSettings]\r\nISYSIndexDirectory=" << root << "\r\n";
  }
  // An index at folder/isys over one document holding word.
  static std::string BuildIndexIn(const fs::path& folder, const std::string& word) {
    fs::path file = WriteFile(folder / "docs" / "00000001" / "00000001.TXT", "Title\nA " + word + " here.\n");
    BuildOrFail(folder / "isys", {file});
    std::string stored = file.string();
    for (auto& c : stored)
      if (c == '/') c = '\\';
    return stored;
  }
};

TEST_F(FullTextFolders, IndexPathsAndTheirSetting) {
  test::TempDir root;
  BuildIndexIn(root.path() / "lib", "cat");
  BuildIndexIn(app_.path() / "lib", "dog");
  struct Case {
    std::optional<std::string> setting;  // none: no settings file
    std::string path;
    int16_t result;
    std::string missing;  // the index path the failure names
  };
  const Case cases[] = {
      {"", "D:\\idx\\lib", 0, "D:\\idx\\lib\\isys"},
      {"", "/srv/idx/lib", 0, "/srv/idx/lib\\isys"},
      {"", "D:" + root.str() + "\\lib", -1, ""},
      {root.str(), "lib", -1, ""},
      {"", "lib", -1, ""},
      {std::nullopt, "lib", 0, "error - setupNW.ini\\lib\\isys"},
  };
  BusLogic bus;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with " + c.setting.value_or("no settings file"));
    fs::remove(app_.path() / "setupNW.ini");
    if (c.setting) WriteSettings(*c.setting);
    Client client(bus);
    client.Open();
    host::EventLogCapture log;
    Variant message;
    EXPECT_EQ(client.OpenIndex(c.path, &message), c.result) << CStr(message);
    if (c.result == 0) {
      const std::string text = "ISYSGLOB - ISYS_OpenISYSDatabase" + c.missing + "Quorvix NW error: 76 Path not found";
      EXPECT_TRUE(message.isEmpty()) << CStr(message);
      size_t tagged = 0;
      for (const auto& e : log.entries()) tagged += e.text == text;
      EXPECT_EQ(tagged, 1u);
    }
    Variant m;
    bus.ISYS_CloseISYSInstance(client.handle, m);
  }

  // The failure's text quotes the caller's path with its line breaks as "?".
  {
    WriteSettings("");
    Client client(bus);
    client.Open();
    host::EventLogCapture log;
    EXPECT_EQ(client.OpenIndex("D:\\idx\r\nFORGED"), 0);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text,
              "ISYSGLOB - ISYS_OpenISYSDatabaseD:\\idx??FORGED\\isysQuorvix NW error: 76 Path not found");
    Variant m;
    bus.ISYS_CloseISYSInstance(client.handle, m);
  }

  // The setting is cut to the settings buffer; a missing key reads as the default.
  WriteSettings(std::string(200, 'x'));
  EXPECT_EQ(bus.GetISYSIndexDirectory(), std::string(127, 'x'));
  std::ofstream(app_.path() / "setupNW.ini") << "[ISYSSettings]\r\n";
  EXPECT_EQ(bus.GetISYSIndexDirectory(), "error - setupNW.ini");
}

TEST_F(FullTextFolders, InstancesInterleaveAndLocationsStayWithTheirThread) {
  test::TempDir other;
  const std::string cat_doc = BuildIndexIn(app_.path() / "one", "cat");
  const std::string dog_doc = BuildIndexIn(other.path(), "dog");
  const fs::path cwd = fs::current_path();
  WriteSettings("");
  BusLogic bus;
  Client one(bus), two(bus);
  one.Open();
  two.Open();
  ASSERT_EQ(one.OpenIndex("one"), -1);
  EXPECT_EQ(host::CurrentLocation(), (app_.path() / "one" / "isys").string());
  ASSERT_EQ(two.OpenIndex(other.str()), -1);
  EXPECT_EQ(host::CurrentLocation(), (other.path() / "isys").string());
  EXPECT_EQ(fs::current_path(), cwd);

  EXPECT_EQ(one.Search("cat").Paths(), std::vector<std::string>{cat_doc});
  EXPECT_EQ(two.Search("dog").Paths(), std::vector<std::string>{dog_doc});
  // Each document is marked by the find its own instance ran before it was opened.
  EXPECT_EQ(one.Read(cat_doc)[1], "A <B><I><U><FONT COLOR = '#AA0000'>cat</B></I></FONT></U></B> here.");
  EXPECT_EQ(two.Read(dog_doc)[1], "A <B><I><U><FONT COLOR = '#AA0000'>dog</B></I></FONT></U></B> here.");
  EXPECT_TRUE(one.Read(dog_doc).empty());

  // A handle works from another thread's object; that thread's location is its own.
  std::string elsewhere_location;
  std::vector<std::string> elsewhere_paths;
  std::thread([&] {
    BusLogic other_bus;
    Client borrowed(other_bus);
    borrowed.handle = one.handle;
    elsewhere_paths = borrowed.Search("cat").Paths();
    elsewhere_location = host::CurrentLocation();
  }).join();
  EXPECT_EQ(elsewhere_paths, std::vector<std::string>{cat_doc});
  EXPECT_EQ(elsewhere_location, cwd.string());
  EXPECT_EQ(host::CurrentLocation(), (other.path() / "isys").string());
  one.CloseAll();
  two.CloseAll();
}

// The found count is an Integer up to 32,767 and a Long from 32,768 found documents on.
TEST_F(FullTextFolders, TheFoundCountIsALongFrom32768Documents) {
  constexpr int kDocuments = 32768;
  const fs::path folder = app_.path() / "many";
  // One document holds "dog" too; the others are links to one file, which keeps this quick.
  std::vector<fs::path> files{WriteFile(folder / "docs" / "dog.TXT", "cat dog\n"),
                              WriteFile(folder / "docs" / "cat.TXT", "cat\n")};
  files.reserve(kDocuments);
  for (int sub = 1; files.size() < kDocuments; ++sub) {
    const fs::path dir = folder / "docs" / std::to_string(sub);
    fs::create_directory(dir);
    for (int i = 0; i < 1000 && files.size() < kDocuments; ++i) {
      files.push_back(dir / (std::to_string(i) + ".TXT"));
      fs::create_hard_link(files[1], files.back());
    }
  }
  BuildOrFail(folder / "isys", files);
  BusLogic bus;
  Client client(bus);
  client.Open();
  ASSERT_EQ(client.OpenIndex(folder.string()), -1);
  struct Case {
    const char* query;
    Variant count;
  };
  const Case cases[] = {{"cat", Variant(int32_t{kDocuments})}, {"cat NOT dog", Variant(int16_t{kDocuments - 1})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Found found = client.Search(c.query);
    EXPECT_EQ(found.result, Variant(true));
    EXPECT_EQ(found.count.type(), c.count.type());
    EXPECT_EQ(found.count, c.count);
    EXPECT_EQ(found.paths.array().ubound(), CLng(c.count));
  }
  client.CloseAll();
}

// ---- the line codes and the path helpers ----------------------------------------------

TEST(FullTextLines, LineCodesBecomeHtml) {
  auto buffer = [](std::string text) {
    text.resize(256, '\0');
    return text;
  };
  struct Case {
    std::string line;
    int32_t line_no;
    std::string html;
  };
  const Case cases[] = {
      {"\x06" "cat\x02", 2, "<B><I><U><FONT COLOR = '#AA0000'>cat</B></I></FONT></U></B>"},
      {"\x03" "a\x02", 2, "<B>a</B></B>"},
      {"\x03" "a\x02" "b\x02", 2, "<B>a</B></B>b</B></B>"},
      {"a<b & c>", 2, "a&lt;b &amp; c&gt;"},
      {"", 1, ""},
      {"x\x01y\x04i\x05u\x07\x1f\xe9", 2, "x y<I>i<U>u\xe9"},
      {"\\abc", 1, "abc"},
      {"\\abc", 2, "\\abc"},
      {"\x03\\abc", 1, "<B>abc"},
      {"a\\bc", 1, "a\\bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(FormatISYSLine(buffer(c.line), c.line_no), c.html);
  }
}

TEST(FullTextPaths, CheckPathGetDriveAndSetLocation) {
  fulltext::testing::TempDir dir;
  WriteFile(dir.path() / "file.txt", "x");
  const std::string d = dir.path().string();
  struct Case {
    std::string path;
    std::string file;
    int16_t mode;
    bool add_slash;
    bool result;
    std::string path_after;
  };
  const Case cases[] = {
      {d, "", 16, false, true, d},
      {d + "\\", "", 16, false, true, d},
      {d, "", 16, true, true, d + "\\"},
      {d + "\\missing", "", 16, false, false, d + "\\missing"},
      {d, "file.txt", 0, false, true, d},
      {d + "\\", "file.txt", 0, true, true, d + "\\"},
      {d, "other.txt", 0, false, false, d},
      {d, "", 0, false, false, d},
      {"  ", "", 16, false, false, "  "},
      {d, "", 8, false, false, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.file + " " + std::to_string(c.mode));
    std::string path = c.path;
    EXPECT_EQ(CheckPath(path, c.file, c.mode, c.add_slash), c.result);
    EXPECT_EQ(path, c.path_after);
  }

  struct Drive {
    const char* path;
    const char* drive;
  };
  for (const Drive& c : {Drive{"D:\\idx", "D:"}, Drive{"/srv/idx", ""}, Drive{":x", ""}, Drive{"ab:c", "b:"}})
    EXPECT_EQ(GetDrive(c.path), c.drive) << c.path;

  const std::string before = fs::current_path().string();
  ASSERT_TRUE(SetLocation("", before));
  host::EventLogCapture log;
  EXPECT_FALSE(SetLocation("", "  "));
  EXPECT_FALSE(SetLocation("", d + "\\missing"));
  EXPECT_EQ(host::CurrentLocation(), before);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, "ISYSGLOB - SetLocationQuorvix NW error: 76 Path not found");
  EXPECT_TRUE(SetLocation("", d));
  EXPECT_EQ(host::CurrentLocation(), d);
  // Relative names are now taken from there.
  std::string relative = "file.txt";
  EXPECT_TRUE(CheckPath(relative, "", 16, false));
  EXPECT_TRUE(SetLocation("", before));
}

}  // namespace
}  // namespace nw

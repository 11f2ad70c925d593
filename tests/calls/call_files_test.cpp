// Runs the method call files (*.calls anywhere under tests/, call_file.h): each file is one
// case, run on one sample registry per engine it names, its records in order, each on a
// new object of the component made by ProgID and called by name, as nwcall calls.
//
// NW_GOLDEN_UPDATE=1 writes the answers of the records that differ back into their files
// (an SO call whose engines answer differently becomes an S and an O record), for a
// deliberate change; review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "automation/activation.h"
#include "automation/encoding.h"
#include "calls/call_file.h"
#include "calls/exact_form.h"
#include "calvexinary/error.h"
#include "platform/ado/statement_log.h"
#include "server/served_classes.h"
#include "support/host_locale.h"
#include "support/temp_dir.h"
#include "tools/call_args.h"
#include "tools/registry_builder.h"
#include "tools/render.h"

namespace nw::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

const fs::path kTests = NW_TESTS_DIR;

ObjectPtr MakeServed(std::string_view progid) {
  for (const ServedClass& c : ServedClasses())
    if (c.progid == progid) return c.create();
  RaiseError(kErrCantCreateObject, "CreateObject");
}

void Append(std::vector<std::string>& out, const std::string& label, const Variant& value) {
  std::vector<std::string> lines = ExactLines(tools::ToJson(value));
  out.push_back(label + " " + lines.front());
  out.insert(out.end(), lines.begin() + 1, lines.end());
}

// The answers of a record's calls on the registry in use.
std::vector<std::string> RunCalls(const CallRecord& r) {
  auto calls = tools::SplitCalls(r.words);
  if (calls.empty()) return {"(a call without a method)"};
  std::string progid = "QuorvixNWBO.BusLogic";
  if (size_t dot = calls[0][0].find('.'); dot != std::string::npos) {
    progid = "QuorvixNWBO." + calls[0][0].substr(0, dot);
    calls[0][0].erase(0, dot + 1);
  }
  std::vector<std::string> out;
  try {
    ObjectPtr obj = MakeServed(progid);
    for (const auto& c : calls) {
      if (calls.size() > 1) out.push_back("call: " + c[0]);
      std::vector<Variant> args;
      std::vector<json> before;
      for (size_t i = 1; i < c.size(); ++i) {
        args.push_back(tools::ParseCallArg(c[i], MakeServed));
        before.push_back(tools::ToJson(args.back()));
      }
      Variant result = Call(*obj, Utf8ToCp1252(c[0]), args);
      Append(out, "result", result);
      for (size_t i = 0; i < args.size(); ++i) {
        if (tools::ToJson(args[i]) != before[i]) Append(out, "arg " + std::to_string(i + 1), args[i]);
      }
    }
  } catch (const ComError& e) {
    out.push_back("error " + std::to_string(e.number()) + " " + Cp1252ToUtf8(e.description()));
  }
  return out;
}

// A statements record on one engine: what was sent, then the answers summed up.
std::vector<std::string> RunStatements(const CallRecord& r, char engine) {
  ado::StatementLog log;
  std::vector<std::string> answers = Summary(RunCalls(r));
  std::vector<std::string> out;
  for (const std::string& s : log.Take()) out.push_back(std::string(1, engine) + ": " + StatementLine(s));
  for (const std::string& a : answers) out.push_back(std::string(1, engine) + "= " + a);
  return out;
}

bool Matches(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  if (expected.size() != actual.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i)
    if (!LineMatches(expected[i], actual[i])) return false;
  return true;
}

// The lines that differ, line by line: "-" expected, "+" answered.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::string out;
  for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const bool has_e = i < expected.size(), has_a = i < actual.size();
    if (has_e && has_a && LineMatches(expected[i], actual[i])) continue;
    out += "  line " + std::to_string(i + 1) + "\n";
    if (has_e) out += "  - " + expected[i] + "\n";
    if (has_a) out += "  + " + actual[i] + "\n";
  }
  return out;
}

// The record for one engine of an SO call.
CallFile::Item OneEngine(const CallRecord& r, char engine, std::vector<std::string> expected) {
  CallFile::Item item;
  item.is_record = true;
  item.record = r;
  item.record.engines = std::string(1, engine);
  item.record.call_text[0].replace(item.record.call_text[0].find(" SO ") + 1, 2, item.record.engines);
  item.record.expected = std::move(expected);
  return item;
}

// Runs a call file and reports every record that answers otherwise than written; with
// may_update and NW_GOLDEN_UPDATE=1, writes the answers back instead.
void CheckCallFile(const std::string& relative, bool may_update) {
  const fs::path path = kTests / relative;
  ScopedEnv eventlog("NW_EVENTLOG", "off");
  CallFile file = ReadCallFile(path);
  for (const auto& e : file.errors) ADD_FAILURE() << path.string() << ": " << e;
  if (!file.errors.empty()) return;

  // The answers of each record on each engine, every record of an engine on one registry.
  std::map<std::pair<size_t, char>, std::vector<std::string>> actual;
  for (char engine : {'S', 'O'}) {
    auto on_engine = [engine](const CallFile::Item& item) {
      return item.is_record && item.record.engines.find(engine) != std::string::npos;
    };
    if (std::none_of(file.items.begin(), file.items.end(), on_engine)) continue;
    TempDir dir;
    tools::RegistryOptions options;
    options.dir = dir.str();
    options.engine = engine;
    tools::CreateRegistry(options);
    ScopedEnv app_path("NW_APP_PATH", dir.str());
    for (size_t k = 0; k < file.items.size(); ++k) {
      if (!on_engine(file.items[k])) continue;
      const CallRecord& r = file.items[k].record;
      actual[{k, engine}] = r.kind == "statements" ? RunStatements(r, engine) : RunCalls(r);
    }
  }

  const char* update_env = std::getenv("NW_GOLDEN_UPDATE");
  const bool update = may_update && update_env && std::string(update_env) == "1";
  std::vector<CallFile::Item> written;
  bool changed = false;
  for (size_t k = 0; k < file.items.size(); ++k) {
    CallFile::Item item = file.items[k];
    if (!item.is_record) {
      written.push_back(std::move(item));
      continue;
    }
    const CallRecord& r = item.record;
    const std::string where = relative + ":" + std::to_string(r.line);
    if (r.kind == "statements") {
      std::vector<std::string> all;
      for (char e : r.engines) all.insert(all.end(), actual[{k, e}].begin(), actual[{k, e}].end());
      if (!Matches(r.expected, all)) {
        changed = true;
        if (update) item.record.expected = Merged(r.expected, all);
        else ADD_FAILURE() << where << "\n" << Difference(r.expected, all);
      }
      written.push_back(std::move(item));
      continue;
    }
    bool all_match = true;
    for (char e : r.engines) {
      if (Matches(r.expected, actual[{k, e}])) continue;
      all_match = false;
      if (!update)
        ADD_FAILURE() << where << " [" << e << "]\n" << Difference(r.expected, actual[{k, e}]);
    }
    if (all_match) {
      written.push_back(std::move(item));
      continue;
    }
    changed = true;
    const std::vector<std::string> first = Merged(r.expected, actual[{k, r.engines[0]}]);
    if (r.engines == "SO" && first != Merged(r.expected, actual[{k, 'O'}])) {
      written.push_back(OneEngine(r, 'S', first));
      written.push_back(OneEngine(r, 'O', Merged(r.expected, actual[{k, 'O'}])));
    } else {
      item.record.expected = first;
      written.push_back(std::move(item));
    }
  }
  if (update && changed) {
    file.items = std::move(written);
    WriteCallFile(path, file);
  }
}

class CallFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(CallFiles, AnswerAsWritten) { CheckCallFile(GetParam(), true); }

// The same answers whatever locale the host process set: the files whose calls build SQL with
// words holding an "i", read keys and numbers and compare names, run again under each locale.
class CallFilesUnderHostLocale : public ::testing::TestWithParam<std::string> {};

TEST_P(CallFilesUnderHostLocale, AnswerAsInTheCLocale) {
  if (const auto missing = HostLocalesMissing()) GTEST_SKIP() << *missing;
  ScopedHostLocale host(GetParam());
  ASSERT_TRUE(host.active()) << "setlocale refused " << GetParam();
  for (const char* file : {"calls/host_locale.calls", "calls/golden_statements.calls"}) {
    SCOPED_TRACE(GetParam());
    CheckCallFile(file, false);
  }
}

std::vector<std::string> CallFilePaths() {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(kTests)) {
    if (entry.path().extension() == ".calls") out.push_back(fs::relative(entry.path(), kTests).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(Files, CallFiles, ::testing::ValuesIn(CallFilePaths()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).replace_extension().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Locales, CallFilesUnderHostLocale, ::testing::ValuesIn(HostLocaleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace nw::test

// A key lookup through the component (engine switch, SQL build, translation, query,
// recordset) against the same translated statement prepared and stepped straight on
// SQLite, on the demo registry: a small table (box types) and a large one (5,000 spaces).
// Two rows per case: "varied" walks 200 distinct keys, more than a connection keeps prepared
// statements for, and the direct side prepares each text; "repeated" looks up one key again
// and again, and the direct side keeps its prepared statement (reset and step), as the
// connection's statement cache does; "new keys" never looks up a key twice. The direct
// side reads typed values. Then the demo registry's slowest calls, the client road (the
// class activated by ProgID and called by name) and the engine switch alone.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "automation/activation.h"
#include "calvexinary/buslogic.h"
#include "direct_read.h"
#include "registries.h"
#include "component/sql_frame.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/functions.h"
#include "tools/call_args.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVariedKeys = 200;

std::string BoxTypeKey(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "BT%03d", i);
  return key;
}

struct Registry {
  std::string dir;
  Registry(char engine) {
    dir = nw::bench::MakeRegistry("lookup-" + std::string(1, engine), engine, true);
    // The demo registry has two box types; the varied row needs as many as it walks.
    sqlite3* db = nullptr;
    sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    nw::sql::RegisterFunctions(db);  // the text collation its columns are declared with
    std::string insert = "BEGIN;";
    for (int i = 0; i < kVariedKeys; ++i) {
      std::string key = BoxTypeKey(i);
      key.resize(10, ' ');  // key columns hold their full width
      insert += "INSERT INTO std_boxt (boxt_type, boxt_type_descr) VALUES ('" + key + "', 'Bench box " +
                std::to_string(i) + "');";
    }
    insert += "COMMIT;";
    if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
  }
  ~Registry() { fs::remove_all(dir); }
  std::string database() const { return dir + "/data/quorvix4.sqlite"; }
};

Registry& RegistryFor(char engine) {
  static Registry s('S'), o('O');
  return engine == 'S' ? s : o;
}

// The keys a row walks: one, or kVariedKeys distinct ones.
std::vector<std::string> Keys(bool large, bool varied) {
  if (!varied) return {large ? "S-0001" : std::string(nw::tools::sample::kBoxType)};
  std::vector<std::string> keys;
  for (int i = 0; i < kVariedKeys; ++i) {
    char space[16];
    std::snprintf(space, sizeof space, "GS%05d", i * 25 + 1);
    keys.push_back(large ? std::string(space) : BoxTypeKey(i));
  }
  return keys;
}

struct Side {
  std::shared_ptr<nw::BusLogic> bus;
  std::shared_ptr<nw::ado::Connection> conn;
  explicit Side(char engine) {
    setenv("NW_APP_PATH", RegistryFor(engine).dir.c_str(), 1);
    bus = std::make_shared<nw::BusLogic>();
    conn = std::make_shared<nw::ado::Connection>();
    conn->Open(bus->GetConnectionString());
  }
  nw::RecordsetPtr Lookup(bool large, const std::string& key) {
    return large ? bus->GetSpaceRecord(key, conn) : bus->GetBoxTypeRecord(key, conn);
  }
};

void Component(benchmark::State& state, char engine, bool large, bool varied) {
  Side side(engine);
  const std::vector<std::string> keys = Keys(large, varied);
  size_t next = 0;
  for (auto _ : state) {
    nw::RecordsetPtr rs = side.Lookup(large, keys[next]);
    if (rs->Eof()) {
      state.SkipWithError("no row");
      break;
    }
    benchmark::DoNotOptimize(rs->FieldValue(0));
    if (++next == keys.size()) next = 0;
  }
}

void Direct(benchmark::State& state, char engine, bool large, bool varied) {
  Side side(engine);
  // The statements the component sends, translated as it translates them.
  std::vector<std::string> translated;
  for (const std::string& key : Keys(large, varied)) {
    nw::ado::StatementLog log;
    side.Lookup(large, key);
    translated.push_back(side.conn->database().Prepare(log.Take().back())->sql());
  }
  sqlite3* db = nw::bench::OpenLikeComponent(RegistryFor(engine).database());
  if (varied) {
    size_t next = 0;
    for (auto _ : state) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, translated[next].c_str(), -1, &stmt, nullptr);
      nw::bench::ReadAll(stmt);
      sqlite3_finalize(stmt);
      if (++next == translated.size()) next = 0;
    }
  } else {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, translated[0].c_str(), -1, &stmt, nullptr);
    for (auto _ : state) {
      nw::bench::ReadAll(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

// "New keys": every lookup names a key never looked up before, as a caller with many
// distinct keys does: each text is translated and prepared anew (the component's caches
// only add and drop), and the direct side prepares each translated text. No row has them.
std::string NewKey() {
  static int next = 1;
  char key[16];
  std::snprintf(key, sizeof key, "NK%06d", next++ % 1000000);
  return key;
}

void ComponentNew(benchmark::State& state, char engine, bool large) {
  Side side(engine);
  for (auto _ : state) {
    nw::RecordsetPtr rs = side.Lookup(large, NewKey());
    benchmark::DoNotOptimize(rs->Eof());
  }
}

void DirectNew(benchmark::State& state, char engine, bool large) {
  Side side(engine);
  const std::string probe = "NK999999";
  std::string translated;
  {
    nw::ado::StatementLog log;
    side.Lookup(large, probe);
    translated = side.conn->database().Prepare(log.Take().back())->sql();
  }
  const size_t at = translated.find(probe);
  if (at == std::string::npos) {
    state.SkipWithError("the key is not in the translated text");
    return;
  }
  sqlite3* db = nw::bench::OpenLikeComponent(RegistryFor(engine).database());
  for (auto _ : state) {
    translated.replace(at, probe.size(), NewKey());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, translated.c_str(), static_cast<int>(translated.size()), &stmt, nullptr);
    nw::bench::ReadAll(stmt);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

// The demo registry's slowest calls once: joins of the documents with their attachments,
// versions and components by document number. The component's call against its
// statement kept prepared on SQLite.
nw::RecordsetPtr Join(Side& side, bool checked_out) {
  const std::string prefix(nw::tools::sample::kMainTablePrefix);
  return checked_out ? side.bus->GetAllAttachCheckedOut(prefix, side.conn)
                     : side.bus->GetAttachName(prefix, "report*", side.conn);
}

void ComponentJoin(benchmark::State& state, char engine, bool checked_out) {
  Side side(engine);
  for (auto _ : state) {
    nw::RecordsetPtr rs = Join(side, checked_out);
    if (!rs || rs->Eof()) {
      state.SkipWithError("no row");
      break;
    }
    benchmark::DoNotOptimize(rs->FieldValue(0));
  }
}

void DirectJoin(benchmark::State& state, char engine, bool checked_out) {
  Side side(engine);
  std::string translated;
  {
    nw::ado::StatementLog log;
    Join(side, checked_out);
    translated = side.conn->database().Prepare(log.Take().back())->sql();
  }
  sqlite3* db = nw::bench::OpenLikeComponent(RegistryFor(engine).database());
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, translated.c_str(), -1, &stmt, nullptr);
  for (auto _ : state) {
    nw::bench::ReadAll(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// The client road: the class made by ProgID through the registration file and the lookup
// called by name with Variant arguments, as nwcall and script pages call it; the
// connection is an ADODB.Connection made and opened the same way.
void ComponentByName(benchmark::State& state, char engine) {
  Registry& reg = RegistryFor(engine);
  setenv("NW_APP_PATH", reg.dir.c_str(), 1);
  setenv("NW_REGISTRY", (reg.dir + "/registration").c_str(), 1);
  // bench_lookup lives in <build>/bin, the library in <build>/lib.
  const fs::path lib = fs::canonical("/proc/self/exe").parent_path().parent_path() / "lib" / "libcalvexinary.so";
  if (nw::RegisterServerLibrary(lib.string(), false) != 0) {
    state.SkipWithError("the library does not register");
    return;
  }
  const nw::tools::ObjectMaker make = [](std::string_view progid) { return nw::CreateObject(progid); };
  nw::ObjectPtr bus = nw::CreateObject("QuorvixNWBO.BusLogic");
  const nw::Variant conn = nw::tools::ParseCallArg("conn", make);
  for (auto _ : state) {
    std::vector<nw::Variant> args{nw::Variant("S-0001"), conn};
    nw::Variant rs = nw::Call(*bus, "GetSpaceRecord", args);
    benchmark::DoNotOptimize(rs);
  }
}

void DirectByName(benchmark::State& state, char engine) { Direct(state, engine, true, false); }

// The engine switch alone: it runs before every statement.
void EngineSwitch(benchmark::State& state) {
  setenv("NW_APP_PATH", RegistryFor('S').dir.c_str(), 1);
  auto bus = std::make_shared<nw::BusLogic>();
  for (auto _ : state) bus->setupDBType();
}

BENCHMARK(EngineSwitch)->Name("Component/EngineSwitch");
#define NW_LOOKUP_CASE(name, engine, large)                                   \
  BENCHMARK_CAPTURE(ComponentNew, name##_new_keys, engine, large);            \
  BENCHMARK_CAPTURE(DirectNew, name##_new_keys, engine, large);               \
  BENCHMARK_CAPTURE(Component, name##_varied, engine, large, true);           \
  BENCHMARK_CAPTURE(Direct, name##_varied, engine, large, true);              \
  BENCHMARK_CAPTURE(Component, name##_repeated, engine, large, false);        \
  BENCHMARK_CAPTURE(Direct, name##_repeated, engine, large, false)
NW_LOOKUP_CASE(SqlServer_small, 'S', false);
NW_LOOKUP_CASE(SqlServer_large, 'S', true);
NW_LOOKUP_CASE(Oracle_small, 'O', false);
NW_LOOKUP_CASE(Oracle_large, 'O', true);
BENCHMARK_CAPTURE(ComponentByName, SqlServer_large_repeated, 'S');
BENCHMARK_CAPTURE(DirectByName, SqlServer_large_repeated, 'S');
BENCHMARK_CAPTURE(ComponentJoin, SqlServer_GetAttachName, 'S', false);
BENCHMARK_CAPTURE(DirectJoin, SqlServer_GetAttachName, 'S', false);
BENCHMARK_CAPTURE(ComponentJoin, Oracle_GetAttachName, 'O', false);
BENCHMARK_CAPTURE(DirectJoin, Oracle_GetAttachName, 'O', false);
BENCHMARK_CAPTURE(ComponentJoin, SqlServer_GetAllAttachCheckedOut, 'S', true);
BENCHMARK_CAPTURE(DirectJoin, SqlServer_GetAllAttachCheckedOut, 'S', true);
BENCHMARK_CAPTURE(ComponentJoin, Oracle_GetAllAttachCheckedOut, 'O', true);
BENCHMARK_CAPTURE(DirectJoin, Oracle_GetAllAttachCheckedOut, 'O', true);

}  // namespace

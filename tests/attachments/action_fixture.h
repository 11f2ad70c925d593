#pragma once
// Test support for action completion: a sample registry (its database password set, so that a
// test can look for it in the trace and the event log) whose record files a test adds to, the
// mail relay of its setupNW.ini, and direct reads of FACT, CONF and locks for the checks.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/recfile/fcb.h"
#include "support/registry_fixture.h"

namespace nw::test {

inline constexpr char kDatabasePassword[] = "Db-Secret-77";

// FACT 143/4 and 24/4 of one action, each as yyyy-mm-dd, "" for no date.
struct ActionDates {
  std::string activated, due;
  bool operator==(const ActionDates&) const = default;
};
void PrintTo(const ActionDates& d, std::ostream* os);

class ActionRegistry {
 public:
  explicit ActionRegistry(char engine = 'S');

  SampleRegistry& reg() { return reg_; }
  BusLogic& bus() { return reg_.bus(); }
  const ConnectionPtr& conn() { return reg_.conn(); }

  // Loads fixture records (recfile/fixture.h, with {calendar:...} of tools/sample_record_files.h).
  void Load(const std::string& text);
  // Points the relay of setupNW.ini at a loopback port.
  void SetRelayPort(int port);
  // CONF "C00" 384/1 at a location.
  void SetNoticeFlag(std::string_view dir, std::string_view prefix, char flag);
  ActionDates Dates(std::string_view dir, std::string_view prefix, int32_t bookmark);

  // UpdateActionRecord(prefix, bookmark, date, "1.0", conn) with its error text.
  bool Complete(std::string_view prefix, std::string_view bookmark, std::string_view date, std::string* error);

 private:
  SampleRegistry reg_;
};

// Holds a lock on a FACT record from another open file, as another user would. The record is
// locked through its key 0 (file number, part, document number), which must be its own.
class FactLock {
 public:
  FactLock(const std::string& root, std::string_view dir, std::string_view prefix, int32_t bookmark);
  ~FactLock();
  FactLock(const FactLock&) = delete;
  FactLock& operator=(const FactLock&) = delete;

 private:
  recfile::FCB fcb_;
};

}  // namespace nw::test

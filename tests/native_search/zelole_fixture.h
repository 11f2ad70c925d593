#pragma once
// Test support for the sign-on object: a sample registry of one engine, objects made the way
// a page makes them, and direct access to the record files for setting up and checking.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calvexinary/zelole.h"
#include "platform/recfile/fcb.h"
#include "platform/recfile/fixture.h"
#include "platform/wordindex/builder.h"
#include "record_files/layer.h"
#include "support/registry_fixture.h"
#include "tools/sample_registry.h"

namespace nw::test {

namespace s = tools::sample;

class ZeloleTest {
 public:
  explicit ZeloleTest(char engine) : reg_(engine) {}

  SampleRegistry& reg() { return reg_; }

  // A new object, signed on and pointed at the main database.
  std::shared_ptr<clsZELOLE> SignedOn(bool select_main = true) {
    auto z = std::make_shared<clsZELOLE>();
    Variant none, handle, success, message;
    z->CheckSignOn(none, handle, success, message);
    EXPECT_EQ(success, Variant(true)) << CStrOf(message);
    if (select_main) {
      Variant dir(s::kMainDbDir), prefix(s::kMainPrefix), ok, text;
      z->SetDirectory(dir, prefix, ok, text);
      EXPECT_EQ(ok, Variant(true));
    }
    return z;
  }

  // Loads records (fixture text with its @loc lines) into the registry's record files; with
  // `index`, then builds the word index at each location the text names.
  void Load(const std::string& text, bool index = false) {
    recfile::FixtureResult r = recfile::LoadFixture(reg_.dir(), text);
    ASSERT_TRUE(r.ok) << r.error;
    if (!index) return;
    for (const recfile::Location& loc : r.locations) ASSERT_EQ(wordindex::BuildIndex(loc), 0) << loc.dir;
  }

  // Writes raw bytes into a record at the standard location, found by its key-0 bytes.
  void Patch(const std::string& code, const std::string& key, int offset, const std::string& bytes);

  // The 843/4 field of CONF "C00" where the object's file slots point now: tells which
  // location a search file would open at.
  static int ConfMaxSortAtSlots(clsZELOLE& z);

  static std::string CStrOf(const Variant& v);

 private:
  SampleRegistry reg_;
};

// A Variant argument that is a text.
inline Variant T(std::string_view text) { return Variant(std::string(text)); }

}  // namespace nw::test

#pragma once
// A record store in a temporary folder with every catalogue file created at the standard
// location ("data", "std"), one main connection, and both copies of the layer pointed at it.
#include <string>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "record_files/layer.h"
#include "support/temp_dir.h"

namespace nw::recordfiles::testing {

class StoreTest : public ::testing::Test {
 public:
  // Records loaded at the standard location before the connection is made.
  virtual std::string Records() const { return ""; }

  void SetUp() override {
    recfile::Location std_loc{dir_.str(), "data", "std"};
    for (const recfile::FileDef& def : recfile::Catalog()) {
      ASSERT_EQ(recfile::CreateFile(std_loc, def.code, def.subfile), 0) << def.code;
    }
    recfile::FixtureResult loaded = recfile::LoadFixture(dir_.str(), "@loc data std\n" + Records());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(recfile::io_setAppPath(dir_.str() + "\\"), 0);
    cls_.vb_io_initFileTable();
    cls_.vb_io_initFieldInfo();
    cls_.vb_io_connect(0, handle_);
    ASSERT_EQ(cls_.vb_io_erc(), 0);
    cls_.vb_io_setup(handle_);
    ASSERT_EQ(cls_.vb_io_erc(), 0);
    mod_.vb_io_setAllHandles(handle_);
    mod_.vb_io_initFileTable();
    mod_.vb_io_initFieldInfo();
  }

  void TearDown() override { recfile::io_disconnect(0, handle_); }

  // Opens a slot in a copy and expects success.
  static void Open(Layer& layer, int16_t slot) {
    layer.vb_io_open(slot, "");
    ASSERT_EQ(layer.vb_io_erc(), 0) << "slot " << slot;
  }

  test::TempDir dir_;
  Layer mod_{Copy::kModule};
  Layer cls_{Copy::kClass};
  int16_t handle_ = 0;
};

}  // namespace nw::recordfiles::testing

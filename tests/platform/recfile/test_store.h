#pragma once
// Test helpers for the record store: a temporary root that is removed afterwards, and blocks
// with a code, a handle and fields set by offset.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/recfile/fcb.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"

namespace nw::recfile::testing {

class TempRoot {
 public:
  TempRoot() {
    char tmpl[] = "/tmp/nwrecfile-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A store loaded from fixture text, with two connections a_ and b_ set up at the standard
// location.
class TwoConnections : public ::testing::Test {
 protected:
  explicit TwoConnections(const char* fixture) : fixture_(fixture) {}
  void SetUp() override {
    FixtureResult loaded = LoadFixture(root_.path(), fixture_);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(io_setAppPath(root_.path()), kOk);
    for (int16_t* h : {&a_, &b_}) {
      ASSERT_EQ(io_connect(0, *h), kOk);
      ASSERT_EQ(io_setup(*h), kOk);
    }
  }
  void TearDown() override {
    io_disconnect(0, a_);
    io_disconnect(0, b_);
  }

  TempRoot root_;
  int16_t a_ = 0;
  int16_t b_ = 0;

 private:
  const char* fixture_;
};

inline FCB MakeFcb(std::string_view code, int16_t subfile = 0, int16_t handle = 0) {
  FCB fcb;
  std::memset(&fcb, 0, sizeof fcb);
  std::memset(fcb.Name, ' ', kNameSize);
  std::memcpy(fcb.Name, code.data(), code.size());
  std::memset(fcb.Buffer, ' ', kBufferSize);
  fcb.SubFile = subfile;
  fcb.Handle = handle;
  return fcb;
}

// Left-justified, blank-padded to len (as the field codec writes text).
inline void Put(FCB& fcb, int offset, int len, std::string_view text) {
  std::memset(fcb.Buffer + offset, ' ', static_cast<size_t>(len));
  std::memcpy(fcb.Buffer + offset, text.data(), std::min<size_t>(text.size(), len));
}

inline std::string Get(const FCB& fcb, int offset, int len) {
  std::string s(fcb.Buffer + offset, static_cast<size_t>(len));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline std::string LastError() {
  std::string text;
  GetError(text);
  return text;
}

}  // namespace nw::recfile::testing

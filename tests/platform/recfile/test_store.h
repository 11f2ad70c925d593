#pragma once
// Test helpers for the record store: a temporary root that is removed afterwards, and blocks
// with a code, a handle and fields set by offset.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/recfile/fcb.h"
#include "platform/recfile/io.h"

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

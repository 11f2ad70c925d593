// The full-text query parser on any text, as a search page hands it over: a query or a
// failure that says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fulltext/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Xapian::Database empty;
  for (int mode = 0; mode < 3; ++mode) {
    std::string error;
    auto parsed = mode == 2 ? nw::fulltext::ParseEnglishQuery(text, empty, &error)
                            : nw::fulltext::ParseFindQuery(text, mode == 1, empty, &error);
    if (!parsed && error.empty()) std::abort();
  }
  return 0;
}

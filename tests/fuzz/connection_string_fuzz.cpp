// Connection strings: any text parses or is refused with the automation error; what a
// connection keeps of a parsed string parses again to the same values, less the password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calvexinary/error.h"
#include "platform/ado/data_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nw::ado::ConnectionString parsed;
  try {
    parsed = nw::ado::ConnectionString::Parse(text);
  } catch (const nw::ComError&) {
    return 0;
  }
  const std::string kept = parsed.WithoutPassword();
  nw::ado::ConnectionString again = nw::ado::ConnectionString::Parse(kept);  // must not throw
  if (again.Get("Password") || again.Get("Pwd")) std::abort();
  if (again.WithoutPassword() != kept) std::abort();
  for (const char* key : {"Provider", "Data Source", "User ID", "Extended Properties"}) {
    if (again.Get(key) != parsed.Get(key)) std::abort();
  }
  return 0;
}

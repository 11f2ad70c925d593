// Base64 of the stored codes: any text comes back from its code less its blanks at the ends;
// any code decodes without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/base64.h"
#include "automation/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string code = nw::Base64Encode(text);
  if (code.size() != (size + 2) / 3 * 4) std::abort();
  if (nw::Base64Decode(code) != nw::Trim(text)) std::abort();
  nw::Base64Decode(text);
  return 0;
}

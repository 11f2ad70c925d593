#include "automation/errno_text.h"

#include <locale.h>
#include <string.h>

namespace nw {

std::string ErrnoText(int err) {
  // One "C" locale object for the process, never freed: any thread may ask at any time.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return "error " + std::to_string(err);
  return ::strerror_l(err, c_locale);
}

}  // namespace nw

#pragma once
// The four result-page members of the sign-on object as data: the kind each walks, the shape
// of its page and its names in failure texts. The page walk and the first page are one
// implementation each, driven by a row of this table.
#include <cstdint>

#include "calvexinary/zelole.h"
#include "native_search/record_kinds.h"

namespace nw::native_search {

// The columns after column 1 (the position).
enum class Layout : uint8_t {
  kDocuments,  // 1 to 8: date, registration, number, file, part, author, abstract
  kBoxes,      // 1 to 5: number, 296/4, description, contents
  kFiles,      // 1 to 5: number, part, 348/4, the four titles joined by " - "
  kFiles2,     // 1 to 9: number, part, 348/4, the four titles, the occurrence lines
};

using Filler = void (clsZELOLE::*)(Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&, Variant&,
                                   Variant&, Variant&, Variant&, Variant&, Variant&);

struct PageMember {
  const char* name;        // "Error in " name " " and the run-time error's description
  const char* check_name;  // "Error in " check_name ": index_check() error. Err = " and the result
  const char* first_page;  // "Error in " first_page ": " on a run-time error of the first page
  const RecordKind& kind;
  Layout layout;
  int32_t last_column;
  bool resets_total;       // vntTotalReturned = 0 at entry (documents); else kept until the end
  Filler filler;           // the public member, which the first page calls
};

extern const PageMember kDocPages;
extern const PageMember kBoxPages;
extern const PageMember kFilePages;
extern const PageMember kFilePages2;

}  // namespace nw::native_search

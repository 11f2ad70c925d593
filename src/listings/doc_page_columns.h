#pragma once
// The columns of a page of documents, as the document listings and searches read them: the
// first kDocSearchColumns of them are the page of every search; the listing adds the rest.
#include <cstddef>

#include "component/statement.h"

namespace nw {

inline const ColumnRead kDocPageColumns[] = {
    CharColumn("doc", "doc_registration", kHex, "rs_doc_registration"),
    CharColumn("doc", "doc_file_no", kHex, "rs_doc_file_no"),
    CharColumn("doc", "doc_file_part_no", kHex, "rs_doc_file_part_no"),
    CharColumn("doc", "doc_internal_no", kHex, "rs_doc_internal_no"),
    // Read at 20 although the column holds 10.
    {"doc_barcode_no", kChar, 20, kHex, "rs_doc_barcode_no"},
    {"doc_date"},
    {"doc_secure", kBare, 0, kHex},
    CharColumn("doc", "doc_no", kHex, "rs_doc_no"),
    {"doc_ipages", kBare, 0, kHex},
    {"doc_author", kBare, 0, kHex},
    {"doc_on_file", kBare, 0, kHex},
    {"doc_abstract1", kBare, 0, kHex},
    {"doc_abstract2", kBare, 0, kHex},
    CharColumn("doc", "doc_sec", kTrim),
    {"doc_disposal", kBare, 0, kHex},
    {"doc_record_category", kBare, 0, kHex},
    {"doc_media_type", kBare, 0, kHex},
    {"doc_format", kBare, 0, kHex},
    {"doc_originating_org", kBare, 0, kHex},
};
inline constexpr size_t kDocSearchColumns = 14;
inline constexpr size_t kDocInternalNoColumn = 3;

}  // namespace nw

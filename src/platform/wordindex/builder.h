#pragma once
// The index builder: fills WORD and MATR of one location from the texts the result pages check
// (field 0 file titles and occurrences, 1 document abstracts, 2 document authors, 3 box
// descriptions with their contents), keyed by the records' internal numbers. Stop words are not
// applied: they are a setting of each search.
#include <cstdint>

#include "platform/recfile/fcb.h"
#include "platform/recfile/location.h"

namespace nw::wordindex {

// kind -1 every kind, 0 files, 1 or 2 documents, 3 boxes; `flags` is not used. The sources are
// opened beside `matr`; with kind -1 a source file missing at the location is passed over.
// Replaces the postings of the rebuilt fields in one transaction. Answers a record-store status.
int16_t index_begin(int16_t kind, recfile::FCB& matr, recfile::FCB& word, int16_t flags);

// Creates WORD and MATR at the location when missing and indexes every kind there.
int16_t BuildIndex(const recfile::Location& location);

}  // namespace nw::wordindex

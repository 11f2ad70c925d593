// Sorted order of search results: the sort scans hand the record sort one fixed-length record
// per accepted hit (the key padded to its width W, then the internal number as 8 digits), the
// first-page methods read them back into vntSortArray, which the client carries from page to
// page, and the page fillers step through it with Sort_Next.
#include <algorithm>

#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "native_search/record_kinds.h"
#include "native_search/sort_calls.h"
#include "native_search/text_rules.h"
#include "platform/sort/sort.h"
#include "platform/wordindex/word_index.h"
#include "record_files/layer.h"

namespace nw {

namespace native_search {
// Initialised by position, so the order must follow SortCalls: begin, release, next, end. The four
// signatures differ, so a swapped pair does not compile. External linkage comes from the extern
// declaration in sort_calls.h.
const SortCalls kSortLibrary{sort::sort_begin, sort::sort_release, sort::sort_return, sort::sort_end};
}  // namespace native_search

namespace {

using native_search::FieldText;
using native_search::FieldValue;
using native_search::KeyForm;
using native_search::RecordKind;
using native_search::SortKey;

// Must agree with the eight zeros of the format in Record2Sort, since the record length given to
// the sort is the key width plus this.
constexpr int32_t kNumberWidth = 8;
constexpr const char* kCantSort = "Can't sort records.";

// Criteria must hold an array; the slot indexes come from the record kind.
const Variant& Slot(const Variant& criteria, int i) { return criteria.array().at({i}); }

// The key of a selector; null for 0 and for a selector outside the kind's table.
const SortKey* KeyOf(const RecordKind& kind, int16_t selector) {
  // Checked before the cast below, where 0 or a negative selector would turn into a huge index.
  // Selector 1 is the first entry of the table.
  if (selector < 1 || selector > static_cast<int>(kind.sort_keys.size())) return nullptr;
  return &kind.sort_keys[static_cast<size_t>(selector - 1)];
}

// The key text of the record in the buffer.
std::string KeyText(recordfiles::Layer& layer, const SortKey& key) {
  switch (key.form) {
    case KeyForm::kText:
      return FieldText(layer, key.fields[0]);
    case KeyForm::kDate: {
      const Variant d = FieldValue(layer, key.fields[0]);
      // Year first, so that text order is also date order: 5 March 2024 gives 20240305. A field
      // without a date gives an empty key, which Record2Sort pads to blanks.
      return d.type() == VarType::kDate ? Format(d, "yyyymmdd") : "";
    }
    case KeyForm::kOnFile:
      // The third field is a flag: exactly "Y" takes the key from the first field, anything else
      // from the second.
      return FieldText(layer, FieldText(layer, key.fields[2]) == "Y" ? key.fields[0] : key.fields[1]);
    case KeyForm::kJoined: {
      std::string text;
      // Each part loses its trailing blanks and no separator is put between them, so "AB  " and
      // "12" give "AB12".
      for (recordfiles::Field f : key.fields) text += RTrim(FieldText(layer, f));
      return text;
    }
  }
  return "";
}

}  // namespace

// Both the filling and the read-back fetch their calls here, so a table set in sort_ serves a
// whole sort from begin to end.
const native_search::SortCalls& clsZELOLE::Sorter() const { return sort_ ? *sort_ : native_search::kSortLibrary; }

int16_t clsZELOLE::SortSelector(const RecordKind& kind, const Variant& criteria) {
  return CInt(Slot(criteria, kind.selector_slot));
}

std::string clsZELOLE::CutNotice() {
  return "Only first " + std::to_string(MaxSortRec()) + " records are available for viewing in sorted order.";
}

// Leaves its result in SortRec_ and reports faults through message. A record that cannot be read
// is no fault: message stays empty and SortRec_ stays blank, which FillSortBuffer takes as the
// sign to pass the hit over.
void clsZELOLE::Record2Sort(const RecordKind& kind, int32_t number, const Variant& criteria, Variant& message) {
  message = Variant("");
  try {
    // Wipes the record before, so neither a failed read nor a shorter record can leave old
    // characters behind.
    std::fill(SortRec_.begin(), SortRec_.end(), ' ');
    layer_->vb_io_setfield(kind.number, Variant(number));
    layer_->vb_io_read(kind.file, kind.key, 0);
    if (layer_->vb_io_erc() != 0) return;
    const SortKey* key = KeyOf(kind, SortSelector(kind, criteria));
    const size_t width = key ? static_cast<size_t>(key->width) : 0;
    std::string record = key ? KeyText(*layer_, *key) : "";
    // Pads a short key and cuts a long one, so that the number starts at the same column in every
    // record of a sort. With width 10, key "SMITH" and number 123, the record is "SMITH", five
    // blanks, then "00000123". Selector 0 has width 0 and leaves the number alone.
    record.resize(width, ' ');
    record += Format(Variant(number), "00000000");
    // The buffer grows here but is not shrunk; characters past the record are the blanks filled in
    // above.
    if (SortRec_.size() < record.size()) SortRec_.resize(record.size(), ' ');
    SortRec_.replace(0, record.size(), record);
  } catch (...) {
    message = Variant(std::string("Error in ") + kind.name + "_Record2Sort " +
                      AsComError(std::current_exception()).description());
  }
}

// Walks the hits in hits_, offers each to AcceptRecord and releases the accepted ones to the sort.
// On success the sort stays open and SortedList must follow, because it reads the records back and
// ends the sort. On failure the sort is ended here and message tells why.
void clsZELOLE::FillSortBuffer(const RecordKind& kind, int16_t limit, const Variant& criteria,
                               const Variant& userSecure, const Variant& dbName, Variant& success, Variant& message) {
  success = Variant(false);
  const native_search::SortCalls& sorter = Sorter();
  // A failed scan ends the sort; a successful one leaves it for the read-back.
  OnExit ending([&] {
    if (!(success == Variant(true))) sorter.end();
  });
  if (kind.standard_location) ToStandardLocation();
  OnExit back([&] {
    if (kind.standard_location) BackToDatabase();
  });
  try {
    const Variant& selector_slot = Slot(criteria, kind.selector_slot);
    const int16_t selector = SortSelector(kind, criteria);
    const SortKey* key = KeyOf(kind, selector);
    // Selector 0 is valid and sorts by internal number alone; only a nonzero selector without a
    // table entry is refused.
    if (!key && selector != 0) {
      message = Variant(std::string("Error in ") + kind.name + "_FillSortBuffer: unknown sort selector " +
                        CStr(selector_slot));
      return;
    }
    const int32_t length = (key ? key->width : 0) + kNumberWidth;
    // SortedList relies on this to find the number behind the key. A key of width 30 gives length
    // 38 and SortKeyLen_ 30.
    SortKeyLen_ = length - kNumberWidth;
    if (sorter.begin(length, CInt(Slot(criteria, kind.order_slot))) != 0) {
      message = Variant(kCantSort);
      return;
    }
    message = Variant("Sorting search results...");
    int32_t position = 0;
    int16_t count = 0;  // hits examined, rejected ones included
    for (;;) {
      // Position goes in as the last hit and comes out as the next one; zero or below ends the
      // walk.
      wordindex::index_next(hits_, position);
      if (position <= 0) break;
      // Limit only switches the cut on; its value is not compared. The test comes after a further
      // hit was found, so exactly MaxSortRec() hits bring no notice. Rejected hits count too, so a
      // cut sort may hold fewer records than the notice names. The cut still ends in success, with
      // the notice in message.
      if (limit != 0 && count == MaxSortRec()) {
        message = Variant(CutNotice());
        break;
      }
      const bool accepted = AcceptRecord(kind, Variant(position), userSecure, dbName, criteria, message);
      // Any text in message counts as a fault and ends the scan with success still false, so the
      // sort is ended on the way out.
      if (!IsBlank(CStr(message))) return;
      if (!accepted) {
        ++count;
        continue;
      }
      Record2Sort(kind, position, criteria, message);
      if (!IsBlank(CStr(message))) return;
      // A hit that could not be read again is passed over without counting.
      if (IsBlankOrNul(SortRec_)) continue;
      if (sorter.release(SortRec_) != 0) {
        message = Variant(kCantSort);
        return;
      }
      ++count;
    }
    success = Variant(true);
  } catch (...) {
    message = Variant(std::string("Error in ") + kind.name + "_FillSortBuffer");
  }
}

// Needs a successful FillSortBuffer before it, for the open sort and for SortKeyLen_. The sort is
// ended however this returns, so the list can be read back once per fill.
void clsZELOLE::SortedList(Variant& vntSortArray, Variant& message) {
  const native_search::SortCalls& sorter = Sorter();
  OnExit ending([&] { sorter.end(); });
  vntSortArray = Variant(SafeArray::Vector(0, 0));
  SafeArray& list = vntSortArray.array();
  // Here nonzero means a record was delivered and 0 that none is left, the reverse of begin and
  // release, where 0 is success.
  for (int16_t count = 0; sorter.next(SortRec_) != 0;) {
    // One record more than the maximum has already been fetched at this point, so the notice
    // appears only when something is really left out.
    if (count == MaxSortRec()) {
      message = Variant(CutNotice());
      break;
    }
    // Mid counts from 1, so the number starts at SortKeyLen_ + 1; Trim drops blanks left in a
    // longer buffer.
    list.at({count}) = Variant(Trim(Mid(SortRec_, SortKeyLen_ + 1)));
    ++count;
    // Makes room for the next number, so the list always ends in one unfilled element. Three
    // records give elements 0 to 2 and an upper bound of 3; no records give a single unfilled
    // element.
    list.RedimPreserve(count);
  }
}

bool clsZELOLE::Sort_Next(Variant& position, Variant& message, const Variant& vntSortArray) {
  // Where the walk was, for the fault text: -2 before it starts, -1 at the first element, else
  // the loop index; the text is built only when a fault needs it.
  int32_t at = -2, last = 0;
  try {
    // A blank or zero position starts the walk at the first element.
    if (Val(CStr(position)) == 0) {
      at = -1;
      position = vntSortArray.array().at({0});
      return true;
    }
    const SafeArray& list = vntSortArray.array();
    last = list.ubound();
    const std::string wanted = Format(position, "00000000");
    // Stops before the trailing unfilled element, so i + 1 is always within the list. With
    // 00000007, 00000012 and the unfilled element, position 7 moves to 00000012, and 12 moves to
    // the unfilled one.
    for (int32_t i = 0; i < last; ++i) {
      at = i;
      if (native_search::StrEqualCI(CStr(list.at({i})), wanted)) {
        position = list.at({i + 1});
        return true;
      }
    }
    // A number that is not in the list gives zeros and still returns true; false is kept for
    // faults.
    position = Variant("00000000");
    return true;
  } catch (...) {
    // The order of the tests matters: until the upper bound is read, last is 0 and last - 1 equals
    // the -1 of the first-element case.
    const std::string trace = at == -2       ? ""
                              : at == -1     ? "vntSortArray(0)"
                              : at == last - 1 ? "intCounter = ubound(vntSortArray)"
                                               : std::to_string(at) + " in loop" + std::to_string(last);
    message = Variant("Error in Sort_Next " + AsComError(std::current_exception()).description() + " " + trace);
    return false;
  }
}

// ---- The public members, one per kind of record ----

using native_search::kBoxes;
using native_search::kDocuments;
using native_search::kFiles;

void clsZELOLE::DOC_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure,
                                   const Variant& dbName, Variant& success, Variant& message) {
  FillSortBuffer(kDocuments, limit, criteria, userSecure, dbName, success, message);
}
void clsZELOLE::BOX_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure,
                                   const Variant& dbName, Variant& success, Variant& message) {
  FillSortBuffer(kBoxes, limit, criteria, userSecure, dbName, success, message);
}
void clsZELOLE::FILE_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure,
                                    const Variant& dbName, Variant& success, Variant& message) {
  FillSortBuffer(kFiles, limit, criteria, userSecure, dbName, success, message);
}

// After these calls the caller finds the record in SortRec_, and must check it for blanks, since
// an unread record leaves message empty.
void clsZELOLE::DOC_Record2Sort(int32_t number, const Variant& criteria, Variant& message) {
  Record2Sort(kDocuments, number, criteria, message);
}
void clsZELOLE::BOX_Record2Sort(int32_t number, const Variant& criteria, Variant& message) {
  Record2Sort(kBoxes, number, criteria, message);
}
void clsZELOLE::FILE_Record2Sort(int32_t number, const Variant& criteria, Variant& message) {
  Record2Sort(kFiles, number, criteria, message);
}

}  // namespace nw

// Record restriction: whether one candidate of a search meets the caller's criteria array
// (codes, a place, inclusive date ranges), tested in the kind's order so that the location
// lookup runs only after the text tests passed. True from X_Restrict means "left out".
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/literals.h"
#include "native_search/record_kinds.h"
#include "native_search/text_rules.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using native_search::Comparison;
using native_search::DatePair;
using native_search::FieldText;
using native_search::Place;
using native_search::RecordKind;
using native_search::TextSlot;

// Slot i of a criteria array (absolute index: error 9 when it is missing, 13 when the
// criteria are no array).
const Variant& Slot(const Variant& criteria, int i) { return criteria.array().at({i}); }

// A text or location slot holding "*ALL", in any letter case and with blanks around, is open.
bool IsOpenText(const Variant& v) { return UCase(Trim(CStr(v))) == "*ALL"; }

// Only a single blank opens a date bound: "" and two blanks are dates that fail to convert.
bool IsOpenBound(const Variant& v) { return v.isString() && v.str() == " "; }

std::string FaultText(const RecordKind& kind, const char* routine) {
  return std::string("Error in ") + kind.name + routine + " " + AsComError(std::current_exception()).description();
}

bool SameCode(const TextSlot& t, const std::string& field, const std::string& wanted) {
  if (t.comparison == Comparison::kCodeB) return native_search::StrEqualCI(field, wanted);
  return UCase(RTrim(field)) == UCase(RTrim(wanted));
}

}  // namespace

Variant clsZELOLE::SafeDateValue(const std::string& text) {
  std::optional<Date> d = ParseDate(text);
  if (!d) return Variant(" ");
  try {
    const DateParts p = SplitDate(*d);
    return Variant(MakeDate(p.year, p.month, p.day));
  } catch (...) {
    return Variant(" ");
  }
}

int16_t clsZELOLE::IsBlankOrNul(const std::string& text) {
  if (Trim(text).empty()) return -1;
  for (char c : text) {
    if (c != '\0') return 0;
  }
  return -1;
}

int16_t clsZELOLE::NoRestriction(const RecordKind& kind, const Variant& criteria, Variant& message) {
  message = Variant("");
  try {
    for (const TextSlot& t : kind.texts) {
      if (!IsOpenText(Slot(criteria, t.slot))) return 0;
    }
    if (kind.location_slot >= 0 && !IsOpenText(Slot(criteria, kind.location_slot))) return 0;
    for (int i = kind.first_date_slot(); i < kind.selector_slot; ++i) {
      if (!IsOpenBound(Slot(criteria, i))) return 0;
    }
    return 1;
  } catch (...) {
    message = Variant(FaultText(kind, "_No_Restriction"));
    return 0;
  }
}

bool clsZELOLE::Restricted(const RecordKind& kind, const Variant& dbName, const Variant& criteria, Variant& message,
                           bool* fault) {
  message = Variant("");
  if (fault) *fault = false;
  try {
    // Nothing restricts: no field is read.
    if (NoRestriction(kind, criteria, message) > 0) return false;
    for (const TextSlot& t : kind.texts) {
      const Variant& wanted = Slot(criteria, t.slot);
      if (IsOpenText(wanted)) continue;
      if (!SameCode(t, FieldText(*layer_, t.field), CStr(wanted))) return true;
    }
    if (kind.location_slot >= 0) {
      const Variant& wanted = Slot(criteria, kind.location_slot);
      if (!IsOpenText(wanted)) {
        std::string place = kind.place == Place::kBox ? BOX_CurrentLocation() : FILE_CurrentLocation(dbName);
        if (IsBlank(place)) place = "REGISTRY";
        if (!native_search::StrEqualCI(place, CStr(wanted))) return true;
      }
    }
    for (const DatePair& pair : kind.dates) {
      const Variant& from = Slot(criteria, pair.from);
      const Variant& to = Slot(criteria, pair.from + 1);
      std::optional<Variant> dated;  // the record's date, read once a bound is set
      // Fails when the bound is set and the record has no date or lies on its wrong side. The
      // bound is converted first, so a bad one is a fault whatever the record holds.
      auto outside = [&](const Variant& bound, bool is_from) {
        if (IsOpenBound(bound)) return false;
        const Date limit = CDate(bound);
        if (!dated) dated = SafeDateValue(FieldText(*layer_, pair.field));
        if (dated->type() != VarType::kDate) return true;
        return is_from ? limit.serial > dated->date().serial : limit.serial < dated->date().serial;
      };
      if (outside(from, true) || outside(to, false)) return true;
    }
    return false;
  } catch (...) {
    message = Variant(FaultText(kind, "_Restrict"));
    if (fault) *fault = true;
    return true;
  }
}

// The user-security value is not read: the record security tests are not part of a search.
bool clsZELOLE::AcceptRecord(const RecordKind& kind, const Variant& number, const Variant& /*userSecure*/,
                             const Variant& dbName, const Variant& criteria, Variant& message) {
  message = Variant("");
  try {
    if (!(CDbl(number) > 0)) return false;
    if (!ReadCandidate(kind, number)) return false;
    return !Restricted(kind, dbName, criteria, message);
  } catch (...) {
    message = Variant(FaultText(kind, "_AcceptRecord"));
    return false;
  }
}

// ---- The public members, one per kind of record ----

using native_search::kBoxes;
using native_search::kDocuments;
using native_search::kFiles;

Variant clsZELOLE::DOC_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                                    const Variant& criteria, Variant& message) {
  return Variant(AcceptRecord(kDocuments, number, userSecure, dbName, criteria, message));
}
Variant clsZELOLE::BOX_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                                    const Variant& criteria, Variant& message) {
  return Variant(AcceptRecord(kBoxes, number, userSecure, dbName, criteria, message));
}
Variant clsZELOLE::FILE_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                                     const Variant& criteria, Variant& message) {
  return Variant(AcceptRecord(kFiles, number, userSecure, dbName, criteria, message));
}

int16_t clsZELOLE::DOC_Restrict(const Variant& dbName, const Variant& criteria, Variant& message) {
  return Restricted(kDocuments, dbName, criteria, message) ? -1 : 0;
}
int16_t clsZELOLE::BOX_Restrict(const Variant& dbName, const Variant& criteria, Variant& message) {
  return Restricted(kBoxes, dbName, criteria, message) ? -1 : 0;
}
int16_t clsZELOLE::FILE_Restrict(const Variant& dbName, const Variant& criteria, Variant& message) {
  return Restricted(kFiles, dbName, criteria, message) ? -1 : 0;
}

int16_t clsZELOLE::DOC_No_Restriction(const Variant& criteria, Variant& message) {
  return NoRestriction(kDocuments, criteria, message);
}
int16_t clsZELOLE::BOX_No_Restriction(const Variant& criteria, Variant& message) {
  return NoRestriction(kBoxes, criteria, message);
}
int16_t clsZELOLE::FILE_No_Restriction(const Variant& criteria, Variant& message) {
  return NoRestriction(kFiles, criteria, message);
}

}  // namespace nw

#pragma once
// Test access to the sign-on object's private search routines (locations, restriction,
// security tests, sorted order): the one friend of clsZELOLE, which picks each routine by the
// kind of record as the public DOC_, BOX_ and FILE_ members do.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calvexinary/zelole.h"
#include "native_search/sort_calls.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw::test {

enum class Kind { kDoc, kBox, kFile };

struct ZelolePrivate {
  // ---- Locations ----
  static std::string FILE_CurrentLocation(clsZELOLE& z, const Variant& db) { return z.FILE_CurrentLocation(db); }
  static std::string BOX_CurrentLocation(clsZELOLE& z) { return z.BOX_CurrentLocation(); }
  static std::string DOC_CurrentLocation(clsZELOLE& z, const Variant& db) { return z.DOC_CurrentLocation(db); }
  static void FILE_BoxNumber(clsZELOLE& z, const std::string& file, const std::string& part, std::string& box,
                             const Variant& db) {
    z.FILE_BoxNumber(file, part, box, db);
  }
  static void DOC_BoxNumber(clsZELOLE& z, const std::string& registration, std::string& box, const Variant& db) {
    z.DOC_BoxNumber(registration, box, db);
  }
  static void CheckFilePath(Variant& path, Variant& add, Variant& success, Variant& message) {
    clsZELOLE::CheckFilePath(path, add, success, message);
  }

  // ---- Restriction ----
  static Variant AcceptRecord(clsZELOLE& z, Kind k, const Variant& number, const Variant& user, const Variant& db,
                              const Variant& criteria, Variant& message) {
    switch (k) {
      case Kind::kDoc: return z.DOC_AcceptRecord(number, user, db, criteria, message);
      case Kind::kBox: return z.BOX_AcceptRecord(number, user, db, criteria, message);
      case Kind::kFile: break;
    }
    return z.FILE_AcceptRecord(number, user, db, criteria, message);
  }
  static int16_t Restrict(clsZELOLE& z, Kind k, const Variant& db, const Variant& criteria, Variant& message) {
    switch (k) {
      case Kind::kDoc: return z.DOC_Restrict(db, criteria, message);
      case Kind::kBox: return z.BOX_Restrict(db, criteria, message);
      case Kind::kFile: break;
    }
    return z.FILE_Restrict(db, criteria, message);
  }
  static int16_t NoRestriction(clsZELOLE& z, Kind k, const Variant& criteria, Variant& message) {
    switch (k) {
      case Kind::kDoc: return z.DOC_No_Restriction(criteria, message);
      case Kind::kBox: return z.BOX_No_Restriction(criteria, message);
      case Kind::kFile: break;
    }
    return z.FILE_No_Restriction(criteria, message);
  }
  static Variant SafeDateValue(const std::string& text) { return clsZELOLE::SafeDateValue(text); }
  static int16_t IsBlankOrNul(const std::string& text) { return clsZELOLE::IsBlankOrNul(text); }

  // ---- Security tests: each answer as a Variant, as the member gives it ----
  static Variant CodeRestrict(clsZELOLE& z, Kind k) {
    switch (k) {
      case Kind::kDoc: return z.DOC_CodeRestrict(Variant());
      case Kind::kBox: return Variant(z.BOX_CodeRestrict(Variant()));
      case Kind::kFile: break;
    }
    return z.FILE_CodeRestrict(Variant());
  }
  static Variant LevelRestrict(clsZELOLE& z, Kind k, const Variant& level) {
    switch (k) {
      case Kind::kDoc: return z.DOC_LevelRestrict(level);
      case Kind::kBox: return Variant(z.BOX_LevelRestrict(level));
      case Kind::kFile: break;
    }
    return z.FILE_LevelRestrict(level);
  }
  static std::vector<int32_t>& UserSecCodes() { return clsZELOLE::UserSecCodes(); }

  // ---- Sorted order ----
  static void FillSortBuffer(clsZELOLE& z, Kind k, int16_t limit, const Variant& criteria, const Variant& user,
                             const Variant& db, Variant& success, Variant& message) {
    switch (k) {
      case Kind::kDoc: return z.DOC_FillSortBuffer(limit, criteria, user, db, success, message);
      case Kind::kBox: return z.BOX_FillSortBuffer(limit, criteria, user, db, success, message);
      case Kind::kFile: break;
    }
    z.FILE_FillSortBuffer(limit, criteria, user, db, success, message);
  }
  static void Record2Sort(clsZELOLE& z, Kind k, int32_t number, const Variant& criteria, Variant& message) {
    switch (k) {
      case Kind::kDoc: return z.DOC_Record2Sort(number, criteria, message);
      case Kind::kBox: return z.BOX_Record2Sort(number, criteria, message);
      case Kind::kFile: break;
    }
    z.FILE_Record2Sort(number, criteria, message);
  }
  static void SortedList(clsZELOLE& z, Variant& list, Variant& message) { z.SortedList(list, message); }
  static void Sort_Next(clsZELOLE& z, Variant& position, Variant& message, const Variant& list) {
    z.Sort_Next(position, message, list);
  }
  static const std::string& SortRec(const clsZELOLE& z) { return z.SortRec_; }
  static int32_t SortKeyLen(const clsZELOLE& z) { return z.SortKeyLen_; }
  // The sort the scans call; null puts the record sort back.
  static void UseSort(clsZELOLE& z, const native_search::SortCalls* calls) { z.sort_ = calls; }
};

// Reads the record with the internal number into its kind's buffer (DOCS by key 1, BOX and FILE
// by key 2); the store's status.
inline int16_t ReadByNumber(clsZELOLE& z, Kind k, int32_t number) {
  using recordfiles::Field;
  recordfiles::Layer& l = z.layer();
  const Field field = k == Kind::kDoc ? Field::DOCS_24_8 : k == Kind::kBox ? Field::BOX_268_8 : Field::FILE_84_8;
  l.vb_io_setfield(field, Variant(number));
  l.vb_io_read(k == Kind::kDoc ? recordfiles::kDOCS : k == Kind::kBox ? recordfiles::kBOX : recordfiles::kFILE,
               k == Kind::kDoc ? 1 : 2, 0);
  return l.vb_io_erc();
}

// A criteria array of the kind that restricts nothing: "*ALL" in the text and location slots,
// " " in the date slots, selector and order 0; then `set` written over it.
inline Variant Criteria(Kind k, std::initializer_list<std::pair<int, Variant>> set = {}) {
  const int slots = k == Kind::kDoc ? 19 : k == Kind::kBox ? 20 : 17;
  const int first_date = k == Kind::kBox ? 4 : 3;
  SafeArray a = SafeArray::Vector(0, slots - 1);
  for (int i = 0; i < slots; ++i) {
    a.at({i}) = i < first_date ? Variant("*ALL") : i < slots - 2 ? Variant(" ") : Variant(int16_t{0});
  }
  for (const auto& [slot, value] : set) a.at({slot}) = value;
  return Variant(std::move(a));
}

}  // namespace nw::test

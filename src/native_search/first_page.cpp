// The first page of a search: both sets opened, the limit of sorted records read, the accepted
// hits put into sorted order when the criteria ask for it, then the kind's page filler from
// the start. A page without rows says why; a page cut by the limit says so again after the
// filler's restriction emptied the message.
#include "automation/convert.h"
#include "component/failure.h"
#include "component/literals.h"
#include "native_search/page_members.h"
#include "native_search/text_rules.h"

namespace nw {

namespace {

using native_search::PageMember;
using native_search::Place;
using native_search::RecordKind;

constexpr const char* kAllEliminated = "All records in the initial estimate were eliminated";
constexpr const char* kNonePassed = "No record passed the restriction criteria";

}  // namespace

void clsZELOLE::FirstPage(const PageMember& m, Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                          Variant& criteria, Variant& vntTotalReturned, Variant& vntElim, Variant& page,
                          Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSortArray, Variant& vntSuccess,
                          Variant& vntMessage) {
  const RecordKind& kind = m.kind;
  vntSuccess = Variant(false);
  vntMessage = Variant("");
  try {
    Variant box_label, search_label;
    const int16_t box_status = OpenBoxSearchFiles(box_label);
    // A failed box open leaves the slots at the standard location; the search set is the
    // database's whatever it answered.
    BackToDatabase();
    const int16_t search_status = OpenSearchFiles(search_label);
    if (kind.standard_location ? box_status != 0 : search_status != 0) {
      vntMessage = kind.standard_location ? box_label : search_label;
      return;
    }
    // File parts are placed through their boxes when the location slot restricts.
    if (kind.place == Place::kFile && box_status != 0 &&
        !native_search::StrEqualCI(CStr(criteria.array().at({kind.location_slot})), "*ALL")) {
      vntMessage = box_label;
      return;
    }
    GetMaxSortRec();

    bool cut = false;
    if (SortSelector(kind, criteria) != 0) {
      FillSortBuffer(kind, -1, criteria, vntUserSecure, Variant(UCase(Trim(CStr(vntDBName)))), vntSuccess,
                     vntMessage);
      if (!(vntSuccess == Variant(true))) return;
      // Not done until the page is.
      vntSuccess = Variant(false);
      cut = vntMessage == Variant(CutNotice());
      SortedList(vntSortArray, vntMessage);
      cut = cut || vntMessage == Variant(CutNotice());
    } else {
      vntSortArray = Variant(SafeArray::Vector(0, 0));
    }

    // The filler opens its own set again.
    if (kind.standard_location) {
      CloseBoxSearchFiles();
    } else {
      CloseSearchFiles();
    }
    Variant start(int16_t{0});
    (this->*m.filler)(start, vntTotalNeed, vntUserSecure, vntDBName, criteria, vntSortArray, vntTotalReturned,
                      vntElim, page, vntPrevPage, vntNextPage, vntSuccess, vntMessage);
    if (!(vntSuccess == Variant(true))) return;
    vntSuccess = Variant(false);

    if (CLng(vntTotalReturned) == 0) {
      const int16_t open = NoRestriction(kind, criteria, vntMessage);
      // Criteria it cannot read are a failure, not a page that nothing passed.
      if (!IsBlank(CStr(vntMessage))) return;
      vntMessage = Variant(open > 0 ? kAllEliminated : kNonePassed);
    } else if (cut) {
      vntMessage = Variant(CutNotice());
    }
    vntSuccess = Variant(true);
  } catch (...) {
    vntSuccess = Variant(false);
    vntMessage =
        Variant(std::string("Error in ") + m.first_page + ": " + AsComError(std::current_exception()).description());
  }
}

// ---- The public members ----

using native_search::kBoxPages;
using native_search::kDocPages;
using native_search::kFilePages;
using native_search::kFilePages2;

void clsZELOLE::GetDocSearchResults(Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                                    Variant& vntDSType, Variant& vntTotalReturned, Variant& vntElim,
                                    Variant& vntDocResult, Variant& vntPrevPage, Variant& vntNextPage,
                                    Variant& vntSortArray, Variant& vntSuccess, Variant& vntMessage) {
  FirstPage(kDocPages, vntTotalNeed, vntUserSecure, vntDBName, vntDSType, vntTotalReturned, vntElim, vntDocResult,
            vntPrevPage, vntNextPage, vntSortArray, vntSuccess, vntMessage);
}

void clsZELOLE::GetBoxSearchResults(Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                                    Variant& vntBSType, Variant& vntTotalReturned, Variant& vntElim,
                                    Variant& vntBoxResult, Variant& vntPrevPage, Variant& vntNextPage,
                                    Variant& vntSortArray, Variant& vntSuccess, Variant& vntMessage) {
  FirstPage(kBoxPages, vntTotalNeed, vntUserSecure, vntDBName, vntBSType, vntTotalReturned, vntElim, vntBoxResult,
            vntPrevPage, vntNextPage, vntSortArray, vntSuccess, vntMessage);
}

void clsZELOLE::GetFileSearchResults(Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                                     Variant& vntFSType, Variant& vntTotalReturned, Variant& vntElim,
                                     Variant& vntFileResult, Variant& vntPrevPage, Variant& vntNextPage,
                                     Variant& vntSortArray, Variant& vntSuccess, Variant& vntMessage) {
  FirstPage(kFilePages, vntTotalNeed, vntUserSecure, vntDBName, vntFSType, vntTotalReturned, vntElim, vntFileResult,
            vntPrevPage, vntNextPage, vntSortArray, vntSuccess, vntMessage);
}

void clsZELOLE::GetFileSearchResults2(Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                                      Variant& vntFSType, Variant& vntTotalReturned, Variant& vntElim,
                                      Variant& vntFileResult, Variant& vntPrevPage, Variant& vntNextPage,
                                      Variant& vntSortArray, Variant& vntSuccess, Variant& vntMessage) {
  FirstPage(kFilePages2, vntTotalNeed, vntUserSecure, vntDBName, vntFSType, vntTotalReturned, vntElim,
            vntFileResult, vntPrevPage, vntNextPage, vntSortArray, vntSuccess, vntMessage);
}

}  // namespace nw

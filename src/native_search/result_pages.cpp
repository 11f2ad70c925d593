// The result pages: one walk over the candidates of the last estimate (its hit list, or the
// sorted list the first page made) that reads each record, leaves out the unreadable, withheld,
// rejected and no longer matching ones and fills a row of the member's page from the rest, then
// looks ahead for one more readable record to tell where the next page starts.
#include "native_search/page_members.h"

#include "automation/convert.h"
#include "component/failure.h"
#include "component/on_exit.h"
#include "platform/recfile/io.h"
#include "platform/wordindex/word_index.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw {

namespace native_search {

const PageMember kDocPages{"DOC_Fill_Up",          "DOC_Fill_Up",   "GetDocSearchResults", kDocuments,
                           Layout::kDocuments,     8,               true,                  &clsZELOLE::DOC_Fill_Up};
const PageMember kBoxPages{"BOX_Fill_Up",  "BOX_Fill_Up", "GetBOXSearchResults", kBoxes, Layout::kBoxes, 5, false,
                           &clsZELOLE::BOX_Fill_Up};
const PageMember kFilePages{"FILE_Fill_Up",  "File_Fill_Up", "GetFileSearchResults", kFiles, Layout::kFiles, 5,
                            false,           &clsZELOLE::FILE_Fill_Up};
const PageMember kFilePages2{"FILE_Fill_Up2", "File_Fill_Up", "GetFileSearchResults", kFiles, Layout::kFiles2, 9,
                             false,           &clsZELOLE::FILE_Fill_Up2};

}  // namespace native_search

namespace {

using native_search::Layout;
using native_search::PageMember;
using native_search::RecordKind;
using recordfiles::Field;

constexpr const char* kLineBreak = "\r\n";
constexpr const char* kLineJoin = " - ";

// A position names a candidate when it is more than 0 as a number; Empty and Null name none, a
// text that is no number is a type mismatch.
bool IsCandidate(const Variant& position) {
  if (position.isEmpty() || position.isNull()) return false;
  return CDbl(position) > 0;
}

// The counters are Integers: one more past 32767 is an overflow.
void CountOne(int16_t& n) {
  if (n == INT16_MAX) RaiseError(kErrOverflow);
  ++n;
}

double RowsWanted(const Variant& total_need) { return total_need.isEmpty() ? 0 : CDbl(total_need); }

}  // namespace

bool clsZELOLE::Advance(bool sorted, Variant& position, Variant& message, const Variant& vntSortArray) {
  if (sorted) return Sort_Next(position, message, vntSortArray);
  // The hit list has no cursor of its own: the position passed says where to go on.
  int32_t pos = CLng(position);
  wordindex::index_next(hits_, pos);
  position = Variant(pos);
  return true;
}

bool clsZELOLE::ReadCandidate(const RecordKind& kind, const Variant& position) {
  // A number too long for the field is refused by the class copy, and the read then finds nothing.
  layer_->vb_io_setfield(kind.number, position);
  layer_->vb_io_read(kind.file, kind.key, 0);
  return layer_->vb_io_erc() == 0;
}

std::string clsZELOLE::FillRow(const PageMember& m, SafeArray& page, int32_t row, const Variant& position,
                               Variant& message) {
  auto field = [&](Field f) { return native_search::FieldValue(*layer_, f); };
  auto text = [&](Field f) {
    const Variant v = field(f);
    return v.isString() ? RTrim(v.str()) : RTrim(CStr(v));  // a text field without a copy in between
  };
  auto put = [&](int32_t column, Variant v) { page.at({column, row}) = std::move(v); };

  put(1, Variant(Trim(CStr(position))));
  switch (m.layout) {
    case Layout::kDocuments: {
      Variant date = field(Field::DOCS_85_4);
      put(2, date.type() == VarType::kDate ? std::move(date) : Variant(" "));
      put(3, Variant(text(Field::DOCS_588_10)));
      put(4, Variant(CLng(field(Field::DOCS_627_4))));
      std::string file = text(Field::DOCS_0_20);
      // "0000" and a leading Chr(254) mark a document held on no file.
      if (Trim(file) == "0000" || (!file.empty() && file[0] == '\xFE')) file.clear();
      put(5, Variant(std::move(file)));
      put(6, Variant(text(Field::DOCS_615_4)));
      const std::string author = text(Field::DOCS_32_50);
      const std::string abstract = Replace(text(Field::DOCS_109_335), kLineBreak, kLineJoin);
      put(7, Variant(author));
      put(8, Variant(abstract));
      return "\x02" + RTrim(abstract) + "\x03" + RTrim(author);
    }
    case Layout::kBoxes: {
      put(2, Variant(text(Field::BOX_0_20)));
      put(3, Variant(text(Field::BOX_296_4)));
      const std::string description = Replace(text(Field::BOX_40_200), kLineBreak, kLineJoin);
      put(4, Variant(description));
      // The contents are gathered only when the section the box names has a record.
      layer_->vb_io_setfield(Field::CONT_0_8, Variant(Trim(CStr(position))));
      layer_->vb_io_setfield(Field::CONT_8_3, field(Field::BOX_357_3));
      layer_->vb_io_read(recordfiles::kCONT, 0, 0);
      std::string contents = " ";
      if (layer_->vb_io_erc() == 0) {
        Variant box = position;
        std::string gathered;
        GetOtherCont(box, gathered, message);
        contents = Replace(gathered, kLineBreak, kLineJoin);
      }
      put(5, Variant(contents));
      return "\x04" + description + " " + contents;
    }
    case Layout::kFiles:
    case Layout::kFiles2:
      break;
  }
  put(2, Variant(text(Field::FILE_0_20)));
  put(3, Variant(text(Field::FILE_1028_4)));
  put(4, Variant(text(Field::FILE_348_4)));
  const std::string titles[] = {text(Field::FILE_148_50), text(Field::FILE_198_50), text(Field::FILE_248_50),
                                text(Field::FILE_298_50)};
  SafeArray lines = SafeArray::Vector(0, 0);
  layer_->vb_io_getarray(Field::FILE_610_65x5, lines);
  std::string check = "\x01" + titles[0] + " " + titles[1] + " " + titles[2] + " " + titles[3];
  std::string occurrences;
  for (int32_t i = lines.lbound(); i <= lines.ubound(); ++i) {
    const std::string line = RTrim(CStr(lines.at({i})));
    check += " " + line;
    occurrences += line;
  }
  if (m.layout == Layout::kFiles) {
    put(5, Variant(Trim(titles[0]) + kLineJoin + Trim(titles[1]) + kLineJoin + Trim(titles[2]) + kLineJoin +
                   Trim(titles[3])));
  } else {
    for (int32_t i = 0; i < 4; ++i) put(5 + i, Variant(Trim(titles[i])));
    put(9, Variant(Trim(occurrences)));
  }
  return check;
}

void clsZELOLE::FillPage(const PageMember& m, Variant& vntStartNum, const Variant& vntTotalNeed,
                         const Variant& /*vntUserSecure*/, const Variant& vntDBName, const Variant& criteria,
                         const Variant& vntSortArray, Variant& vntTotalReturned, Variant& vntElim, Variant& page,
                         Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess, Variant& vntMessage) {
  const RecordKind& kind = m.kind;
  // Boxes are walked at the standard location; the slots go back on every way out.
  OnExit back([&] {
    if (kind.standard_location) BackToDatabase();
  });
  try {
    if (m.resets_total) vntTotalReturned = Variant(int16_t{0});
    vntSuccess = Variant(false);
    vntPrevPage = vntStartNum;
    const bool sorted = SortSelector(kind, criteria) != 0;
    // A set that does not open would show every candidate as unreadable: a failure instead.
    Variant label;
    if ((kind.standard_location ? OpenBoxSearchFiles(label) : OpenSearchFiles(label)) != 0) {
      vntMessage = label;
      return;
    }
    if (kind.standard_location) ToStandardLocation();
    // The page's records are read in one read transaction rather than one each.
    const recfile::ReadSnapshot page_reads(layer_->block(kind.file));

    // The criteria are the same for every candidate: whether they restrict is found once.
    Variant scratch;
    const bool open_criteria = NoRestriction(kind, criteria, scratch) > 0;

    page = Variant(SafeArray::Matrix(0, m.last_column, 0, 0));
    SafeArray& rows_array = page.array();
    int16_t elim = 0;
    vntElim = Variant(elim);
    int16_t rows = 0;
    bool more = true;
    do {
      if (!Advance(sorted, vntStartNum, vntMessage, vntSortArray)) return;
      if (!IsCandidate(vntStartNum)) {
        more = false;
        continue;
      }
      bool left_out = !ReadCandidate(kind, vntStartNum);
      if (!left_out && open_criteria) {
        vntMessage = Variant("");  // as the restriction test leaves it
      } else if (!left_out) {
        bool fault = false;
        left_out = Restricted(kind, vntDBName, criteria, vntMessage, &fault);
        if (fault) return;
      }
      if (left_out) {
        CountOne(elim);
        vntElim = Variant(elim);
        continue;
      }
      CountOne(rows);
      rows_array.RedimPreserve(rows);
      const std::string row_text = FillRow(m, rows_array, rows, vntStartNum, vntMessage);
      const int16_t rc = wordindex::index_check(hits_, row_text);
      if (rc < 0) {
        vntMessage = Variant(std::string("Error in ") + m.check_name + ": index_check() error. Err = " +
                             std::to_string(rc));
        return;
      }
      if (rc == 0) {
        // The record no longer says what the index found in it.
        --rows;
        rows_array.RedimPreserve(rows);
        CountOne(elim);
        vntElim = Variant(elim);
      }
    } while (rows < RowsWanted(vntTotalNeed) && more && (!sorted || rows <= vntSortArray.array().ubound()));

    vntTotalReturned = Variant(rows);
    vntNextPage = Variant(int16_t{-1});
    const int32_t end = CLng(vntStartNum);
    // Only whether a readable record follows: the next page restricts it.
    while (IsCandidate(vntStartNum)) {
      if (!Advance(sorted, vntStartNum, vntMessage, vntSortArray)) return;
      if (!IsCandidate(vntStartNum)) break;
      if (ReadCandidate(kind, vntStartNum)) {
        vntNextPage = Variant(end);
        break;
      }
      layer_->set_vb_io_erc(0);
    }
    vntSuccess = Variant(true);
  } catch (...) {
    vntMessage = Variant(std::string("Error in ") + m.name + " " + AsComError(std::current_exception()).description());
  }
}

void clsZELOLE::GetOtherCont(Variant& boxno, std::string& Content, Variant& vntMessage) {
  const int16_t status = layer_->vb_io_erc();
  bool scanning = false;
  // The scan ends and the status comes back on every way out.
  OnExit restore([&] {
    if (scanning) layer_->vb_io_endstart(recordfiles::kCONT);
    layer_->set_vb_io_erc(status);
  });
  try {
    Content.clear();
    layer_->vb_io_setfield(Field::CONT_0_8, Variant(Format(boxno, "00000000")));
    layer_->vb_io_setfield(Field::CONT_8_3, Variant("001"));
    scanning = true;
    layer_->vb_io_start(recordfiles::kCONT, 0, 0, 1);
    const double wanted = CDbl(boxno);
    for (;;) {
      layer_->vb_io_next(recordfiles::kCONT, 0);
      if (layer_->vb_io_erc() != 0) break;
      Variant box;
      layer_->vb_io_getfield(Field::CONT_0_8, box);
      if (CDbl(box) != wanted) break;
      Variant section;
      layer_->vb_io_getfield(Field::CONT_11_500, section);
      Content += RTrim(CStr(section));
    }
  } catch (...) {
    vntMessage = Variant("Error in GetOtherCont " + AsComError(std::current_exception()).description());
  }
}

// ---- The public members ----

using native_search::kBoxPages;
using native_search::kDocPages;
using native_search::kFilePages;
using native_search::kFilePages2;

void clsZELOLE::DOC_Fill_Up(Variant& vntStartNum, Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                            Variant& vntDSType, Variant& vntSortArray, Variant& vntTotalReturned, Variant& vntElim,
                            Variant& vntDocResult, Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess,
                            Variant& vntMessage) {
  FillPage(kDocPages, vntStartNum, vntTotalNeed, vntUserSecure, vntDBName, vntDSType, vntSortArray, vntTotalReturned,
           vntElim, vntDocResult, vntPrevPage, vntNextPage, vntSuccess, vntMessage);
}

void clsZELOLE::BOX_Fill_Up(Variant& vntStartNum, Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                            Variant& vntBSType, Variant& vntSortArray, Variant& vntTotalReturned, Variant& vntElim,
                            Variant& vntBoxResult, Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess,
                            Variant& vntMessage) {
  FillPage(kBoxPages, vntStartNum, vntTotalNeed, vntUserSecure, vntDBName, vntBSType, vntSortArray, vntTotalReturned,
           vntElim, vntBoxResult, vntPrevPage, vntNextPage, vntSuccess, vntMessage);
}

void clsZELOLE::FILE_Fill_Up(Variant& vntStartNum, Variant& vntTotalNeed, Variant& vntUserSecure, Variant& vntDBName,
                             Variant& vntFSType, Variant& vntSortArray, Variant& vntTotalReturned, Variant& vntElim,
                             Variant& vntFileResult, Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess,
                             Variant& vntMessage) {
  FillPage(kFilePages, vntStartNum, vntTotalNeed, vntUserSecure, vntDBName, vntFSType, vntSortArray,
           vntTotalReturned, vntElim, vntFileResult, vntPrevPage, vntNextPage, vntSuccess, vntMessage);
}

void clsZELOLE::FILE_Fill_Up2(Variant& vntStartNum, Variant& vntTotalNeed, Variant& vntUserSecure,
                              Variant& vntDBName, Variant& vntFSType, Variant& vntSortArray,
                              Variant& vntTotalReturned, Variant& vntElim, Variant& vntFileResult,
                              Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess, Variant& vntMessage) {
  FillPage(kFilePages2, vntStartNum, vntTotalNeed, vntUserSecure, vntDBName, vntFSType, vntSortArray,
           vntTotalReturned, vntElim, vntFileResult, vntPrevPage, vntNextPage, vntSuccess, vntMessage);
}

}  // namespace nw

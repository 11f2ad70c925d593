// Where a file part, box or document is now: the destination of its latest movement, found by
// examining the one record a scan from the highest date and sequence meets; a file part or
// document without one takes the place of the box that holds it. BOX, BXMV and BXCT lie at the
// standard location; FILE, MOVE, DOCS and DOMV in the database.
#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "native_search/record_kinds.h"
#include "native_search/text_rules.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using recordfiles::Field;

// A movement file: key 0 is the item's number (and part), then date and sequence descending.
struct MovementFile {
  int16_t slot;
  Field number;
  const Field* part;  // MOVE only
  Field date;
  Field sequence;
  Field destination;
  bool numeric;       // the number is digits (DOMV), compared as a number
};

constexpr Field kMovePart = Field::MOVE_39_4;
constexpr MovementFile kFileMoves{recordfiles::kMOVE, Field::MOVE_0_20, &kMovePart,  Field::MOVE_20_4,
                                  Field::MOVE_24_4,   Field::MOVE_28_10, false};
constexpr MovementFile kBoxMoves{recordfiles::kBXMV, Field::BXMV_0_20, nullptr, Field::BXMV_20_4,
                                 Field::BXMV_24_4,   Field::BXMV_28_10, false};
constexpr MovementFile kDocMoves{recordfiles::kDOMV, Field::DOMV_0_8, nullptr, Field::DOMV_8_4,
                                 Field::DOMV_12_4,   Field::DOMV_27_20, true};

using native_search::FieldText;

// The highest sequence a movement can carry.
constexpr const char* kLastSequence = "9999";

// The destination of the item's latest movement, or "" when the first record a scan from the
// highest date and sequence meets is another item's: one record is examined, never more.
std::string LatestMovement(recordfiles::Layer& layer, const MovementFile& m, const Variant& number,
                           const std::string& part = "") {
  layer.vb_io_setfield(m.number, number);
  if (m.part) layer.vb_io_setfield(*m.part, Variant(part));
  layer.vb_io_setfield(m.date, layer.MaxDate());
  layer.vb_io_setfield(m.sequence, Variant(kLastSequence));
  layer.vb_io_start(m.slot, 0, 0, 1);
  if (layer.vb_io_erc() != 0) return "";
  OnExit end([&] { layer.vb_io_endstart(m.slot); });
  layer.vb_io_next(m.slot, 0);
  if (layer.vb_io_erc() != 0) return "";
  Variant met;
  layer.vb_io_getfield(m.number, met);
  const bool same = m.numeric ? CDbl(met) == CDbl(number) : native_search::StrEqualCI(CStr(met), CStr(number));
  if (!same || (m.part && !native_search::StrEqualCI(FieldText(layer, *m.part), part))) return "";
  return FieldText(layer, m.destination);
}

// Runs one step of a lookup that skips a faulting step and goes on with the next.
template <class F>
void Step(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

std::string clsZELOLE::BOX_CurrentLocation() {
  return LatestMovement(*layer_, kBoxMoves, Variant(FieldText(*layer_, Field::BOX_0_20)));
}

std::string clsZELOLE::BoxHolding(const std::string& file, const std::string& part, const std::string& registration,
                                  const Variant& dbName) {
  ToStandardLocation();
  OnExit back([&] { BackToDatabase(); });
  layer_->vb_io_setfield(Field::BXCT_44_10, Variant(registration));
  layer_->vb_io_setfield(Field::BXCT_20_20, Variant(file));
  layer_->vb_io_setfield(Field::BXCT_40_4, Variant(part));
  layer_->vb_io_setfield(Field::BXCT_54_10, dbName);
  layer_->vb_io_read(recordfiles::kBXCT, 0, 0);
  return layer_->vb_io_erc() == 0 ? FieldText(*layer_, Field::BXCT_0_20) : "";
}

// The box number stays empty when the lookup faults.
void clsZELOLE::FILE_BoxNumber(const std::string& file, const std::string& part, std::string& box,
                               const Variant& dbName) {
  box.clear();
  box = BoxHolding(file, part, Space(10), dbName);
}

void clsZELOLE::DOC_BoxNumber(const std::string& registration, std::string& box, const Variant& dbName) {
  box.clear();
  box = BoxHolding(Space(20), Space(4), registration, dbName);
}

std::string clsZELOLE::PlaceOfBox(const std::string& box) {
  layer_->vb_io_setfield(Field::BOX_0_20, Variant(box));
  ToStandardLocation();
  OnExit back([&] { BackToDatabase(); });
  layer_->vb_io_read(recordfiles::kBOX, 0, 0);
  return layer_->vb_io_erc() == 0 ? BOX_CurrentLocation() : "";
}

std::string clsZELOLE::FILE_CurrentLocation(const Variant& dbName) {
  std::string file, part, place, box;
  Step([&] { file = FieldText(*layer_, Field::FILE_0_20); });
  Step([&] { part = FieldText(*layer_, Field::FILE_1028_4); });
  Step([&] { place = LatestMovement(*layer_, kFileMoves, Variant(file), part); });
  if (!IsBlank(place)) return place;
  // One form of the name, whatever form the caller passed: the box contents are keyed by it.
  Step([&] { FILE_BoxNumber(file, part, box, Variant(UCase(Trim(CStr(dbName))))); });
  if (IsBlank(box)) return "";
  place = "";
  Step([&] { place = PlaceOfBox(box); });
  return place;
}

std::string clsZELOLE::DOC_CurrentLocation(const Variant& dbName) {
  std::string on_file, place, box;
  Step([&] { on_file = FieldText(*layer_, Field::DOCS_598_1); });
  if (on_file == "Y") {
    bool found = false;
    Step([&] {
      layer_->vb_io_setfield(Field::FILE_0_20, Variant(FieldText(*layer_, Field::DOCS_0_20)));
      layer_->vb_io_setfield(Field::FILE_1028_4, Variant(FieldText(*layer_, Field::DOCS_615_4)));
      layer_->vb_io_read(recordfiles::kFILE, 0, 0);
      found = layer_->vb_io_erc() == 0;
    });
    if (!found) return "";
    Step([&] { place = FILE_CurrentLocation(dbName); });
    return place;
  }
  Step([&] {
    Variant number;
    layer_->vb_io_getfield(Field::DOCS_24_8, number);
    place = LatestMovement(*layer_, kDocMoves, number);
  });
  if (!IsBlank(place)) return place;
  Step([&] { DOC_BoxNumber(FieldText(*layer_, Field::DOCS_588_10), box, Variant(UCase(Trim(CStr(dbName))))); });
  if (IsBlank(box)) return "";
  place = "";
  Step([&] { place = PlaceOfBox(box); });
  return place;
}

void clsZELOLE::CheckFilePath(Variant& path, Variant& add, Variant& success, Variant& message) {
  success = Variant(false);
  try {
    std::string text = CStr(path);
    if (text.empty()) {
      message = Variant("Error in CheckFilePath: No Path");
      return;
    }
    if (add.isEmpty() || add.isMissing() || (add.isString() && add.str().empty())) add = Variant(true);
    const bool ends_in_backslash = text.back() == '\\';
    if (CDbl(add) == -1) {
      if (!ends_in_backslash) path = Variant(text + "\\");
    } else if (ends_in_backslash) {
      text.pop_back();
      path = Variant(text);
    }
    success = Variant(true);
  } catch (...) {
    message = Variant("Error in CheckFilePath: " + AsComError(std::current_exception()).description());
  }
}

}  // namespace nw

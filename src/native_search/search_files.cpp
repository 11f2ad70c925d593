// The two sets of record files the searches work on, and the stop words. The search set lies
// wherever the slots point (the selected database, or the standard location for boxes); the
// box set always lies at the standard location.
#include <array>
#include <span>

#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "platform/wordindex/noise.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using namespace recordfiles;  // the slot names

struct SearchFile {
  int16_t slot;
  const char* label;  // the failure text of its open
};

// Opened and closed in this order.
constexpr SearchFile kSearchSet[] = {
    {kCONF, "clsSearch Opening CONF File "}, {kDOMV, "clsSearch Opening DM File "},
    {kDOCS, "clsSearch Opening DOC File "},  {kFILE, "clsSearch Opening FILE File "},
    {kMATR, "clsSearch Opening MATRIX File "}, {kMOVE, "clsSearch Opening MOV File "},
    {kSTOP, "clsSearch Opening STOP File "}, {kTHES, "clsSearch Opening THES File "},
    {kWORD, "clsSearch Opening WD File "},
};
constexpr SearchFile kBoxSet[] = {
    {kBOX, "clsSearch Opening BOX File "},
    {kBXMV, "clsSearch Opening BM File "},
    {kBXCT, "clsSearch Opening BXCT File "},
    {kCONT, "clsSearch Opening CONT File "},
};

constexpr size_t kMaxSet = 16;
static_assert(std::size(kSearchSet) <= kMaxSet && std::size(kBoxSet) <= kMaxSet);

// 0, or the status of the first open that failed with its label in message.
int16_t OpenSet(Layer& layer, std::span<const SearchFile> set, Variant& message) {
  std::array<int16_t, kMaxSet> slots{};
  for (size_t i = 0; i < set.size(); ++i) slots[i] = set[i].slot;
  const size_t opened = layer.vb_io_open_set(std::span<const int16_t>(slots.data(), set.size()));
  if (layer.vb_io_erc() == 0) return 0;
  message = Variant(set[opened].label);
  return layer.vb_io_erc();
}

void CloseSet(Layer& layer, std::span<const SearchFile> set) {
  for (const SearchFile& f : set) layer.vb_io_close(f.slot);
}

}  // namespace

int16_t clsZELOLE::OpenSearchFiles(Variant& message) {
  message = Variant("");
  return OpenSet(*layer_, kSearchSet, message);
}

void clsZELOLE::CloseSearchFiles() { CloseSet(*layer_, kSearchSet); }

int16_t clsZELOLE::OpenBoxSearchFiles(Variant& message) {
  message = Variant("");
  ToStandardLocation();
  if (int16_t status = OpenSet(*layer_, kBoxSet, message); status != 0) return status;
  BackToDatabase();
  return 0;
}

void clsZELOLE::CloseBoxSearchFiles() {
  layer_->vb_io_setAllHandles(MainHandle_);
  CloseSet(*layer_, kBoxSet);
  layer_->vb_io_setAllHandles(DbHandle_);
}

void clsZELOLE::InitStopWords() {
  wordindex::clear_noise();
  layer_->vb_io_setfield(recordfiles::Field::STOP_0_20, Variant(" "));
  // From the blank key on, every stop word in key order.
  layer_->vb_io_start(recordfiles::kSTOP, 0, -1, 1025);
  layer_->vb_io_next(recordfiles::kSTOP, 0);
  while (layer_->vb_io_erc() == 0) {
    Variant word;
    layer_->vb_io_getfield(recordfiles::Field::STOP_0_20, word);
    wordindex::index_noise(CStr(word));
    layer_->vb_io_next(recordfiles::kSTOP, 0);
  }
  layer_->vb_io_endstart(recordfiles::kSTOP);
}

}  // namespace nw

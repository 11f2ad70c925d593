// The sign-on object's frame: creation, release, the per-thread limit of sorted records and
// the event-log helper.
#include "calvexinary/zelole.h"

#include "automation/convert.h"
#include "component/host_services.h"
#include "platform/host/event_log.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw {

namespace {

constexpr int16_t kDefaultMaxSortRec = 500;
constexpr int16_t kLargestMaxSortRec = 5000;

// 0 until a configuration record has been read on this thread.
thread_local int16_t t_max_sort_rec = 0;

}  // namespace

clsZELOLE::clsZELOLE() : layer_(std::make_unique<recordfiles::Layer>(recordfiles::Copy::kClass)) {
  TraceMsg("zelole Class_Initialize");
  // A failure of the set-up does not stop the creation.
  try {
    InitTables();
  } catch (...) {
  }
}

clsZELOLE::~clsZELOLE() {
  // The word index belongs to the creating thread; from any other there is nothing to close.
  try {
    CheckApartment();
    layer_->vb_index_close();
  } catch (...) {
  }
  try {
    Variant handle(MainHandle_), success, message;
    CheckSignOff(handle, success, message);
  } catch (...) {
  }
}

void clsZELOLE::InitTables() {
  layer_->SetError(0, "");
  layer_->vb_io_initFileTable();
  layer_->vb_io_initFieldInfo();
}

void clsZELOLE::DebugLogEvent(std::string strMessage) { host::LogEvent(host::EventType::kInformation, strMessage); }

void clsZELOLE::GetMaxSortRec() {
  layer_->vb_io_setfield(recordfiles::Field::CONF_0_3, Variant("C00"));
  layer_->vb_io_read(recordfiles::kCONF, 0, 0);
  if (layer_->vb_io_erc() != 0) return;
  Variant field;
  layer_->vb_io_getfield(recordfiles::Field::CONF_843_4, field);
  Variant v(CStr(field));
  if (IsNumeric(v) && Val(v.str()) > kDefaultMaxSortRec - 1 && Val(v.str()) < kLargestMaxSortRec + 1) {
    t_max_sort_rec = CInt(v);
  } else {
    t_max_sort_rec = kDefaultMaxSortRec;
  }
}

int16_t clsZELOLE::MaxSortRec() { return t_max_sort_rec == 0 ? kDefaultMaxSortRec : t_max_sort_rec; }

}  // namespace nw

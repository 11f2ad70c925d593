// The summaries: the stored row of one file part or one box, columns in the order and read
// forms of item_columns.h.
#include "calvexinary/buslogic.h"
#include "data_access/item_columns.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

constexpr Lookup kFileSummary{
    .label = " GetFileSummary:",
    .table = Prefixed("file"),
    .columns = {.placed = kFileColumns, .place = kSummaryPlace},
    .keys = {Key("file", "file_no"), Key("file", "file_part_no")},
    .trace_name = "GetFileSummary",
};

constexpr Lookup kBoxSummary{
    .label = " GetBoxSummary:",
    .table = Shared("std_box"),
    .columns = {.placed = kBoxColumns, .place = kSummaryPlace},
    .keys = {Key("std_box", "box_number")},
};

}  // namespace

RecordsetPtr BusLogic::GetFileSummary(std::string strDBPrefix, std::string strFolderNumber,
                                      std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kFileSummary,
                                 {strDBPrefix, {strFolderNumber, strPartNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetBoxSummary(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kBoxSummary, {{}, {strBoxNumber}, conConnection, strError});
}

}  // namespace nw

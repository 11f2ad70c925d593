// The summaries: the stored row of one file part or one box, columns in the order and read
// forms of item_columns.h.
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "data_access/item_columns.h"

namespace nw {

RecordsetPtr BusLogic::GetFileSummary(std::string strDBPrefix, std::string strFolderNumber,
                                      std::string strPartNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileSummary:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(FileColumns(), kSummaryPlace)) + " FROM " +
                      PrefixedTable(strDBPrefix, "file") + " WHERE " + KeyEquals(d, "file_no", strFolderNumber, 20) +
                      " AND " + KeyEquals(d, "file_part_no", strPartNumber, 4);
    return OpenStandardRecordset(sql, conConnection,
                                 "GetFileSummary(" + strFolderNumber + ", " + strPartNumber + ") -> " + sql);
  });
}

RecordsetPtr BusLogic::GetBoxSummary(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetBoxSummary:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(BoxColumns(), kSummaryPlace)) +
                      " FROM std_box WHERE " + KeyEquals(d, "box_number", strBoxNumber, 20);
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw

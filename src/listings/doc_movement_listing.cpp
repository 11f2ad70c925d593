// One page of the movements of a document, paged on movement date and time: "NEXT" runs
// back in time from the boundary movement, latest first; any other direction forward,
// earliest first.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/column_catalogue.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

constexpr int kInternalWidth = ColumnWidth("dm", "dm_internal_no");
constexpr int kTimeWidth = ColumnWidth("dm", "dm_time");

const ColumnRead kMovementColumns[] = {
    CharColumn("dm", "dm_internal_no"),      {"dm_date"},
    CharColumn("dm", "dm_time"),             {"dm_registration", kBare, 0, kHex},
    {"dm_type", kBare, 0, kHex},             {"dm_move_to", kBare, 0, kHex},
    CharColumn("ao", "ao_name"),             {"dm_move_to_part", kBare, 0, kHex},
    {"dm_move_from", kBare, 0, kHex},        {"dm_move_part", kBare, 0, kHex},
    {"dm_source", kBare, 0, kHex},
};

}  // namespace

RecordsetPtr BusLogic::GetDocMovementProfileRecord(std::string strDBPrefix, std::string InternalNumber,
                                                   Variant MoveDate, std::string MoveTime,
                                                   std::string NumberOfRecord, std::string Direction,
                                                   ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocMovementProfileRecord:", strError, [&] {
    // The boundary date as the long date text the conditions compare with; Empty is no
    // boundary, anything else must be a date.
    const bool bounded = !MoveDate.isEmpty();
    if (bounded && !MoveDate.isNull() && !IsDate(MoveDate)) RaiseError(kErrTypeMismatch, kComponentSource);
    const std::string date = bounded ? SQLQuote(Variant(FormatLongDate(MoveDate))) : std::string();
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const bool ora = frame.oracle();
    const bool next = Direction == "NEXT";
    const int32_t size = PageSize(NumberOfRecord);
    std::string sql = LimitedSelect(d, "select", size);
    sql += SelectList(d, kMovementColumns);
    const std::string moves = PrefixedTable(strDBPrefix, "dm"), officers = PrefixedTable(strDBPrefix, "ao");
    if (ora) {
      sql += " From " + moves + " D" + "     , " + officers + " A" +
             " where D.dm_move_to = A.ao_no (+) and D.dm_internal_no = " + RawKey(d, InternalNumber, kInternalWidth);
    } else {
      sql += " From " + moves + " as D" + "     left outer join " + officers + " as A" +
             "     on D.dm_move_to = A.ao_no" + " where D.dm_internal_no = " + RawKey(d, InternalNumber, kInternalWidth);
    }
    if (bounded) {
      const char* op = next ? " < " : " > ";
      const std::string time = RawKey(d, MoveTime, kTimeWidth);
      const std::string same_day = (ora && next) ? date : date + " ";
      // One condition, so that the boundary never reaches the movements of other documents.
      sql += " and ((dm_date = '" + same_day + "' and dm_time" + op + time + ") or (dm_date" + op + "'" + date +
             "'))";
    }
    const std::string time_column = ora ? RawAsText("D.dm_time") : "convert(char(4),D.dm_time)";
    sql += next ? " order by D.dm_date desc, " + time_column + " desc"
                : " order by D.dm_date asc, " + time_column + " asc";
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

}  // namespace nw

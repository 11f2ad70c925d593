// Option characters of the configuration rows "C00": whether only a document's latest
// version may be checked out (the database's row) and the file search option type (the
// shared row). Each dialect reads the position it has always read.
#include "calvexinary/buslogic.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// SQL Server reads an option from the row's text, the key and the five parts at their full
// widths one after the other; Oracle from the part that holds it.
#define NW_OPTIONS_ROW_TEXT                                                                                  \
  "SUBSTRING(CONVERT(CHAR(3), conf_key) + CONVERT(CHAR(250), conf_part1) + CONVERT(CHAR(250), conf_part2) + " \
  "CONVERT(CHAR(250), conf_part3) + CONVERT(CHAR(250), conf_part4) + CONVERT(CHAR(250), conf_part5), "
const ColumnRead kLatestVersionOnly[] = {
    {"IsLatestVer", kBare, 0, kBare, {}, NW_OPTIONS_ROW_TEXT "1201, 1) AS IsLatestVer",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(conf_part5)), 193, 1) AS IsLatestVer"},
};
const ColumnRead kSearchOptionType[] = {
    {"SOType", kBare, 0, kBare, {}, NW_OPTIONS_ROW_TEXT "443, 1) AS SOType",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(conf_part2)), 34, 1) AS SOType"},
};
#undef NW_OPTIONS_ROW_TEXT

// The options row "C00", its key every byte encoded.
constexpr KeyCondition kOptionsRow = {.column = "conf_key", .form = KeyForm::kEncoded, .fixed = "C00"};

// The option of the database's row; no row reads as not set.
constexpr Lookup kCheckOutLatestVersionOnly{
    .label = " CheckOutLatestVersionOnly:",
    .table = Prefixed("conf"),
    .columns = {.list = kLatestVersionOnly},
    .keys = {kOptionsRow},
    .answer = Answer::kFirstRow,
    .fields = {"IsLatestVer"},
};

// The option of the shared row; "N" without the row or after a failure.
constexpr Lookup kFileSearchOptionType{
    .label = " FileSearchOptionType:",
    .table = Shared("std_conf"),
    .columns = {.list = kSearchOptionType},
    .keys = {kOptionsRow},
    .answer = Answer::kFirstRow,
    .fields = {"SOType"},
    .no_row = "N",
    .on_failure = "N",
};

}  // namespace

bool BusLogic::CheckOutLatestVersionOnly(std::string strDBPrefix, ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kCheckOutLatestVersionOnly, {strDBPrefix, {}, conConnection, strError}) == "Y";
}

std::string BusLogic::FileSearchOptionType(ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<std::string>(*this, kFileSearchOptionType, {{}, {}, conConnection, strError});
}

}  // namespace nw

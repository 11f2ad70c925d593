/*
 * Holds the column tables of file parts and boxes, from which both the short summary and the full
 * detail record are selected. Each entry pairs a column's read form with two places, the summary's
 * first and the detail record's second; 0 keeps it out of that record. So file_sec with {29, 5}
 * closes the summary but comes fifth in the detail record, and sers_title with {0, 33} is in the
 * detail record only. Within a record the places run without gap or repeat, here to 29 and 35, so
 * an insertion means renumbering what follows.
 */
#include "data_access/item_columns.h"

namespace nw {

namespace {

// column, SQL Server form and width, Oracle form; place in the summary, in the detail record.
const PlacedColumn kFileColumns[] = {
    {{"file_no", kChar, 20, kHex}, {1, 1}},
    {{"file_part_no", kChar, 4, kHex}, {2, 2}},
    {{"file_internal_no", kChar, 8, kHex}, {3, 3}},
    {{"file_key2", kChar, 64, kHex}, {4, 4}},
    {{"file_name01", kBare, 0, kHex}, {5, 6}},
    {{"file_name02", kBare, 0, kHex}, {6, 7}},
    {{"file_name03", kBare, 0, kHex}, {7, 8}},
    {{"file_name04", kBare, 0, kHex}, {8, 9}},
    {{"file_disposal", kBare, 0, kHex}, {9, 10}},
    {{"file_type", kBare, 0, kHex}, {10, 11}},
    {{"file_series", kBare, 0, kHex}, {11, 12}},
    {{"file_dept", kBare, 0, kHex}, {12, 13}},
    {{"file_loc", kBare, 0, kHex}, {13, 14}},
    {{"file_trap_reason", kBare, 0, kHex}, {14, 15}},
    {{"file_old_no", kChar, 30, kHex}, {15, 16}},
    {{"file_rel_file_nos", kBare, 0, kHex}, {16, 17}},
    {{"file_description1", kBare, 0, kHex}, {17, 18}},
    {{"file_description2", kBare, 0, kHex}, {18, 19}},
    {{"file_create_d", kBare, 0, kBare}, {19, 20}},
    {{"file_event_d1", kBare, 0, kBare}, {20, 21}},
    {{"file_event_d2", kBare, 0, kBare}, {21, 22}},
    {{"file_active_until", kBare, 0, kBare}, {22, 23}},
    {{"file_closed_d", kBare, 0, kBare}, {23, 24}},
    {{"file_archive_d", kBare, 0, kBare}, {24, 25}},
    {{"file_standard", kBare, 0, kHex}, {25, 26}},
    {{"file_barcode_no", kChar, 20, kHex}, {26, 27}},
    {{"file_last_doc_no", kBare, 0, kHex}, {27, 28}},
    {{"file_filler3", kBare, 0, kHex}, {28, 29}},
    {{"file_sec", kChar, 6, kTrim}, {29, 5}},
    {{"FileType", kBare, 0, kBare, {}, "CONVERT(char(250),FileType.code_part1) as FileType",
      "HEXTOCHAR(RAWTOHEX(FileType.code_part1)) as FileType"},
     {0, 30}},
    {{"Retention.code_part1", kChar, 250, kHex, "RetentionDesc"}, {0, 31}},
    {{"Disposition.code_part1", kChar, 250, kHex, "DispositionDesc"}, {0, 32}},
    {{"sers_title", kBare, 0, kHex}, {0, 33}},
    {{"dept_name", kChar, 30, kHex}, {0, 34}},
    {{"locn_descrip", kBare, 0, kHex}, {0, 35}},
};

// The summary places run to 24 and the detail places to 28. The two drift apart where a joined
// column appears only in the detail record: ao_name takes detail place 9, so box_creation_date is
// 9 in the summary and 10 in the detail. box_secure is the reverse case, with {20, 0} it is read
// for the summary only. disposal_desc spells out its whole text for both dialects, alias included,
// because the column behind it is called code_part1.
const PlacedColumn kBoxColumns[] = {
    {{"box_number", kChar, 20, kHex}, {1, 1}},
    {{"box_space_no", kChar, 20, kHex}, {2, 2}},
    {{"box_descr", kBare, 0, kHex}, {3, 3}},
    {{"box_from_date", kBare, 0, kBare}, {4, 4}},
    {{"box_to_date", kBare, 0, kBare}, {5, 5}},
    {{"box_barcode_no", kChar, 20, kHex}, {6, 6}},
    {{"box_internal_no", kChar, 8, kHex}, {7, 7}},
    {{"box_key_contact", kBare, 0, kHex}, {8, 8}},
    {{"ao_name", kChar, 30, kHex}, {0, 9}},
    {{"box_creation_date", kBare, 0, kBare}, {9, 10}},
    {{"box_user_date1", kBare, 0, kBare}, {10, 11}},
    {{"box_user_date2", kBare, 0, kBare}, {11, 12}},
    {{"box_active_until", kBare, 0, kBare}, {12, 13}},
    {{"box_archive_destroy_date", kBare, 0, kBare}, {13, 14}},
    {{"box_dept_code", kBare, 0, kHex}, {14, 15}},
    {{"dept_name", kChar, 30, kHex}, {0, 16}},
    {{"box_disposal_code", kBare, 0, kHex}, {15, 17}},
    {{"disposal_desc", kBare, 0, kBare, {}, "convert(char(70),code_part1) as disposal_desc",
      "HEXTOCHAR(RAWTOHEX(code_part1)) as disposal_desc"},
     {0, 18}},
    {{"box_available", kBare, 0, kHex}, {16, 19}},
    {{"box_series_code", kBare, 0, kHex}, {17, 20}},
    {{"sers_title", kBare, 0, kHex}, {0, 21}},
    {{"box_type_code", kBare, 0, kHex}, {18, 22}},
    {{"boxt_type_descr", kBare, 0, kHex}, {0, 23}},
    {{"box_consign_no", kBare, 0, kHex}, {19, 24}},
    {{"box_secure", kBare, 0, kHex}, {20, 0}},
    {{"box_sec", kChar, 6, kTrim}, {24, 25}},
    {{"box_cont_sect", kBare, 0, kHex}, {21, 26}},
    {{"box_rec_center_no", kBare, 0, kHex}, {22, 27}},
    {{"box_disposition_code", kBare, 0, kHex}, {23, 28}},
};

}  // namespace

// The span refers to a table of static lifetime, so callers may keep it and need not copy the
// entries.
std::span<const PlacedColumn> FileColumns() { return kFileColumns; }
std::span<const PlacedColumn> BoxColumns() { return kBoxColumns; }

}  // namespace nw

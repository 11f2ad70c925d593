#pragma once
// The columns of a file part and of a box, each with its read form in the two dialects and
// its place in the summary and in the detail record of the item. The detail record's
// joined columns (code descriptions, department, series...) stand here with their places
// too; their tables come from the detail record's own joins.
#include "component/statement.h"

namespace nw {

inline constexpr int kSummaryPlace = 0;
inline constexpr int kDetailPlace = 1;

// column, SQL Server form and width, Oracle form; place in the summary, in the detail record.
inline constexpr PlacedColumn kFileColumns[] = {
    {CharColumn("file", "file_no"), {1, 1}},
    {CharColumn("file", "file_part_no"), {2, 2}},
    {CharColumn("file", "file_internal_no"), {3, 3}},
    {CharColumn("file", "file_key2"), {4, 4}},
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
    {CharColumn("file", "file_old_no"), {15, 16}},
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
    {CharColumn("file", "file_barcode_no"), {26, 27}},
    {{"file_last_doc_no", kBare, 0, kHex}, {27, 28}},
    {{"file_filler3", kBare, 0, kHex}, {28, 29}},
    {CharColumn("file", "file_sec", kTrim), {29, 5}},
    {CharColumn("code", "FileType.code_part1", kHex, "FileType"), {0, 30}},
    {CharColumn("code", "Retention.code_part1", kHex, "RetentionDesc"), {0, 31}},
    {CharColumn("code", "Disposition.code_part1", kHex, "DispositionDesc"), {0, 32}},
    {{"sers_title", kBare, 0, kHex}, {0, 33}},
    {CharColumn("dept", "dept_name"), {0, 34}},
    {{"locn_descrip", kBare, 0, kHex}, {0, 35}},
};

inline constexpr PlacedColumn kBoxColumns[] = {
    {CharColumn("std_box", "box_number"), {1, 1}},
    {CharColumn("std_box", "box_space_no"), {2, 2}},
    {{"box_descr", kBare, 0, kHex}, {3, 3}},
    {{"box_from_date", kBare, 0, kBare}, {4, 4}},
    {{"box_to_date", kBare, 0, kBare}, {5, 5}},
    {CharColumn("std_box", "box_barcode_no"), {6, 6}},
    {CharColumn("std_box", "box_internal_no"), {7, 7}},
    {{"box_key_contact", kBare, 0, kHex}, {8, 8}},
    {CharColumn("std_ao", "ao_name"), {0, 9}},
    {{"box_creation_date", kBare, 0, kBare}, {9, 10}},
    {{"box_user_date1", kBare, 0, kBare}, {10, 11}},
    {{"box_user_date2", kBare, 0, kBare}, {11, 12}},
    {{"box_active_until", kBare, 0, kBare}, {12, 13}},
    {{"box_archive_destroy_date", kBare, 0, kBare}, {13, 14}},
    {{"box_dept_code", kBare, 0, kHex}, {14, 15}},
    {CharColumn("std_dept", "dept_name"), {0, 16}},
    {{"box_disposal_code", kBare, 0, kHex}, {15, 17}},
    {{"code_part1", kBare, 0, kHex, "disposal_desc", "convert(char(70),code_part1) as disposal_desc"}, {0, 18}},
    {{"box_available", kBare, 0, kHex}, {16, 19}},
    {{"box_series_code", kBare, 0, kHex}, {17, 20}},
    {{"sers_title", kBare, 0, kHex}, {0, 21}},
    {{"box_type_code", kBare, 0, kHex}, {18, 22}},
    {{"boxt_type_descr", kBare, 0, kHex}, {0, 23}},
    {{"box_consign_no", kBare, 0, kHex}, {19, 24}},
    {{"box_secure", kBare, 0, kHex}, {20, 0}},
    {CharColumn("std_box", "box_sec", kTrim), {24, 25}},
    {{"box_cont_sect", kBare, 0, kHex}, {21, 26}},
    {{"box_rec_center_no", kBare, 0, kHex}, {22, 27}},
    {{"box_disposition_code", kBare, 0, kHex}, {23, 28}},
};

}  // namespace nw

#pragma once
// The column catalogue: every column of the registry's shared (std_...) and per-database
// (prefix_name) tables that the component's statements read or write, with its kind and
// width. The statements take their key widths from here, and the sample registry's schema is
// written from it, so a width is stated once. Everything is known at compile time:
// ColumnWidth of a column that is not here does not compile.
#include <iterator>
#include <span>
#include <stdexcept>
#include <string_view>

namespace nw {

enum class ColumnKind {
  kKey,       // key or code: binary(n) / RAW(n), blank-padded to n
  kBinary,    // other text the SQL Server layout keeps binary: binary(n) / RAW, blank-padded
  kChar,      // fixed text: char(n) / RAW, blank-padded to n
  kVarChar,   // free text: varchar(n) / RAW, stored as given
  kDate,      // datetime / DATE
  kInteger,   // number
  kBookmark,  // row number: identity on SQL Server, assigned by the writer on Oracle
};

struct ColumnDef {
  std::string_view table;  // "std_space" for a shared table, "file" for a per-database one
  std::string_view name;
  ColumnKind kind;
  int width = 0;           // characters; 0 for dates and numbers
  bool optional = false;   // present only in one layout of its table (std_db.db_secure_path)
  // A text the statements pad to width that the server keeps whole when longer: declared
  // varchar(open_width) / RAW(open_width), so a value up to that width is stored as given.
  int open_width = 0;
};

struct IndexDef {
  std::string_view table;
  std::string_view suffix;  // index name after the table prefix: "doc_ind2" gives ABC_doc_ind2
  std::string_view column_names[4];
  // Its keys also meet char columns holding the same values (doc_internal_no and the
  // *_docintno columns, an officer number and the officer columns) or texts made of them (a
  // char conversion of the key, as the extended-metadata searches compare their kind), which
  // SQL Server compares as texts: the SQL Server layout gives it a twin under the text
  // collation so that those comparisons find rows by index too.
  bool text_twin = false;
  // The indexed columns, in order.
  constexpr std::span<const std::string_view> columns() const {
    size_t n = 0;
    while (n < std::size(column_names) && !column_names[n].empty()) ++n;
    return {column_names, n};
  }
};

struct TableDef {
  std::string_view name;  // "std_space" for a shared table, "file" for a per-database one
  bool shared = false;
  std::span<const ColumnDef> columns;
  std::span<const IndexDef> indexes;

  // The column of that name (exact), or nullptr.
  constexpr const ColumnDef* Find(std::string_view column) const {
    for (const ColumnDef& c : columns) {
      if (c.name == column) return &c;
    }
    return nullptr;
  }
};

namespace catalogue {

using enum ColumnKind;

// Every column, table by table, in each table's column order.
inline constexpr ColumnDef kColumns[] = {
    // std_db
    {"std_db", "db_name", kKey, 10},
    {"std_db", "db_dir", kVarChar, 46},
    {"std_db", "db_des", kVarChar, 30},
    {"std_db", "db_img_dir", kVarChar, 255},
    {"std_db", "db_prefix", kChar, 3},
    {"std_db", "db_valid", kChar, 1},
    {"std_db", "db_ftp_server", kVarChar, 200},
    {"std_db", "db_ftp_port", kVarChar, 6},
    {"std_db", "db_ftp_path", kVarChar, 250},
    {"std_db", "db_ftp_username", kVarChar, 50},
    {"std_db", "db_ftp_userpasswd", kVarChar, 50},
    {"std_db", "db_secure_path", kVarChar, 255, true},
    // std_bxct
    {"std_bxct", "bxct_box_no", kKey, 20},
    {"std_bxct", "bxct_file_no", kKey, 20},
    {"std_bxct", "bxct_part_no", kKey, 4},
    {"std_bxct", "bxct_doc_regno", kKey, 10},
    {"std_bxct", "bxct_db_name", kKey, 10},
    // std_space
    {"std_space", "bookmark", kBookmark, 0},
    {"std_space", "space_no", kKey, 20},
    {"std_space", "space_rc_no", kChar, 20},
    {"std_space", "space_repos_code", kKey, 20},
    {"std_space", "space_barcode_no", kKey, 20},
    {"std_space", "space_floor", kChar, 4},
    {"std_space", "space_room", kChar, 4},
    {"std_space", "space_row", kChar, 4},
    {"std_space", "space_bay", kChar, 4},
    {"std_space", "space_shelf", kChar, 4},
    {"std_space", "space_slot", kChar, 4},
    {"std_space", "space_capacity", kChar, 4},
    {"std_space", "space_left", kKey, 4},
    {"std_space", "space_boxes_present", kChar, 4},
    {"std_space", "space_box_type", kKey, 10},
    // std_cont
    {"std_cont", "cont_box_no", kKey, 8},
    {"std_cont", "cont_sect_no", kKey, 4},
    {"std_cont", "cont_content1", kVarChar, 60},
    {"std_cont", "cont_content2", kVarChar, 60},
    // std_boxt
    {"std_boxt", "boxt_type", kKey, 10},
    {"std_boxt", "boxt_type_descr", kVarChar, 50},
    // std_rpst
    {"std_rpst", "rpst_id", kKey, 20},
    {"std_rpst", "rpst_address", kVarChar, 100},
    // std_box
    {"std_box", "box_number", kKey, 20},
    {"std_box", "box_space_no", kKey, 20},
    {"std_box", "box_descr", kVarChar, 60},
    {"std_box", "box_from_date", kDate, 0},
    {"std_box", "box_to_date", kDate, 0},
    {"std_box", "box_barcode_no", kKey, 20},
    {"std_box", "box_internal_no", kKey, 8},
    {"std_box", "box_key_contact", kChar, 10},
    {"std_box", "box_creation_date", kDate, 0},
    {"std_box", "box_user_date1", kDate, 0},
    {"std_box", "box_user_date2", kDate, 0},
    {"std_box", "box_active_until", kDate, 0},
    {"std_box", "box_archive_destroy_date", kDate, 0},
    {"std_box", "box_dept_code", kChar, 4},
    {"std_box", "box_disposal_code", kChar, 10},
    {"std_box", "box_available", kChar, 1},
    {"std_box", "box_series_code", kChar, 10},
    {"std_box", "box_type_code", kChar, 10},
    {"std_box", "box_consign_no", kChar, 20},
    {"std_box", "box_secure", kChar, 1},
    {"std_box", "box_cont_sect", kChar, 4},
    {"std_box", "box_rec_center_no", kChar, 20},
    {"std_box", "box_disposition_code", kVarChar, 10},
    {"std_box", "box_sec", kKey, 6},
    // std_bm
    {"std_bm", "bm_box_no", kKey, 20},
    {"std_bm", "bm_date", kDate, 0},
    {"std_bm", "bm_time", kKey, 4},
    {"std_bm", "bm_ao_no", kChar, 10},
    {"std_bm", "bm_source", kChar, 1},
    {"std_bm", "bm_space_no", kChar, 20},
    // std_ao
    {"std_ao", "ao_no", kKey, 10},
    {"std_ao", "ao_name", kChar, 30},
    // std_dept
    {"std_dept", "dept_no", kKey, 4},
    {"std_dept", "dept_name", kChar, 30},
    // std_sers
    {"std_sers", "sers_code", kKey, 10},
    {"std_sers", "sers_title", kVarChar, 60},
    // std_code
    {"std_code", "bookmark", kBookmark, 0},
    {"std_code", "code_key", kKey, 11},
    {"std_code", "code_part1", kVarChar, 250},
    // std_conf
    {"std_conf", "conf_key", kKey, 3},
    {"std_conf", "conf_part1", kVarChar, 250},
    {"std_conf", "conf_part2", kVarChar, 250},
    {"std_conf", "conf_part3", kVarChar, 250},
    {"std_conf", "conf_part4", kVarChar, 250},
    {"std_conf", "conf_part5", kVarChar, 250},
    // std_sec
    {"std_sec", "bookmark", kBookmark, 0},
    {"std_sec", "sec_code", kKey, 10},
    {"std_sec", "sec_rank", kInteger, 0},
    // std_asec
    {"std_asec", "asec_id", kKey, 6},
    {"std_asec", "asec_orgao", kKey, 10},
    // std_udb
    {"std_udb", "udb_uid", kChar, 30},
    {"std_udb", "udb_dbname", kChar, 10},
    {"std_udb", "udb_dblevel", kChar, 10},
    {"std_udb", "udb_filler", kChar, 20},
    {"std_udb", "udb_aono", kChar, 10},
    // std_uid
    {"std_uid", "uid_id", kKey, 30},
    // file
    {"file", "bookmark", kBookmark, 0},
    {"file", "file_no", kKey, 20},
    {"file", "file_part_no", kKey, 4},
    {"file", "file_internal_no", kKey, 8},
    {"file", "file_key2", kKey, 64},
    {"file", "file_key5", kKey, 53},
    {"file", "file_key7", kKey, 102},
    {"file", "file_name01", kChar, 50},
    {"file", "file_name02", kChar, 50},
    {"file", "file_name03", kChar, 50},
    {"file", "file_name04", kChar, 50},
    {"file", "file_disposal", kChar, 10},
    {"file", "file_type", kChar, 3},
    {"file", "file_series", kChar, 10},
    {"file", "file_dept", kChar, 4},
    {"file", "file_loc", kChar, 4},
    {"file", "file_trap_reason", kVarChar, 30},
    {"file", "file_old_no", kKey, 30},
    {"file", "file_rel_file_nos", kVarChar, 100},
    {"file", "file_description1", kVarChar, 100},
    {"file", "file_description2", kVarChar, 100},
    {"file", "file_create_d", kDate, 0},
    {"file", "file_event_d1", kDate, 0},
    {"file", "file_event_d2", kDate, 0},
    {"file", "file_active_until", kDate, 0},
    {"file", "file_closed_d", kDate, 0},
    {"file", "file_archive_d", kDate, 0},
    {"file", "file_standard", kChar, 1},
    {"file", "file_barcode_no", kKey, 20},
    {"file", "file_last_doc_no", kChar, 4},
    {"file", "file_filler3", kVarChar, 20},
    {"file", "file_sec", kKey, 6},
    // doc
    {"doc", "doc_registration", kKey, 10},
    {"doc", "doc_file_no", kKey, 20},
    {"doc", "doc_file_part_no", kKey, 4},
    {"doc", "doc_no", kKey, 4},
    {"doc", "doc_barcode_no", kKey, 10},
    {"doc", "doc_internal_no", kKey, 8},
    {"doc", "doc_author", kVarChar, 100},
    {"doc", "doc_author_tp", kChar, 3},
    {"doc", "doc_del_no", kChar, 10},
    {"doc", "doc_status", kVarChar, 10},
    {"doc", "doc_major", kChar, 1},
    {"doc", "doc_ao_no", kChar, 10},
    {"doc", "doc_loc", kVarChar, 30},
    {"doc", "doc_lfile_no", kChar, 20},
    {"doc", "doc_folio", kChar, 6},
    {"doc", "doc_in_out", kChar, 1},
    {"doc", "doc_senders_ref", kVarChar, 30},
    {"doc", "doc_archive_d", kDate, 0},
    {"doc", "doc_active_until", kDate, 0},
    {"doc", "doc_itype", kChar, 4},
    {"doc", "doc_img_no", kChar, 8},
    {"doc", "doc_date", kDate, 0},
    {"doc", "doc_received", kDate, 0},
    {"doc", "doc_reply_by", kDate, 0},
    {"doc", "doc_reply_sent", kDate, 0},
    {"doc", "doc_disposal", kChar, 10},
    {"doc", "doc_event1_d", kDate, 0},
    {"doc", "doc_event2_d", kDate, 0},
    {"doc", "doc_secure", kChar, 1},
    {"doc", "doc_sec", kKey, 6},
    {"doc", "doc_ipages", kChar, 4},
    {"doc", "doc_on_file", kChar, 8},
    {"doc", "doc_type", kChar, 10},
    {"doc", "doc_abstract1", kVarChar, 100},
    {"doc", "doc_abstract2", kVarChar, 100},
    {"doc", "doc_record_category", kChar, 10},
    {"doc", "doc_media_type", kChar, 10},
    {"doc", "doc_format", kChar, 10},
    {"doc", "doc_originating_org", kVarChar, 30},
    // code
    {"code", "bookmark", kBookmark, 0},
    {"code", "code_key", kKey, 11},
    {"code", "code_part1", kVarChar, 250},
    // dept
    {"dept", "dept_no", kKey, 4},
    {"dept", "dept_name", kChar, 30},
    // locn
    {"locn", "locn_no", kKey, 4},
    {"locn", "locn_descrip", kVarChar, 30},
    // ao
    {"ao", "ao_no", kKey, 10},
    {"ao", "ao_name", kChar, 30},
    {"ao", "ao_orgn", kKey, 10},
    {"ao", "ao_loc", kVarChar, 30},
    {"ao", "ao_secure", kChar, 1},
    {"ao", "ao_tele", kVarChar, 16},
    {"ao", "ao_nom_sec", kKey, 6},
    // move
    {"move", "move_file_no", kKey, 20},
    {"move", "move_file_part_no", kKey, 4},
    {"move", "move_date", kDate, 0},
    {"move", "move_time", kKey, 4},
    {"move", "move_ao_no", kChar, 10},
    {"move", "move_source", kChar, 1},
    // dm
    {"dm", "dm_internal_no", kKey, 8},
    {"dm", "dm_date", kDate, 0},
    {"dm", "dm_time", kKey, 4},
    {"dm", "dm_registration", kChar, 10},
    {"dm", "dm_type", kChar, 1},
    {"dm", "dm_move_to", kChar, 10},
    {"dm", "dm_move_to_part", kChar, 4},
    {"dm", "dm_move_from", kChar, 10},
    {"dm", "dm_move_part", kChar, 4},
    {"dm", "dm_source", kChar, 1},
    // act
    {"act", "bookmark", kBookmark, 0},
    {"act", "act_file_no", kKey, 20},
    {"act", "act_file_part_no", kKey, 4},
    {"act", "act_doc_no", kKey, 4},
    {"act", "act_date", kDate, 0},
    {"act", "act_complete", kDate, 0},
    {"act", "act_priority", kChar, 1},
    {"act", "act_action", kVarChar, 70},
    {"act", "act_del_no", kChar, 30},
    {"act", "act_ao_no", kKey, 10},
    {"act", "act_date_allocated", kDate, 0},
    {"act", "act_type", kChar, 1},
    {"act", "act_hours_bud", kVarChar, 8},
    {"act", "act_hours_spent", kVarChar, 8},
    // bup
    {"bup", "bup_file_no", kKey, 20},
    {"bup", "bup_file_part_no", kKey, 4},
    {"bup", "bup_date", kDate, 0},
    {"bup", "bup_ao_no", kKey, 10},
    {"bup", "bup_date_copy", kDate, 0},
    {"bup", "bup_end_date", kDate, 0},
    {"bup", "bup_desc", kVarChar, 60},
    // dwfl
    {"dwfl", "dwfl_internal_no", kKey, 8},
    {"dwfl", "dwfl_status1", kVarChar, 78},
    {"dwfl", "dwfl_status2", kVarChar, 78},
    {"dwfl", "dwfl_old_duedate_1", kDate, 0},
    {"dwfl", "dwfl_new_duedate_1", kDate, 0},
    {"dwfl", "dwfl_authority_1", kVarChar, 20},
    {"dwfl", "dwfl_reason_1", kVarChar, 40},
    {"dwfl", "dwfl_old_duedate_2", kDate, 0},
    {"dwfl", "dwfl_new_duedate_2", kDate, 0},
    {"dwfl", "dwfl_authority_2", kVarChar, 20},
    {"dwfl", "dwfl_reason_2", kVarChar, 40},
    {"dwfl", "dwfl_old_duedate_3", kDate, 0},
    {"dwfl", "dwfl_new_duedate_3", kDate, 0},
    {"dwfl", "dwfl_authority_3", kVarChar, 20},
    {"dwfl", "dwfl_reason_3", kVarChar, 40},
    // sndr
    {"sndr", "sndr_internal_no", kKey, 8},
    {"sndr", "sndr_senders_name", kBinary, 50},
    {"sndr", "sndr_address", kBinary, 200},
    {"sndr", "sndr_salutation", kBinary, 50},
    {"sndr", "sndr_title", kBinary, 50},
    {"sndr", "sndr_organisation", kBinary, 50},
    {"sndr", "sndr_phone", kBinary, 20},
    {"sndr", "sndr_fax", kBinary, 20},
    {"sndr", "sndr_email", kBinary, 50},
    {"sndr", "sndr_mobile", kBinary, 20},
    {"sndr", "sndr_portfolio", kBinary, 50},
    // atts
    {"atts", "bookmark", kBookmark, 0},
    {"atts", "atts_docintno", kChar, 8},
    {"atts", "atts_no", kChar, 4},
    {"atts", "atts_description", kChar, 64, false, 255},  // a longer description is written whole
    {"atts", "atts_num_versions", kChar, 4},
    {"atts", "atts_sec", kKey, 6},
    {"atts", "atts_date_created", kDate, 0},
    {"atts", "atts_publication_d", kDate, 0},
    {"atts", "atts_date_received", kDate, 0},
    {"atts", "atts_author", kVarChar, 100},
    {"atts", "atts_disposal", kChar, 10},
    {"atts", "atts_record_category", kChar, 10},
    {"atts", "atts_media_type", kChar, 10},
    {"atts", "atts_format", kChar, 10},
    {"atts", "atts_originating_org", kVarChar, 30},
    // vers
    {"vers", "bookmark", kBookmark, 0},
    {"vers", "vers_docintno", kChar, 8},
    {"vers", "vers_att_no", kChar, 4},
    {"vers", "vers_no", kChar, 4},
    {"vers", "vers_description", kChar, 64},
    {"vers", "vers_date", kDate, 0},
    {"vers", "vers_time", kChar, 6},
    {"vers", "vers_num_components", kChar, 4},
    {"vers", "vers_filesize", kChar, 10},
    {"vers", "vers_checkout", kChar, 1},
    {"vers", "vers_checkoutby", kChar, 30},
    {"vers", "vers_checkoutdate", kDate, 0},
    {"vers", "vers_checkoutpath", kChar, 255},
    {"vers", "vers_filename", kChar, 255},
    // comp
    {"comp", "bookmark", kBookmark, 0},
    {"comp", "comp_docintno", kChar, 8},
    {"comp", "comp_att_no", kChar, 4},
    {"comp", "comp_ver_no", kChar, 4},
    {"comp", "comp_no", kChar, 4},
    {"comp", "comp_filename", kChar, 255},
    {"comp", "comp_filler1", kChar, 1},
    {"comp", "comp_orig_filename", kChar, 255},
    {"comp", "comp_filler2", kChar, 1},
    {"comp", "comp_filetype", kChar, 4},
    {"comp", "comp_seq", kChar, 4},
    {"comp", "comp_volumelabel", kChar, 12},
    {"comp", "comp_volumeflag", kChar, 1},
    {"comp", "comp_ISYS_Indexed", kChar, 1},
    // pend: the work of committed adds still to be finished (stored file, audit entry)
    {"pend", "pend_docintno", kChar, 8},
    {"pend", "pend_user", kChar, 30},
    {"pend", "pend_name", kChar, 255},
    {"pend", "pend_suffix", kChar, 40},
    // org
    {"org", "org_within", kKey, 10},
    {"org", "org_no", kKey, 10},
    {"org", "org_name", kVarChar, 30},
    {"org", "org_loc", kVarChar, 30},
    {"org", "org_tele", kVarChar, 16},
    {"org", "org_manager", kKey, 10},
    // boxt
    {"boxt", "boxt_type", kKey, 10},
    {"boxt", "boxt_type_descr", kVarChar, 50},
    // conf
    {"conf", "conf_key", kKey, 3},
    {"conf", "conf_part1", kVarChar, 250},
    {"conf", "conf_part2", kVarChar, 250},
    {"conf", "conf_part3", kVarChar, 250},
    {"conf", "conf_part4", kVarChar, 250},
    {"conf", "conf_part5", kVarChar, 250},
    // asec
    {"asec", "asec_id", kKey, 6},
    {"asec", "asec_orgao", kKey, 10},
    // ssec
    {"ssec", "ssec_id", kKey, 6},
    {"ssec", "ssec_orgao", kKey, 10},
    // ext
    {"ext", "ext_internal_no", kKey, 8},
    {"ext", "ext_type", kKey, 1},
    {"ext", "ext_text1", kVarChar, 60},
    {"ext", "ext_text2", kVarChar, 60},
    {"ext", "ext_text3", kVarChar, 60},
    {"ext", "ext_text4", kVarChar, 60},
    {"ext", "ext_text5", kVarChar, 60},
    {"ext", "ext_text6", kVarChar, 60},
    {"ext", "ext_text7", kVarChar, 60},
    {"ext", "ext_text8", kVarChar, 60},
    {"ext", "ext_text9", kVarChar, 60},
    {"ext", "ext_text10", kVarChar, 60},
    {"ext", "ext_memo1", kVarChar, 255},
    {"ext", "ext_memo2", kVarChar, 255},
    {"ext", "ext_numb1", kChar, 16},
    {"ext", "ext_numb2", kChar, 16},
    {"ext", "ext_numb3", kChar, 16},
    {"ext", "ext_deci1", kChar, 16},
    {"ext", "ext_deci2", kChar, 16},
    {"ext", "ext_deci3", kChar, 16},
    {"ext", "ext_date1", kDate, 0},
    {"ext", "ext_date2", kDate, 0},
    {"ext", "ext_date3", kDate, 0},
    // note
    {"note", "note_internal_no", kKey, 8},
    {"note", "note_type", kKey, 1},
    {"note", "note_sect_no", kInteger, 0},
    {"note", "note_content1", kChar, 255},
    {"note", "note_content2", kChar, 255},
};

// The *_ind indexes are those the statements' server hints name; the *_key ones the keys the
// statements look up and join on, which a registry of any size needs (no statement names
// them, so a registry made without them answers the same, only slower).
inline constexpr IndexDef kIndexes[] = {
    {"std_db", "db_key", {"db_name"}},
    {"std_bxct", "bxct_key_box", {"bxct_box_no"}},
    {"std_bxct", "bxct_key_file", {"bxct_file_no", "bxct_part_no"}},
    {"std_bxct", "bxct_key_doc", {"bxct_doc_regno"}},
    {"std_space", "space_ind1", {"space_no"}},
    {"std_space", "space_ind5", {"space_barcode_no"}},
    {"std_cont", "cont_key", {"cont_box_no", "cont_sect_no"}},
    {"std_rpst", "rpst_key", {"rpst_id"}},
    {"std_box", "box_ind1", {"box_number"}},
    {"std_box", "box_ind4", {"box_barcode_no"}},
    {"std_box", "box_key_internal", {"box_internal_no"}},
    {"std_box", "box_key_space", {"box_space_no"}},
    {"std_bm", "bm_key", {"bm_box_no"}},
    {"std_ao", "ao_key", {"ao_no"}, true},
    {"std_dept", "dept_key", {"dept_no"}, true},
    {"std_sers", "sers_key", {"sers_code"}, true},
    {"std_code", "code_key", {"code_key"}, true},
    {"std_conf", "conf_key", {"conf_key"}, true},
    {"std_sec", "sec_key", {"sec_code"}, true},
    {"std_asec", "asec_key", {"asec_orgao"}, true},
    {"std_udb", "udb_key", {"udb_uid"}},
    {"std_uid", "uid_key", {"uid_id"}, true},
    {"file", "file_ind1", {"file_no", "file_part_no"}, true},
    {"file", "file_ind4", {"file_barcode_no"}},
    {"file", "file_ind6", {"file_old_no"}},
    {"file", "file_key_internal", {"file_internal_no"}},
    {"doc", "doc_ind2", {"doc_internal_no"}, true},
    {"doc", "doc_ind3", {"doc_registration"}},
    {"doc", "doc_ind4", {"doc_barcode_no"}},
    {"doc", "doc_key_file", {"doc_file_no", "doc_file_part_no", "doc_no"}},
    {"doc", "doc_key_lfile", {"doc_lfile_no"}},
    {"code", "code_key", {"code_key"}, true},
    {"dept", "dept_key", {"dept_no"}, true},
    {"locn", "locn_key", {"locn_no"}, true},
    {"ao", "ao_ind1", {"ao_name"}},
    {"ao", "ao_key", {"ao_no"}, true},
    {"move", "move_key", {"move_file_no", "move_file_part_no"}},
    {"dm", "dm_key", {"dm_internal_no"}},
    {"act", "act_key", {"act_file_no", "act_file_part_no", "act_doc_no"}},
    {"act", "act_key_ao", {"act_ao_no"}},
    {"bup", "bup_key", {"bup_file_no", "bup_file_part_no"}},
    {"bup", "bup_key_ao", {"bup_ao_no"}},
    {"dwfl", "dwfl_key", {"dwfl_internal_no"}},
    {"sndr", "sndr_key", {"sndr_internal_no"}},
    {"atts", "atts_key", {"atts_docintno", "atts_no"}},
    {"vers", "vers_key", {"vers_docintno", "vers_att_no", "vers_no"}},
    {"vers", "vers_key_no", {"vers_no"}},
    {"vers", "vers_key_filename", {"vers_no", "vers_filename"}},
    {"comp", "comp_key", {"comp_docintno", "comp_att_no", "comp_ver_no", "comp_no"}},
    {"comp", "comp_key_filename", {"comp_filename"}},
    {"org", "org_key", {"org_no"}},
    {"conf", "conf_key", {"conf_key"}, true},
    {"asec", "asec_key", {"asec_orgao"}, true},
    {"ssec", "ssec_key", {"ssec_orgao"}, true},
    {"ext", "ext_ind1", {"ext_internal_no", "ext_type"}},
    {"ext", "ext_key_type", {"ext_type", "ext_internal_no"}, true},
    {"note", "note_ind1", {"note_internal_no", "note_type", "note_sect_no"}},
};

// A table's rows of a catalogue list: they stand together.
template <typename Row, size_t N>
consteval std::span<const Row> RowsOf(const Row (&rows)[N], std::string_view table) {
  size_t first = 0;
  while (first < N && rows[first].table != table) ++first;
  size_t last = first;
  while (last < N && rows[last].table == table) ++last;
  return std::span<const Row>(rows).subspan(first, last - first);
}

consteval TableDef Table(std::string_view name, bool shared) {
  return {name, shared, RowsOf(kColumns, name), RowsOf(kIndexes, name)};
}

// Shared tables first.
inline constexpr TableDef kTables[] = {
    Table("std_db", true),
    Table("std_bxct", true),
    Table("std_space", true),
    Table("std_cont", true),
    Table("std_boxt", true),
    Table("std_rpst", true),
    Table("std_box", true),
    Table("std_bm", true),
    Table("std_ao", true),
    Table("std_dept", true),
    Table("std_sers", true),
    Table("std_code", true),
    Table("std_conf", true),
    Table("std_sec", true),
    Table("std_asec", true),
    Table("std_udb", true),
    Table("std_uid", true),
    Table("file", false),
    Table("doc", false),
    Table("code", false),
    Table("dept", false),
    Table("locn", false),
    Table("ao", false),
    Table("move", false),
    Table("dm", false),
    Table("act", false),
    Table("bup", false),
    Table("dwfl", false),
    Table("sndr", false),
    Table("atts", false),
    Table("vers", false),
    Table("comp", false),
    Table("pend", false),
    Table("org", false),
    Table("boxt", false),
    Table("conf", false),
    Table("asec", false),
    Table("ssec", false),
    Table("ext", false),
    Table("note", false),
};

}  // namespace catalogue

// Every table of the registry, shared tables first.
constexpr std::span<const TableDef> CatalogueTables() { return catalogue::kTables; }

// The table of that name ("std_box", "doc"), or nullptr.
constexpr const TableDef* FindTable(std::string_view name) {
  for (const TableDef& t : catalogue::kTables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The width of a column of a table, known at compile time.
// Walks by value: GCC's null-pointer sanitizer makes pointer tests non-constant here.
consteval int ColumnWidth(std::string_view table, std::string_view column) {
  for (const TableDef& t : catalogue::kTables) {
    if (t.name != table) continue;
    for (const ColumnDef& c : t.columns) {
      if (c.name == column && c.width != 0) return c.width;
    }
  }
  throw std::logic_error("no such text column in the catalogue");
}

// The width user ids are compared at (std_udb.udb_uid).
inline constexpr int kUserIdWidth = ColumnWidth("std_udb", "udb_uid");

}  // namespace nw

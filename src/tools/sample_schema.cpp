#include "tools/sample_schema.h"

#include "calvexinary/error.h"

namespace nw::tools {

namespace {

ColumnDef K(std::string_view name, int width) { return {name, ColumnKind::kKey, width}; }
ColumnDef B(std::string_view name, int width) { return {name, ColumnKind::kBinary, width}; }
ColumnDef T(std::string_view name, int width) { return {name, ColumnKind::kChar, width}; }
ColumnDef V(std::string_view name, int width) { return {name, ColumnKind::kVarChar, width}; }
ColumnDef D(std::string_view name) { return {name, ColumnKind::kDate, 0}; }
ColumnDef N(std::string_view name) { return {name, ColumnKind::kInteger, 0}; }
ColumnDef Bookmark() { return {"bookmark", ColumnKind::kBookmark, 0}; }

std::vector<TableDef> BuildTables() {
  std::vector<TableDef> t;
  // Shared tables.
  t.push_back({"std_db", true,
               {K("db_name", 10), V("db_dir", 46), V("db_des", 30), V("db_img_dir", 255), T("db_prefix", 3),
                T("db_valid", 1), V("db_ftp_server", 200), V("db_ftp_port", 6), V("db_ftp_path", 250),
                V("db_ftp_username", 50), V("db_ftp_userpasswd", 50),
                {"db_secure_path", ColumnKind::kVarChar, 255, true}},
               {}});
  t.push_back({"std_bxct", true,
               {K("bxct_box_no", 20), K("bxct_file_no", 20), K("bxct_part_no", 4), K("bxct_doc_regno", 10),
                K("bxct_db_name", 10)},
               {}});
  t.push_back({"std_space", true,
               {Bookmark(), K("space_no", 20), T("space_rc_no", 20), K("space_repos_code", 20),
                K("space_barcode_no", 20), T("space_floor", 4), T("space_room", 4), T("space_row", 4),
                T("space_bay", 4), T("space_shelf", 4), T("space_slot", 4), T("space_capacity", 4),
                K("space_left", 4), T("space_boxes_present", 4), K("space_box_type", 10)},
               {{"space_ind1", {"space_no"}}, {"space_ind5", {"space_barcode_no"}}}});
  t.push_back({"std_cont", true,
               {K("cont_box_no", 8), K("cont_sect_no", 4), V("cont_content1", 60), V("cont_content2", 60)},
               {}});
  t.push_back({"std_boxt", true, {K("boxt_type", 10), V("boxt_type_descr", 50)}, {}});
  t.push_back({"std_rpst", true, {K("rpst_id", 20), V("rpst_address", 100)}, {}});
  t.push_back({"std_box", true,
               {K("box_number", 20), K("box_space_no", 20), V("box_descr", 60), D("box_from_date"),
                D("box_to_date"), K("box_barcode_no", 20), K("box_internal_no", 8), T("box_key_contact", 10),
                D("box_creation_date"), D("box_user_date1"), D("box_user_date2"), D("box_active_until"),
                D("box_archive_destroy_date"), T("box_dept_code", 4), T("box_disposal_code", 10),
                T("box_available", 1), T("box_series_code", 10), T("box_type_code", 10), T("box_consign_no", 20),
                T("box_secure", 1), T("box_cont_sect", 4), T("box_rec_center_no", 20),
                V("box_disposition_code", 10), K("box_sec", 6)},
               {{"box_ind1", {"box_number"}}, {"box_ind4", {"box_barcode_no"}}}});
  t.push_back({"std_bm", true,
               {K("bm_box_no", 20), D("bm_date"), K("bm_time", 4), T("bm_ao_no", 10), T("bm_source", 1),
                T("bm_space_no", 20)},
               {}});
  t.push_back({"std_ao", true, {K("ao_no", 10), T("ao_name", 30)}, {}});
  t.push_back({"std_dept", true, {K("dept_no", 4), T("dept_name", 30)}, {}});
  t.push_back({"std_sers", true, {K("sers_code", 10), V("sers_title", 60)}, {}});
  t.push_back({"std_code", true, {Bookmark(), K("code_key", 11), V("code_part1", 250)}, {}});
  t.push_back({"std_conf", true,
               {K("conf_key", 3), V("conf_part1", 250), V("conf_part2", 250), V("conf_part3", 250),
                V("conf_part4", 250), V("conf_part5", 250)},
               {}});
  t.push_back({"std_sec", true, {Bookmark(), K("sec_code", 10), N("sec_rank")}, {}});
  t.push_back({"std_asec", true, {K("asec_id", 6), K("asec_orgao", 10)}, {}});
  t.push_back({"std_udb", true,
               {T("udb_uid", 30), T("udb_dbname", 10), T("udb_dblevel", 10), T("udb_filler", 20),
                T("udb_aono", 10)},
               {}});
  t.push_back({"std_uid", true, {K("uid_id", 30)}, {}});

  // Per-database tables.
  t.push_back({"file", false,
               {Bookmark(), K("file_no", 20), K("file_part_no", 4), K("file_internal_no", 8), K("file_key2", 64),
                K("file_key5", 53), K("file_key7", 102), T("file_name01", 50), T("file_name02", 50),
                T("file_name03", 50), T("file_name04", 50), T("file_disposal", 10), T("file_type", 3),
                T("file_series", 10), T("file_dept", 4), T("file_loc", 4), V("file_trap_reason", 30),
                K("file_old_no", 30), V("file_rel_file_nos", 100), V("file_description1", 100),
                V("file_description2", 100), D("file_create_d"), D("file_event_d1"), D("file_event_d2"),
                D("file_active_until"), D("file_closed_d"), D("file_archive_d"), T("file_standard", 1),
                K("file_barcode_no", 20), T("file_last_doc_no", 4), V("file_filler3", 20), K("file_sec", 6)},
               {{"file_ind1", {"file_no", "file_part_no"}},
                {"file_ind4", {"file_barcode_no"}},
                {"file_ind6", {"file_old_no"}}}});
  t.push_back({"doc", false,
               {K("doc_registration", 10), K("doc_file_no", 20), K("doc_file_part_no", 4), K("doc_no", 4),
                K("doc_barcode_no", 10), K("doc_internal_no", 8), V("doc_author", 100), T("doc_author_tp", 3),
                T("doc_del_no", 10), V("doc_status", 10), T("doc_major", 1), T("doc_ao_no", 10),
                V("doc_loc", 30), T("doc_lfile_no", 20), T("doc_folio", 6), T("doc_in_out", 1),
                V("doc_senders_ref", 30), D("doc_archive_d"), D("doc_active_until"), T("doc_itype", 4),
                T("doc_img_no", 8), D("doc_date"), D("doc_received"), D("doc_reply_by"), D("doc_reply_sent"),
                T("doc_disposal", 10), D("doc_event1_d"), D("doc_event2_d"), T("doc_secure", 1), K("doc_sec", 6),
                T("doc_ipages", 4), T("doc_on_file", 8), T("doc_type", 10), V("doc_abstract1", 100),
                V("doc_abstract2", 100), T("doc_record_category", 10), T("doc_media_type", 10),
                T("doc_format", 10), V("doc_originating_org", 30)},
               {{"doc_ind2", {"doc_internal_no"}},
                {"doc_ind3", {"doc_registration"}},
                {"doc_ind4", {"doc_barcode_no"}}}});
  t.push_back({"code", false, {Bookmark(), K("code_key", 11), V("code_part1", 250)}, {}});
  t.push_back({"dept", false, {K("dept_no", 4), T("dept_name", 30)}, {}});
  t.push_back({"locn", false, {K("locn_no", 4), V("locn_descrip", 30)}, {}});
  t.push_back({"ao", false,
               {K("ao_no", 10), T("ao_name", 30), K("ao_orgn", 10), V("ao_loc", 30), T("ao_secure", 1),
                V("ao_tele", 16), K("ao_nom_sec", 6)},
               {{"ao_ind1", {"ao_name"}}}});
  t.push_back({"move", false,
               {K("move_file_no", 20), K("move_file_part_no", 4), D("move_date"), K("move_time", 4),
                T("move_ao_no", 10), T("move_source", 1)},
               {}});
  t.push_back({"dm", false,
               {K("dm_internal_no", 8), D("dm_date"), K("dm_time", 4), T("dm_registration", 10), T("dm_type", 1),
                T("dm_move_to", 10), T("dm_move_to_part", 4), T("dm_move_from", 10), T("dm_move_part", 4),
                T("dm_source", 1)},
               {}});
  t.push_back({"act", false,
               {Bookmark(), K("act_file_no", 20), K("act_file_part_no", 4), K("act_doc_no", 4), D("act_date"),
                D("act_complete"), T("act_priority", 1), V("act_action", 70), T("act_del_no", 30),
                K("act_ao_no", 10), D("act_date_allocated"), T("act_type", 1), V("act_hours_bud", 8),
                V("act_hours_spent", 8)},
               {}});
  t.push_back({"bup", false,
               {K("bup_file_no", 20), K("bup_file_part_no", 4), D("bup_date"), K("bup_ao_no", 10),
                D("bup_date_copy"), D("bup_end_date"), V("bup_desc", 60)},
               {}});
  t.push_back({"dwfl", false,
               {K("dwfl_internal_no", 8), V("dwfl_status1", 78), V("dwfl_status2", 78), D("dwfl_old_duedate_1"),
                D("dwfl_new_duedate_1"), V("dwfl_authority_1", 20), V("dwfl_reason_1", 40),
                D("dwfl_old_duedate_2"), D("dwfl_new_duedate_2"), V("dwfl_authority_2", 20),
                V("dwfl_reason_2", 40), D("dwfl_old_duedate_3"), D("dwfl_new_duedate_3"),
                V("dwfl_authority_3", 20), V("dwfl_reason_3", 40)},
               {}});
  t.push_back({"sndr", false,
               {K("sndr_internal_no", 8), B("sndr_senders_name", 50), B("sndr_address", 200),
                B("sndr_salutation", 50), B("sndr_title", 50), B("sndr_organisation", 50), B("sndr_phone", 20),
                B("sndr_fax", 20), B("sndr_email", 50), B("sndr_mobile", 20), B("sndr_portfolio", 50)},
               {}});
  t.push_back({"atts", false,
               {Bookmark(), T("atts_docintno", 8), T("atts_no", 4), T("atts_description", 64),
                T("atts_num_versions", 4), K("atts_sec", 6), D("atts_date_created"), D("atts_publication_d"),
                D("atts_date_received"), V("atts_author", 100), T("atts_disposal", 10),
                T("atts_record_category", 10), T("atts_media_type", 10), T("atts_format", 10),
                V("atts_originating_org", 30)},
               {}});
  t.push_back({"vers", false,
               {Bookmark(), T("vers_docintno", 8), T("vers_att_no", 4), T("vers_no", 4),
                T("vers_description", 64), D("vers_date"), T("vers_time", 6), T("vers_num_components", 4),
                T("vers_filesize", 10), T("vers_checkout", 1), T("vers_checkoutby", 30), D("vers_checkoutdate"),
                T("vers_checkoutpath", 255), T("vers_filename", 255)},
               {}});
  t.push_back({"comp", false,
               {Bookmark(), T("comp_docintno", 8), T("comp_att_no", 4), T("comp_ver_no", 4), T("comp_no", 4),
                T("comp_filename", 255), T("comp_filler1", 1), T("comp_orig_filename", 255), T("comp_filler2", 1),
                T("comp_filetype", 4), T("comp_seq", 4), T("comp_volumelabel", 12), T("comp_volumeflag", 1),
                T("comp_ISYS_Indexed", 1)},
               {}});
  t.push_back({"org", false,
               {K("org_within", 10), K("org_no", 10), V("org_name", 30), V("org_loc", 30), V("org_tele", 16),
                K("org_manager", 10)},
               {}});
  t.push_back({"boxt", false, {K("boxt_type", 10), V("boxt_type_descr", 50)}, {}});
  t.push_back({"conf", false,
               {K("conf_key", 3), V("conf_part1", 250), V("conf_part2", 250), V("conf_part3", 250),
                V("conf_part4", 250), V("conf_part5", 250)},
               {}});
  t.push_back({"asec", false, {K("asec_id", 6), K("asec_orgao", 10)}, {}});
  t.push_back({"ssec", false, {K("ssec_id", 6), K("ssec_orgao", 10)}, {}});
  t.push_back({"ext", false,
               {K("ext_internal_no", 8), K("ext_type", 1), V("ext_text1", 60), V("ext_text2", 60),
                V("ext_text3", 60), V("ext_text4", 60), V("ext_text5", 60), V("ext_text6", 60), V("ext_text7", 60),
                V("ext_text8", 60), V("ext_text9", 60), V("ext_text10", 60), V("ext_memo1", 255),
                V("ext_memo2", 255), T("ext_numb1", 16), T("ext_numb2", 16), T("ext_numb3", 16),
                T("ext_deci1", 16), T("ext_deci2", 16), T("ext_deci3", 16), D("ext_date1"), D("ext_date2"),
                D("ext_date3")},
               {}});
  t.push_back({"note", false,
               {K("note_internal_no", 8), K("note_type", 1), N("note_sect_no"), T("note_content1", 255),
                T("note_content2", 255)},
               {}});
  return t;
}

}  // namespace

const ColumnDef* TableDef::Find(std::string_view column) const {
  for (const ColumnDef& c : columns) {
    if (c.name == column) return &c;
  }
  return nullptr;
}

const std::vector<TableDef>& SampleTables() {
  static const std::vector<TableDef> tables = BuildTables();
  return tables;
}

const TableDef& SampleTable(std::string_view name) {
  for (const TableDef& t : SampleTables()) {
    if (t.name == name) return t;
  }
  RaiseError(kErrInvalidProcCall, "nwregistry", "The sample registry has no table " + std::string(name));
}

std::string TableName(const TableDef& table, std::string_view prefix) {
  if (table.shared) return std::string(table.name);
  return std::string(prefix) + "_" + std::string(table.name);
}

bool IsPadded(ColumnKind kind) {
  return kind == ColumnKind::kKey || kind == ColumnKind::kBinary || kind == ColumnKind::kChar;
}

std::string DeclaredType(const ColumnDef& column, Layout layout) {
  const std::string n = "(" + std::to_string(column.width) + ")";
  const bool oracle = layout == Layout::kOracle;
  switch (column.kind) {
    case ColumnKind::kKey:
      return "KEYTEXT" + n;
    case ColumnKind::kBinary:
      return (oracle ? "RAWTEXT" : "KEYTEXT") + n;
    case ColumnKind::kChar:
      return (oracle ? "RAWTEXT" : "CHAR") + n;
    case ColumnKind::kVarChar:
      return (oracle ? "RAWTEXT" : "VARCHAR") + n;
    case ColumnKind::kDate:
      return "DATETEXT";
    case ColumnKind::kInteger:
    case ColumnKind::kBookmark:
      return "INTEGER";
  }
  return "TEXT";
}

std::vector<std::string> CreateStatements(const TableDef& table, std::string_view prefix, Layout layout,
                                          bool with_optional_columns) {
  const std::string name = TableName(table, prefix);
  std::string sql = "CREATE TABLE " + name + " (";
  bool first = true;
  for (const ColumnDef& c : table.columns) {
    if (c.optional && !with_optional_columns) continue;
    if (!first) sql += ", ";
    first = false;
    sql += std::string(c.name) + " " + DeclaredType(c, layout);
    if (c.kind == ColumnKind::kBookmark) sql += " PRIMARY KEY";
    // char and varchar compare without trailing blanks on SQL Server; binary and RAW byte for byte.
    if (layout == Layout::kSqlServer && (c.kind == ColumnKind::kChar || c.kind == ColumnKind::kVarChar)) {
      sql += " COLLATE RTRIM";
    }
  }
  sql += ")";
  std::vector<std::string> out{sql};
  const std::string index_prefix = table.shared ? std::string("std_") : std::string(prefix) + "_";
  for (const IndexDef& ix : table.indexes) {
    std::string cols;
    for (std::string_view c : ix.columns) cols += (cols.empty() ? "" : ", ") + std::string(c);
    out.push_back("CREATE INDEX " + index_prefix + std::string(ix.suffix) + " ON " + name + " (" + cols + ")");
  }
  return out;
}

}  // namespace nw::tools

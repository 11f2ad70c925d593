// The attachments of a document with their stored files, one attachment, one version of one
// attachment, and every version of an attachment newest first with its check-out state.
#include "calvexinary/buslogic.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// Both dialects read these as stored.
const ColumnRead kAttachmentColumns[] = {
    {"atts_docintno"},      {"atts_no"},       {"atts_description"}, {"atts_num_versions"}, {"comp_orig_filename"},
    {"comp_filename"},      {"comp_att_no"},   {"comp_docintno"},    {"comp_ver_no"},
};

const ColumnRead kVersionColumns[] = {
    {"vers_docintno", kBare, 0, kHex},   {"vers_att_no", kBare, 0, kHex},        {"vers_no", kBare, 0, kHex},
    {"vers_description", kBare, 0, kHex}, {"vers_date"},                          {"vers_time", kBare, 0, kHex},
    {"vers_filesize", kBare, 0, kHex},   {"comp_filename", kBare, 0, kHex},      {"comp_filetype", kBare, 0, kHex},
    {"comp_orig_filename", kBare, 0, kHex}, {"vers_checkout", kBare, 0, kHex},   {"vers_checkoutby", kBare, 0, kHex},
    {"vers_checkoutdate"},
};

// The attachments joined to their stored files, and attachment keys: the caller's number
// written with the pattern's count of digits as a text literal; a text that is not a number
// is a type mismatch.
constexpr Spelling kInnerJoin = {.join = {.as = " as ", .left_join = " inner join ", .on = " on "}};
constexpr KeyCondition kAttachmentKeys[] = {
    {.column = "atts_docintno", .form = KeyForm::kString, .text = KeyText::kNumber, .digits = "00000000"},
    {.column = "atts_no", .form = KeyForm::kString, .text = KeyText::kNumber, .digits = "0000"},
    {.column = "comp_ver_no", .form = KeyForm::kString, .text = KeyText::kNumber, .digits = "0000"},
};

// The attachments of a document whose first `keys` attachment keys hold the caller's.
constexpr Lookup Attachments(std::string_view label, size_t keys) {
  Lookup def{
      .label = label,
      .table = Prefixed("atts", "A"),
      .columns = {.list = kAttachmentColumns},
      .joins = {{Prefixed("comp", "C"), "A.atts_docintno = C.comp_docintno and A.atts_no = C.comp_att_no",
                 "(A.atts_docintno = C.comp_docintno) and (A.atts_no = C.comp_att_no)"}},
      .spelling = kInnerJoin,
  };
  def.spelling.select = "SELECT DISTINCT ";
  // The literals end with a blank of their own.
  def.spelling.and_keys = "AND ";
  for (size_t i = 0; i < keys; ++i) def.keys[i] = kAttachmentKeys[i];
  return def;
}

constexpr Lookup kDocAttachment = Attachments(" GetDocAttachment:", 1);
constexpr Lookup kSingleDocAttachment = Attachments(" GetSingleDocAttachment:", 2);
constexpr Lookup kSingleAttachment = Attachments(" GetSingleAttachment:", 3);

// These keys are used as the caller gives them, only their quotes doubled.
constexpr Lookup kDocVersionRecord{
    .label = " GetDocVersionRecord:",
    .table = Prefixed("vers", "V"),
    .columns = {.list = kVersionColumns},
    .joins = {{Prefixed("comp", "C"),
               "V.vers_docintno = C.comp_docintno and V.vers_att_no = C.comp_att_no and V.vers_no = C.comp_ver_no",
               "(V.vers_docintno = C.comp_docintno) and (V.vers_att_no = C.comp_att_no) and (V.vers_no = "
               "C.comp_ver_no)"}},
    .keys = {{.column = "V.vers_docintno", .form = KeyForm::kText}, {.column = "V.vers_att_no", .form = KeyForm::kText}},
    .order = " ORDER by vers_no desc",
    .spelling = {.join = kInnerJoin.join, .and_keys = " and "},
};

}  // namespace

RecordsetPtr BusLogic::GetDocAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                        ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocAttachment, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetSingleDocAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                              std::string strAttsNo, ConnectionPtr conConnection,
                                              Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kSingleDocAttachment,
                                 {strDBPrefix, {strInternalNumber, strAttsNo}, conConnection, strError});
}

RecordsetPtr BusLogic::GetSingleAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                           std::string strAttsNo, ConnectionPtr conConnection, std::string strVersNo,
                                           Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kSingleAttachment,
                                 {strDBPrefix, {strInternalNumber, strAttsNo, strVersNo}, conConnection, strError});
}

RecordsetPtr BusLogic::GetDocVersionRecord(std::string strDBPrefix, std::string strInternalNumber,
                                           std::string strAttachNumber, ConnectionPtr conConnection,
                                           Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocVersionRecord,
                                 {strDBPrefix, {strInternalNumber, strAttachNumber}, conConnection, strError});
}

}  // namespace nw

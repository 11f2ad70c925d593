/*
 * Writes the rows of the sample registry into a SeedSink, table by table: an announcement of name,
 * prefix and columns, then rows whose values stand in the order of those columns. WriteSampleSeed
 * sends the hand-made rows, shared tables first, then the main and the second database;
 * WriteGeneratedSeed adds numbered rows computed from loop counters. Tables refer to one another
 * by plain values such as file, document and box numbers. Nothing here checks that a reference has
 * its row, so a changed key must be changed wherever it is repeated.
 */
#include "tools/sample_seed.h"

#include <cstdio>
#include <initializer_list>
#include <tuple>

#include "tools/sample_registry.h"

namespace nw::tools {

namespace {

namespace s = sample;

// One table held in memory until Emit sends it. The prefix is empty for a shared table. A value
// belongs to the column at the same position, and nothing compares the length of a row with the
// number of columns, so a column added to the list needs a value at the same place in each row.
struct SeedTable {
  std::string table;
  std::string prefix;
  std::vector<std::string> columns;
  std::vector<std::vector<SeedValue>> rows;
};

// The announcement must come before the rows, because Row carries no table name: a row belongs to
// the table announced last. Two tables can therefore not be written in turns.
void Emit(SeedSink& sink, const SeedTable& t) {
  sink.Table(t.table, t.prefix, t.columns);
  for (const auto& row : t.rows) sink.Row(row);
}

std::string S(std::string_view v) { return std::string(v); }

// Fills up with blanks but does not cut: a text longer than width comes back whole. Callers that
// build fixed positions must keep to the width themselves, as PromptRow does with substr.
std::string Pad(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// The pattern must hold exactly one conversion for a long, such as %ld or %08ld. The buffer takes
// 63 characters and a terminator; snprintf would cut a longer result without notice.
std::string Format(const char* pattern, long value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

// A title's 15 characters in the title key: the first 10 and the last 5 of a long one.
std::string Abbrev(std::string_view title) {
  // "BUDGET AND FORECASTS" becomes "BUDGET AND" and "CASTS". A title of exactly 15 characters such
  // as "INSURANCE CLAIM" passes through this branch unchanged, since its first 10 and last 5 cover
  // it all; "ADMINISTRATION" has 14 and gets one blank.
  if (title.size() >= 15) return std::string(title.substr(0, 10)) + std::string(title.substr(title.size() - 5));
  return Pad(title, 15);
}

// The three title keys of a file part: key2 (disposition, blank, four abbreviations),
// key5 (disposition and first title) and key7 (and the second title).
struct TitleKeys {
  // With a disposition of three characters key2 is 64 long (3, a blank, four times 15), key5 is 53
  // and key7 is 102. Only key2 shortens its titles; key5 and key7 hold them as written,
  // blank-filled.
  SeedValue key2, key5, key7;
};

TitleKeys MakeTitleKeys(const SeedValue& disposition, std::string_view t1, std::string_view t2, std::string_view t3,
                        std::string_view t4) {
  // A part without a disposition has no title keys at all: the three are Null together, not blank.
  // F1234567890123456789 is the hand-made part that takes this way.
  if (!disposition) return {kNull, kNull, kNull};
  const std::string& d = *disposition;
  // For F100/01 key2 reads "001 ", then ADMINISTRATION, POLICY, STAFF and LEAVE in 15 characters
  // each, and key5 reads "001" directly followed by the first title, without the blank. Key7
  // begins with the whole of key5, so a prefix search on disposition and first title matches both.
  // The second title is filled to 49, not 50.
  return {d + " " + Abbrev(t1) + Abbrev(t2) + Abbrev(t3) + Abbrev(t4), d + Pad(t1, 50),
          d + Pad(t1, 50) + Pad(t2, 49)};
}

// The five 250-character pieces of a configuration row, blank but for the marks given as
// (piece 1-5, character 1-250, mark).
std::vector<SeedValue> ConfRow(std::string_view key, std::initializer_list<std::tuple<int, int, char>> marks) {
  // The key goes in first, so the index of a piece in the finished row equals its number: row[3]
  // is conf_part3. SecondDatabase counts on that when it blanks out one piece.
  std::vector<SeedValue> row{S(key)};
  std::vector<std::string> parts(5, std::string(250, ' '));
  // Both positions are counted from 1 as in the tables' descriptions and shifted here: {5, 193,
  // 'Y'} sets parts[4][192]. The indexes are not checked, so piece must lie in 1 to 5 and pos in 1
  // to 250. If a position is given twice, the later mark stays.
  for (const auto& [piece, pos, mark] : marks) parts[piece - 1][pos - 1] = mark;
  for (auto& p : parts) row.push_back(p);
  return row;
}

// A prompt row: slots of 20 characters over conf_part1 to conf_part4; unnamed slots get
// "<stem> <n>".
std::vector<SeedValue> PromptRow(std::string_view key, std::initializer_list<const char*> names, int slots,
                                 std::string_view stem) {
  // The prompts are laid end to end first and cut into columns afterwards. As 250 is no multiple
  // of 20, slot 13 takes characters 241 to 260 and so lies half in conf_part1 and half in
  // conf_part2; a reader has to join the parts before it looks up a slot.
  std::string text;
  auto it = names.begin();
  for (int k = 0; k < slots; ++k) {
    // Given names are used up in order, and the stem takes over with the slot's own number, not a
    // count from 1: the 20 names of C06 are followed by "Box field 21". An empty name counts as
    // given and leaves its slot blank, as slots 5 to 7 of C04.
    std::string name = it != names.end() ? std::string(*it++) : std::string(stem) + " " + std::to_string(k + 1);
    // Cutting to 20 before padding keeps the slot at its width; a single longer name would move
    // all the slots after it.
    text += Pad(name.substr(0, 20), 20);
  }
  // Padding to 1000 gives the four substr calls below something to cut. Without it a short row
  // such as the 260 characters of C07 would make substr throw, because its start would lie past
  // the end.
  text = Pad(text, 1000);
  return {S(key), text.substr(0, 250), text.substr(250, 250), text.substr(500, 250), text.substr(750, 250),
          std::string(250, ' ')};
}

// code_part1 of a user level: the description in 1-70, the search flag at 71, the module text
// from 72, the administrator flags at 87-97 and the to-do flag at 99 (module text 71-170).
std::string LevelText(std::string_view description, char search, std::string_view admin11, char todo) {
  // Positions come from appending alone, so a description over 70 characters or an admin11 of
  // other than 11 would shift what follows, and neither is checked. With "NNNNNNYNNNN" the seventh
  // administrator flag is set, which lands at character 93.
  std::string t = Pad(description, 70);
  t += search;
  t += "MODULE-ACCESS-A";  // 72-86
  t += admin11;            // 87-97
  t += 'Y';                // 98
  t += todo;               // 99
  t += "YNYNYNYNYNYNYNYNYNYN";  // 100-119
  return Pad(t, 170);
}

// The rows below refer forward to rows of the two databases: std_bxct names their files and
// documents, std_asec and std_udb their action officers. A file number changed in MainDatabase
// must be changed here too, or the box loses its content.
void SharedTables(SeedSink& sink) {
  Emit(sink, {"std_db", "",
              {"db_name", "db_dir", "db_des", "db_img_dir", "db_prefix", "db_valid", "db_ftp_server", "db_ftp_port",
               "db_ftp_path", "db_ftp_username", "db_ftp_userpasswd", "db_secure_path"},
              {{S(s::kMainDbName), "data\\main", "Main registry", S(s::kMainImageDir), S(s::kMainPrefix), "Y",
                "127.0.0.1", "21", "", "", kNull, ""},
               {S(s::kSecondDbName), "data\\second", "Second registry", S(s::kSecondImageDir),
                S(s::kSecondPrefix), "Y", "127.0.0.1", "2121", S(s::kSecondFtpPath), S(s::kSecondFtpUser), kNull,
                S(s::kSecureFolder)},
               {S(s::kEmptyDbName), "data\\archive", "Closed archive", S(s::kEmptyImageDir), S(s::kEmptyPrefix),
                "N", kNull, kNull, kNull, kNull, kNull, kNull}}});

  // Bookmarks are plain numbers here, 12, while the other tables write the same id as six digits,
  // 000012. A join has to bring the two to one form first.
  Emit(sink, {"std_sec", "", {"bookmark", "sec_code", "sec_rank"},
              {{"1", "PUBLIC", "1"},
               {"12", S(s::kSecCodeInternal), "2"},
               {"34", "RESTRICTED", "3"},
               {"56", "SECRET", "4"},
               {"78", S(s::kSecCodeTopSecret), "5"}}});

  // This list differs from the main database's own asec on purpose of the data: here AO1 holds
  // 000012 only, there 000034 as well, and AO5 does not occur there. The answer for AO1 thus shows
  // which of the two tables was read.
  Emit(sink, {"std_asec", "", {"asec_id", "asec_orgao"},
              {{S(s::kSecInternal), S(s::kAoSmith)},
               {S(s::kSecRestricted), S(s::kAoSecond)},
               {S(s::kSecTopSecret), S(s::kAoBoss)},
               {S(s::kSecPublic), S(s::kAoQuote)}}});

  // One row stands for one user in one database. JSMITH has three, with AO1, AO5 and a blank
  // officer, so a lookup needs the database name besides the user. Blank and Null are kept apart:
  // GUEST alone has kNull, the others without an officer have an empty text.
  Emit(sink, {"std_udb", "", {"udb_uid", "udb_dbname", "udb_dblevel", "udb_filler", "udb_aono"},
              {{S(s::kUserWithIds), S(s::kMainDbName), S(s::kLevelUser), "", S(s::kAoSmith)},
               {S(s::kUserWithIds), S(s::kSecondDbName), S(s::kLevelUser), "", S(s::kAoSecond)},
               {S(s::kUserWithIds), S(s::kEmptyDbName), S(s::kLevelNone), "", ""},
               {S(s::kUserLevel9NoIds), S(s::kMainDbName), S(s::kLevelFull), "", S(s::kAoNoGrants)},
               {S(s::kUserLevel9NoIds), S(s::kSecondDbName), S(s::kLevelFull), "", ""},
               {S(s::kUserLevel9WithIds), S(s::kMainDbName), S(s::kLevelFull), "", S(s::kAoBoss)},
               {S(s::kUserNoAccess), S(s::kMainDbName), S(s::kLevelNone), "", ""},
               {S(s::kUserWithQuote), S(s::kMainDbName), S(s::kLevelUser), "", S(s::kAoQuote)},
               {S(s::kUserNullAo), S(s::kSecondDbName), S(s::kLevelNone), "", kNull}}});

  // Holds each user of std_udb once, however many databases the user has there: JSMITH has three
  // rows above and one here.
  Emit(sink, {"std_uid", "", {"uid_id"},
              {{S(s::kUserWithIds)},
               {S(s::kUserLevel9NoIds)},
               {S(s::kUserLevel9WithIds)},
               {S(s::kUserNoAccess)},
               {S(s::kUserWithQuote)},
               {S(s::kUserNullAo)}}});

  Emit(sink, {"std_ao", "", {"ao_no", "ao_name"}, {{S(s::kStoreAo), "Box Keeper"}, {"BAO2", "Store Clerk"}}});
  Emit(sink, {"std_dept", "", {"dept_no", "dept_name"}, {{"SD1", "Central Store"}}});
  Emit(sink, {"std_sers", "", {"sers_code", "sers_title"}, {{"SER1", "Correspondence"}, {"SER2", "Accounts"}}});
  // The key is the letter S followed by the code that a box carries in box_disposal_code, so "10Y"
  // is found as S10Y and "PERM" as SPERM. Code 99Y of box B0002 has no row.
  Emit(sink, {"std_code", "", {"code_key", "code_part1"},
              {{"S10Y", "Keep ten years"}, {"SPERM", "Keep permanently"}}});
  Emit(sink, {"std_boxt", "", {"boxt_type", "boxt_type_descr"},
              {{S(s::kBoxType), "Standard box"}, {"LARGE", "Large box"}}});
  Emit(sink, {"std_rpst", "", {"rpst_id", "rpst_address"},
              {{S(s::kRecordCentre), "1 Store Road, Northtown"}, {S(s::kRecordCentre2), "2 Archive Lane, Southtown"}}});

  // In each row space_left and space_boxes_present add up to space_capacity, as 0008 and 0002 to
  // 0010 for S-0001. The figures are literals, not counted from std_box, so a row changed by hand
  // has to keep the sum itself.
  Emit(sink, {"std_space", "",
              {"space_no", "space_rc_no", "space_repos_code", "space_barcode_no", "space_floor", "space_room",
               "space_row", "space_bay", "space_shelf", "space_slot", "space_capacity", "space_left",
               "space_boxes_present", "space_box_type"},
              {{S(s::kSpaceNumber), "RC01-A1", S(s::kRecordCentre), "SBC0001", "1", "101", "A", "1", "1", "1", "0010",
                "0008", "0002", S(s::kBoxType)},
               {"S-0002", "RC01-A2", S(s::kRecordCentre), "SBC0002", "1", "101", "A", "1", "2", "1", "0010", "0009",
                "0001", "LARGE"},
               {"S-0003", "RC02-B1", S(s::kRecordCentre2), "SBC0003", "2", "201", "B", "1", "1", "1", "0012", "0012",
                "0000", S(s::kBoxType)},
               {S(s::kSpaceNoCentre), "RC99-C1", "RC99", "SBC0004", "3", "301", "C", "1", "1", "1", "0005", "0005",
                "0000", S(s::kBoxType)},
               {S(s::kSpaceFullWidth), "RC02-B2", S(s::kRecordCentre2), "SBC0005", "2", "201", "B", "2", "1", "1",
                "0010", "0010", "0000", S(s::kBoxType)},
               {"O'S1", "RC02-B3", S(s::kRecordCentre2), "SBC0006", "2", "201", "B", "3", "1", "1", "0010", "0010",
                "0000", ""},
               {S(s::kSpaceNoBarcode), "RC02-B4", S(s::kRecordCentre2), "", "2", "201", "B", "4", "1", "1", "0010",
                "0010", "0000", "LARGE"}}});

  // A box has two numbers that other tables use: std_bm and std_bxct refer to it by box_number,
  // std_cont by box_internal_no. The box numbered O'B1 has internal number 00000011, so one cannot
  // be worked out from the other.
  Emit(sink, {"std_box", "",
              {"box_number", "box_space_no", "box_descr", "box_from_date", "box_to_date", "box_barcode_no",
               "box_internal_no", "box_key_contact", "box_creation_date", "box_active_until",
               "box_archive_destroy_date", "box_dept_code", "box_disposal_code", "box_available", "box_series_code",
               "box_type_code", "box_consign_no", "box_secure", "box_cont_sect", "box_rec_center_no",
               "box_disposition_code", "box_sec"},
              {{S(s::kBoxNumber), S(s::kSpaceNumber), "Correspondence 2002", "2002-01-01", "2002-12-31", "BBC0001",
                S(s::kBoxInternalNo), S(s::kStoreAo), "2000-01-01", "2010-12-31", kNull, "SD1", "10Y", "Y", "SER1",
                S(s::kBoxType), "CN01", "N", "1", "RC01", "", S(s::kSecInternal)},
               // Every code of this box lacks its row: the detail record keeps the box.
               {S(s::kBoxOtherDb), "S-0002", "Second registry box", kNull, kNull, "BBC0002", "00000002", "BAO9",
                "2001-01-01", kNull, kNull, "SD9", "99Y", "Y", "SER9", "NOPE", "CN02", "N", "1", "RC01", "",
                S(s::kSecRestricted)},
               {"B0003", "S-0002", "Box moved to a space", kNull, kNull, "BBC0003", "00000003", S(s::kStoreAo),
                "2001-02-01", kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN03", "N", "1", "RC01", "",
                S(s::kSecInternal)},
               {"B0004", "", "Box at a record centre", kNull, kNull, "BBC0004", "00000004", S(s::kStoreAo),
                "2001-03-01", kNull, kNull, "SD1", "PERM", "Y", "SER2", S(s::kBoxType), "CN04", "N", "1", "RC01", "",
                S(s::kSecPublic)},
               {"B0005", "S-0003", "Box of another source", kNull, kNull, "BBC0005", "00000005", S(s::kStoreAo),
                "2001-04-01", kNull, kNull, "SD1", "10Y", "N", "SER1", "LARGE", "CN05", "N", "1", "RC02", "",
                S(s::kSecInternal)},
               {"B0006", "S-0003", "Box with an officer", kNull, kNull, "BBC0006", "00000006", "BAO2", "2001-05-01",
                kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN06", "N", "1", "RC02", "",
                S(s::kSecInternal)},
               {S(s::kBoxDestroyed), S(s::kSpaceNumber), "Destroyed box", kNull, kNull, "BBC0007", "00000007", "",
                "2001-06-01", kNull, kNull, "SD1", "10Y", "N", "SER1", S(s::kBoxType), "CN07", "N", "1", "RC01",
                "DESTROYED", S(s::kSecInternal)},
               {S(s::kBoxArchived), S(s::kSpaceNumber), "Archived box", kNull, kNull, "BBC0008", "00000008", "",
                "2001-07-01", kNull, "2005-06-30", "SD1", "10Y", "N", "SER1", S(s::kBoxType), "CN08", "N", "1",
                "RC01", "archived ", S(s::kSecInternal)},
               {S(s::kBoxNoMovement), "", "Box waiting for a space", kNull, kNull, "BBC0009", "00000009", "",
                "2001-01-01", kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN09", "N", "1", "", "",
                S(s::kSecPublic)},
               {S(s::kBoxOldMovement), S(s::kSpaceNumber), "Box moved in 1899", kNull, kNull, "BBC0010", "00000010",
                "", kNull, kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN10", "N", "1", "RC01", "",
                S(s::kSecPublic)},
               {S(s::kBoxWithQuote), "S-0002", "Box with a quote", kNull, kNull, "BBC0011", "00000011", "",
                "2002-02-02", kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN11", "N", "1", "RC01", "",
                S(s::kSecPublic)},
               {"B0012", "S-0003", "Box on a space, never moved", kNull, kNull, "BBC0012", "00000012", "",
                "2002-02-02", kNull, kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN12", "N", "1", "RC02", "",
                S(s::kSecPublic)},
               {S(s::kBoxNoBarcode), "", "Box not yet labelled", kNull, kNull, "", "00000013", "", "2002-03-03", kNull,
                kNull, "SD1", "10Y", "Y", "SER1", S(s::kBoxType), "CN13", "N", "1", "", "", S(s::kSecPublic)}}});

  // B0001 has two movements, and the later by date, 2003-01-15, goes to S-0001, which agrees with
  // its box_space_no. The source letter varies from box to box (S, R, X, Q or blank) so that
  // different ways of naming a place are met. B0009, O'B1, B0012 and B0013 have no row.
  Emit(sink, {"std_bm", "", {"bm_box_no", "bm_date", "bm_time", "bm_ao_no", "bm_source", "bm_space_no"},
              {{S(s::kBoxNumber), "2003-01-15", "0800", "", "S", S(s::kSpaceNumber)},
               {S(s::kBoxNumber), "2002-06-01", "0900", S(s::kStoreAo), "", ""},
               {S(s::kBoxOtherDb), "2003-03-01", "1000", S(s::kStoreAo), "", ""},
               {"B0003", "2003-01-20", "1000", "", "S", "S-0002"},
               {"B0004", "2003-01-21", "1000", "", "R", "RC01-SHELF9"},
               {"B0005", "2003-01-22", "1000", "", "X", "S-0003"},
               {"B0006", "2003-01-23", "1000", "BAO2", "S", ""},
               {S(s::kBoxDestroyed), "2004-01-01", "1000", "", "S", S(s::kSpaceNumber)},
               {S(s::kBoxArchived), "2004-02-01", "1000", "", "Q", S(s::kSpaceNumber)},
               {S(s::kBoxOldMovement), "1899-12-31", "1000", "", "S", S(s::kSpaceNumber)}}});

  // An entry names either a file part or a document and leaves the other columns blank: B0001
  // holds F100/02 through one row and R0000002 through another. The registry is given by its
  // db_name, MAINREG, not by its table prefix ABC.
  Emit(sink, {"std_bxct", "", {"bxct_box_no", "bxct_file_no", "bxct_part_no", "bxct_doc_regno", "bxct_db_name"},
              {{S(s::kBoxNumber), S(s::kFileNumber), S(s::kFilePart2), "", S(s::kMainDbName)},
               {S(s::kBoxNumber), "", "", S(s::kDocInBox), S(s::kMainDbName)},
               // The same file part number in another database: never an answer for the main one.
               {S(s::kBoxOtherDb), S(s::kFileNumber), S(s::kFilePart), "", S(s::kSecondDbName)},
               {"B0003", S(s::kFileInBoxS), "01", "", S(s::kMainDbName)},
               {"B0004", S(s::kFileInBoxR), "01", "", S(s::kMainDbName)},
               {"B0005", S(s::kFileInBoxOther), "01", "", S(s::kMainDbName)},
               {"B0006", S(s::kFileInBoxNoSpace), "01", "", S(s::kMainDbName)}}});

  // Boxes are named by internal number here, not by box number. The first box's text is spread
  // over two sections, and the blanks at the edges matter: "A ", "B", " C" joined in order give "A
  // B C", which trimming the pieces would turn into "ABC".
  Emit(sink, {"std_cont", "", {"cont_box_no", "cont_sect_no", "cont_content1", "cont_content2"},
              {{S(s::kBoxInternalNo), "1", "A ", "B"}, {S(s::kBoxInternalNo), "2", " C", ""},
               {"00000002", "1", "Ledger", ""}}});

  // The two marks of C00 fall into conf_part2, at characters 34 and 190. C06 has 28 slots of 20,
  // 560 characters, so its prompts reach into conf_part3 and leave conf_part4 blank.
  Emit(sink, {"std_conf", "",
              {"conf_key", "conf_part1", "conf_part2", "conf_part3", "conf_part4", "conf_part5"},
              {ConfRow("C00", {{2, 34, s::kFileSearchOptionType}, {2, 190, s::kFileSearchOptionType}}),
               PromptRow("C06", {"Box Number", "Date Created", "Description", "Status", "Box Type", "Department",
                                 "Retention", "Key Contact", "Active Until", "Event Date 1", "Event Date 2",
                                 "Archive Date", "From Date", "To Date", "Series", "Consignment No",
                                 "Other Contents", "Centre Box No", "Available", "Barcode"},
                         28, "Box field"),
               PromptRow("C07", {"Space Number", "Record Centre", "Centre Space", "Barcode", "Floor", "Room", "Row",
                                 "Bay", "Shelf", "Slot", "Capacity", "Boxes Present", "Space Left"},
                         13, "Space field")}});
}

// The pointers are borrowed: the texts must live until MakeFile has copied them. A char pointer
// must not be null when MakeFile runs; only disposition and created, being SeedValue, can stand
// for Null.
struct FileRow {
  const char* no;
  const char* part;
  const char* internal;
  SeedValue disposition;  // first three characters of the title key
  const char* t1;
  const char* t2;
  const char* t3;
  const char* t4;
  const char* type;
  const char* disposal;
  const char* series;
  const char* dept;
  const char* loc;
  std::string_view sec;
  SeedValue created;
  const char* barcode;
  const char* old_no;
};

// MakeFile lists its values in this order, so the two must be changed together. Note that
// file_disposal comes before file_type here, while FileRow has type before disposal; swapping them
// would go unnoticed, as both are short codes. The static vector is built at the first call and
// shared by the later ones.
const std::vector<std::string>& FileColumns() {
  static const std::vector<std::string> cols{
      "file_no",       "file_part_no",  "file_internal_no", "file_key2",      "file_key5",         "file_key7",
      "file_name01",   "file_name02",   "file_name03",      "file_name04",    "file_disposal",     "file_type",
      "file_series",   "file_dept",     "file_loc",         "file_old_no",    "file_description1", "file_description2",
      "file_create_d", "file_standard", "file_barcode_no",  "file_last_doc_no", "file_sec"};
  return cols;
}

// Fills the columns that FileRow has no field for: the three title keys worked out from
// disposition and titles, a description such as "File F100/01 described", and fixed values for the
// second description line, file_standard and file_last_doc_no. The last is "0001" for each part,
// not counted from the documents.
std::vector<SeedValue> MakeFile(const FileRow& f) {
  TitleKeys k = MakeTitleKeys(f.disposition, f.t1, f.t2, f.t3, f.t4);
  return {f.no, f.part, f.internal, k.key2, k.key5, k.key7, f.t1, f.t2, f.t3, f.t4, f.disposal, f.type,
          f.series, f.dept, f.loc, f.old_no, std::string("File ") + f.no + "/" + f.part + " described",
          "Second line", f.created, "N", f.barcode, "0001", S(f.sec)};
}

// Borrows its texts as FileRow does. Null can be given for status, the two dates and the two
// abstracts; the char pointers need at least an empty text.
struct DocRow {
  const char* reg;
  const char* file;
  const char* part;
  const char* doc_no;
  const char* barcode;
  const char* internal;
  const char* author;
  const char* author_tp;
  const char* del_no;
  SeedValue status;
  const char* ao_no;
  const char* lfile;
  SeedValue date;
  SeedValue received;
  const char* disposal;
  std::string_view sec;
  const char* ipages;
  const char* type;
  SeedValue abstract1;
  SeedValue abstract2;
};

// Has 39 columns, and MakeDoc gives 39 values in the same order. Besides what DocRow carries, the
// rest are constants shared by the hand-made and the generated documents, so a test can tell
// documents apart only by the columns that DocRow feeds.
const std::vector<std::string>& DocColumns() {
  static const std::vector<std::string> cols{
      "doc_registration", "doc_file_no",   "doc_file_part_no", "doc_no",         "doc_barcode_no",
      "doc_internal_no",  "doc_author",    "doc_author_tp",    "doc_del_no",     "doc_status",
      "doc_major",        "doc_ao_no",     "doc_loc",          "doc_lfile_no",   "doc_folio",
      "doc_in_out",       "doc_senders_ref", "doc_archive_d",  "doc_active_until", "doc_itype",
      "doc_img_no",       "doc_date",      "doc_received",     "doc_reply_by",   "doc_reply_sent",
      "doc_disposal",     "doc_event1_d",  "doc_event2_d",     "doc_secure",     "doc_sec",
      "doc_ipages",       "doc_on_file",   "doc_type",         "doc_abstract1",  "doc_abstract2",
      "doc_record_category", "doc_media_type", "doc_format",   "doc_originating_org"};
  return cols;
}

// Keeps the digits of the date part: "2003-01-10" becomes "20030110", and a time after the tenth
// character is dropped. Null becomes an empty text, not Null. The positions are fixed, so month
// and day need two digits; a text of fewer than 8 characters would make substr throw.
std::string OnFileKey(const SeedValue& date) {
  if (!date) return "";
  std::string d = date->substr(0, 10);
  return d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
}

// doc_on_file is derived from the document's date through OnFileKey, so changing the date in a
// DocRow moves both columns at once.
std::vector<SeedValue> MakeDoc(const DocRow& d) {
  return {d.reg,       d.file,     d.part,       d.doc_no,     d.barcode,   d.internal,     d.author,
          d.author_tp, d.del_no,   d.status,     "N",          d.ao_no,     "Registry",     d.lfile,
          "1",         "I",        "REF-1",      kNull,        kNull,       "DOC",          "",
          d.date,      d.received, kNull,        kNull,        d.disposal,  kNull,          kNull,
          "N",         S(d.sec),   d.ipages,     OnFileKey(d.date), d.type, d.abstract1,    d.abstract2,
          "RC1",       "PAPER",    "PDF",        "Head office"};
}

// Lookup tables come first, then file parts and documents, then the rows that hang on them. Most
// of those belong to document 00001234 on F100/01, which makes it the one to use where movements,
// attachments, notes and further data are wanted together.
void MainDatabase(SeedSink& sink) {
  const std::string p(s::kMainPrefix);
  // A key is a class letter and the code: disposition 001 is D001, file type GEN is FGEN, document
  // type LET is GLET, author type ORG is AORG, schedule 7Y is S7Y, user level 5 is L5. The letter
  // has to be put before a code taken from a file or document row, and a code without a row here,
  // such as file type XXX, finds nothing.
  Emit(sink, {"code", p, {"code_key", "code_part1"},
              {{"AORG", "Organisation"},
               {"APER", "Person"},
               {"CMISC", "A class C row, never a disposition"},
               {"D001", "Registry"},
               {"D003", "Archives"},
               {"D004", "Intermediate storage"},
               {"D005", "Destroyed"},
               {"D006", "Missing"},
               {"Dlow", "A disposition code in lower case"},
               {"EPDF", "Portable document"},
               {"EDOC", "Word document"},
               {"ETXT", "Plain text"},
               {"FGEN", "General file"},
               {"FPOL", "Policy file"},
               {"GLET", "Letter"},
               {"GMEM", "Memo"},
               {"L1", LevelText("Read only", 'N', "NNNNNNNNNNN", 'N')},
               {"L5", LevelText("Registry user", 'Y', "NNNNNNYNNNN", 'N')},
               {"L9", LevelText("Full access", 'Y', "yNNNNNNNNNN", 'Y')},
               {"S7Y", "Keep seven years after the last action, then review for a transfer to the archives"},
               {"S25Y", "Keep twenty-five years"},
               {"TACTIVE", "Active"},
               {"TCLOSED", "Closed"}}});
  Emit(sink, {"dept", p, {"dept_no", "dept_name"}, {{"D1", "Records"}, {"D2", "Finance"}}});
  Emit(sink, {"locn", p, {"locn_no", "locn_descrip"}, {{"L1", "Head office"}, {"L2", "Branch office"}}});
  Emit(sink, {"boxt", p, {"boxt_type", "boxt_type_descr"}, {{"A4", "A4 archive box"}}});
  // The accented letters are single Windows-1252 bytes, not UTF-8. The literal is broken after
  // \xED because a hex escape runs on as long as hex digits follow, and the "a" would be read as
  // one of them; after \xE9 the blank ends it.
  Emit(sink, {"ao", p, {"ao_no", "ao_name", "ao_orgn", "ao_loc", "ao_secure", "ao_tele", "ao_nom_sec"},
              {{S(s::kAoSmith), "John Smith", "ORG1", "L1", "N", "555-0101", S(s::kSecInternal)},
               {S(s::kAoBoss), "Mary Boss", "ORG1", "L1", "Y", "555-0102", S(s::kSecTopSecret)},
               {S(s::kAoQuote), "Pat O'Brien", "ORG2", "L2", "N", "555-0103", S(s::kSecPublic)},
               {S(s::kAoAccented), "Jos\xE9 Garc\xED" "a", "ORG2", "L2", "N", "555-0104", S(s::kSecInternal)},
               {S(s::kAoNoGrants), "Admin Nine", "ORG1", "L1", "N", "", S(s::kSecPublic)}}});
  // AO1 has two rows, so its ids have to be gathered over several rows. AO4 and AO9 have an ao row
  // above but none here, which gives an officer who exists and holds no id.
  Emit(sink, {"asec", p, {"asec_id", "asec_orgao"},
              {{S(s::kSecInternal), S(s::kAoSmith)},
               {S(s::kSecRestricted), S(s::kAoSmith)},
               {S(s::kSecTopSecret), S(s::kAoBoss)},
               {S(s::kSecPublic), S(s::kAoQuote)}}});
  // An id granted only through the second list.
  Emit(sink, {"ssec", p, {"ssec_id", "ssec_orgao"}, {{S(s::kSecSecret), S(s::kAoSmith)}}});
  // org_within names the organisation above, and a blank marks the top. ORG3 lies in ORG1, which
  // lies in ORG0, so reaching the top from ORG3 takes two steps; ORG2 takes one.
  Emit(sink, {"org", p, {"org_within", "org_no", "org_name", "org_loc", "org_tele", "org_manager"},
              {{"", "ORG0", "Head organisation", "L1", "555-0000", S(s::kAoBoss)},
               {"ORG0", "ORG1", "Registry", "L1", "555-0001", S(s::kAoSmith)},
               {"ORG0", "ORG2", "Finance", "L2", "555-0002", S(s::kAoBoss)},
               {"ORG1", "ORG3", "Mail room", "L1", "555-0003", S(s::kAoSmith)}}});

  // Internal numbers run from 00000001 to 00000013 in the order of the rows; the ext and note rows
  // of type F refer to F100/01 by its 00000001. The box of a part is not given here but in
  // std_bxct. Disposition "00 " of F400 keeps its trailing blank, since the titles in the keys
  // start at a fixed place after three characters.
  const std::vector<FileRow> files{
      {"F100", "01", "00000001", "001", "ADMINISTRATION", "POLICY", "STAFF", "LEAVE", "GEN", "7Y", "SER1", "D1",
       "L1", s::kSecInternal, "2003-01-02", "BCF100-01", "OLD-100"},
      // Every code of this part lacks its row.
      {"F100", "02", "00000002", "004", "ADMINISTRATION", "POLICY", "STAFF", "TRAINING", "XXX", "99Y", "SER9",
       "D9", "L9", s::kSecRestricted, "2003-01-03", "BCF100-02", "OLD-101"},
      {"F200", "01", "00000003", "003", "ADMINISTRATION", "BUDGET AND FORECASTS", "", "", "GEN", "7Y", "SER2",
       "D2", "L2", s::kSecSecret, "2002-05-05", "BCF200-01", "OLD-200"},
      {"F300", "01", "00000004", "005", "FINANCE", "ACCOUNTS", "", "", "POL", "25Y", "SER2", "D2", "L1",
       s::kSecTopSecret, kNull, "BCF300-01", "OLD-300"},
      {"O'F1", "01", "00000005", "006", "FINANCE", "AUDIT", "", "", "POL", "25Y", "SER2", "D2", "L1",
       s::kSecPublic, "2001-01-01", "BCOF1-01", "OLD-O'1"},
      {"F1234567890123456789", "1", "00000006", kNull, "", "", "", "", "GEN", "7Y", "SER1", "D1", "L1",
       s::kSecPublic, "2001-02-02", "BCFULL", "OLD-600"},
      {"F400", "01", "00000007", "00 ", "ADMINISTRATION", "PREMISES", "", "", "GEN", "7Y", "SER1", "D1", "L1",
       s::kSecInternal, "2003-01-04", "BCF400-01", "OLD-400"},
      {"F500", "01", "00000008", "001", "ADMINISTRATION", "PREMISES", "LEASES", "", "GEN", "7Y", "SER1", "D1",
       "L1", s::kSecInternal, "2003-01-05", "BCF500-01", "OLD-500"},
      {"F600", "01", "00000009", "001", "ADMINISTRATION", "PREMISES", "REPAIRS", "", "GEN", "7Y", "SER1", "D1",
       "L1", s::kSecInternal, "2003-01-06", "BCF600-01", "OLD-600A"},
      {"F700", "01", "00000010", "001", "CORPORATE", "", "", "", "GEN", "7Y", "SER1", "D1", "L1", s::kSecInternal,
       "2003-01-07", "BCF700-01", "OLD-700"},
      // Three parts: the title key of F100/01; another fourth title under the same three; a
      // second title of exactly 15 characters.
      {"F800", "01", "00000011", "001", "ADMINISTRATION", "POLICY", "STAFF", "LEAVE", "GEN", "7Y", "SER1", "D1",
       "L1", s::kSecPublic, "2003-01-08", "BCF800-01", "OLD-800-01"},
      {"F800", "02", "00000012", "001", "ADMINISTRATION", "POLICY", "STAFF", "RECRUITMENT", "GEN", "7Y", "SER1",
       "D1", "L1", s::kSecInternal, "2003-01-08", "BCF800-02", "OLD-800-02"},
      {"F800", "03", "00000013", "001", "ADMINISTRATION", "INSURANCE CLAIM", "", "", "GEN", "7Y", "SER1", "D1", "L1",
       s::kSecRestricted, "2003-01-08", "BCF800-03", "OLD-800-03"}};
  SeedTable file{"file", p, FileColumns(), {}};
  for (const FileRow& f : files) file.rows.push_back(MakeFile(f));
  Emit(sink, file);

  // Document numbers start again at 0001 in each file part, so R0000001 and R0000003 both have
  // 0001, on F100/01 and F100/02; only the internal numbers 00001234 to 00001245 differ
  // throughout. ABZ and ABz differ in letter case alone, so a lookup that ignores case meets both.
  // The last row passes data() of string views as C strings, which works because these constants
  // view whole literals with their terminator.
  const std::vector<DocRow> docs{
      {"R0000001", "F100", "01", "0001", "DBC0000001", "00001234", "J. Smith", "ORG", "AO2", "", "AO1", "",
       "2003-01-10", "2003-01-12", "7Y", s::kSecInternal, "0003", "LET", "TAX RETURN FOR 2002", "Filed by accounts"},
      // Author type, document type and schedule without code rows.
      {"R0000002", "F100", "01", "0002", "DBC0000002", "00001235", "M. Boss", "XYZ", "AO1", "", "AO2", "",
       "2003-01-11", "2003-01-13", "99Y", s::kSecRestricted, "0001", "ZZZ", "RETURN OF TAX", kNull},
      {"R0000003", "F100", "02", "0001", "DBC0000003", "00001236", "P. O'Brien", "PER", "", " archived ", "", "",
       "2003-01-12", kNull, "7Y", s::kSecSecret, "0000", "MEM", kNull, kNull},
      {"R0000004", "F200", "01", "0001", "DBC0000004", "00001237", "J. Smith", "ORG", "AO1", "DESTROYED", "AO4",
       "F100", "2003-01-13", "2003-01-14", "7Y", s::kSecTopSecret, "0001", "LET", "OLD LETTER", kNull},
      {"O'R5", "F300", "01", "0001", "DBC0000005", "00001238", "O'Neill", "PER", "", "", "", "", "2003-01-14",
       "2003-01-15", "25Y", s::kSecPublic, "0000", "MEM", "QUOTED REGISTRATION", kNull},
      {"AB1", "F400", "01", "0001", "DBC0000006", "00001239", "J. Smith", "ORG", "", "", "", "", "2003-02-01",
       "2003-02-01", "7Y", s::kSecInternal, "0000", "LET", "PATTERN ONE", kNull},
      {"AB2", "F400", "01", "0002", "DBC0000007", "00001240", "J. Smith", "ORG", "", "", "", "", "2003-02-02",
       "2003-02-02", "7Y", s::kSecInternal, "0000", "LET", "PATTERN TWO", kNull},
      {"ABZ", "F400", "01", "0003", "DBC0000008", "00001241", "J. Smith", "ORG", "", "", "", "", "2003-02-03",
       "2003-02-03", "7Y", s::kSecInternal, "0000", "LET", "PATTERN THREE", kNull},
      {"ABz", "F400", "01", "0004", "DBC0000009", "00001242", "J. Smith", "ORG", "", "", "", "", "2003-02-04",
       "2003-02-04", "7Y", s::kSecInternal, "0000", "LET", "PATTERN FOUR", kNull},
      {"ABC", "F400", "01", "0005", "DBC0000010", "00001243", "J. Smith", "ORG", "", "", "", "", "2003-02-05",
       "2003-02-05", "7Y", s::kSecInternal, "0000", "LET", "PATTERN FIVE", kNull},
      {"R0000011", "F100", "01", "0003", "DBC0000011", "00001244", "J. Smith", "ORG", "", "", "AO1", "F100",
       "2003-01-20", "2003-01-20", "7Y", s::kSecInternal, "0000", "MEM", "TAX", "RETURN"},
      {s::kDocNoBarcode.data(), "F700", "01", "0001", "", s::kDocNoBarcodeInternalNo.data(), "J. Smith", "ORG", "", "", "",
       "", "2003-01-21", "2003-01-21", "7Y", s::kSecPublic, "0000", "LET", "NOT YET LABELLED", kNull}};
  SeedTable doc{"doc", p, DocColumns(), {}};
  for (const DocRow& d : docs) doc.rows.push_back(MakeDoc(d));
  Emit(sink, doc);

  // Two movements of F100/01 share the date 2003-01-15, so the time decides which is the latest:
  // 1405 to AO1 against 0930 to AO2. The leading zero is needed where times are compared as text,
  // since "930" would sort after "1405".
  Emit(sink, {"move", p, {"move_file_no", "move_file_part_no", "move_date", "move_time", "move_ao_no", "move_source"},
              {{"F100", "01", "2003-01-15", "1405", S(s::kAoSmith), "S"},
               {"F100", "01", "2003-01-15", "0930", S(s::kAoBoss), "S"},
               {"F100", "01", "2002-12-01", "1000", S(s::kAoMissing), "S"},
               // The latest movement names the part's own box.
               {"F100", "02", "2003-02-03", "1100", S(s::kBoxNumber), "S"}}});

  const std::string d1(s::kDocInternalNo);
  // The six movements of document 00001234 stand newest first. The first three link up: it went to
  // AO8, from there to AO2 at 0930 and on to AO1 at 1405. The three oldest leave the origin blank.
  // R0000004 has a single movement.
  Emit(sink, {"dm", p,
              {"dm_internal_no", "dm_date", "dm_time", "dm_registration", "dm_type", "dm_move_to", "dm_move_to_part",
               "dm_move_from", "dm_move_part", "dm_source"},
              {{d1, "2003-01-15", "1405", "R0000001", "M", S(s::kAoSmith), "", S(s::kAoBoss), "", "S"},
               {d1, "2003-01-15", "0930", "R0000001", "M", S(s::kAoBoss), "", S(s::kAoMissing), "", "S"},
               {d1, "2002-12-01", "1000", "R0000001", "M", S(s::kAoMissing), "", "", "", "S"},
               {d1, "2002-11-01", "1000", "R0000001", "M", S(s::kAoQuote), "", "", "", "S"},
               {d1, "2002-10-01", "1000", "R0000001", "M", S(s::kAoSmith), "", "", "", "S"},
               {d1, "2002-09-01", "1000", "R0000001", "M", S(s::kAoBoss), "", "", "", "S"},
               {"00001237", "2003-03-03", "1200", "R0000004", "M", S(s::kAoAccented), "", "", "", "S"}}});

  // An action finds its document by file, part and document number, not by internal number: 0002
  // on F100/01 is R0000002. A Null act_complete means still open, so actions 1 and 5 are done and
  // 2, 3 and 4 are not. Bookmarks are written out because the record files refer to actions by
  // them; leaving them to the database would tie them to the order of the rows.
  Emit(sink, {"act", p,
              {"bookmark", "act_file_no", "act_file_part_no", "act_doc_no", "act_date", "act_complete",
               "act_priority", "act_action", "act_del_no", "act_ao_no", "act_date_allocated", "act_type",
               "act_hours_bud", "act_hours_spent"},
              {{"1", "F100", "01", "0001", "2003-01-10", "2003-01-20", "H", "Reply to the letter", S(s::kAoBoss),
                S(s::kAoSmith), "2003-01-10", "A", "2.0", "1.5"},
               {"2", "F100", "01", "0001", kNull, kNull, "N", "Follow up", S(s::kAoSmith), S(s::kAoSmith),
                "2003-01-11", "A", "1.0", ""},
               {"3", "F100", "01", "0002", "2003-02-01", kNull, "N", "File the return", S(s::kAoSmith),
                S(s::kAoBoss), "2003-02-01", "A", "3.0", ""},
               // No document 9999 on F200/01.
               {"4", "F200", "01", "9999", "2003-03-01", kNull, "L", "Action without a document", S(s::kAoBoss),
                S(s::kAoSmith), "2003-03-01", "B", "1.0", ""},
               {"5", "F100", "01", "0001", "2003-01-05", "2003-01-06", "L", "Check the sender", S(s::kAoMissing),
                S(s::kAoQuote), "2003-01-05", "A", "0.5", "0.5"}}});

  // The F999 row has no file part to join with: an inner join with the file table returns two of
  // these rows, an outer join three. In each row bup_date lies a month after bup_date_copy and a
  // month before bup_end_date, so the three columns cannot be mistaken for each other.
  Emit(sink, {"bup", p,
              {"bup_file_no", "bup_file_part_no", "bup_date", "bup_ao_no", "bup_date_copy", "bup_end_date",
               "bup_desc"},
              {{"F100", "01", "2003-02-01", S(s::kAoSmith), "2003-01-01", "2003-03-01", "Check progress"},
               {S(s::kFileMissing), "01", "2003-02-15", S(s::kAoSmith), "2003-01-15", "2003-03-15",
                "Its file part is gone"},
               {"F200", "01", "2003-04-01", S(s::kAoBoss), "2003-03-01", "2003-05-01", "Budget review"}}});

  // The two extensions form a chain: the first moves the due date from 2003-02-01 to 2003-02-15,
  // and the second starts from that same day and moves it to 2003-03-01. A change to one date
  // needs the other kept in step.
  Emit(sink, {"dwfl", p,
              {"dwfl_internal_no", "dwfl_status1", "dwfl_status2", "dwfl_old_duedate_1", "dwfl_new_duedate_1",
               "dwfl_authority_1", "dwfl_reason_1", "dwfl_old_duedate_2", "dwfl_new_duedate_2", "dwfl_authority_2",
               "dwfl_reason_2"},
              {{d1, "OPEN", "ON TIME", "2003-02-01", "2003-02-15", "Manager", "Extension granted", "2003-02-15",
                "2003-03-01", "Director", "Second extension"}}});

  Emit(sink, {"sndr", p,
              {"sndr_internal_no", "sndr_senders_name", "sndr_address", "sndr_salutation", "sndr_title",
               "sndr_organisation", "sndr_phone", "sndr_fax", "sndr_email", "sndr_mobile", "sndr_portfolio"},
              {{d1, "Jos\xE9 Garc\xED" "a", "1 High Street, Northtown", "Dear Sir", "Mr", "Garc\xED" "a Trading",
                "555-0200", "555-0201", "jose@example.org", "555-0202", "Trade"}}});

  // The bookmarks are fixed because the ext rows of type T use them as keys, filled to eight
  // digits: 00000001, 00000002 and 00000005 belong to attachments 1, 2 and 5 here.
  // atts_num_versions has to match the number of vers rows below, three for attachment 0001 of
  // 00001234 and two for 0002.
  Emit(sink, {"atts", p,
              {"bookmark", "atts_docintno", "atts_no", "atts_description", "atts_num_versions", "atts_sec",
               "atts_date_created", "atts_publication_d", "atts_date_received", "atts_author", "atts_disposal",
               "atts_record_category", "atts_media_type", "atts_format", "atts_originating_org"},
              {{"1", d1, S(s::kAttachNo), "EMAIL: report on the site plan", "0003", S(s::kSecInternal),
                "2003-01-10", "2003-01-10", "2003-01-11", "J. Smith", "7Y", "RC1", "EMAIL", "EMAIL", "Head office"},
               {"2", d1, S(s::kAttachNo2), "Budget", "0002", S(s::kSecRestricted), "2003-02-01", "2003-02-01",
                "2003-02-02", "M. Boss", "7Y", "RC1", "DISK", "XLS", "Finance"},
               {"3", "00001235", "0001", "Letter scan", "0001", S(s::kSecSecret), "2003-01-11", "2003-01-11",
                "2003-01-13", "P. O'Brien", "99Y", "RC1", "PAPER", "TIFF", "Head office"},
               {"4", "00001237", "0001", "Old letter scan", "0001", S(s::kSecTopSecret), "2003-01-13", "2003-01-13",
                "2003-01-14", "J. Smith", "7Y", "RC1", "PAPER", "TIFF", "Head office"},
               {"5", "00001239", "0001", S(s::kAttachEattachDescription), "0001", S(s::kSecRestricted), "2003-01-14",
                "2003-01-14", "2003-01-15", "O'Neill", "7Y", "RC1", "EMAIL", "EATTACH", "Head office"}}});

  // The sizes of the one-component versions are those of their stored files (sample_stored_files.cpp).
  Emit(sink, {"vers", p,
              {"bookmark", "vers_docintno", "vers_att_no", "vers_no", "vers_description", "vers_date", "vers_time",
               "vers_num_components", "vers_filesize", "vers_checkout", "vers_checkoutby", "vers_checkoutdate",
               "vers_checkoutpath", "vers_filename"},
              {{"1", d1, "0001", "0001", "*** Version 1", "2003-01-10", "101500", "0001", "0000000079", "N", "",
                kNull, "", S(s::kAttachFileName)},
               {"2", d1, "0001", "0002", "*** Version 2", "2003-02-10", "111500", "0001", "0000000068", "N", "",
                kNull, "", S(s::kAttachFileName)},
               {"3", d1, "0001", "0003", "*** Version 3", "2003-03-01", "091500", "0001", "0000000069", "Y",
                S(s::kCheckedOutBy), "2003-03-05 10:30:00", "C:\\work\\report.doc", S(s::kAttachFileName)},
               {"4", d1, "0002", "0001", "*** Version 1", "2003-02-01", "080000", "0002", "0000040000", "N", "",
                kNull, "", "BUDGET.XLS"},
               // A version without a stored file.
               {"5", d1, "0002", "0002", "*** Version 2", "2003-02-20", "080000", "0001", "0000041000", "N", "",
                kNull, "", "BUDGET.XLS"},
               {"6", "00001235", "0001", "0001", "*** Version 1", "2003-01-11", "120000", "0001", "0000000008", "N",
                "", kNull, "", "SCAN.TIF"},
               {"7", "00001237", "0001", "0001", "*** Version 1", "2003-01-13", "120000", "0001", "0000000012", "N",
                "", kNull, "", "OLDSCAN.TIF"},
               {"8", "00001239", "0001", "0001", "*** Version 1", "2003-01-14", "120000", "0001", "0000001000", "N",
                "", kNull, "", "MINUTES.MSG"}}});

  // Version 0001 of attachment 0002 has two rows, told apart by comp_no and comp_seq. Version 0002
  // of it has none, which gives a version whose file list is empty. The stored names run up to
  // 00000008, in step with kMainCounter; a further name needs a higher counter too, or a number
  // already in use could be handed out again.
  Emit(sink, {"comp", p,
              {"bookmark", "comp_docintno", "comp_att_no", "comp_ver_no", "comp_no", "comp_filename", "comp_filler1",
               "comp_orig_filename", "comp_filler2", "comp_filetype", "comp_seq", "comp_volumelabel",
               "comp_volumeflag", "comp_ISYS_Indexed"},
              {{"1", d1, "0001", "0001", "0001", S(s::kStoredFileName), "", "C:\\DOCS\\REPORT.DOC", "", "0001",
                "0001", "", "", "N"},
               {"2", d1, "0001", "0002", "0001", "00000001\\00000002.DOC", "", "C:\\DOCS\\REPORT.DOC", "", "0001",
                "0001", "", "", "N"},
               {"3", d1, "0001", "0003", "0001", "00000001\\00000003.DOC", "", "C:\\DOCS\\REPORT.DOC", "", "0001",
                "0001", "", "", "N"},
               {"4", d1, "0002", "0001", "0001", "00000001\\00000004.XLS", "", "C:\\DOCS\\BUDGET.XLS", "", "0011",
                "0001", "", "", "N"},
               {"5", d1, "0002", "0001", "0002", "00000001\\00000005.XLS", "", "C:\\DOCS\\BUDGET2.XLS", "", "0011",
                "0002", "", "", "N"},
               {"6", "00001235", "0001", "0001", "0001", "00000001\\00000006.TIF", "", "C:\\SCANS\\SCAN.TIF", "",
                "0005", "0001", "", "", "N"},
               {"7", "00001237", "0001", "0001", "0001", "00000001\\00000007.TIF", "", "C:\\SCANS\\OLDSCAN.TIF", "",
                "0005", "0001", "", "", "N"},
               // No stored file.
               {"8", "00001239", "0001", "0001", "0001", "00000001\\00000008.MSG", "", "C:\\MAIL\\MINUTES.MSG", "",
                "0001", "0001", "", "", "N"}}});

  // ext_type decides what the key means: for D and A it is a document's internal number, for F a
  // file part's, for T an attachment's bookmark. 00000001 occurs with both F and T and means
  // different things, and 00001234 has both a D and an A row, so a lookup needs number and type
  // together. The memo texts of types A and T hold one entry a line, ended by CR LF, the last one
  // included.
  Emit(sink, {"ext", p,
              {"ext_internal_no", "ext_type", "ext_text1", "ext_text2", "ext_memo1", "ext_memo2", "ext_numb1",
               "ext_numb2", "ext_deci1", "ext_date1", "ext_date2", "ext_text10", "ext_deci3", "ext_date3"},
              {{d1, "D", " Abc ", "Project X", "Long memo text", kNull, "12", "10", "2.5", "2004-01-31", kNull, kNull,
                kNull, kNull},
               {"00001235", "D", "other", kNull, kNull, kNull, "9", kNull, kNull, "2003-05-05", kNull, kNull, kNull,
                kNull},
               // The last slots of the search form: text 10, decimal 3, date 3.
               {"00001236", "D", "Abc", kNull, kNull, kNull, "100", kNull, "10.25", kNull, kNull, "Tenth", "7.5",
                "2005-06-30"},
               {"00000001", "F", "File meta", kNull, kNull, kNull, "5", kNull, kNull, "2004-02-29", kNull, kNull,
                kNull, kNull},
               {d1, "A", kNull, kNull, "1 Main Street\r\nNorth Town\r\n", "smith@example.org\r\n", kNull, kNull,
                kNull, kNull, kNull, kNull, kNull, kNull},
               {"00001235", "A", kNull, kNull, "2 South Road\r\nSouth Town\r\n", kNull, kNull, kNull, kNull, kNull,
                kNull, kNull, kNull, kNull},
               {"00001236", "A", kNull, kNull, "c/o O'Neill\r\n3 North Road\r\nSouth Bay\r\n", kNull, kNull, kNull,
                kNull, kNull, kNull, kNull, kNull, kNull},
               {"00000001", "T", kNull, kNull, "to1@example.org\r\nto2@example.org\r\n", "cc@example.org\r\n", kNull,
                kNull, kNull, kNull, kNull, kNull, kNull, kNull},
               {"00000002", "T", kNull, kNull, "finance@example.org\r\n", kNull, kNull, kNull, kNull, kNull,
                kNull, kNull, kNull, kNull},
               {"00000005", "T", kNull, kNull, "minutes@example.org\r\n", kNull, kNull, kNull, kNull, kNull,
                kNull, kNull, kNull, kNull}}});

  // The sections are written in the order 3, 1, 2, so a reader that does not sort by note_sect_no
  // puts the text together wrongly. The row of type F under the document's number catches a reader
  // that leaves out note_type.
  Emit(sink, {"note", p, {"note_internal_no", "note_type", "note_sect_no", "note_content1", "note_content2"},
              {{d1, "D", "3", "third section", ""},
               {d1, "D", "1", "first section mentions the budget", ""},
               {d1, "D", "2", "second section mentions the budget", "and more"},
               // A file's note under a number that is also a document's.
               {d1, "F", "1", "a file note under the document's number", ""},
               {"00000001", "F", "1", "file one note", ""}}});

  // The marks of this C00 are in conf_part5, while those of the shared std_conf row of the same
  // key are in conf_part2; the two rows do not replace each other. SFT is written out directly
  // because its parts after the first are Null, where ConfRow would give blanks.
  Emit(sink, {"conf", p, {"conf_key", "conf_part1", "conf_part2", "conf_part3", "conf_part4", "conf_part5"},
              {ConfRow("C00", {{5, 193, s::kLatestVersionOnlyMain}, {5, 198, s::kLatestVersionOnlyMain}}),
               PromptRow("C04", {"File Folder No", "Part No", "Old Series No", "Title", "", "", "", "Description"},
                         38, "File field"),
               PromptRow("C05", {"File/Part No", "Reg No", "Delegator", "Senders ref", "Action Officer", "Author"},
                         51, "Doc field"),
               PromptRow("C10", {"Project", "Client", "Region"}, 21, "File meta"),
               PromptRow("C11", {"Case", "Customer", "Region"}, 21, "Doc meta"),
               {"SFT", "N", kNull, kNull, kNull, kNull}}});
}

// Repeats keys of the main database with other contents: F100/01, R0000001 and 00001234 exist in
// both. A statement that uses the wrong prefix therefore still finds a row, and the title or
// abstract beginning "SECOND DATABASE" shows where it came from.
void SecondDatabase(SeedSink& sink) {
  const std::string p(s::kSecondPrefix);
  // L9 has its eleven administrator flags all set, where the main database's L9 has only a
  // lower-case y in the first, so the rights of a level 9 user depend on the database.
  Emit(sink, {"code", p, {"code_key", "code_part1"},
              {{"D001", "Registry"},
               {"L5", LevelText("Second registry user", 'Y', "NNNNNNNNNNN", 'Y')},
               {"L9", LevelText("Full access", 'Y', "YYYYYYYYYYY", 'Y')}}});
  Emit(sink, {"dept", p, {"dept_no", "dept_name"}, {{"D1", "Second records"}}});
  Emit(sink, {"ao", p, {"ao_no", "ao_name", "ao_orgn", "ao_loc", "ao_secure", "ao_tele", "ao_nom_sec"},
              {{S(s::kAoSecond), "Xavier Five", "ORG1", "L1", "N", "555-0505", S(s::kSecRestricted)}}});
  Emit(sink, {"asec", p, {"asec_id", "asec_orgao"}, {{S(s::kSecRestricted), S(s::kAoSecond)}}});
  // The same helpers as in MainDatabase build the rows, so columns and derived values keep the
  // same form in both databases.
  SeedTable file{"file", p, FileColumns(), {}};
  file.rows.push_back(MakeFile({"F100", "01", "00000001", "001", "SECOND DATABASE", "", "", "", "GEN", "7Y", "SER1",
                                "D1", "L1", s::kSecRestricted, "2004-01-01", "BCX100-01", "OLD-X100"}));
  Emit(sink, file);
  SeedTable doc{"doc", p, DocColumns(), {}};
  doc.rows.push_back(MakeDoc({"R0000001", "F100", "01", "0001", "XBC0000001", "00001234", "X. Five", "ORG", "",
                              "", "AO5", "", "2004-01-02", "2004-01-03", "7Y", s::kSecRestricted, "0000", "LET",
                              "SECOND DATABASE DOCUMENT", kNull}));
  Emit(sink, doc);
  // A Null piece: the SQL Server row text is Null as a whole.
  std::vector<SeedValue> c00 = ConfRow("C00", {{5, 193, 'N'}, {5, 198, 'N'}});
  // Index 0 is the key, so this is conf_part3. The marks at 193 and 198 stay in conf_part5, but
  // joining the parts with + in SQL Server gives Null once one of them is Null.
  c00[3] = kNull;
  Emit(sink, {"conf", p, {"conf_key", "conf_part1", "conf_part2", "conf_part3", "conf_part4", "conf_part5"},
              {c00,
               PromptRow("C05", {"Second File/Part", "Second Reg No"}, 51, "Second doc field"),
               {"SFT", S(s::kSecureSetting), kNull, kNull, kNull, kNull}}});
}

// Attachments, versions and components of the generated documents (sizes above). Their
// bookmarks follow the hand-made rows'; stored names lie under "GEN\\", where the image store's
// counter never names a file.
void WriteGeneratedAttachments(const GeneratedSizes& sizes, long docs, SeedSink& sink) {
  static const char* const kSecs[] = {"000001", "000012", "000034", "000056", "000078"};
  static const char* const kFormats[] = {"DOC", "XLS", "TIFF", "PDF", "EMAIL"};
  // Leaves before a table is announced, so with attach_every at 0 the crowded documents get
  // nothing either. It also keeps the modulo below from dividing by zero.
  if (sizes.attach_every <= 0) return;
  struct Attachment {
    long doc;
    long no;
    long versions;
  };
  // The attachments are worked out once and then walked three times, because the sink takes one
  // table at a time. Sharing the list keeps the numbers in atts, vers and comp in agreement.
  std::vector<Attachment> atts;
  for (long n = 1; n <= docs; ++n) {
    // With attach_every at 8, document 8 gets 1 + 1 % 3 = 2 attachments, 16 gets 3, 24 gets 1 and
    // the round starts again, two on average; the documents between get none.
    long count = n % sizes.attach_every == 0 ? 1 + (n / sizes.attach_every) % 3 : 0;
    // Added to the count above, not put in its place: with the demo's sizes document 8 ends up
    // with 102 attachments and document 7 with 100.
    if (n <= sizes.crowded_docs) count += sizes.crowded_attachments;
    // Numbers start at 1 within each document. Versions go round 1 to 3: for document 8,
    // attachment 1 has 1 + 9 % 3 = 1 and attachment 2 has 2.
    for (long a = 1; a <= count; ++a) atts.push_back({n, a, 1 + (n + a) % 3});
  }
  const std::string p(s::kMainPrefix);
  // Must give the same number as the internal number of document n in WriteGeneratedSeed, or the
  // attachments would belong to no document.
  auto docintno = [](long n) { return Format("%08ld", 10000000 + n); };
  // The bookmark is left out of the columns so that the database gives the next one. The hand-made
  // rows bring their own bookmarks and so have to be written before these, or their numbers would
  // be taken.
  sink.Table("atts", p,
             {"atts_docintno", "atts_no", "atts_description", "atts_num_versions", "atts_sec", "atts_date_created",
              "atts_publication_d", "atts_date_received", "atts_author", "atts_disposal", "atts_record_category",
              "atts_media_type", "atts_format", "atts_originating_org"});
  long k = 0;
  for (const Attachment& a : atts) {
    // k grows here and is used again for the security id and the description, so the order of
    // these two statements matters. The first attachment has k = 1 and gets XLS with 000012.
    const std::string format = kFormats[++k % 5];
    sink.Row({docintno(a.doc), Format("%04ld", a.no), format + Format(": generated attachment %ld", k),
              Format("%04ld", a.versions), kSecs[k % 5], "2005-03-01", "2005-03-01", "2005-03-02", "J. Smith", "7Y",
              "RC1", format == "EMAIL" ? "EMAIL" : "DISK", format, "Head office"});
  }
  // Every tenth attachment's files are reports, so a search by name meets some of them.
  auto filename = [](long k) { return Format(k % 10 == 0 ? "REPORT-G%07ld.DOC" : "GEN-%07ld.DOC", k); };
  sink.Table("vers", p,
             {"vers_docintno", "vers_att_no", "vers_no", "vers_description", "vers_date", "vers_time",
              "vers_num_components", "vers_filesize", "vers_checkout", "vers_checkoutby", "vers_checkoutpath",
              "vers_filename"});
  // Counted again from 0 in this pass and the next, so that attachment k is the same one in each;
  // file names and the number of components depend on it.
  k = 0;
  for (const Attachment& a : atts) {
    ++k;
    for (long v = 1; v <= a.versions; ++v) {
      // The first version of each fourth attachment claims two components. The loop over comp rows
      // below repeats this condition, and the two have to be changed together.
      sink.Row({docintno(a.doc), Format("%04ld", a.no), Format("%04ld", v), Format("*** Version %ld", v),
                "2005-03-01", "120000", v == 1 && k % 4 == 0 ? "0002" : "0001", "0000001000", "N", "", "",
                filename(k)});
    }
  }
  sink.Table("comp", p,
             {"comp_docintno", "comp_att_no", "comp_ver_no", "comp_no", "comp_filename", "comp_filler1",
              "comp_orig_filename", "comp_filler2", "comp_filetype", "comp_seq", "comp_volumelabel",
              "comp_volumeflag", "comp_ISYS_Indexed"});
  k = 0;
  // Runs on over all attachments and versions without a restart, so that no two components share a
  // stored name. The original name from filename(k), in contrast, is the same for all versions of
  // an attachment.
  long stored = 0;
  for (const Attachment& a : atts) {
    ++k;
    for (long v = 1; v <= a.versions; ++v) {
      // Attachment 4 gets two rows for version 1 and one for each later version; attachment 5 gets
      // one for each.
      for (long c = 1; c <= (v == 1 && k % 4 == 0 ? 2 : 1); ++c) {
        sink.Row({docintno(a.doc), Format("%04ld", a.no), Format("%04ld", v), Format("%04ld", c),
                  Format("GEN\\G%07ld.DOC", ++stored), "", "C:\\DOCS\\" + filename(k), "", "0001",
                  Format("%04ld", c), "", "", "N"});
      }
    }
  }
}

}  // namespace

// Lists the archive's prefix too, although WriteSampleSeed writes no rows for it: its tables are
// to exist and be empty.
std::vector<std::string> SampleDatabasePrefixes() {
  return {S(s::kMainPrefix), S(s::kSecondPrefix), S(s::kEmptyPrefix)};
}

// Has to run before WriteGeneratedSeed when both go into one registry, since the generated
// attachments take the bookmarks that these rows leave free.
void WriteSampleSeed(SeedSink& sink) {
  SharedTables(sink);
  MainDatabase(sink);
  SecondDatabase(sink);
}

// Adds to the main database and the shared tables; the second database gets nothing. The numbers
// are kept out of the hand-made ranges: names begin with G, and internal numbers start above
// 10000000 for documents, 20000000 for file parts and 30000000 for boxes. The result depends on
// sizes alone, so the same sizes give the same rows.
void WriteGeneratedSeed(const GeneratedSizes& sizes, SeedSink& sink) {
  static const char* const kSecs[] = {"000001", "000012", "000034", "000056", "000078"};
  static const char* const kAos[] = {"AO1", "AO2", "AO3"};
  // Runs parallel to kAos: the same index gives Mary Boss as author and her AO2 as officer, so the
  // two arrays must keep the same order and length.
  static const char* const kAuthors[] = {"J. Smith", "M. Boss", "P. O'Brien"};
  const std::string p(s::kMainPrefix);

  // Dates spread over three years from 2004-01-01.
  auto date = [](long n) {
    char buf[32];
    // Days stay within 1 to 28 and are thus valid in any month. 28 numbers make a month and 336 a
    // year: 1 gives 2004-01-02, 28 gives 2004-02-01, 336 gives 2005-01-01. The dates repeat after
    // 1008.
    std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", 2004 + (n / 336) % 3, (n / 28) % 12 + 1, n % 28 + 1);
    return std::string(buf);
  };

  sink.Table("file", p, FileColumns());
  for (long i = 1; i <= sizes.files; ++i) {
    // Four files in a row share a first title: 1 to 4 have TOPIC 0001, file 5 begins TOPIC 0002.
    // Their subjects run 1, 2, 3, 0, so the files under one topic differ in the second title.
    const std::string topic = Format("TOPIC %04ld", (i - 1) / 4 + 1);
    const std::string subject = Format("SUBJECT %ld", i % 4);
    // The null pointers are places to be filled below, and MakeFile must not see the row before
    // that. The values set here, such as type and department, alternate between odd and even
    // files.
    FileRow f{nullptr, "01", nullptr, "001", nullptr, nullptr, "", "", i % 2 ? "GEN" : "POL", "7Y",
              i % 2 ? "SER1" : "SER2", i % 2 ? "D1" : "D2", "L1", kSecs[i % 5], date(i), nullptr, nullptr};
    // Named strings are needed because the row stores only pointers: c_str() of a temporary would
    // point to freed memory by the time MakeFile reads it. These live until the end of the loop
    // pass, and so also serve the further parts.
    const std::string no = Format("G%05ld", i), internal = Format("%08ld", 20000000 + i);
    const std::string barcode = Format("BCG%05ld", i), old_no = Format("OLD-G%05ld", i);
    f.no = no.c_str();
    f.internal = internal.c_str();
    f.t1 = topic.c_str();
    f.t2 = subject.c_str();
    f.barcode = barcode.c_str();
    f.old_no = old_no.c_str();
    sink.Row(MakeFile(f));
    // Every third file has three parts.
    for (long part = 2; i % 3 == 0 && part <= 3; ++part) {
      // The row of part 01 is used again, and only part, numbers and barcode are replaced. Titles,
      // type, security id and date therefore stay the same over all parts of a file.
      const std::string part_no = Format("%02ld", part);
      // Each part has a range of a million: file 3 has 20000003 for part 01, 21000003 for 02 and
      // 22000003 for 03. The ranges stay apart as long as there are fewer than a million files.
      const std::string part_internal = Format("%08ld", 20000000 + (part - 1) * 1000000 + i);
      const std::string part_barcode = barcode + "-" + part_no, part_old_no = old_no + "-" + part_no;
      f.part = part_no.c_str();
      f.internal = part_internal.c_str();
      f.barcode = part_barcode.c_str();
      f.old_no = part_old_no.c_str();
      sink.Row(MakeFile(f));
    }
  }

  // One factor is widened first so that the product is formed as a long. The small sizes give 6 *
  // 5 = 30 documents, the demo's 5000 * 8 = 40000.
  const long docs = static_cast<long>(sizes.files) * sizes.docs_per_file;
  sink.Table("doc", p, DocColumns());
  for (long n = 1; n <= docs; ++n) {
    // With five documents to a file, 1 to 5 fall to file 1 and 6 starts file 2 with number 0001.
    // When docs_per_file is 0 there are no documents, so the loop is not entered and nothing is
    // divided by zero. The documents lie on part 01 only; the further parts stay empty.
    const long file = (n - 1) / sizes.docs_per_file + 1;
    const std::string reg = Format("G%07ld", n), fno = Format("G%05ld", file);
    const std::string doc_no = Format("%04ld", (n - 1) % sizes.docs_per_file + 1);
    const std::string barcode = Format("GBC%07ld", n), internal = Format("%08ld", 10000000 + n);
    const std::string abstract = Format("GENERATED DOCUMENT %ld", n);
    sink.Row(MakeDoc({reg.c_str(), fno.c_str(), "01", doc_no.c_str(), barcode.c_str(), internal.c_str(),
                      kAuthors[n % 3], "ORG", "", "", kAos[n % 3], "", date(n), date(n), "7Y", kSecs[n % 5],
                      "0000", "LET", abstract, kNull}));
  }
  // Comes after the last document row, because it announces tables of its own and a later document
  // row would be taken for one of theirs.
  WriteGeneratedAttachments(sizes, docs, sink);
  // One movement for each document, on the document's own date and to the officer in its
  // doc_ao_no, since both use kAos[n % 3]. The columns not named here are left to the database.
  sink.Table("dm", p,
             {"dm_internal_no", "dm_date", "dm_time", "dm_registration", "dm_type", "dm_move_to", "dm_source"});
  for (long n = 1; n <= docs; ++n) {
    sink.Row({Format("%08ld", 10000000 + n), date(n), "1000", Format("G%07ld", n), "M", kAos[n % 3], "S"});
  }

  // Capacity 0020 is made up of 0019 left and 0001 present, the same sum as in the hand-made rows.
  // The one box present holds only when there are as many boxes as spaces, which both sets of
  // sizes in the registry constants provide.
  sink.Table("std_space", "",
             {"space_no", "space_rc_no", "space_repos_code", "space_barcode_no", "space_capacity", "space_left",
              "space_boxes_present", "space_box_type"});
  for (long i = 1; i <= sizes.spaces; ++i) {
    sink.Row({Format("GS%05ld", i), Format("GRC-%05ld", i), i % 2 ? "RC01" : "RC02", Format("GSB%05ld", i),
              "0020", "0019", "0001", i % 2 ? "STD" : "LARGE"});
  }
  sink.Table("std_box", "",
             {"box_number", "box_space_no", "box_descr", "box_barcode_no", "box_internal_no", "box_key_contact",
              "box_creation_date", "box_dept_code", "box_disposal_code", "box_available", "box_series_code",
              "box_type_code", "box_cont_sect", "box_disposition_code", "box_sec"});
  for (long i = 1; i <= sizes.boxes; ++i) {
    // Spaces are handed out in turn and start over: with 30 spaces box 30 gets GS00030 and box 31
    // would get GS00001. Without spaces the number is 0 and the box is written with a blank space;
    // the test also avoids a modulo by zero.
    const long space = sizes.spaces > 0 ? (i - 1) % sizes.spaces + 1 : 0;
    sink.Row({Format("GB%05ld", i), space ? SeedValue(Format("GS%05ld", space)) : SeedValue(""),
              Format("Generated box %ld", i), Format("GBB%05ld", i), Format("%08ld", 30000000 + i), "BAO1", date(i),
              "SD1", "10Y", "Y", "SER1", i % 2 ? "STD" : "LARGE", "1", "", kSecs[i % 5]});
  }
  sink.Table("std_bm", "", {"bm_box_no", "bm_date", "bm_time", "bm_ao_no", "bm_source", "bm_space_no"});
  for (long i = 1; i <= sizes.boxes; ++i) {
    // The same rule as for the box rows above, so that the only movement of a box leads to the
    // space its own row names. If one is changed without the other, the two places disagree.
    const long space = sizes.spaces > 0 ? (i - 1) % sizes.spaces + 1 : 0;
    sink.Row({Format("GB%05ld", i), date(i), "0900", "", "S", space ? Format("GS%05ld", space) : std::string()});
  }
}

}  // namespace nw::tools

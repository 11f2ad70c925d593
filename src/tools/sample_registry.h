#pragma once
// Named values of the seeded sample registry, for tests and the demo: refer to these instead
// of repeating literals. Keys are given unpadded; the database holds them blank-padded to
// their column widths (sample_schema.h).
#include <string_view>

namespace nw::tools::sample {

// Where the registry database lives under the component directory; the Data Source name.
inline constexpr std::string_view kDataSourceName = "quorvix4";
inline constexpr std::string_view kDatabaseFile = "data/quorvix4.sqlite";

// Registry databases: bare prefix, table-prefix form, std_db.db_name.
inline constexpr std::string_view kMainPrefix = "ABC";
inline constexpr std::string_view kMainTablePrefix = "ABC_";
inline constexpr std::string_view kMainDbName = "MAINREG";
inline constexpr std::string_view kSecondPrefix = "XYZ";
inline constexpr std::string_view kSecondTablePrefix = "XYZ_";
inline constexpr std::string_view kSecondDbName = "SECONDREG";
inline constexpr std::string_view kEmptyPrefix = "ARC";  // tables made, no rows
inline constexpr std::string_view kEmptyDbName = "ARCHIVE";
// Image stores (std_db.db_img_dir, under the component folder) and their counter files "ids",
// each past every stored name its rows and files use: the main one holds the seven stored
// files and counts 8, past the eighth name that a component row holds without a file (it is
// also the counter of the getIds getters); the second database's counts 1, past the file in
// its secure folder; the archive's has no counter.
inline constexpr std::string_view kMainImageDir = "images";
inline constexpr std::string_view kSecondImageDir = "images2";
inline constexpr std::string_view kEmptyImageDir = "images3";
inline constexpr int kMainCounter = 8;
inline constexpr int kSecondCounter = 1;
// The second database's secure setting (XYZ_conf "SFT") is on, naming the folder "secure"
// under the component folder; it holds a copy of kStoredFileName. The main database's is
// off and its db_ftp_path empty (files stay in the image store); the second's FTP columns
// name 127.0.0.1:2121, /store, user nwftp, Null password.
inline constexpr std::string_view kSecureSetting = "Ysecure\\X";
inline constexpr std::string_view kSecureFolder = "secure\\";
inline constexpr std::string_view kSecondFtpPath = "/store";
inline constexpr std::string_view kSecondFtpUser = "nwftp";
// The full-text index over the main database's stored files: <component dir>\ABC\isys;
// "budget" is in three of its documents, "archives" in one.
inline constexpr std::string_view kFullTextFolder = "ABC";
inline constexpr std::string_view kFullTextWord = "budget";

// Security ids (std_sec.bookmark as 6 digits) and their codes.
inline constexpr std::string_view kSecPublic = "000001";        // code PUBLIC, rank 1
inline constexpr std::string_view kSecInternal = "000012";      // code INTERNAL, rank 2
inline constexpr std::string_view kSecRestricted = "000034";    // code RESTRICTED, rank 3
inline constexpr std::string_view kSecSecret = "000056";        // code SECRET, rank 4
inline constexpr std::string_view kSecTopSecret = "000078";     // code TOPSECRET, rank 5
inline constexpr std::string_view kSecCodeInternal = "INTERNAL";
inline constexpr std::string_view kSecCodeTopSecret = "TOPSECRET";

// Action officers of the main database.
inline constexpr std::string_view kAoSmith = "AO1";    // John Smith: asec 000012, 000034; ssec 000056
inline constexpr std::string_view kAoBoss = "AO2";     // Mary Boss: asec 000078
inline constexpr std::string_view kAoQuote = "AO3";    // Pat O'Brien: asec 000001
inline constexpr std::string_view kAoAccented = "AO4"; // a name with Windows-1252 letters; no user
inline constexpr std::string_view kAoNoGrants = "AO9";  // no asec or ssec rows
inline constexpr std::string_view kAoMissing = "AO8";  // named by movements and actions, no ao row
inline constexpr std::string_view kAoSecond = "AO5";   // the second database's officer
inline constexpr std::string_view kStoreAo = "BAO1";   // std_ao, the box store's officer

// Users (std_udb.udb_uid) and what the security rules make of them in the main database.
inline constexpr std::string_view kUserWithIds = "JSMITH";        // level 5, AO1; AO5 in SECONDREG; blank AO in ARCHIVE
inline constexpr std::string_view kUserLevel9NoIds = "ADMIN9";    // level 9, AO9 (no ids): full access
inline constexpr std::string_view kUserLevel9WithIds = "BOSS9";   // level 9, AO2 (id 000078): no full access
inline constexpr std::string_view kUserNoAccess = "NOBODY";       // level 1, blank AO: no ids, no full access
inline constexpr std::string_view kUserWithQuote = "O'BRIEN";     // level 5, AO3
inline constexpr std::string_view kUserNullAo = "GUEST";          // SECONDREG only, udb_aono Null
// Record files (sample_record_files.txt): UID and CONF "C00" lie at the standard location, and
// each database's directory (std_db.db_dir) holds a CONF "C00" of its own.
inline constexpr std::string_view kStandardDir = "data";
inline constexpr std::string_view kStandardPrefix = "std";
inline constexpr std::string_view kMainDbDir = "data\\main";
inline constexpr std::string_view kSecondDbDir = "data\\second";
inline constexpr std::string_view kEmptyDbDir = "data\\archive";
// Actions in the main database's record files (FACT at kMainDbDir), under the bookmarks of
// ABC_act. Action 1 was completed on 2003-01-20, a Monday; 2, 3 and 6 wait for it, 7 for 5.
// CAL holds 2003 with weekends marked and New Year's Day a holiday; CONF "C00" asks for
// e-mail notices in the main database, not in the second.
inline constexpr int kActionCompleted = 1;
inline constexpr std::string_view kActionCompletedOn = "2003-01-20";
inline constexpr int kActionDueAfterWeekend = 2;    // 5 days: Saturday, so due Monday 2003-01-27; AO1
inline constexpr std::string_view kActionDueAfterWeekendOn = "2003-01-27";
inline constexpr int kActionDueSameDay = 3;         // 0 days: due 2003-01-20; AO2, allocated by AO1
inline constexpr int kActionActive = 4;             // follows 1, active since 2003-03-01
inline constexpr int kActionOfficerWithoutAo = 6;   // waits for 1; its officer AO8 has no AO record
inline constexpr int kActionOtherChain = 7;         // waits for 5
inline constexpr std::string_view kAoSmithEmail = "jsmith@example.org";  // AO record of AO1
inline constexpr std::string_view kAoBossEmail = "mboss@example.org";    // AO2; AO3's address is blank
// UID passwords as the product stores them, and the days since each change (UID 165/10).
inline constexpr std::string_view kPasswordWithIds = "Secret1";      // JSMITH, changed 10 days ago
inline constexpr std::string_view kPasswordLevel9NoIds = "Admin99";  // ADMIN9, 80 days ago: warning
inline constexpr std::string_view kPasswordLevel9WithIds = "Boss123";  // BOSS9, 120 days ago: expired
inline constexpr std::string_view kPasswordNoAccess = "Nobody1";     // NOBODY, no change date
inline constexpr std::string_view kPasswordWithQuote = "Shamrock";   // O'BRIEN, changed today
inline constexpr std::string_view kPasswordNullAo = "Guest1";        // GUEST, no change date
inline constexpr int kPasswordAgeWithIds = 10;
inline constexpr int kPasswordAgeLevel9NoIds = 80;
inline constexpr int kPasswordAgeLevel9WithIds = 120;
// CONF "C00" at the standard location: password life (1115/4), least length (1201/2), most
// sorted records (843/4); the databases' own CONF "C00" give their most sorted records.
inline constexpr int kPasswordLifeDays = 90;
inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMaxSortRecStandard = 600;
inline constexpr int kMaxSortRecMain = 1000;
inline constexpr int kMaxSortRecSecond = 500;
inline constexpr std::string_view kLevelUser = "5";
inline constexpr std::string_view kLevelFull = "9";
inline constexpr std::string_view kLevelNone = "1";

// File parts of the main database.
inline constexpr std::string_view kFileNumber = "F100";          // parts 01 and 02
inline constexpr std::string_view kFilePart = "01";              // 00000001: moved to AO1, AO2, AO8
inline constexpr std::string_view kFilePart2 = "02";             // 00000002: in box B0001, latest move names its box
inline constexpr std::string_view kFileInternalNo = "00000001";
inline constexpr std::string_view kFileInternalNo2 = "00000002";
inline constexpr std::string_view kFileArchives = "F200";        // part 01, disposition 003, no box, no move
inline constexpr std::string_view kFileDestroyed = "F300";       // part 01, disposition 005, no creation date
inline constexpr std::string_view kFileWithQuote = "O'F1";       // part 01, disposition 006
inline constexpr std::string_view kFileFullWidth = "F1234567890123456789";  // 20 characters, part "1"
inline constexpr std::string_view kFileInBoxS = "F400";          // part 01, in box B0003 (box moved, source S)
inline constexpr std::string_view kFileInBoxR = "F500";          // in box B0004 (source R)
inline constexpr std::string_view kFileInBoxOther = "F600";      // in box B0005 (another source)
inline constexpr std::string_view kFileInBoxNoSpace = "F700";    // in box B0006 (movement without a space)
inline constexpr std::string_view kFileMissing = "F999";         // a resubmission names it; no file row
inline constexpr std::string_view kFileBarcode = "BCF100-01";
inline constexpr std::string_view kFileOldNumber = "OLD-100";
inline constexpr std::string_view kFileThreeParts = "F800";     // parts 01 (00000011), 02 and 03
inline constexpr std::string_view kDisposition = "001";          // title tree root of F100/01
inline constexpr std::string_view kTitle1 = "ADMINISTRATION";
inline constexpr std::string_view kTitle2 = "POLICY";
inline constexpr std::string_view kTitle3 = "STAFF";
inline constexpr std::string_view kTitle4 = "LEAVE";             // F100/01 and F800/01 share its title key
inline constexpr std::string_view kTitle4Other = "RECRUITMENT";  // F800/02
inline constexpr std::string_view kTitle15 = "INSURANCE CLAIM";  // second title of F800/03, 15 characters
inline constexpr std::string_view kDispositionArchives = "003";  // F200/01
inline constexpr std::string_view kTitleLong = "BUDGET AND FORECASTS";  // second title of F200/01

// Documents of the main database.
inline constexpr std::string_view kDocInternalNo = "00001234";   // R0000001 on F100/01: moves, attachments, ext, notes
inline constexpr std::string_view kDocRegistration = "R0000001";
inline constexpr std::string_view kDocBarcode = "DBC0000001";
inline constexpr std::string_view kDocInBox = "R0000002";        // 00001235, in box B0001
inline constexpr std::string_view kDocInBoxInternalNo = "00001235";
inline constexpr std::string_view kDocArchived = "R0000003";     // 00001236, status " archived ", no date
inline constexpr std::string_view kDocSecondFile = "R0000004";   // 00001237 on F200/01 with F100 as second file
inline constexpr std::string_view kDocWithQuote = "O'R5";        // 00001238
inline constexpr std::string_view kDocOnFileTwice = "R0000011";  // 00001244 on F100/01, second file F100 too
inline constexpr std::string_view kDocIPages = "0003";           // doc_ipages of 00001234
inline constexpr std::string_view kDocNoBarcode = "R0000012";    // 00001245 on F700/01, blank barcode
inline constexpr std::string_view kDocNoBarcodeInternalNo = "00001245";
// Rewritten after the word index was built: the index still finds QUOTED and REGISTRATION in
// it, the record now holds kDocStaleAbstract, so the result pages leave it out (index_check).
inline constexpr std::string_view kDocStaleInternalNo = "00001238";
inline constexpr std::string_view kDocStaleWord = "QUOTED";
inline constexpr std::string_view kDocStaleAbstract = "REWORDED AFTER INDEXING";

// Attachments of document 00001234.
inline constexpr std::string_view kAttachNo = "0001";            // versions 0001 to 0003; 0003 checked out
inline constexpr std::string_view kAttachNo2 = "0002";           // versions 0001 (two components) and 0002 (none)
inline constexpr std::string_view kCheckedOutVersion = "0003";
inline constexpr std::string_view kCheckedOutBy = "jsmith";
inline constexpr std::string_view kAttachFileName = "REPORT.DOC";
inline constexpr std::string_view kStoredFileName = "00000001\\00000001.DOC";
inline constexpr int kEmailAttachBookmark = 1;                   // ext row "T" keyed 00000001
// Attachment 0001 of document 00001239 (AB1): format EATTACH, id 000034, ext row "T" keyed 00000005.
inline constexpr std::string_view kAttachEattachDescription = "ATTACH: O'Neill minutes";
inline constexpr int kEattachBookmark = 5;

// Boxes, spaces and record centres (shared tables).
inline constexpr std::string_view kBoxNumber = "B0001";          // space S-0001, internal 00000001, moved (S)
inline constexpr std::string_view kBoxInternalNo = "00000001";   // two std_cont sections: "A " + "B", " C" + ""
inline constexpr std::string_view kBoxOtherDb = "B0002";         // holds F100/01 of SECONDREG; moved to BAO1
inline constexpr std::string_view kBoxDestroyed = "B0007";
inline constexpr std::string_view kBoxArchived = "B0008";        // disposition "archived " in lower case
inline constexpr std::string_view kBoxNoMovement = "B0009";      // no movement, no space
inline constexpr std::string_view kBoxOldMovement = "B0010";     // only movement dated 1899
inline constexpr std::string_view kBoxWithQuote = "O'B1";
inline constexpr std::string_view kBoxNoBarcode = "B0013";       // blank barcode, no space, no movement
inline constexpr std::string_view kBoxType = "STD";
inline constexpr std::string_view kSpaceNumber = "S-0001";       // record centre RC01, box type STD
inline constexpr std::string_view kSpaceFullWidth = "S123456789012345678X";  // 20 characters
inline constexpr std::string_view kSpaceNoCentre = "S-0004";     // record centre RC99 has no rpst row
inline constexpr std::string_view kSpaceNoBarcode = "S-0005";    // blank barcode, RC02, box type LARGE
inline constexpr std::string_view kRecordCentre = "RC01";
inline constexpr std::string_view kRecordCentre2 = "RC02";

// The searches' record files (sample_record_files.txt): the search set (CONF, DOMV, DOCS, FILE,
// MATR, MOVE, STOP, THES, WORD) at the standard location and at each database's, the box set
// (BOX, BXMV, BXCT, CONT) and the boxes of std_box at the standard location, AUD at each
// database's. The main database holds the DOCS of the documents above (not of R0000012, so an
// audit entry of it has no document record to read) and the FILE records of F100/01, F100/02,
// F200/01 and F400/01; the words below are found in their word indexes. The second database
// holds the DOCS of its document 00001234.
inline constexpr std::string_view kDocAbstractWord = "TAX";      // abstracts of 00001234, 00001235, 00001244
inline constexpr int kDocAbstractWordHits = 3;
inline constexpr std::string_view kDocAuthorWord = "SMITH";      // authors of 00001234, 00001237, 00001244
inline constexpr std::string_view kDocSynonymWord = "LEVY";      // THES: its equivalent is TAX
inline constexpr std::string_view kFileTitleWord = "STAFF";      // titles of F100/01 and F100/02
inline constexpr std::string_view kFilePart1Word = "LEAVE";      // title of F100/01 only
inline constexpr std::string_view kBoxWord = "SPACE";            // descriptions of B0003, B0009, B0012
inline constexpr int kBoxWordHits = 3;
inline constexpr std::string_view kBoxPhrase = "REGISTRY BOX";   // B0002 only
inline constexpr std::string_view kStopWord = "THE";             // STOP: THE, OF, AND, FOR
inline constexpr std::string_view kFileSearchWord = "ADMINISTRATION";  // titles of the four file parts
inline constexpr std::string_view kBoxSearchWord = "BOX";         // the eleven boxes B0002 to B0012
// Result pages on these words, two to a page: documents TAX OR QUOTED (00001238 stale), file
// parts ADMINISTRATION, boxes BOX. Criteria that reject one record of each kind: disposal
// (document slot 1) kPageDisposal leaves out 00001235; FILE 348/4 (file slot 1) kPageFileType
// leaves out F100/02; a creation date range (box slots 8 and 9) leaves out B0010, which has none.
inline constexpr std::string_view kPageDisposal = "7Y";
inline constexpr std::string_view kPageFileType = "GEN";
// Where the searched items are now (MOVE, DOMV, BXMV, BXCT): F100/01 moved to AO8, then on one
// day to AO2 and AO1 (sequence 1405, the latest); F100/02 has no movement and lies in B0001,
// whose latest movement went to S-0001, and so does R0000002; F400/01 lies in B0003, moved to
// S-0002; B0002 moved to BAO1; F200/01 and the other boxes were never moved (REGISTRY).
// Document 00001234 last moved to AO1.
inline constexpr std::string_view kFilePartPlace = "AO1";        // F100/01, and document 00001234
inline constexpr std::string_view kBoxPlace = "S-0001";          // B0001, so F100/02 and R0000002
inline constexpr std::string_view kBoxMovedPlace = "S-0002";     // B0003, so F400/01
inline constexpr std::string_view kUnmovedPlace = "REGISTRY";    // what a restriction compares for no place
// Security levels of the record files (DOCS 101/6, BOX 351/6, FILE 356/6): R0000004, B0006 and
// F200/01 carry kWithheldLevel, which the level test withholds from a user of kSearchUserLevel
// (searches do not test levels); R0000001 and R0000002 carry "A*****"; the others are blank.
// The security codes are the std_sec bookmarks of the items' SQL rows.
inline constexpr std::string_view kWithheldLevel = "T*****";
inline constexpr std::string_view kSearchUserLevel = "A";
inline constexpr int kAuditSequenceMain = 100;                   // CONF 378/6 of the main database

// Options of the configuration rows "C00".
inline constexpr char kLatestVersionOnlyMain = 'Y';   // ABC_conf: conf_part5 characters 193 and 198
inline constexpr char kFileSearchOptionType = 'S';    // std_conf: conf_part2 characters 34 and 190

// Sizes of the generated part: the small registry pages through several pages; --demo adds
// tens of thousands of documents and thousands of attachments, versions and components
// (the small registry has none, so its attachment answers are the hand-made rows').
// Every third generated file has parts 02 and 03.
inline constexpr int kSmallGeneratedFiles = 6;
inline constexpr int kSmallDocsPerFile = 5;
inline constexpr int kSmallGeneratedBoxes = 30;
inline constexpr int kSmallGeneratedSpaces = 30;
inline constexpr int kDemoGeneratedFiles = 5000;
inline constexpr int kDemoDocsPerFile = 8;
inline constexpr int kDemoGeneratedBoxes = 5000;
inline constexpr int kDemoGeneratedSpaces = 5000;
inline constexpr int kDemoAttachEvery = 8;            // 5,000 documents with 10,000 attachments
inline constexpr int kDemoCrowdedDocs = 10;           // G0000001 to G0000010 (10000001 ...)
inline constexpr int kDemoCrowdedAttachments = 100;   // more each

}  // namespace nw::tools::sample

// Image-store names, counters and extensions; the file-type codes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "attachments/attachments_fixture.h"
#include "attachments/counter_file.h"
#include "attachments/image_store.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using test::ErrorNumberOf;
using test::ReadAll;
using test::WriteAll;

// One counter value and the name it must give: the folder is n / 283 + 1 and the file n % 283 + 1,
// both zero-filled to 8 digits. So 566 gives folder 3, file 1.
struct NameCase {
  int32_t n;
  const char* folder;
  const char* file;
};

// 283 files a folder: the first and last of the first folder, the first two of the second.
const NameCase kNameCases[] = {
    {0, "00000001", "00000001"},   {282, "00000001", "00000283"}, {283, "00000002", "00000001"},
    {284, "00000002", "00000002"}, {566, "00000003", "00000001"},
};

// The extension is held in the client's own spelling; tests that look at a stored name put it
// through UCase first.
struct ExtensionCase {
  const char* client_name;
  std::optional<std::string> extension;  // nullopt: refused
};

// The extension is what follows the last dot of the last path component, or that whole component
// when it has no dot. So the dot in "my.docs" does not count, "a." gives an empty extension, and
// "C:README" is refused because its colon falls inside the candidate. Bytes above 0x7F pass, 0x7F
// itself does not.
const ExtensionCase kExtensionCases[] = {
    {"report.final.doc", "doc"}, {"README", "README"},     {"C:\\my.docs\\README", "README"},
    {"x.y/../../z", "z"},        {"a.b c", "b c"},         {"Plan.PDF", "PDF"},
    {"a.", ""},                  {"NOTES.C++", "C++"},     {"fiche.r\xE9sum\xE9", "r\xE9sum\xE9"},
    {"..", ""},                  {"a.x:y", std::nullopt},  {"a.x\ty", std::nullopt},
    {"C:README", std::nullopt},  {"a.x\x7Fy", std::nullopt},
};

// Spells n as the counter file holds it. n must lie between 0 and 99999999: with more than 8
// digits the unsigned subtraction would wrap.
std::string Counter(int32_t n) {
  std::string digits = std::to_string(n);
  return std::string(8 - digits.size(), '0') + digits;
}

// The client's folders are dropped and the extension is upper-cased, so at 283
// "C:\DOCS\Report.doc" is stored as "00000002\00000001.DOC".
TEST(ImageStoreNames, CounterValuesGiveFolderFileAndStoredName) {
  for (const NameCase& c : kNameCases) {
    StoredFileName name = ImageStorePath(c.n, "C:\\DOCS\\Report.doc");
    EXPECT_EQ(name.folder, c.folder) << c.n;
    EXPECT_EQ(name.file, c.file) << c.n;
    EXPECT_EQ(name.StoredName(), std::string(c.folder) + "\\" + c.file + ".DOC") << c.n;
    EXPECT_EQ(name.PathUnder("D:\\store"), std::string("D:\\store\\") + c.folder + "\\" + c.file + ".DOC") << c.n;
  }
}

// The reservation: the folder of its name made on every call, the upload staged under a
// temporary name for it, n + 1 written; a refused extension or a full store touches nothing.
TEST(ImageStoreReservation, StagesUnderTheNextNameAndAdvancesTheCounter) {
  test::TempDir dir;
  const std::string root = dir.str();
  // The reservation hands its callback a backslash path, hence ToLocalPath; returning true reports
  // the copy as made, and the counter advances only then.
  auto stage_text = [](const std::string& path) {
    WriteAll(host::ToLocalPath(path), "upload");
    return true;
  };
  // 284 / 283 + 1 and 284 % 283 + 1 are both 2, which gives folder 2, file 2 below.
  WriteAll(dir.path() / "ids", "00000284");
  std::optional<ReservedFile> r = ReserveStoredFile(root, "C:\\up\\plan.pdf", stage_text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->number, 284);
  EXPECT_EQ(r->final_path, root + "\\00000002\\00000002.PDF");
  // rfind with position 0 is a prefix test; what follows ".nwcopy-" differs from call to call, so
  // it is not compared.
  EXPECT_EQ(r->staging_path.rfind(r->final_path + ".nwcopy-", 0), 0u) << r->staging_path;
  EXPECT_EQ(ReadAll(host::ToLocalPath(r->staging_path)), "upload");
  EXPECT_FALSE(fs::exists(dir.path() / "00000002" / "00000002.PDF"));
  EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000285");

  // A copy that fails leaves the counter as it was.
  EXPECT_FALSE(ReserveStoredFile(root, "plan.pdf", [](const std::string&) { return false; }));
  EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000285");

  for (const ExtensionCase& c : kExtensionCases) {
    // Both resets are needed for each case: the counter returns to 283, and the folder goes
    // because the previous case's staged copy would otherwise hold file 1 and push the name on to
    // file 2.
    WriteAll(dir.path() / "ids", "00000283\r\n");
    fs::remove_all(dir.path() / "00000002");
    bool staged = false;
    // The comma operator notes the call before staging, so a refused name can be shown to have
    // failed before any copy began.
    auto stage = [&](const std::string& path) { return staged = true, stage_text(path); };
    if (!c.extension) {
      EXPECT_EQ(ErrorNumberOf([&] { ReserveStoredFile(root, c.client_name, stage); }), kErrBadFileNameOrNumber);
      EXPECT_FALSE(staged) << c.client_name;
      EXPECT_FALSE(fs::exists(dir.path() / "00000002")) << c.client_name;
      EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000283\r\n") << c.client_name;
      continue;
    }
    r = ReserveStoredFile(root, c.client_name, stage);
    ASSERT_TRUE(r) << c.client_name;
    EXPECT_EQ(r->name.extension, UCase(*c.extension)) << c.client_name;
    EXPECT_EQ(r->final_path, root + "\\00000002\\00000001." + UCase(*c.extension)) << c.client_name;
    EXPECT_TRUE(fs::exists(host::ToLocalPath(r->staging_path))) << c.client_name;
    EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000284\r\n") << c.client_name;  // the line end stays
  }

  // 99999999 is the largest value 8 digits can hold, so n + 1 could not be written back; the
  // overflow must come before the callback runs.
  WriteAll(dir.path() / "ids", "99999999");
  bool staged = false;
  EXPECT_EQ(ErrorNumberOf([&] { ReserveStoredFile(root, "a.doc", [&](const std::string&) { return staged = true; }); }),
            kErrOverflow);
  EXPECT_FALSE(staged);
  EXPECT_EQ(ReadAll(dir.path() / "ids"), "99999999");
}

// Numbers in use are passed over: a file of the number in the image store, whatever its
// extension (a staging copy too), and a name the caller knows to be taken; the counter goes
// past the name taken.
TEST(ImageStoreReservation, PassesOverNamesInUse) {
  test::TempDir dir;
  const std::string root = dir.str();
  WriteAll(dir.path() / "ids", "00000000");
  WriteAll(dir.path() / "00000001/00000001.TIF", "a stored scan");
  WriteAll(dir.path() / "00000001/00000002.DOC.nwcopy-1-2-3", "a copy being staged");
  std::vector<std::string> asked;
  // Records every name it is asked about. Files 1 and 2 are ruled out by the image store itself,
  // so the first question is about file 3, which it declares taken.
  auto taken = [&](const StoredFileName& name) {
    asked.push_back(name.StoredName());
    return name.file == "00000003";
  };
  std::optional<ReservedFile> r = ReserveStoredFile(
      root, "report.doc",
      [](const std::string& path) {
        WriteAll(host::ToLocalPath(path), "new");
        return true;
      },
      taken);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name.StoredName(), "00000001\\00000004.DOC");
  EXPECT_EQ(asked, (std::vector<std::string>{"00000001\\00000003.DOC", "00000001\\00000004.DOC"}));
  // File 4 belongs to counter value 3, so the value written back is 4, not 1 as it would be
  // without the names passed over.
  EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000004");
  EXPECT_EQ(ReadAll(dir.path() / "00000001/00000001.TIF"), "a stored scan");

  // Staging names carry the time they were made.
  EXPECT_FALSE(StagedLongAgo(r->staging_path, 600));
  // The first number after ".nwcopy-" is the time, here long past. A second suffix added to the
  // name does not hide it, and a name without a time is not counted as old.
  EXPECT_TRUE(StagedLongAgo("00000001.DOC.nwcopy-1000000000-7-1", 600));
  EXPECT_TRUE(StagedLongAgo("00000001.DOC.nwcopy-1000000000-7-1.nwcopy-AbC123", 600));
  EXPECT_FALSE(StagedLongAgo("00000001.DOC.nwcopy-AbC123", 600));
  EXPECT_FALSE(StagedLongAgo("00000001.DOC", 600));
}

// The other store's names are listed with the counter unlocked: a number its listing holds,
// whatever the extension, is passed over, and a folder the counter moves into is listed (the
// lock let go) before a name of it is taken.
TEST(ImageStoreReservation, ListsTheOtherStoreWithTheCounterUnlocked) {
  test::TempDir dir;
  const std::string root = dir.str();
  WriteAll(dir.path() / "ids", "00000281");
  std::vector<std::string> folders;
  // flock locks conflict between separate opens of a file even within one process, so this attempt
  // fails if the reservation still holds the counter. LOCK_NB makes that a failed check instead of
  // a hang, and the close lets the lock go before the reservation continues.
  auto listed = [&](const std::string& folder) {
    const int fd = ::open((dir.path() / "ids").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << folder << ": listed under the counter's lock";
    ::close(fd);
    folders.push_back(folder);
    // Counter 281 means file 282 and 282 means file 283, both listed here under other extensions
    // or as a staging copy. The next value, 283, opens folder 2, whose listing is empty.
    return folder == "00000001" ? std::vector<std::string>{"00000282.PDF", "00000283.TIF.nwcopy-1-2-3"}
                                : std::vector<std::string>{};
  };
  auto stage = [](const std::string& path) {
    WriteAll(host::ToLocalPath(path), "new");
    return true;
  };
  std::optional<ReservedFile> r = ReserveStoredFile(root, "plan.pdf", stage, {}, "", listed);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name.StoredName(), "00000002\\00000001.PDF");
  EXPECT_EQ(folders, (std::vector<std::string>{"00000001", "00000002"}));
  // The name taken belongs to 283, so the counter ends at 284 although it started at 281.
  EXPECT_EQ(ReadAll(dir.path() / "ids"), "00000284");
}

// Matching ignores case but needs the whole extension: "PDF" gives the same code as "pdf", while "
// doc", "docx", "do" and an empty string all get 33.
TEST(FileTypes, ExtensionsGiveTheirCodes) {
  const std::pair<const char*, int16_t> kCases[] = {
      {"tif", 1000}, {"BMP", 1000}, {"jpg", 1000}, {"awd", 1000}, {"pcx", 1000}, {"dcx", 1000}, {"xif", 1000},
      {"txt", 1},    {"ini", 1},    {"bat", 1},    {"hex", 2},    {"ico", 4},    {"doc", 5},    {"ami", 7},
      {"dbf", 8},    {"db", 9},     {"wk1", 10},   {"wk2", 10},   {"wk3", 10},   {"xls", 11},   {"zip", 13},
      {"lzh", 14},   {"wb1", 15},   {"wb2", 15},   {"wb3", 15},   {"wmf", 17},   {"qaw", 18},   {"qw", 19},
      {"wps", 20},   {"wdb", 21},   {"wri", 27},   {"ttf", 28},   {"wpd", 9999}, {"wav", 9999}, {"pif", 30},
      {"avi", 32},   {"grp", 31},   {"ppt", 37},   {"pdf", 38},   {"PDF", 38},   {" doc", 33},  {"", 33},
      {"docx", 33},  {"do", 33},
  };
  BusLogic bus;
  // The quotes around the extension keep a leading space or an empty string visible in a failure
  // message.
  for (const auto& [ext, code] : kCases) EXPECT_EQ(bus.GetFileType(ext), code) << "'" << ext << "'";
}

class CheckInNames : public test::AttachmentTest {};

// Asking for a name only predicts it: unlike a reservation, it leaves the counter as it was, which
// is why each case writes its own value first.
TEST_P(CheckInNames, NamesFollowTheCounterAndOnlyANewFolderIsMade) {
  SetImageDir("store");
  const fs::path store = Local("store");
  for (const NameCase& c : kNameCases) {
    WriteAll(store / "ids", Counter(c.n));
    // Removed first so that a folder found afterwards was made by this call; the case for 283
    // leaves 00000002 behind, which would spoil the check at 284.
    fs::remove_all(store / c.folder);
    Variant error;
    EXPECT_EQ(NextName(error), AppDir() + "store\\" + c.folder + "\\" + c.file + ".DOC") << c.n;
    EXPECT_TRUE(error.isEmpty()) << c.n;
    // Made only for the first file of a folder: at 284, 00000002 stays missing.
    EXPECT_EQ(fs::is_directory(store / c.folder), c.n % 283 == 0) << c.n;
    EXPECT_EQ(ReadAll(store / "ids"), Counter(c.n)) << c.n;
  }
  // checkIn answers the same.
  Variant error;
  // The counter still holds 566 from the last case, hence folder 3, file 1.
  EXPECT_EQ(bus().checkIn("ABC_", "00001234", "0001", "0003", "", "", "", conn(), &error),
            AppDir() + "store\\00000003\\00000001.DOC");
}

// A relative root is trimmed and put under the component folder; one starting with a drive or a
// separator is used as it stands. The rest of the name is joined with backslashes even when the
// root uses slashes.
TEST_P(CheckInNames, RelativeDriveAndSeparatorRoots) {
  const std::string drive = "C:" + Replace(reg_.dir(), "/", "\\") + "\\drive";
  const std::string separator = reg_.dir() + "/separator";
  const std::pair<std::string, std::string> kRoots[] = {
      {"  relative  ", AppDir() + "relative"}, {drive, drive}, {separator, separator}};
  for (const auto& [img_dir, root] : kRoots) {
    SetImageDir(img_dir);
    const fs::path local = host::ToLocalPath(root);
    WriteAll(local / "ids", "00000000");
    Variant error;
    EXPECT_EQ(NextName(error), root + "\\00000001\\00000001.DOC") << img_dir << " " << CStr(error);
    EXPECT_TRUE(fs::is_directory(local / "00000001")) << img_dir;
  }
}

// The two answers have different ranges: the predicted name works from the full 8-digit value,
// while getIdsNumber returns 16 bits. One counter can therefore give a name and still overflow the
// getter.
struct CounterCase {
  const char* label;
  std::optional<std::string> content;  // nullopt: no counter file
  const char* error;                   // the start of generateCheckInFileName's strError; "" when it answers
  const char* name;                    // the name it answers, under images
  int32_t ids_error;                   // getIdsNumber's error number, 0 when it answers
  int16_t ids;                         // what getIdsNumber answers
};

constexpr char kBadCounter[] =
    "13 QuorvixNWBO generateCheckInFileName:The image-store counter file does not start with 8 digits";

// 32768 is one past the 16-bit maximum, yet it names folder 32768 / 283 + 1 = 116, file 224.
// "full" likewise still predicts a name, although a reservation at that value is refused. A line
// end after the 8 digits is accepted.
const CounterCase kCounterCases[] = {
    {"missing", std::nullopt, "53 QuorvixNWBO generateCheckInFileName:File not found", "", kErrFileNotFound, 0},
    {"empty", "", kBadCounter, "", kErrTypeMismatch, 0},
    {"short", "123", kBadCounter, "", kErrTypeMismatch, 0},
    {"not digits", "12a45678", kBadCounter, "", kErrTypeMismatch, 0},
    {"line end", "00000007\r\n", "", "00000001\\00000008.DOC", 0, 7},
    {"full", "99999999", "", "00353357\\00000252.DOC", kErrOverflow, 0},
    {"above 16 bits", "00032768", "", "00000116\\00000224.DOC", kErrOverflow, 0},
    {"third folder", "00000566", "", "00000003\\00000001.DOC", 0, 566},
};

TEST_P(CheckInNames, CounterFileContents) {
  // The main database's image store is the component's "images", which the getters read too.
  const fs::path ids = Local("images/ids");
  for (const CounterCase& c : kCounterCases) {
    // Clears the previous case's counter, so "missing" really runs without a file, while "empty"
    // runs with one of no bytes.
    fs::remove(ids);
    if (c.content) WriteAll(ids, *c.content);
    // Made anew for each case, so the entry count covers this case alone.
    host::EventLogCapture log;
    Variant error;
    const std::string name = NextName(error);
    // An expected error means three things together: an empty name, the text in the error
    // argument, and exactly one log entry with that same text.
    if (*c.error) {
      EXPECT_EQ(name, "") << c.label;
      EXPECT_EQ(CStr(error), std::string("VestrolaNW error: ") + c.error) << c.label;
      ASSERT_EQ(log.entries().size(), 1u) << c.label;
      EXPECT_EQ(log.entries()[0].type, host::EventType::kError);
      EXPECT_EQ(log.entries()[0].text, CStr(error));
    } else {
      EXPECT_EQ(name, AppDir() + "images\\" + c.name) << c.label;
      EXPECT_TRUE(error.isEmpty()) << c.label;
      EXPECT_TRUE(log.entries().empty()) << c.label;
    }
    // Stays 0 when the getter throws, which is why the failing rows of the table carry 0.
    int16_t ids_number = 0;
    EXPECT_EQ(ErrorNumberOf([&] { ids_number = bus().getIdsNumber(); }), c.ids_error) << c.label;
    EXPECT_EQ(ids_number, c.ids) << c.label;
  }
  WriteAll(ids, "00000566");
  // The file and folder getters split the same arithmetic, without an extension: 566 gives file 1
  // of folder 3.
  EXPECT_EQ(bus().getIdsFileName(), "00000001");
  EXPECT_EQ(bus().getIdsDirectoryName(), "00000003");
  WriteAll(ids, "00032768");
  EXPECT_EQ(ErrorNumberOf([&] { bus().getIdsFileName(); }), kErrOverflow);
  // The getters have no failure handler; their errors still name the component, as all do.
  for (const char* content : {"00032768", "12a45678", ""}) {
    // Here an empty string stands for no counter file, unlike the table above, where it is a file
    // without content.
    if (*content) WriteAll(ids, content);
    else fs::remove(ids);
    const std::function<void()> getters[] = {[&] { bus().getIdsNumber(); }, [&] { bus().getIdsFileName(); },
                                             [&] { bus().getIdsDirectoryName(); }};
    for (const auto& getter : getters) {
      try {
        getter();
        ADD_FAILURE() << content;
      } catch (const ComError& e) {
        EXPECT_EQ(e.source(), "QuorvixNWBO") << content;
      }
    }
  }
}

// Checks the same table twice: ClientExtension on its own, which keeps the client's case, then the
// whole prediction from the stored client name, which upper-cases it.
TEST_P(CheckInNames, ExtensionFromTheStoredClientName) {
  const fs::path images = Local("images");
  // Written once for the whole loop, since predicting does not advance the counter; each case
  // therefore expects file 1 of folder 2.
  WriteAll(images / "ids", "00000283");
  for (const ExtensionCase& c : kExtensionCases) {
    if (c.extension) EXPECT_EQ(ClientExtension(c.client_name), *c.extension);
    else EXPECT_EQ(ErrorNumberOf([&] { ClientExtension(c.client_name); }), kErrBadFileNameOrNumber);

    SetClientName(c.client_name);
    // The folder must be absent beforehand, both to show that an accepted name makes it and that a
    // refused one does not.
    fs::remove_all(images / "00000002");
    Variant error;
    const std::string name = NextName(error);
    if (c.extension) {
      EXPECT_EQ(name, AppDir() + "images\\00000002\\00000001." + UCase(*c.extension)) << c.client_name;
      EXPECT_TRUE(fs::is_directory(images / "00000002")) << c.client_name;
    } else {
      EXPECT_EQ(name, "") << c.client_name;
      EXPECT_EQ(CStr(error), "VestrolaNW error: 52 QuorvixNWBO generateCheckInFileName:The extension of the file "
                             "name may not hold \":\" or control characters")
          << c.client_name;
      EXPECT_FALSE(fs::exists(images / "00000002")) << c.client_name;
    }
  }
}

// Runs each CheckInNames test once per engine letter; the tests of names, reservations and file
// types above are plain TESTs and run once.
INSTANTIATE_TEST_SUITE_P(BothEngines, CheckInNames, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

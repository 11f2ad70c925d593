#pragma once
// The protected setup record: 198 bytes, 15 fixed-width fields back to back, kept in the
// file "nwsetup.rec" of a folder and readable only by its owner, because it holds the
// database password. Copyp reads it; a record that group or others may read is refused
// (not filled), so a leaked copy of the password is never used.
#include <sys/types.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nw::host {

inline constexpr size_t kSetupRecordSize = 198;
inline constexpr const char* kSetupRecordFile = "nwsetup.rec";

struct SetupRecord {
  std::array<char, kSetupRecordSize> bytes{};  // a new record is all NUL characters

  // Fields are numbered 1 to 15 as the record lays them out.
  std::string field(int n) const;
  void setField(int n, std::string_view value);  // padded with blanks, cut to the width
};

// Fills rec from the record file in folder (a product path; "\" allowed). Answers 1 when the
// record was read, 0 when it is missing, unreadable, of the wrong size or open to others;
// rec is then left as it was. Error 67 when no file descriptor is left to read it. The mode
// selects nothing here: both modes read the same record.
int16_t copyp(int32_t reserved, std::string_view folder, SetupRecord& rec, int32_t mode);

// What tells one content of a record file from another without reading it: identity, size,
// mode and both file times. The change time is kept too: a writer may put the modification
// time back, never that one.
struct RecordStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  mode_t mode = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const RecordStamp& other) const;
};

// The local path of the record file in folder (a product path).
std::string SetupRecordPath(std::string_view folder);

// Stamps the record file at a local path with one stat: false when it is missing or not one
// copyp would read, and when it changed so lately (within the last tenth of a second) that a
// second change in place might leave its times as they are, since file times may be as coarse
// as the clock tick. A content kept with its stamp is current while a new stamp is equal.
bool StampSetupRecord(const std::string& path, RecordStamp& stamp);

// Writes the record file into folder with owner-only permissions (used by nwregistry).
void WriteSetupRecord(std::string_view folder, const SetupRecord& rec);

}  // namespace nw::host

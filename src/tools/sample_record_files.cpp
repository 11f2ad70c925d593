/*
 * Fills the record stores of a component directory from a fixture text, and indexes their words.
 * Stores left at the fixture's locations are deleted first, then the date and calendar tags are
 * expanded and the text is loaded. Each loaded location gets its word index, and only after that
 * are the stale records rewritten, because an index built later would match them again. Each
 * failure that is reported stops the run with an error and leaves what was already written.
 */
#include "tools/sample_record_files.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "component/literals.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/location.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/builder.h"
#include "tools/sample_registry.h"

namespace nw::tools {

namespace {

constexpr std::string_view kDaysAgo = "{days-ago:";
constexpr std::string_view kCalendar = "{calendar:";
// Longer than any month, so the places after its last day stay blank.
constexpr int kCalMonthLength = 40;
constexpr char kCalWeekend = 'W';
constexpr char kCalHoliday = 'H';
constexpr int kSunday = 1;
constexpr int kSaturday = 7;

[[noreturn]] void Fail(const std::string& why) {
  RaiseError(kErrPathNotFound, "nwregistry", "Cannot write the record files: " + why);
}

// A record rewritten after the word index was built, so that its entry there no longer matches
// what it holds: the result pages leave it out.
struct StaleRecord {
  std::string_view dir, prefix, code;
  int16_t key;
  // Both offsets count bytes from the start of the record buffer, beginning at 0; key is the
  // number of the key that io_read searches by.
  int key_offset;
  std::string_view key_text;
  int offset;
  std::string_view text;  // written blank-padded to `width`
  int width;
};

const StaleRecord kStaleRecords[] = {
    {sample::kMainDbDir, sample::kMainPrefix, "DOCS", 1, 24, sample::kDocStaleInternalNo, 109,
     sample::kDocStaleAbstract, 335},
};

void MakeStale(const std::string& root, const StaleRecord& r) {
  recfile::FCB fcb;
  std::memset(&fcb, 0, sizeof fcb);
  // The blanks fill up the name after the code, and the first kNameSize bytes are taken.
  std::memcpy(fcb.Name, (std::string(r.code) + "    ").data(), recfile::kNameSize);
  const recfile::Location where{root, std::string(r.dir), std::string(r.prefix)};
  if (recfile::OpenAt(where, fcb) != recfile::kOk) Fail("cannot open " + std::string(r.code) + " to rewrite it");
  // Blanks everywhere first, so that a key text shorter than its field is searched for with blanks
  // behind it.
  std::memset(fcb.Buffer, ' ', recfile::kBufferSize);
  std::memcpy(fcb.Buffer + r.key_offset, r.key_text.data(), r.key_text.size());
  // A successful read brings the whole record into the buffer, so the rewrite changes only the
  // bytes of the text field.
  int16_t rc = recfile::io_read(fcb, r.key, 0);
  if (rc == recfile::kOk) {
    std::string text(r.text);
    // Pads a short text and cuts a long one, so the copy never runs over into the next field.
    text.resize(static_cast<size_t>(r.width), ' ');
    std::memcpy(fcb.Buffer + r.offset, text.data(), text.size());
    rc = recfile::io_rewrite(fcb);
  }
  // Closed whether or not the read and rewrite worked, and before Fail raises.
  recfile::io_close(fcb);
  if (rc != recfile::kOk) Fail("cannot rewrite " + std::string(r.code) + " " + std::string(r.key_text));
}

// Removes the stores of every location the text names, so that a registry built again over
// an old one gets exactly the fixture's records.
void RemoveStores(const std::string& root, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    // Moved on before the checks, since each continue below relies on it to reach the next line.
    at = end + 1;
    if (line.rfind("@loc ", 0) != 0) continue;
    std::string rest = Trim(line.substr(5));
    size_t blank = rest.find(' ');
    if (blank == std::string::npos) continue;
    // For "@loc data AB" the directory is "data" and what follows the blank is "AB". A "-" stands
    // for an empty directory.
    std::string dir = rest.substr(0, blank), rel, prefix, why;
    if (dir == "-") dir.clear();
    if (!recfile::NormalizeLocation(dir, Trim(rest.substr(blank)), &rel, &prefix, &why)) continue;
    const std::string path = recfile::LocationPath(root, rel, prefix);
    // The side files must go with the store, or old state would be left beside the new one.
    for (const char* suffix : {"", "-wal", "-shm", ".locks"}) {
      std::error_code ec;
      std::filesystem::remove(path + suffix, ec);
    }
  }
}

// The text with each {tag ...} (tag given with its "{" and ":") replaced by what expand makes
// of the part before the next "}".
template <class Expand>
std::string ExpandEach(std::string_view text, std::string_view tag, Expand expand) {
  // For "a{days-ago:3}b", expand gets "3" and the search resumes at "b". The replacement itself is
  // not searched again.
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find(tag, at)) != std::string_view::npos;) {
    size_t start = found + tag.size();
    size_t end = text.find('}', start);
    // A tag without its closing brace ends the search, and the text from there on is copied
    // unchanged.
    if (end == std::string_view::npos) break;
    out.append(text.substr(at, found - at));
    out += expand(std::string(text.substr(start, end - start)));
    at = end + 1;
  }
  out.append(text.substr(at));
  return out;
}

// The twelve CAL month strings of a year, as ExpandCalendars describes them.
std::string CalendarMonths(const std::string& spec) {
  // The spec is a year followed by holidays as month-day, such as "2024 1-1 12-25".
  auto bad = [&] { RaiseError(kErrInvalidProcCall, "nwregistry", "Bad calendar in the record-file fixture: " + spec); };
  std::istringstream words(spec);
  int year = 0;
  if (!(words >> year) || year < 1900 || year > 2099) bad();

  std::string months(12 * kCalMonthLength, ' ');
  auto at_day = [&](int month, int day) -> char& {
    // March 5 is at 2 * 40 + 4 = 84, counted from 0.
    return months[static_cast<size_t>((month - 1) * kCalMonthLength + day - 1)];
  };
  // The day before the first of the next month. For December, month / 12 adds a year and month %
  // 12 + 1 gives January.
  auto days_in = [&](int month) { return SplitDate(Date{MakeDate(year + month / 12, month % 12 + 1, 1).serial - 1}).day; };
  for (int month = 1; month <= 12; ++month) {
    bool month_end = true;  // walking back from the last day through the weekend that ends it
    for (int day = days_in(month); day >= 1; --day) {
      const int weekday = SplitDate(MakeDate(year, month, day)).weekday;
      const bool weekend = weekday == kSunday || weekday == kSaturday;
      // Once a weekday is met this stays false. June 2024 ends on a Sunday, so the 30th and 29th
      // are blank, Friday the 28th is a NUL, and Sunday the 23rd is marked W.
      month_end = month_end && weekend;
      at_day(month, day) = month_end ? ' ' : weekend ? kCalWeekend : '\0';
    }
  }
  for (std::string holiday; words >> holiday;) {
    int month = 0, day = 0;
    char dash = 0;
    std::istringstream md(holiday);
    // The month is checked before days_in is called with it.
    if (!(md >> month >> dash >> day) || dash != '-' || month < 1 || month > 12 || day < 1 || day > days_in(month))
      bad();
    // Holidays come after the weekends and overwrite whatever mark the day had.
    at_day(month, day) = kCalHoliday;
  }
  return months;
}

}  // namespace

std::string ExpandFixtureDates(std::string_view text, Date today) {
  return ExpandEach(text, kDaysAgo, [&](const std::string& digits) {
    // Six digits at most keep stoi within range, and digits only rule out a sign.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) {
      RaiseError(kErrInvalidProcCall, "nwregistry", "Bad date in the record-file fixture: {days-ago:" + digits + "}");
    }
    // With today at 5 March 2024, {days-ago:3} becomes 02/03/2024.
    return Format(Variant(Date{today.serial - std::stoi(digits)}), "dd/mm/yyyy");
  });
}

std::string ExpandCalendars(std::string_view text) {
  return ExpandEach(text, kCalendar, [](const std::string& spec) {
    const std::string months = CalendarMonths(spec);
    // The length is 12 * 40 = 480 bytes. Hex lets the NUL bytes of ordinary working days travel in
    // a text fixture.
    return "2/" + std::to_string(months.size()) + "=x:" + HexOfBytes(months);
  });
}

// The path is made absolute and loses trailing slashes, except when it is the root directory
// itself.
void WriteSampleRecordFiles(const std::string& component_dir) {
  // The store takes an absolute root.
  std::string root = std::filesystem::absolute(component_dir).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  RemoveStores(root, SampleRecordFilesText());
  // Today is read once, so all dates in the fixture count back from the same day.
  recfile::FixtureResult loaded =
      recfile::LoadFixture(root, ExpandCalendars(ExpandFixtureDates(SampleRecordFilesText(), Today())));
  if (!loaded.ok) Fail(loaded.error);
  for (const recfile::Location& location : loaded.locations) {
    if (wordindex::BuildIndex(location) != recfile::kOk) {
      std::string why;
      recfile::GetError(why);
      Fail("word index: " + why);
    }
  }
  for (const StaleRecord& r : kStaleRecords) MakeStale(root, r);
}

}  // namespace nw::tools

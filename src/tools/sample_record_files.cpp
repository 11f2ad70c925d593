#include "tools/sample_record_files.h"

#include <filesystem>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/location.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/builder.h"

namespace nw::tools {

namespace {

constexpr std::string_view kDaysAgo = "{days-ago:";

[[noreturn]] void Fail(const std::string& why) {
  RaiseError(kErrPathNotFound, "nwregistry", "Cannot write the record files: " + why);
}

// Removes the stores of every location the text names, so that a registry built again over
// an old one gets exactly the fixture's records.
void RemoveStores(const std::string& root, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (line.rfind("@loc ", 0) != 0) continue;
    std::string rest = Trim(line.substr(5));
    size_t blank = rest.find(' ');
    if (blank == std::string::npos) continue;
    std::string dir = rest.substr(0, blank), rel, prefix, why;
    if (dir == "-") dir.clear();
    if (!recfile::NormalizeLocation(dir, Trim(rest.substr(blank)), &rel, &prefix, &why)) continue;
    const std::string path = recfile::LocationPath(root, rel, prefix);
    for (const char* suffix : {"", "-wal", "-shm", ".locks"}) {
      std::error_code ec;
      std::filesystem::remove(path + suffix, ec);
    }
  }
}

}  // namespace

std::string ExpandFixtureDates(std::string_view text, Date today) {
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find(kDaysAgo, at)) != std::string_view::npos;) {
    size_t start = found + kDaysAgo.size();
    size_t end = text.find('}', start);
    if (end == std::string_view::npos) break;
    std::string digits(text.substr(start, end - start));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) {
      RaiseError(kErrInvalidProcCall, "nwregistry", "Bad date in the record-file fixture: {days-ago:" + digits + "}");
    }
    out.append(text.substr(at, found - at));
    out += Format(Variant(Date{today.serial - std::stod(digits)}), "dd/mm/yyyy");
    at = end + 1;
  }
  out.append(text.substr(at));
  return out;
}

void WriteSampleRecordFiles(const std::string& component_dir) {
  // The store takes an absolute root.
  std::string root = std::filesystem::absolute(component_dir).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  RemoveStores(root, SampleRecordFilesText());
  recfile::FixtureResult loaded = recfile::LoadFixture(root, ExpandFixtureDates(SampleRecordFilesText(), Today()));
  if (!loaded.ok) Fail(loaded.error);
  for (const recfile::Location& location : loaded.locations) {
    if (wordindex::BuildIndex(location) != recfile::kOk) {
      std::string why;
      recfile::GetError(why);
      Fail("word index: " + why);
    }
  }
}

}  // namespace nw::tools

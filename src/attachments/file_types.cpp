// GetFileType: the file-type code of an extension, stored as Format(code, "0000") in
// comp_filetype.
#include <array>
#include <string_view>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"

namespace nw {

namespace {

struct FileType {
  std::string_view extension;  // lower case
  int16_t code;
};

constexpr int16_t kOtherFileType = 33;

// Searched in this order; the first match gives the code.
constexpr std::array<FileType, 39> kFileTypes = {{
    {"tif", 1000}, {"bmp", 1000}, {"jpg", 1000}, {"awd", 1000}, {"pcx", 1000}, {"dcx", 1000}, {"xif", 1000},
    {"txt", 1},    {"ini", 1},    {"bat", 1},    {"hex", 2},    {"ico", 4},    {"doc", 5},    {"ami", 7},
    {"dbf", 8},    {"db", 9},     {"wk1", 10},   {"wk2", 10},   {"wk3", 10},   {"xls", 11},   {"zip", 13},
    {"lzh", 14},   {"wb1", 15},   {"wb2", 15},   {"wb3", 15},   {"wmf", 17},   {"qaw", 18},   {"qw", 19},
    {"wps", 20},   {"wdb", 21},   {"wri", 27},   {"ttf", 28},   {"wpd", 9999}, {"wav", 9999}, {"pif", 30},
    {"avi", 32},   {"grp", 31},   {"ppt", 37},   {"pdf", 38},
}};

}  // namespace

int16_t BusLogic::GetFileType(std::string fileExt) {
  const std::string ext = LCase(fileExt);  // compared exactly: no trimming
  for (const FileType& t : kFileTypes) {
    if (t.extension == ext) return t.code;
  }
  return kOtherFileType;
}

}  // namespace nw

/*
 * Writes one settings file that mixes quoting, blanks, repeated names and line endings, then looks
 * keys up in it and compares the answers. A table drives most lookups by section, key and buffer
 * size; the calls after it cover how the default is treated, a zero size and a file that does not
 * exist.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/host/settings.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

using host::GetPrivateProfileString;

constexpr const char* kDefault = "error - setupNW.ini";

TEST(Settings, LookupFollowsThePlatformRules) {
  test::TempDir dir;
  // The lookups get the name with a backslash while the file is made through dir.path(), so they
  // also need the separator to be understood.
  std::string file = dir.str() + "\\setupNW.ini";  // a product path
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // first lookup. Binary mode keeps the mix of CRLF and LF.
  std::ofstream(dir.path() / "setupNW.ini", std::ios::binary)
      << "\xEF\xBB\xBF; a comment line\r\n"
      << "[ISYSSettings]\r\n"
      << "ISYSIndexDirectory =  /srv/index  \r\n"
      << "Quoted=\"  inside quotes  \"\r\n"
      << "Single='x'\r\n"
      << "Unmatched=\"half\r\n"
      << "Comment=value ; not a comment\r\n"
      << "Empty=\r\n"
      << "Long=" << std::string(200, 'L') << "\r\n"
      << "\t[ CheckInFtpSettings ]\n"
      << "ServerName=127.0.0.1\n"
      << "ServerName=second\n"
      << "[isyssettings]\n"
      << "Later=ignored, only the first section of a name counts\n";

  struct Case {
    const char* section;
    const char* key;
    // Counts the terminating zero: 5 leaves four characters, "/srv", and 128 leaves 127 of the 200
    // L's.
    size_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"ISYSSettings", "ISYSIndexDirectory", 128, "/srv/index"},
      {"isyssettings", "isysindexdirectory", 128, "/srv/index"},
      {"ISYSSettings", "Quoted", 128, "  inside quotes  "},
      {"ISYSSettings", "Single", 128, "x"},
      {"ISYSSettings", "Unmatched", 128, "\"half"},
      {"ISYSSettings", "Comment", 128, "value ; not a comment"},
      {"ISYSSettings", "Empty", 128, ""},
      {"ISYSSettings", "Long", 128, std::string(127, 'L')},
      {"ISYSSettings", "ISYSIndexDirectory", 5, "/srv"},
      {"CHECKINFTPSETTINGS", "servername", 128, "127.0.0.1"},
      {"ISYSSettings", "Later", 128, kDefault},
      {"ISYSSettings", "Missing", 128, kDefault},
      {"NoSection", "ISYSIndexDirectory", 128, kDefault},
      {"ISYSSettings", "ServerName", 128, kDefault},
      {"ISYSSettings", "; a comment line", 128, kDefault},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, kDefault, c.size, file), c.expected) << c.section << "/" << c.key;

  EXPECT_EQ(GetPrivateProfileString("ISYSSettings", "Missing", "dflt  ", 128, file), "dflt");
  // A default is cut like a found value: size 4 leaves three characters.
  EXPECT_EQ(GetPrivateProfileString("ISYSSettings", "Missing", "default", 4, file), "def");
  EXPECT_EQ(GetPrivateProfileString("ISYSSettings", "ISYSIndexDirectory", kDefault, 0, file), "");
  EXPECT_EQ(GetPrivateProfileString("ISYSSettings", "ISYSIndexDirectory", kDefault, 128, dir.str() + "/none.ini"),
            kDefault);
}

}  // namespace
}  // namespace nw

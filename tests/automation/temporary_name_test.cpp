#include <gtest/gtest.h>

#include <string>

#include "automation/temporary_name.h"

namespace nw {
namespace {

// A temporary name beside a path is short where the path's is long; a local name is parted
// by "/" alone, a product path by "\" too.
TEST(TemporaryName, BesideThePathOrAloneInItsFolder) {
  const std::string tail = ".nwcopy-XXXXXX";
  struct Case {
    std::string path;
    std::string separators;
    std::string temporary;
  };
  const Case cases[] = {
      {"C:\\store\\NAME.DOC", "\\/", "C:\\store\\NAME.DOC" + tail},
      {"/a/" + std::string(241, 'n'), "\\/", "/a/" + std::string(241, 'n') + tail},
      {"/a/" + std::string(242, 'n'), "\\/", "/a/" + tail},
      {"C:\\b\\" + std::string(250, 'n'), "\\/", "C:\\b\\" + tail},
      {std::string(250, 'n'), "\\/", tail},
      {"/a/x\\" + std::string(240, 'n'), "\\/", "/a/x\\" + std::string(240, 'n') + tail},
      {"/a/x\\" + std::string(240, 'n'), "/", "/a/" + tail},
      {"/a/x\\" + std::string(239, 'n'), "/", "/a/x\\" + std::string(239, 'n') + tail},
  };
  for (const Case& c : cases) {
    const std::string made = TemporaryName(c.path, tail, c.separators);
    EXPECT_EQ(made, c.temporary) << c.path.size() << c.separators;
    EXPECT_EQ(FitsBeside(c.path, tail, c.separators), made == c.path + tail) << c.path.size() << c.separators;
    EXPECT_LE(made.size() - NameStart(made, c.separators), kNameLimit);
  }
}

}  // namespace
}  // namespace nw

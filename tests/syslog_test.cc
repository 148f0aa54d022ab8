// The sysop's messages in the system log: one readable line each, whatever a caller or a file
// put into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/syslog_catcher.h"

namespace {

TEST(SystemLog, ControlCharactersOfACallerOrAFileAreShownVisibly) {
  SyslogCatcher log;
  KitSysopLog(false, "/bbs/\x1b]0;x\x07.sys", "no caller: %s",
              "Jo\xc2\x9b"
              "2J\r\nroot\x9b");
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(": no caller: Jo\\u009B2J^M^Jroot\\x9B: /bbs/^[]0;x^G.sys"),
            std::string::npos)
      << lines[0];
  for (unsigned char c : lines[0]) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
}

}  // namespace

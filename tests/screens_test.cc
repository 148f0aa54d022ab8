// The screens draw what the cycle hands them: its door list, its caller's security and its
// screen files, whatever the kit's own state says.
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/kit.h"
#include "sitefiles/doorlist.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

DoorListTable doors;

class Screens : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    doors = {};
    doors.DoorCount = 1;
    KitCopy(doors.Entries[1].Name, sizeof doors.Entries[1].Name, "Chess");
    KitCopy(doors.Entries[1].LineText, sizeof doors.Entries[1].LineText, "20");
    // A kit that would show every door: only the handed security may hide one.
    KitControl.Security = 65535;
  }
};

TEST_F(Screens, HiddenByTheHandedSecurity) {
  struct Case {
    bool hide;
    uint16_t security;
    bool hidden;
  };
  const Case cases[] = {{true, 10, true}, {true, 20, false}, {false, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.security) + (c.hide ? " hiding" : " showing"));
    const MenuInputs menu = {&doors, c.security, c.hide, nullptr, nullptr};
    for (bool rip : {false, true}) {
      FreshState();
      rip ? DrawRipMenu(menu) : DrawTextMenu(menu);
      std::string sent = TakeSent();
      EXPECT_EQ(sent.find("********") != std::string::npos, c.hidden) << sent;
      EXPECT_EQ(sent.find("Chess") != std::string::npos, !c.hidden) << sent;
    }
  }
}

TEST_F(Screens, LevelScreenThenTheCommonOneThenTheBuiltInMenu) {
  TempDir dir;
  const std::string level = dir / "level.scr", common = dir / "common.scr";
  struct Case {
    bool levelThere, commonThere, screenFileGiven;
    const char* shown;
  };
  const Case cases[] = {
      {true, true, true, "LEVEL"},
      {false, true, true, "COMMON"},
      {false, false, true, "Chess"},
      {true, true, false, "Chess"},  // without /S no screen file is looked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    remove(level.c_str());
    remove(common.c_str());
    if (c.levelThere) WriteFile(level, "LEVEL");
    if (c.commonThere) WriteFile(common, "COMMON");
    const MenuInputs menu = {&doors, 20, false, c.screenFileGiven ? common.c_str() : nullptr,
                             level.c_str()};
    FreshState();
    ShowMenu(menu, MenuCycle::Text);
    std::string sent = TakeSent();
    for (const char* text : {"LEVEL", "COMMON", "Chess"}) {
      EXPECT_EQ(sent.find(text) != std::string::npos, std::string(text) == c.shown) << text;
    }
  }
}

}  // namespace

// The X error handler of the window's teardown: it lets through every error but those about
// the window once it is going, and gives the handler back when it ends.
#include "front/window/window_x11_errors.hpp"

#include <gtest/gtest.h>

#include <vector>

// Last: Xlib's macros would clash with names above.
#include <X11/Xlib.h>

namespace korvanel::front {
namespace {

std::vector<XErrorEvent> passed_on;

int Record(Display*, XErrorEvent* error) {
  passed_on.push_back(*error);
  return 0;
}

// The handler in place, left in place.
XErrorHandler Current() {
  const XErrorHandler current = XSetErrorHandler(Record);
  XSetErrorHandler(current);
  return current;
}

struct Case {
  const char* what;
  unsigned long going;  // the window given to WindowGoes, 0 for none
  unsigned char error_code;
  unsigned long resource;
  bool passed_on;
};

TEST(GoneWindowErrorsTest, IgnoresOnlyWindowErrorsAboutTheWindowGoing) {
  constexpr unsigned long kWindow = 0x200002, kOther = 0x200003;
  const Case cases[] = {
      {"BadWindow before the window goes", 0, BadWindow, kWindow, true},
      {"BadWindow about the window going", kWindow, BadWindow, kWindow, false},
      {"BadDrawable about the window going", kWindow, BadDrawable, kWindow, false},
      {"BadWindow about another window", kWindow, BadWindow, kOther, true},
      {"BadMatch about the window going", kWindow, BadMatch, kWindow, true},
      {"BadAlloc naming no resource", kWindow, BadAlloc, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const XErrorHandler before = XSetErrorHandler(Record);
    {
      GoneWindowErrors errors;
      if (c.going != 0) errors.WindowGoes(c.going);
      XErrorEvent error{};
      error.type = 0;
      error.error_code = c.error_code;
      error.resourceid = c.resource;
      error.request_code = 25;
      passed_on.clear();
      const XErrorHandler handler = Current();
      ASSERT_NE(handler, Record);
      handler(nullptr, &error);
      ASSERT_EQ(passed_on.size(), c.passed_on ? 1u : 0u);
      if (c.passed_on) {
        EXPECT_EQ(passed_on[0].resourceid, c.resource);
      }
    }
    EXPECT_EQ(Current(), Record) << "the handler before is not given back";
    XSetErrorHandler(before);
  }
}

}  // namespace
}  // namespace korvanel::front

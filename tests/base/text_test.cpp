// Outside text made safe for the sysop's terminal: what a terminal would act
// on is shown escaped, every printable character stays.
#include <gtest/gtest.h>

#include "base/text.h"

using galeview::base::ShownSafely;

TEST(ShownSafely, ControlCodesEscapedPrintableKept) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ann Lee", "Ann Lee"},
        {"C:\\BBS\\NODE1\\DOOR.SYS", "C:\\BBS\\NODE1\\DOOR.SYS"},
        {"a\x1b]0;owned\x07z", "a\\x1B]0;owned\\x07z"},  // a window title and a bell
        {"x\x1b[2Jy", "x\\x1B[2Jy"},
        {"\x9b" "2J", "\\x9B2J"},              // the 8-bit CSI as a byte
        {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},     // and as UTF-8
        {"del\x7f", "del\\x7F"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"Jos\xc3\xa9", "Jos\xc3\xa9"},        // a whole UTF-8 letter
        {"\xe2\x80\x94", "\xe2\x80\x94"},      // a dash
        {"cp437 \x82t\x82", "cp437 \\x82t\\x82"},  // bytes of no UTF-8 character
        {"cut \xe2\x80", "cut \\xE2\\x80"},
        {"\xc0\xaf", "\\xC0\\xAF"},             // an overlong slash
    };
    for (const Case& c : cases) EXPECT_EQ(ShownSafely(c.in), c.out) << c.in;
}

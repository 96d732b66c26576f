// The sysop's keys: terminal input (curses key codes and raw bytes) to the
// PC form the door kit reads.
#include "platform/posix/sysop_keys.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#include <curses.h>

#include <string>
#include <vector>

namespace galeview::platform {
namespace {

std::string Escaped(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) {
        out += '[';
        for (unsigned char ch : k) {
            static const char* hex = "0123456789abcdef";
            if (ch >= 0x20 && ch < 0x7F) out += static_cast<char>(ch);
            else out += std::string("\\x") + hex[ch >> 4] + hex[ch & 15];
        }
        out += ']';
    }
    return out;
}

std::vector<int> Bytes(std::string_view s) {
    std::vector<int> units;
    for (unsigned char ch : s) units.push_back(ch);
    return units;
}

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct Case {
    const char* name;
    std::vector<int> units;
    std::vector<std::string> keys;
};

class DecodeSysopKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeSysopKeysTest, GivesPcKeys) {
    const Case& c = GetParam();
    EXPECT_EQ(Escaped(DecodeSysopKeys(c.units)), Escaped(c.keys));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeSysopKeysTest,
    ::testing::Values(
        // Function keys the terminal description knows, as curses codes.
        Case{"CursorKeys", {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}, {Ext(72), Ext(80), Ext(75), Ext(77)}},
        Case{"EditingKeys",
             {KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE, KEY_IC, KEY_DC},
             {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)}},
        Case{"FunctionKeys", {KEY_F(1), KEY_F(3), KEY_F(5), KEY_F(10)}, {Ext(59), Ext(61), Ext(63), Ext(68)}},
        Case{"KeypadCorners", {KEY_A1, KEY_C3}, {Ext(71), Ext(81)}},
        Case{"UnknownCodesDropped", {KEY_F(11), KEY_MOUSE, KEY_B2, 'a'}, {"a"}},
        // Characters.
        Case{"Enter", {'\r', '\n', KEY_ENTER}, {"\r", "\r", "\r"}},
        Case{"BackspaceVariants", {KEY_BACKSPACE, 0x7F, 0x08}, {"\b", "\b", "\b"}},
        Case{"TabAndControls", {'\t', 0x03, 0x00, ' '}, {"\t", "\x03", " "}},
        Case{"LoneEsc", {0x1B}, {"\x1b"}},
        Case{"EscBeforeFunctionKey", {0x1B, KEY_UP}, {"\x1b", Ext(72)}},
        Case{"EscEsc", {0x1B, 0x1B}, {"\x1b", "\x1b"}},
        // Alt: Esc and a letter in one burst, either case.
        Case{"AltX", Bytes("\x1bx"), {Ext(45)}},
        Case{"AltN", Bytes("\x1bN"), {Ext(49)}},
        Case{"AltLettersOfEveryRow", Bytes("\x1bq\x1b" "a\x1bz\x1bm\x1bp"), {Ext(16), Ext(30), Ext(44), Ext(50), Ext(25)}},
        Case{"AltOtherDropped", Bytes("\x1b" "1x"), {"x"}},
        Case{"EightBitMetaX", {0xF8}, {Ext(45)}},
        Case{"EightBitMetaNWithoutContinuation", {0xEE, 'a'}, {Ext(49), "a"}},
        // UTF-8 typed characters become code page 437 bytes, or nothing.
        Case{"Utf8Letters", Bytes("\xc3\xa9\xc3\x84"), {"\x82", "\x8e"}},
        Case{"Utf8ThreeBytes", Bytes("\xe2\x95\x94"), {"\xc9"}},  // a box corner
        Case{"Utf8NotInCodePageDropped", Bytes("\xe2\x82\xac" "a"), {"a"}},  // euro sign
        Case{"Utf8ControlPictureDropped", Bytes("\xe2\x98\xba"), {}},        // would be Ctrl-A
        Case{"Utf8OverlongDropped", Bytes("\xc0\xaf" "b"), {"b"}},
        // Sequences the terminal description lacks: known ones decoded,
        // others dropped whole.
        Case{"XtermCursorSequences", Bytes("\x1b[A\x1bOB\x1b[H\x1bOF"), {Ext(72), Ext(80), Ext(71), Ext(79)}},
        Case{"Vt220Sequences", Bytes("\x1b[5~\x1b[3~\x1b[21~\x1bOP"), {Ext(73), Ext(83), Ext(68), Ext(59)}},
        Case{"LinuxConsoleF1", Bytes("\x1b[[A"), {Ext(59)}},
        Case{"ModifiedSequenceDropped", Bytes("\x1b[1;5Aq"), {"q"}},
        Case{"AltO", Bytes("\x1bO"), {Ext(24)}},
        Case{"OverlongSequenceBounded", Bytes("\x1b[" + std::string(20, '1') + "~z"), [] {
                 std::vector<std::string> keys(20, "1");  // a runaway sequence ends; the keys after it survive
                 keys.insert(keys.end(), {"~", "z"});
                 return keys;
             }()}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(PcAltKey, CoversTheAlphabetOnly) {
    const std::string order = "QWERTYUIOPASDFGHJKLZXCVBNM";  // scan codes 16-25, 30-38, 44-50
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int scan = i < 10 ? 16 + static_cast<int>(i) : i < 19 ? 30 + static_cast<int>(i) - 10 : 44 + static_cast<int>(i) - 19;
        EXPECT_EQ(PcAltKey(order[i]), Ext(scan)) << order[i];
        EXPECT_EQ(PcAltKey(order[i] | 0x20), Ext(scan)) << order[i];
    }
    EXPECT_EQ(PcAltKey('1'), "");
    EXPECT_EQ(PcAltKey('@'), "");
}

}  // namespace
}  // namespace galeview::platform

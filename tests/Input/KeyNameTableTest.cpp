/*
 * Checks the key-name table against the platform's scancode map and the binding type. Every named
 * code below kKeyNameCount must be produced by some scancode, and exactly 118 codes are named.
 * Lookup matches names exactly, with case and spacing significant, and gives 0 for an unknown
 * name. An InputBinding takes its code from its key name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Input/InputBinding.h"
#include "Input/KeyNameTable.h"
#include "platform/input/KeyCodes.h"

namespace {

TEST(KeyNameTableTest, EveryKeyNameIsReachableFromSomeScancode)
{
    std::set<int> reachable;
    for (int s = 0; s < plat::GetScancodeCount(); ++s) reachable.insert(plat::KeyCodeOfScancode(s));
    int named = 0;
    for (int code = 1; code < kKeyNameCount; ++code) {
        // A code without a name reads back as the literal "undefined", so it is skipped rather
        // than counted or checked.
        if (std::string(GetKeyName(code)) == "undefined") continue;
        ++named;
        EXPECT_TRUE(reachable.count(code)) << "no scancode gives " << GetKeyName(code);
    }
    EXPECT_EQ(named, 118);
}

TEST(KeyNameTableTest, LookupIsExactAndFindsTheFirstCode)
{
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"Esc", 0x01}, {";", 0x27}, {"`", 0x29}, {"\\", 0x2B}, {",", 0x33}, {"*", 0x37},
        {"NumPad 7", 0x47}, {"Numpad ,", 0xB3}, {"Numpad /", 0xB5}, {"CircumFlex", 0x90},
        {"@", 0x91}, {"_", 0x93}, {"Del", 0xD3},
        {"undefined", 0x54},  // the first code after 0 without a name
        {"esc", 0}, {"NumPad ,", 0}, {"Circumflex", 0}, {"mlb", 0}, {"", 0},
    };
    // Lookup returns the first code whose name matches. A near miss in letter case or spacing, or
    // an empty name, finds nothing and gives 0.
    for (const auto& c : cases) EXPECT_EQ(LookupKeyCode(c.name), c.code) << c.name;

    EXPECT_STREQ(GetKeyName(0), "undefined");
    EXPECT_STREQ(GetKeyName(0xD4), "undefined");
    EXPECT_STREQ(GetKeyName(0xFF), "undefined");
    EXPECT_STREQ(GetKeyName(0x39), "Space");
}

TEST(KeyNameTableTest, ABindingTakesTheCodeOfItsKeyName)
{
    const InputBinding space("Space", "Jump");
    EXPECT_EQ(space.keyCode, 0x39);
    EXPECT_TRUE(space.bound);
    EXPECT_EQ(InputBinding("mwheel1", "Next").keyCode, 0);
    EXPECT_FALSE(InputBinding().bound);
}

}  // namespace

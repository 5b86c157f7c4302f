// Script values as byte streams and the entry lists of the save-data files.
#include <gtest/gtest.h>

#include <cstring>

#include "lua/lua_savedata.h"
#include "support/case_name.h"

namespace {

// Checks the byte form of Lua values and the file form of keyed entry lists. An expression is
// evaluated in a fresh Lua state, written with LuaSaveData_AddValue, compared byte by byte, then
// pushed back and written again, which must give the same bytes. Damaged and endlessly nested
// streams go to the reader alone, with the Lua stack height checked afterwards. The last test
// formats a list, parses it and cuts it short.
struct StreamCase {
    const char* expression;
    std::vector<u8> bytes; // after 09 01
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << CaseText(c.expression);
}

class LuaStreamTest : public ::testing::TestWithParam<StreamCase> {};

std::vector<u8> StreamOf(lua_State* L, const char* expression) {
    const std::string chunk = std::string("return ") + expression;
    EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << expression;
    std::vector<LuaSaveDataEntry> list;
    // Index -1 is the value the chunk left on top of the stack; 1 is the entry's key, which is not
    // part of the bytes compared.
    LuaSaveData_AddValue(list, L, 1, -1);
    lua_settop(L, 0);
    return list.empty() ? std::vector<u8>{} : list[0].bytes;
}

TEST_P(LuaStreamTest, EncodesByteExactlyAndReadsBack) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const StreamCase& c = GetParam();
    std::vector<u8> want = {0x09, 0x01};
    want.insert(want.end(), c.bytes.begin(), c.bytes.end());
    const std::vector<u8> got = StreamOf(L, c.expression);
    EXPECT_EQ(got, want) << c.expression;
    // Read back and written again: the same bytes.
    ASSERT_EQ(LuaSaveData_PushValues(L, got, 1), 1);
    std::vector<LuaSaveDataEntry> again;
    LuaSaveData_AddValue(again, L, 1, -1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].bytes, want) << c.expression;
    lua_close(L);
}

// Whole numbers take the shortest form that fits, low byte first: 300 is 0x012C, so 2C 01, and
// 70000 is 0x00011170, so 70 11 01 00. 2^40 does not fit in four bytes and is written as an
// eight-byte double, like 0.5. Tables give a count before their entries: 41 03 opens three array
// entries, 44 01 one key and value.
INSTANTIATE_TEST_SUITE_P(
    Values, LuaStreamTest,
    ::testing::Values(StreamCase{"5", {0x21, 0x05}}, StreamCase{"-1", {0x20, 0xFF, 0xFF}},
                      StreamCase{"300", {0x1F, 0x2C, 0x01}},
                      StreamCase{"70000", {0x1E, 0x70, 0x11, 0x01, 0x00}},
                      StreamCase{"0.5", {0x03, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
                      StreamCase{"2^40", {0x03, 0, 0, 0, 0, 0, 0, 0x70, 0x42}},
                      StreamCase{"true", {0x01, 0x01}}, StreamCase{"'abc'", {0x04, 0x61, 0x62, 0x63, 0x00}},
                      StreamCase{"{}", {0x40}},
                      StreamCase{"{1, 2, 3}", {0x41, 0x03, 0x21, 0x01, 0x21, 0x02, 0x21, 0x03}},
                      StreamCase{"{x = 1}", {0x44, 0x01, 0x04, 0x78, 0x00, 0x21, 0x01}},
                      // A run of six nils in the array part is one record; a short one stays as nils.
                      StreamCase{"{1, nil, 3}", {0x41, 0x03, 0x21, 0x01, 0x00, 0x21, 0x03}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        return CaseName(info.index, info.param.expression);
    });

TEST(LuaStreamSelfTest, ATableInsideItselfIsWrittenAsAnEmptyTable) {
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_dostring(L, "local t = {} t.self = t return t"), 0);
    std::vector<LuaSaveDataEntry> list;
    LuaSaveData_AddValue(list, L, 1, -1);
    ASSERT_EQ(list.size(), 1u);
    // The outer table has one pair: the key "self" with its ending zero, then 0x40, the empty
    // table, where the inner reference would otherwise recurse forever.
    const std::vector<u8> want = {0x09, 0x01, 0x44, 0x01, 0x04, 's', 'e', 'l', 'f', 0x00, 0x40};
    EXPECT_EQ(list[0].bytes, want);
    lua_close(L);
}

TEST(LuaStreamSelfTest, DamagedStreamsPushNothing) {
    lua_State* L = luaL_newstate();
    const std::vector<std::vector<u8>> bad = {
        {0x09, 0x01, 0x05},                         // type 5 is no value here
        {0x09, 0x01, 0x1E, 0x01, 0x02},             // a number cut short
        {0x09, 0x01, 0x04, 'a', 'b'},               // a string without its end
        {0x09, 0x01, 0x41, 0x05, 0x21},             // an array promising five entries
        {0x09, 0x01, 0x44, 0xFF, 0x00, 0x21, 0x01}, // a nil key
        {0x09, 0x01, 0x41, 0x02, 0x22, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x09, 0x01, 0x77},
        {0x09, 0x01},
    };
    for (const auto& b : bad) {
        const int top = lua_gettop(L);
        const int pushed = LuaSaveData_PushValues(L, b, 1);
        // Whatever count is returned, the stack must have grown by exactly that much, so a read
        // given up halfway leaves no partial values behind.
        EXPECT_EQ(lua_gettop(L), top + pushed);
        lua_settop(L, top);
    }
    // Nesting past the limit is refused, not followed down the host's stack.
    std::vector<u8> deep = {0x09, 0x01};
    // Each pair opens an array of one entry, and the closing 0x00 is a nil at the innermost level.
    // The stream is complete, so its depth is the only reason to refuse it.
    for (int i = 0; i < 100000; i++) {
        deep.push_back(0x41);
        deep.push_back(0x01);
    }
    deep.push_back(0x00);
    EXPECT_EQ(LuaSaveData_PushValues(L, deep, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
}

TEST(LuaSaveDataTest, EntriesRoundTripAndACutEntryEndsTheList) {
    const std::vector<LuaSaveDataEntry> list = {{0x11223344, {0x09, 0x01, 0x21, 0x05}},
                                                {7, {0x09, 0x01, 0x40}}};
    std::vector<u8> file = LuaSaveData_Format(list);
    // Each entry is a four-byte key, a four-byte length and its bytes: 8 + 4 for the first, 8 + 3
    // for the second. Both numbers are stored low byte first, so key 0x11223344 starts with 0x44.
    ASSERT_EQ(file.size(), 8u + 4u + 8u + 3u);
    EXPECT_EQ(file[0], 0x44);
    EXPECT_EQ(file[4], 4);
    const auto back = LuaSaveData_Parse(file.data(), file.size());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].key, 7u);
    EXPECT_EQ(back[1].bytes, list[1].bytes);
    // The second entry still promises three bytes but has two, so it is dropped whole and the
    // first survives.
    file.pop_back();
    EXPECT_EQ(LuaSaveData_Parse(file.data(), file.size()).size(), 1u);
    // A length of 0xFFFFFFFF with no data behind it. Added to the 8 header bytes in 32 bits it
    // wraps to 7, which would pass for a length inside the file.
    const u8 huge[8] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(LuaSaveData_Parse(huge, sizeof(huge)).empty());
}

} // namespace

/*
 * Checks text helpers mostly by pairs of input and expected output: joining and taking apart
 * paths, resolving them against the base folder and judging names, then parsing versions,
 * formatting GUIDs, and splitting, comparing and converting strings. The base folder is
 * process-wide, so the test that changes it puts it back. The last test pins the exact start state
 * of the random generator for two seeds.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Random.h"
#include "Runtime/Utilities/Word.h"
#include <gtest/gtest.h>
#include <set>

TEST(PathNameTests, AppendPathNameJoinsWithExactlyOneSlash)
{
    // Left part, right part and result; an empty side adds no slash, and two slashes meeting
    // become one.
    const char* cases[][3] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},   {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"a", "", "a"},    {"", "", ""},     {"/", "/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[2], AppendPathName(c[0], c[1])) << c[0] << " + " << c[1];
}

TEST(PathNameTests, ComponentsAndExtensions)
{
    EXPECT_EQ("dir.x/file", DeletePathNameExtension("dir.x/file"));
    EXPECT_EQ("dir/file", DeletePathNameExtension("dir/file.txt"));
    EXPECT_EQ("file.tar", DeletePathNameExtension("file.tar.gz"));
    EXPECT_EQ("noext", DeletePathNameExtension("noext"));
    EXPECT_EQ("name", GetLastPathNameComponent("name"));
    EXPECT_EQ("c.txt", GetLastPathNameComponent("a/b/c.txt"));
    EXPECT_EQ("", DeleteLastPathNameComponent("name"));
    EXPECT_EQ("a/b", DeleteLastPathNameComponent("a/b/c.txt"));
    EXPECT_EQ("level.assets", AppendPathNameExtension("level", "assets"));
    EXPECT_EQ("level", AppendPathNameExtension("level", ""));

    std::string path = "a\\b\\c";
    ConvertBackslashesToSlashes(path);
    EXPECT_EQ("a/b/c", path);
}

TEST(PathNameTests, AbsolutePathsResolveAgainstTheBaseFolder)
{
    std::string saved = GetBasePath();
    SetBasePath("/app/Data");
    EXPECT_EQ("/app/Data/level0", PathToAbsolutePath("level0"));
    EXPECT_EQ("/tmp/x", PathToAbsolutePath("/tmp/x"));
    EXPECT_TRUE(IsAbsolutePath("/tmp/x"));
    EXPECT_FALSE(IsAbsolutePath("level0"));
    EXPECT_FALSE(IsAbsolutePath(""));
    SetBasePath(saved);
}

TEST(PathNameTests, OnlyRelativePathsWithoutParentStepsStayInTheirFolder)
{
    for (const char* path : {"level0", "sub/level1", "a/./b", "..x/y", "x..", ""})
        EXPECT_TRUE(IsPathConfinedToFolder(path)) << path;
    // The check goes by the path's parts and does not resolve them: a/.. is refused although it
    // leads back to the folder itself, while ..x and x.. are ordinary names.
    for (const char* path : {"/etc/passwd", "..", "../x", "a/../../b", "a/.."})
        EXPECT_FALSE(IsPathConfinedToFolder(path)) << path;
}

TEST(PathNameTests, IgnoredFileNames)
{
    // Case is ignored; CVS must match the whole name, but .tmp only the end, so cvsx and a.tmpx
    // are kept.
    const char* ignored[] = {"", ".hidden", "CVS", "cvs", "backup~", "a.TMP", "b.tmp", ".tmp"};
    const char* kept[] = {"x.tm", "cvsx", "tmp", "level0", "a.tmpx"};
    for (const char* name : ignored)
        EXPECT_TRUE(IsIgnoredFileName(name)) << name;
    for (const char* name : kept)
        EXPECT_FALSE(IsIgnoredFileName(name)) << name;
}

TEST(WordTests, NumericVersions)
{
    // Decimal digits are packed as hex digits: two for the major number, one each for minor and
    // patch, one for the letter and three for the build. So 3.4.0b12 gives 03, 4, 0, 6, 012. The
    // letters d, a, b and f give 2, 4, 6 and 8; a missing letter counts as 8, the unknown x as 0.
    const std::pair<const char*, uint32_t> cases[] = {
        {"3.4.0f5", 0x03408005}, {"3.2.0a1", 0x03204001}, {"3", 0x03008000},   {"3.4", 0x03408000},
        {"3.4.0b12", 0x03406012}, {"", 0},                 {"12.1.2d345", 0x12122345},
        {"3.4.0R1", 0x03408001},  {"3.5b2", 0x03506002},   {"3f", 0x03008000}, {"3.4.0x7", 0x03400007},
        {"3.", 0x03008000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ParseNumericVersion(c.first)) << c.first;
    EXPECT_LT(ParseNumericVersion("3.4.0d1"), ParseNumericVersion("3.4.0a1"));
    EXPECT_LT(ParseNumericVersion("3.4.0b9"), ParseNumericVersion("3.4.0f1"));
}

TEST(WordTests, GUIDText)
{
    KestromGUID guid = {{0x12345678, 0, 0, 0}};
    // Each word is written lowest hex digit first, so 0x12345678 reads 87654321.
    EXPECT_EQ("87654321" + std::string(24, '0'), GUIDToString(guid));
    KestromGUID last = {{0, 0, 0, 0xABCDEF01}};
    EXPECT_EQ(std::string(24, '0') + "10fedcba", GUIDToString(last));

    KestromGUID first, second;
    CreateGUID(first);
    CreateGUID(second);
    EXPECT_NE(GUIDToString(first), GUIDToString(second));
    EXPECT_EQ(32u, GUIDToString(first).size());
}

TEST(WordTests, SplitSkipsEmptyPieces)
{
    typedef std::vector<std::string> V;
    EXPECT_EQ(V({"a", "b"}), Split(std::string("a\n\nb\n"), '\n'));
    EXPECT_EQ(V({"x", "y"}), Split(std::string(",x,,y"), ','));
    EXPECT_EQ(V(), Split(std::string(",,"), ','));
    EXPECT_EQ(V({"whole"}), Split(std::string("whole"), ','));
    const char text[] = "ab;cd;ef";
    // Only the first 4 characters, ab;c, are looked at.
    EXPECT_EQ(V({"ab", "c"}), Split(text, 4, ';'));
}

TEST(WordTests, CaseConversionAndComparison)
{
    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_EQ(0, StrICmp("Abc", "aBC"));
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    // Bytes outside ASCII stay as they are. The space ends the hex escape, which would otherwise
    // take in the following a and b.
    EXPECT_EQ(std::string("\xE4\xC4 ABZ"), ToUpper(std::string("\xE4\xC4 abz")));
    EXPECT_EQ(std::string("\xC4 abz"), ToLower(std::string("\xC4 ABZ")));
    std::string text = "mixed Case";
    ToUpperInPlace(text);
    EXPECT_EQ("MIXED CASE", text);
    // This character comes right after Z in ASCII, just outside the range to convert.
    EXPECT_EQ('[', ToLower('['));
}

TEST(WordTests, PrefixConcatenationAndNumbers)
{
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets"));
    EXPECT_FALSE(BeginsWith("As", "Assets"));
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_EQ("ab", ConcatStrings("a", "b"));
    EXPECT_EQ(-42, StringToInt("  -42abc"));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(17, StringToInt(std::string("17")));
    EXPECT_EQ("level7", FormatIntToString(7, "level%d"));
}

TEST(RandTests, SeedSpreadsOverTheFourWords)
{
    // Each word is the one before times 1812433253 plus 1, in 32 bits: 3 gives 5437299760, less
    // 4294967296 is 1142332464.
    Rand zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(1812433254u, zero.z);
    EXPECT_EQ(1900727103u, zero.w);
    Rand three;
    three.SetSeed(3);
    EXPECT_EQ(3u, three.x);
    EXPECT_EQ(1142332464u, three.y);
    EXPECT_EQ(2077314801u, three.z);
    EXPECT_EQ(2976521750u, three.w);
}

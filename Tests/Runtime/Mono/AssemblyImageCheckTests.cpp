// The check of assembly bytes made before the runtime reads them: the
// engine's, the game's and the class library's assemblies pass; damaged
// copies are refused with what is wrong; flipped bytes never make the check
// itself read outside the image.

#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Image;

Image ReadImage(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, path)) << path;
    return Image(bytes.begin(), bytes.end());
}

std::string Check(const Image& image)
{
    return CheckAssemblyImage(image.data(), image.size());
}

size_t Find(const Image& image, const std::string& text)
{
    auto found = std::search(image.begin(), image.end(), text.begin(), text.end());
    EXPECT_NE(found, image.end()) << text;
    return size_t(found - image.begin());
}

void PutWord(Image& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = uint8_t(value >> (8 * i));
}

uint32_t Word(const Image& image, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &image[at], 4);
    return value;
}

const char* const kAssemblies[] = {KESTROM_TEST_ENGINE_ASSEMBLY, KESTROM_TEST_FIRSTPASS_ASSEMBLY,
                                   KESTROM_TEST_GAME_ASSEMBLY, KESTROM_TEST_CLASS_LIBRARY};
} // namespace

TEST(AssemblyImageCheck, TheEngineGameAndClassLibraryAssembliesPass)
{
    for (const char* path : kAssemblies)
        EXPECT_EQ("", Check(ReadImage(path))) << path;
}

// Each damage is found in the file as the format lays it out: a stream
// header's offset and size words stand before its name.
TEST(AssemblyImageCheck, DamagedImagesAreRefusedWithWhatIsWrong)
{
    const Image engine = ReadImage(KESTROM_TEST_ENGINE_ASSEMBLY);
    const size_t root = Find(engine, "BSJB");
    struct Case
    {
        const char* problem;
        std::function<void(Image&)> damage;
    };
    const Case cases[] = {
        {"no PE header", [](Image& image) { image.resize(64); }},
        {"no metadata signature", [&](Image& image) { image[root] = 'X'; }},
        {"a stream lies past the metadata",
         [](Image& image) { PutWord(image, Find(image, std::string("#Blob\0", 6)) - 4, 0x7FFFFFFF); }},
        // Every name now lies past the heap.
        {"a string index lies past the string heap",
         [](Image& image) { PutWord(image, Find(image, std::string("#Strings\0", 9)) - 4, 1); }},
        // Module and TypeRef come before TypeDef's row count.
        {"a table's rows run past the table stream",
         [&](Image& image) {
             const size_t tables = root + Word(image, Find(image, std::string("#~\0", 3)) - 8);
             PutWord(image, tables + 24 + 8, 0xFFFFFF);
         }},
    };
    for (const Case& c : cases)
    {
        Image damaged = engine;
        c.damage(damaged);
        EXPECT_NE(std::string::npos, Check(damaged).find(c.problem)) << c.problem << ": " << Check(damaged);
    }
}

// Whatever a byte holds, the check reads only inside the image (the address
// sanitizer watches) and answers.
TEST(AssemblyImageCheck, FlippedBytesNeverTakeTheCheckOutsideTheImage)
{
    const Image engine = ReadImage(KESTROM_TEST_ENGINE_ASSEMBLY);
    std::mt19937 random(20261215);
    int refused = 0;
    for (int i = 0; i < 200; ++i)
    {
        Image flipped = engine;
        flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
        refused += Check(flipped).empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}

TEST(AssemblyImageCheck, AFolderWithADamagedAssemblyIsRefusedNamingIt)
{
    char folder[] = "/tmp/kestrom-assemblies-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Image engine = ReadImage(KESTROM_TEST_ENGINE_ASSEMBLY);
    const std::string good = std::string(folder) + "/Good.dll", bad = std::string(folder) + "/Bad.dll";
    ASSERT_TRUE(WriteBytesToFile(engine.data(), engine.size(), good));
    EXPECT_TRUE(CheckAssembliesInFolder(folder));

    engine.resize(100);
    ASSERT_TRUE(WriteBytesToFile(engine.data(), engine.size(), bad));
    LogCapture log;
    EXPECT_FALSE(CheckAssembliesInFolder(folder));
    EXPECT_TRUE(log.Contains("The assembly \"" + bad + "\" is damaged: no PE header"));
    std::remove(good.c_str());
    std::remove(bad.c_str());
    rmdir(folder);
}

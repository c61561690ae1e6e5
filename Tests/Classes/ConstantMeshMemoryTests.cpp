// The player's peak resident memory on a bundle whose compressed meshes
// claim values of 0 bits in every packed vector, bind poses among them
// (counts no stored byte stands behind), 2^24 or the largest each limit
// accepts, against the same bundle as the data tool built it: what a mesh
// may claim is bounded by what it can hold and by what its record stores.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const int kMeshCount = 24; // as ConstantMeshes/sharedassets0.json holds

// The record the data tool stores for each of the bundle's meshes: one
// vertex, normal, tangent and texture coordinate, one triangle (0, 0, 0).
CompressedMesh ConstantMeshRecord()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    const Vector3f vertex(2, 2, 2), normal(0, 0, -1);
    const Vector4f tangent(0, 0, -1, -1);
    const Vector2f uv(0.5f, 0.5f);
    const UInt32 triangle[3] = {0, 0, 0};
    mesh->SetVertices(&vertex, 1);
    mesh->SetNormals(&normal, 1);
    mesh->SetTangents(&tangent, 1);
    mesh->SetUVs(&uv, 1);
    mesh->SetTriangles(triangle, 3, 0, false);
    CompressedMesh record;
    record.Compress(*mesh, 1);
    DestroySingleObject(mesh);
    return record;
}

template <class Vector>
void ClaimWithoutBytes(Vector& vector, UInt32 count)
{
    vector.m_NumItems = count;
    vector.m_BitSize = 0;
}

// Every vector claims 2^24 values of 0 bits; its data stays, so the record
// keeps its length and the file its layout.
void ClaimBeyondAnyMesh(CompressedMesh& record)
{
    for (PackedFloatVector* vector : {&record.m_Vertices, &record.m_UV, &record.m_BindPoses, &record.m_Normals,
                                      &record.m_Tangents})
        ClaimWithoutBytes(*vector, 1u << 24);
    for (PackedIntVector* vector :
         {&record.m_NormalSigns, &record.m_TangentSigns, &record.m_Weights, &record.m_BoneIndices, &record.m_Triangles})
        ClaimWithoutBytes(*vector, 1u << 24);
}

// Every vector claims, with 0 bits, the largest count the mesh's own limits
// accept: 65535 vertices with every channel, skin and 65535 bind poses, and
// as many indices as the stored submesh draws.
void ClaimTheLargestAccepted(CompressedMesh& record)
{
    const UInt32 vertices = kMeshMaxVertexCount;
    ClaimWithoutBytes(record.m_Vertices, vertices * 3);
    ClaimWithoutBytes(record.m_UV, vertices * 4);
    ClaimWithoutBytes(record.m_BindPoses, kMeshMaxBoneCount * 16);
    ClaimWithoutBytes(record.m_Normals, vertices * 2);
    ClaimWithoutBytes(record.m_NormalSigns, vertices);
    ClaimWithoutBytes(record.m_Tangents, vertices * 2);
    ClaimWithoutBytes(record.m_TangentSigns, vertices * 2);
    ClaimWithoutBytes(record.m_Weights, vertices * 3);
    ClaimWithoutBytes(record.m_BoneIndices, vertices * 4);
    ClaimWithoutBytes(record.m_Triangles, 3);
}

void DamageMeshRecords(const std::string& path, void (*claim)(CompressedMesh&))
{
    CompressedMesh record = ConstantMeshRecord();
    const std::vector<UInt8> stored = WriteToBytes(record, kReadWriteFromSerializedFile);
    claim(record);
    const std::vector<UInt8> damaged = WriteToBytes(record, kReadWriteFromSerializedFile);
    ASSERT_EQ(damaged.size(), stored.size());

    std::string file;
    ASSERT_TRUE(ReadStringFromFile(&file, path));
    int replaced = 0;
    for (auto at = std::search(file.begin(), file.end(), stored.begin(), stored.end()); at != file.end();
         at = std::search(at + std::ptrdiff_t(stored.size()), file.end(), stored.begin(), stored.end()))
    {
        std::copy(damaged.begin(), damaged.end(), at);
        ++replaced;
    }
    ASSERT_EQ(replaced, kMeshCount) << "the bundle's meshes are not stored as this test makes them";
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), path));
}

// Plays the bundle headless for a few frames; its peak resident memory in
// kilobytes, or -1 when it did not end with status 0 (its output is in work).
long PlayAndMeasurePeak(const std::string& bundle, const std::string& work)
{
    const std::string output = work + "/player.log";
    const std::string defaults = work + "/defaults";
    fs::create_directories(defaults);
    const pid_t child = fork();
    if (child == 0)
    {
        const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        setenv("ALSOFT_DRIVERS", "null", 1);
        execl(KESTROM_PLAYER, KESTROM_PLAYER, "--headless", "--frames", "5", "--bundle", bundle.c_str(),
              "--user-defaults", defaults.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

class ConstantMeshMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        RegisterMeshClasses();
        RegisterAllClasses();
        BuildClassRegistry();
        m_Work = fs::temp_directory_path() / ("kestrom-constant-meshes-" + std::to_string(getpid()));
        fs::remove_all(m_Work);
    }
    void TearDown() override { fs::remove_all(m_Work); }

    std::string CopyBundle(const std::string& name)
    {
        const fs::path copy = m_Work / name / "Bundle";
        fs::create_directories(copy);
        fs::copy(KESTROM_CONSTANT_MESH_BUNDLE, copy, fs::copy_options::recursive);
        return copy.string();
    }

    // The bundle as built, played once for every test of the program.
    long BuiltPeak()
    {
        static long s_Peak = 0;
        if (s_Peak == 0)
        {
            const std::string built = CopyBundle("built");
            s_Peak = PlayAndMeasurePeak(built, (m_Work / "built").string());
            EXPECT_GT(s_Peak, 0) << "see " << (m_Work / "built/player.log");
        }
        return s_Peak;
    }

    fs::path m_Work;
};

} // namespace

TEST_F(ConstantMeshMemory, CountsWithoutBytesCostNoMoreThanTheMeshesHold)
{
    const std::string damaged = CopyBundle("damaged");
    DamageMeshRecords(damaged + "/Data/sharedassets0.assets", ClaimBeyondAnyMesh);
    if (HasFatalFailure())
        return;

    const long damagedPeak = PlayAndMeasurePeak(damaged, (m_Work / "damaged").string());
    ASSERT_GT(damagedPeak, 0) << "see " << (m_Work / "damaged/player.log");
    std::printf("Peak resident memory: %ld KB as built, %ld KB with the claims\n", BuiltPeak(), damagedPeak);
    EXPECT_LT(damagedPeak - BuiltPeak(), 64 * 1024) << "peak " << damagedPeak << " KB against " << BuiltPeak() << " KB";
    std::string log;
    ReadStringFromFile(&log, (m_Work / "damaged/player.log").string());
    EXPECT_NE(log.find("Compressed mesh: indices outnumber the indices its submeshes draw"), std::string::npos) << log;
}

// Constant channels at the largest counts the limits accept, in a 448-byte
// record: bounded together by what the record stores, they cost what the
// meshes hold as built, within a tenth.
TEST_F(ConstantMeshMemory, LargestAcceptedConstantCountsCostWhatTheRecordStores)
{
    const std::string damaged = CopyBundle("largest");
    DamageMeshRecords(damaged + "/Data/sharedassets0.assets", ClaimTheLargestAccepted);
    if (HasFatalFailure())
        return;

    const long damagedPeak = PlayAndMeasurePeak(damaged, (m_Work / "largest").string());
    ASSERT_GT(damagedPeak, 0) << "see " << (m_Work / "largest/player.log");
    std::printf("Peak resident memory: %ld KB as built, %ld KB with the claims\n", BuiltPeak(), damagedPeak);
    EXPECT_LT(damagedPeak, BuiltPeak() + BuiltPeak() / 10) << "peak " << damagedPeak << " KB against " << BuiltPeak()
                                                            << " KB";
    std::string log;
    ReadStringFromFile(&log, (m_Work / "largest/player.log").string());
    EXPECT_NE(log.find("Compressed mesh: positions claim more constant values than the record stores"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Compressed mesh: bind poses claim more constant values than the record stores"),
              std::string::npos)
        << log;
}

#pragma once
// Shared pieces of the serialized-file and persistent-manager tests: a
// registered asset class that records how it was woken, a class under the
// script component's ID whose stream is shorter than its stored bytes, a
// scratch data folder, and helpers that write, damage and open files.

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Threads/Thread.h"

constexpr int ClassID_PersistTestAsset = 190;
// Registered under the script component's class ID.
constexpr int ClassID_PersistTestScript = 114;
// Entered in no registry: such an entry cannot be produced.
const int kUnregisteredClassID = 199;

class PersistTestAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PersistTestAsset, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    PersistTestAsset(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;

    std::string m_Name;
    SInt32 m_Value = 0;
    std::vector<float> m_Samples;
    PPtr<Object> m_Reference;
    // The load allowance its last binary read carried.
    LoadAllowance* readAllowance = nullptr;

    // Test hooks by value: an asset of the first follows its reference from
    // its repair, one of the second while it is read; each records the
    // wake-ups of what it found (-1 for nothing).
    static const SInt32 kFollowsInRepair = 1001;
    static const SInt32 kFollowsWhenRead = 1002;
    int referenceAwakeCount = -1;
    // An asset of this value leaves work for the main thread when woken on
    // the loading thread; the work records where it ran and how often the
    // asset had woken by then.
    static const SInt32 kLeavesWorkWhenRead = 1003;
    ThreadID leftWorkThread{};
    int awakeCountWhenLeftWorkRan = -1;
    static std::atomic<int> s_LeftWorkDropped;

    // How the object was repaired and woken.
    int consistencyChecks = 0;
    int consistencyChecksWhenWoken = -1;
    int awakeCount = 0;
    AwakeFromLoadMode lastAwakeMode = kAwakeFromCreate;
    ThreadID awakeThread{};
    int threadedAwakeCount = 0;
    ThreadID threadedAwakeThread{};

private:
    void FollowReference();

public:
    // Test hook: AwakeFromLoadThreaded spins while this is set.
    static std::atomic<bool> s_HoldThreadedAwake;
    static std::atomic<int> s_ThreadedAwakeWaiting;
    // Every main-thread wake-up in order: instance IDs.
    static std::vector<int> s_AwakeOrder;
};

// Consumes 8 bytes (two SInt32), whatever its entry says.
class PersistTestScript : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PersistTestScript, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    PersistTestScript(BaseAllocator* allocator, ObjectCreationMode mode);

    SInt32 m_First = 0;
    SInt32 m_Second = 0;
};

// Registers the engine's class list and the two test classes, once.
void EnsurePersistTestClassesRegistered();

// The stream of an asset's fields, without references (they are written null).
std::vector<UInt8> StreamOfTestAsset(const std::string& name, SInt32 value, const std::vector<float>& samples);

// Big-endian header words and the metadata's field positions of a file the
// writer laid out, for damaging it in place.
void PutHeaderWord(std::vector<UInt8>& file, int wordIndex, UInt32 value);
UInt32 GetHeaderWord(const std::vector<UInt8>& file, int wordIndex);
void PutLittleEndianWord(std::vector<UInt8>& file, size_t position, UInt32 value);
// Where the object table starts in a little-endian version-9 file with the given version string.
size_t ObjectTableOffsetVersion9(const std::string& engineVersion);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& GetPath() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Object model started, the test thread as the main thread, a scratch data
// folder as the base path; every live object of the test classes is
// destroyed at the end.
class PersistTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A run-time asset (negative instance ID).
    PersistTestAsset* MakeAsset(const std::string& name, SInt32 value);

    ScratchFolder m_Folder;
};

/*
 * Implements assets that record their own life: reading, repair, the wake-up on the loading thread
 * and the one on the main thread leave counts and thread IDs in the object or in static members.
 * Special values of m_Value, stored like any other field, switch on extra behaviour, so a test
 * chooses it through the file it writes. The fixture registers the classes once per process, then
 * points the base path at a scratch folder for each test. Static records outlive a test, which is
 * why SetUp clears the wake-up order and TearDown destroys the live assets.
 */
#include "Tests/Runtime/Serialize/PersistTestSupport.h"

#include <cstdlib>
#include <thread>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/LoadFollowUps.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

// ---- Test classes ----------------------------------------------------------------

std::atomic<bool> PersistTestAsset::s_HoldThreadedAwake{false};
// Counts the threads now inside AwakeFromLoadThreaded; a test waits for it to leave 0 before
// relying on the hold.
std::atomic<int> PersistTestAsset::s_ThreadedAwakeWaiting{0};
std::vector<int> PersistTestAsset::s_AwakeOrder;
std::atomic<int> PersistTestAsset::s_LeftWorkDropped{0};

PersistTestAsset::PersistTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode)
{
}

template <class TransferFunction>
void PersistTestAsset::Transfer(TransferFunction& transfer)
{
    // The check is made at compile time, so GetLoadAllowance is required of the binary reader
    // alone and not of the other transfer types.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        readAllowance = transfer.GetLoadAllowance();
    transfer.Transfer(m_Name, "m_Name", kHiddenMask);
    TRANSFER(m_Value);
    TRANSFER(m_Samples);
    TRANSFER(m_Reference);
    if constexpr (TransferFunction::IsReading())
    {
        // This has to follow the transfers above: both the value that asks for it and the
        // reference itself come from the stream.
        if (m_Value == kFollowsWhenRead)
            FollowReference();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(PersistTestAsset)

void PersistTestAsset::CheckConsistency()
{
    ++consistencyChecks;
    if (m_Value == kFollowsInRepair)
        FollowReference();
}

void PersistTestAsset::FollowReference()
{
    PersistTestAsset* found = dynamic_pptr_cast<PersistTestAsset>(m_Reference.Resolve());
    // The count is copied at this moment, so 0 means the object was found but had not woken yet, 1
    // that it had, and -1 that nothing was found.
    referenceAwakeCount = found != nullptr ? found->awakeCount : -1;
}

void PersistTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ++awakeCount;
    // Copying the repair count here records the order: 1 means the repair came before this
    // wake-up, 0 that it had not happened yet.
    consistencyChecksWhenWoken = consistencyChecks;
    lastAwakeMode = mode;
    awakeThread = Thread::GetCurrentThreadID();
    s_AwakeOrder.push_back(GetInstanceID());
}

namespace
{
// Copying awakeCount when the work runs shows the order of events: 0 means the asset had not woken
// yet.
void RunLeftWork(uintptr_t asset)
{
    PersistTestAsset& target = *reinterpret_cast<PersistTestAsset*>(asset);
    target.leftWorkThread = Thread::GetCurrentThreadID();
    target.awakeCountWhenLeftWorkRan = target.awakeCount;
}

// Only the static counter is touched; the asset passed in is left alone.
void DropLeftWork(uintptr_t)
{
    ++PersistTestAsset::s_LeftWorkDropped;
}
} // namespace

void PersistTestAsset::AwakeFromLoadThreaded()
{
    // The asset itself is the key. The work is left before the hold below, while the read is still
    // open.
    if (m_Value == kLeavesWorkWhenRead)
        LeaveForMainThread(LoadFollowUp{this, &RunLeftWork, &DropLeftWork, reinterpret_cast<uintptr_t>(this)});
    ++threadedAwakeCount;
    threadedAwakeThread = Thread::GetCurrentThreadID();
    // Raised before the loop and lowered after it, so a test that sees a nonzero value knows a
    // thread has arrived here.
    ++s_ThreadedAwakeWaiting;
    while (s_HoldThreadedAwake.load())
        std::this_thread::yield();
    --s_ThreadedAwakeWaiting;
}

PersistTestScript::PersistTestScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
{
}

template <class TransferFunction>
void PersistTestScript::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_First);
    TRANSFER(m_Second);
}

IMPLEMENT_OBJECT_SERIALIZE(PersistTestScript)

namespace
{
void RegisterPersistTestAsset()
{
    Object::RegisterClass(ClassID(PersistTestAsset), ClassID(EditorExtension), "PersistTestAsset",
                          sizeof(PersistTestAsset), &ProduceObject<PersistTestAsset>, false);
}
} // namespace

void EnsurePersistTestClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    RegisterClassImplementation<PersistTestScript>();
    // Callbacks are entered before BuildClassRegistry runs, which is the step that turns them into
    // registered classes.
    RegisterClassCallbacks(ClassID(PersistTestAsset), &RegisterPersistTestAsset, nullptr, nullptr);
    BuildClassRegistry();
}

// Goes through a real object so that the bytes match what Transfer writes. The reference is the
// last field, so its file ID and path ID fill the final eight bytes, which callers can patch.
std::vector<UInt8> StreamOfTestAsset(const std::string& name, SInt32 value, const std::vector<float>& samples)
{
    PersistTestAsset* asset = static_cast<PersistTestAsset*>(
        Object::Produce(ClassID(PersistTestAsset), 0, nullptr, CreateNormal));
    asset->m_Name = name;
    asset->m_Value = value;
    asset->m_Samples = samples;
    std::vector<UInt8> bytes;
    WriteObjectToVector(*asset, bytes);
    DestroySingleObject(asset);
    return bytes;
}

// ---- Damaging files ---------------------------------------------------------------

void PutHeaderWord(std::vector<UInt8>& file, int wordIndex, UInt32 value)
{
    // The highest byte goes first: 0x01020304 at word index 2 becomes 01 02 03 04 in bytes 8 to
    // 11.
    for (int i = 0; i < 4; ++i)
        file[wordIndex * 4 + i] = UInt8(value >> (24 - 8 * i));
}

UInt32 GetHeaderWord(const std::vector<UInt8>& file, int wordIndex)
{
    UInt32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | file[wordIndex * 4 + i];
    return value;
}

void PutLittleEndianWord(std::vector<UInt8>& file, size_t position, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        file[position + i] = UInt8(value >> (8 * i));
}

size_t ObjectTableOffsetVersion9(const std::string& engineVersion)
{
    // Header, version string and its terminator, platform, type-tree word,
    // long-identifier flag, object count.
    return kSerializedFileHeaderSize + engineVersion.size() + 1 + 4 * 4;
}

// ---- Scratch folder and fixture -------------------------------------------------------

ScratchFolder::ScratchFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/kestrom-persist-XXXXXX";
    // mkdtemp replaces the X's inside its argument, so it needs a writable copy that ends in a
    // null character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure the path stays empty; SetUp stops the test on that, and the destructor then
    // removes nothing.
    if (mkdtemp(buffer.data()) != nullptr)
        m_Path = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    if (!m_Path.empty())
        RemoveRecursive(m_Path);
}

void PersistTest::SetUp()
{
    EnsurePersistTestClassesRegistered();
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_FALSE(m_Folder.GetPath().empty());
    SetBasePath(m_Folder.GetPath());
    PersistTestAsset::s_AwakeOrder.clear();
}

void PersistTest::TearDown()
{
    // Stored objects get the same IDs in every test's manager: none may outlive its test.
    for (int classID : {ClassID(PersistTestAsset), ClassID(PersistTestScript)})
    {
        // The objects are gathered first and destroyed afterwards, so the search is finished
        // before the set of live objects changes.
        std::vector<Object*> live;
        Object::FindObjectsOfType(classID, &live);
        for (Object* object : live)
            DestroySingleObject(object);
    }
}

PersistTestAsset* PersistTest::MakeAsset(const std::string& name, SInt32 value)
{
    PersistTestAsset* asset = static_cast<PersistTestAsset*>(
        Object::Produce(ClassID(PersistTestAsset), 0, nullptr, CreateNormal));
    asset->m_Name = name;
    asset->m_Value = value;
    return asset;
}

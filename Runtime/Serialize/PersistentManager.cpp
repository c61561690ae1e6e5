/*
 * Finds stored objects by instance ID, opens their serialized files on demand and reads them on
 * the main thread or a loading thread. The remapper turns an ID into a file index and a local
 * identifier, and OpenStream supplies the file. References met while reading are translated
 * through the tables of the file on top of m_ActiveFiles. Objects read by the loading thread wait
 * in m_IntegrationQueue until they are registered, repaired and woken. Code that needs both
 * mutexes takes the manager's own before m_IntegrationMutex.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

// OpenStream compares paths with this one, ignoring case, and opens a match with
// kBuiltinResourcesOption.
const char* const kBuiltinResourcesPath = "library/kestrom default resources";

namespace
{

// Set by the constructor and cleared by the destructor, so it is null while no manager exists.
PersistentManager* g_PersistentManager = nullptr;

const UInt32 kFileCacheBlockSize = 16384;
const size_t kIntegrationNodeBlockSize = 64;
const size_t kIntegrationBubbleSize = 16384;
const double kIntegrationWaitSeconds = 0.1;
// How often a wait for the manager mutex asks whether its holder is stuck.
const double kHolderCheckSeconds = 0.05;
const SInt32 kRaisedStoredInstanceID = 10000;

const char* const kResourceImageExtensions[kResourceImageKindCount] = {"gpuResourceImage", "resourceImage",
                                                                       "streamingResourceImage"};

// The steady clock does not follow changes of the system time, so such a change cannot stretch or
// cut an integration budget.
double SecondsFromMonotonicClock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps the table sorted by key with one entry per key, as binary search needs. In {(1,7), (3,2)},
// key 3 overwrites the 2, while key 2 is inserted between the two entries.
void SetInTable(std::vector<std::pair<SInt32, SInt32>>& table, SInt32 key, SInt32 value)
{
    // INT32_MIN is the lowest possible partner, so the search lands on the key's entry whatever
    // value it holds.
    std::vector<std::pair<SInt32, SInt32>>::iterator found =
        std::lower_bound(table.begin(), table.end(), std::make_pair(key, INT32_MIN));
    if (found != table.end() && found->first == key)
        found->second = value;
    else
        table.insert(found, std::make_pair(key, value));
}

// The order ignores case, like the equality tests in FindPathRemap and SetPathRemap; searching and
// inserting must both use it or entries would be missed.
bool PathRemapLess(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first.c_str(), path.c_str()) < 0;
}

} // namespace

// Dereferences the pointer unchecked: a manager must exist. Where that is not certain,
// GetPersistentManagerPtr gives null instead.
PersistentManager& GetPersistentManager()
{
    return *g_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

// ---- Construction ------------------------------------------------------------------

PersistentManager::PersistentManager(int cacheBlockCount)
    : m_Remapper(new Remapper())
    , m_CacheBlockCount(cacheBlockCount)
    , m_IntegrationPool(false, "Remapper pool", kIntegrationNodeBlockSize, kIntegrationBubbleSize)
    , m_IntegrationQueue(PoolNodeAllocator<ThreadedAwakeData>(m_IntegrationPool))
    , m_AllowIntegration(false)
    , m_FollowingRepairs(false)
    , m_Clock(SecondsFromMonotonicClock)
    , m_Sleep(Thread::Sleep)
{
    // The newest manager becomes the global one and the object provider. The destructor withdraws
    // each role only while this manager still holds it, so a successor stays in place.
    g_PersistentManager = this;
    SetPersistentObjectProvider(this);
}

// The streams and the remapper go under the manager's mutex, which is released before the queue is
// emptied under its own.
PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (GetPersistentObjectProvider() == this)
            SetPersistentObjectProvider(nullptr);
        if (g_PersistentManager == this)
            g_PersistentManager = nullptr;
        m_Streams.clear();
        m_Remapper.reset();
    }
    // Objects read but never integrated were never registered: nothing else frees them.
    Mutex::AutoLock lock(m_IntegrationMutex);
    LockObjectCreation();
    for (ThreadedAwakeData& entry : m_IntegrationQueue)
    {
        // An entry holds null when its read produced no object.
        if (entry.object != nullptr)
            DeleteObjectInternal(entry.object);
    }
    UnlockObjectCreation();
    m_IntegrationQueue.clear();
    m_QueuedEntries.clear();
}

// The per-file vectors grow together, so one file index is valid in all of them. Whoever hands out
// a new index must call this exactly once for it.
void PersistentManager::AddFileIndex()
{
    m_Streams.emplace_back();
    m_UnreadableStreams.push_back(false);
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Waits in slices of kHolderCheckSeconds and asks before each slice whether the holder is stuck.
// False means that the mutex was not taken; without a query the wait lasts until the mutex is
// free.
bool PersistentManager::Lock()
{
    while (!m_Mutex.TryLock())
    {
        if (m_HolderStuck && m_HolderStuck())
            return false;
        if (m_Mutex.LockWithin(kHolderCheckSeconds))
            return true;
    }
    return true;
}

void PersistentManager::SetHolderStuckQuery(HolderStuckQuery query)
{
    m_HolderStuck = std::move(query);
}

void PersistentManager::Unlock()
{
    m_Mutex.Unlock();
}

// An empty function brings back the steady clock, just as SetSleepFunction falls back to
// Thread::Sleep.
void PersistentManager::SetClock(ClockFunction clock)
{
    m_Clock = clock ? clock : ClockFunction(SecondsFromMonotonicClock);
}

void PersistentManager::SetSleepFunction(SleepFunction sleep)
{
    m_Sleep = sleep ? sleep : SleepFunction(Thread::Sleep);
}

// ---- Opening files on demand --------------------------------------------------------

const std::string* PersistentManager::FindPathRemap(const std::string& path) const
{
    // The search gives the first entry not less than the path, which may be a different path,
    // hence the test for equality after it.
    std::vector<std::pair<std::string, std::string>>::const_iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, PathRemapLess);
    if (found != m_PathRemap.end() && StrICmp(found->first.c_str(), path.c_str()) == 0)
        return &found->second;
    return nullptr;
}

// A remapped path is used exactly as it was set; only a path without a remap is made absolute.
std::string PersistentManager::ResolvePathForOpening(const std::string& path)
{
    const std::string* remapped = FindPathRemap(path);
    return remapped != nullptr ? *remapped : PathToAbsolutePath(path);
}

// Gives the open file of an index, opening it first if needed, or null if that is not possible.
// m_Streams owns the file, so the pointer is good until CloseStream runs for that index.
SerializedFile* PersistentManager::OpenStream(int fileIndex)
{
    // This also catches the -1 that InsertPathName gives for an unknown path.
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    if (m_Streams[fileIndex])
        return m_Streams[fileIndex].get();
    // A file found damaged stays refused without being read and reported
    // again at every lookup that reaches it.
    if (m_UnreadableStreams[fileIndex])
        return nullptr;

    std::string path = PathIDToPathName(fileIndex);
    if (path.empty())
        return nullptr;
    std::string resolved = ResolvePathForOpening(path);
    // A missing file is not marked unreadable, so it is looked for again at the next lookup and
    // opens once it exists.
    if (!IsFileCreated(resolved))
        return nullptr;
    // The path is compared as it was before remapping, so the built-in resources keep their option
    // wherever they are opened from.
    UInt32 options = StrICmp(path.c_str(), kBuiltinResourcesPath) == 0 ? UInt32(kBuiltinResourcesOption) : 0u;

    ResourceImageGroup images;
    for (int kind = 0; kind < kResourceImageKindCount; ++kind)
    {
        // For "a/b" and the first kind this looks for "a/b.gpuResourceImage". Each image is
        // optional.
        std::string imagePath = resolved + "." + kResourceImageExtensions[kind];
        if (IsFileCreated(imagePath))
            images.resourceImages[kind] = new ResourceImage(imagePath, kind == kStreamingResourceImage);
    }

    m_Streams[fileIndex].reset(new SerializedFile());
    if (!m_Streams[fileIndex]->InitializeRead(resolved, images, kFileCacheBlockSize, UInt32(m_CacheBlockCount), options))
    {
        // Every load through it comes back empty: say which file once.
        ErrorString(FormatString("The serialized file \"%s\" could not be read: it is damaged or truncated.",
                                 path.c_str()));
        m_Streams[fileIndex].reset();
        m_UnreadableStreams[fileIndex] = true;
        return nullptr;
    }
    // Needs the file in its slot, since the externals are read from there, and has to run before
    // any object is read, since references go through the tables it fills.
    RegisterNameSpace(fileIndex);
    return m_Streams[fileIndex].get();
}

// Fills the two tables that translate between the manager's file indices and the file's own
// numbers, where 0 is the file itself and external i is i + 1. Externals with the global indices 7
// and 4 become the local numbers 1 and 2.
void PersistentManager::RegisterNameSpace(int fileIndex)
{
    // Copied: inserting a path appends to the per-file vectors.
    const std::vector<FileIdentifier> externals = m_Streams[fileIndex]->GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // A file named inside a serialized file must lie in the data folder.
        if (!IsPathConfinedToFolder(externals[i].pathName))
        {
            ErrorString(FormatString("The serialized file \"%s\" refers to the file \"%s\" outside the data folder; "
                                     "references to it stay null.",
                                     PathIDToPathName(fileIndex).c_str(), externals[i].pathName.c_str()));
            // The number of the skipped external stays unused, so the ones after it keep theirs. A
            // reference through it finds no table entry and becomes 0.
            continue;
        }
        // The external only gets a file index here; it is opened when something in it is first
        // asked for.
        SInt32 globalIndex = InsertFileIdentifier(externals[i], true);
        SInt32 localFileID = SInt32(i + 1);
        SetInTable(m_GlobalToLocal[fileIndex], globalIndex, localFileID);
        SetInTable(m_LocalToGlobal[fileIndex], localFileID, globalIndex);
    }
    // Entered last, so a file that lists itself among its externals is still written as local
    // number 0.
    SetInTable(m_GlobalToLocal[fileIndex], fileIndex, 0);
    SetInTable(m_LocalToGlobal[fileIndex], 0, fileIndex);
}

// The file index and the remapper's entries remain, so instance IDs keep their meaning and the
// next lookup opens the file again. Clearing the unreadable mark gives a refused file another try.
// The index must be valid, as it is not checked here.
void PersistentManager::CloseStream(int fileIndex)
{
    m_Streams[fileIndex].reset();
    m_UnreadableStreams[fileIndex] = false;
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

// The path gets a file index even if no file can be opened there.
SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    return OpenStream(InsertPathName(path, true));
}

// Null means either that the ID has no place in a file or that the file cannot be opened;
// otherwise the identifier tells where the object lies.
SerializedFile* PersistentManager::OpenFileOfInstanceID(int instanceID, SerializedObjectIdentifier& identifier)
{
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    return OpenStream(identifier.serializedFileIndex);
}

// Only asks: the path gets no index and the file is not opened.
bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    int fileIndex = InsertPathName(path, false);
    return fileIndex != -1 && m_Streams[fileIndex] != nullptr;
}

// The test for an open stream is needed beside the one on disk, because a file loaded from memory
// may have no counterpart there.
bool PersistentManager::IsPathTaken(const std::string& path)
{
    return IsStreamLoaded(path) || FindPathRemap(path) != nullptr || IsFileCreated(PathToAbsolutePath(path));
}

// ---- Reference conversion -------------------------------------------------------------

void PersistentManager::LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                                    int& instanceID)
{
    // Stays 0 for a null reference, outside of any read or write, and for a local file number
    // without a table entry.
    instanceID = 0;
    if (identifier.localIdentifierInFile == 0 || m_ActiveFiles.empty())
        return;
    // Local file numbers mean something only within the file being read, which is the top of the
    // stack while reads are nested.
    SInt32 activeFile = m_ActiveFiles.back();
    SInt32 globalFile = activeFile;
    // Number 0 is the active file itself and needs no lookup. If the active file 5 maps its number
    // 2 to 9, identifier 40 becomes object 40 of file 9.
    if (identifier.localSerializedFileIndex != 0 &&
        !FindInSortedTable(m_LocalToGlobal[activeFile], identifier.localSerializedFileIndex, globalFile))
        return;
    SerializedObjectIdentifier global;
    global.serializedFileIndex = globalFile;
    global.localIdentifierInFile = identifier.localIdentifierInFile;
    // The target need not be loaded: it gets an ID now and can be loaded through that ID later.
    instanceID = m_Remapper->GetOrCreateInstanceID(global);
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                                    LocalSerializedObjectIdentifier& identifier)
{
    // A reference that cannot be expressed in the active file leaves this default in place.
    identifier = LocalSerializedObjectIdentifier();
    SerializedObjectIdentifier global;
    if (instanceID == 0 || m_ActiveFiles.empty() || !m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, global))
        return;
    SInt32 activeFile = m_ActiveFiles.back();
    SInt32 localFileID;
    // The first reference to another file adds it to the active file's externals. Local numbers
    // start at 1, so the new list length is its number: after two externals the next one becomes
    // 3.
    if (!FindInSortedTable(m_GlobalToLocal[activeFile], global.serializedFileIndex, localFileID))
    {
        SerializedFile* file = m_Streams[activeFile].get();
        if (file == nullptr)
            return;
        file->AddExternalRef(PathIDToFileIdentifier(global.serializedFileIndex));
        localFileID = SInt32(file->GetExternalRefs().size());
        // Both tables get the pair, so further references to that file reuse the number and it can
        // be translated back.
        SetInTable(m_GlobalToLocal[activeFile], global.serializedFileIndex, localFileID);
        SetInTable(m_LocalToGlobal[activeFile], localFileID, global.serializedFileIndex);
    }
    identifier.localSerializedFileIndex = localFileID;
    identifier.localIdentifierInFile = global.localIdentifierInFile;
}

// ---- Loading on the main thread ---------------------------------------------------------

Object* PersistentManager::LoadObject(int instanceID)
{
    // Tries the integration queue, then the live objects, then the file. The lock is held to the
    // end, through repair and wake-up, which may call back into this method on the same thread.
    ManagerLock lock(*this);
    if (!lock)
        return nullptr;
    // A queued object is not registered yet, so the search among live objects below would miss it
    // and it would be read a second time.
    Object* integrated = IntegrateQueuedObjectNow(instanceID);
    if (integrated != nullptr)
        return integrated;
    // Read again, a live object would be produced twice under one ID.
    Object* live = Object::IDToPointerLocked(instanceID);
    if (live != nullptr)
        return live;

    SerializedObjectIdentifier identifier;
    SerializedFile* file = OpenFileOfInstanceID(instanceID, identifier);
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    ReadObjectWoken(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, &object);
    if (object != nullptr)
        RepairAndAwakeLoaded(*object, kAwakeFromMainThreadLoad);
    return object;
}

void PersistentManager::ReadObjectWoken(SerializedFile& file, int fileIndex, SInt32 localIdentifier, int instanceID,
                                        Object** object)
{
    // Objects loaded during the read, even one started by a repair, are repaired and woken before
    // their own load returns. The flag is put back afterwards so that the outer repair goes on
    // collecting.
    const bool followingRepairs = m_FollowingRepairs;
    m_FollowingRepairs = false;
    // References in the object are translated against this file. A nested read puts its own file
    // on top and takes it off again.
    m_ActiveFiles.push_back(fileIndex);
    {
        EngineWalkScope walk("loads objects");
        file.ReadObject(localIdentifier, instanceID, CreateNormal, true, object);
    }
    m_ActiveFiles.pop_back();
    m_FollowingRepairs = followingRepairs;
}

// Reads the stored state into an object that already exists, then repairs and wakes it like a
// fresh load. It fails with a message if the object has no place in a file or the file cannot be
// opened.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ManagerLock lock(*this);
    if (!lock)
        return false;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(object.GetInstanceID(), identifier))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = OpenStream(identifier.serializedFileIndex);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // Passed in non-null, unlike in LoadObject, so the read has an existing object to fill.
    Object* target = &object;
    ReadObjectWoken(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, object.GetInstanceID(),
                    &target);
    RepairAndAwakeLoaded(object, kAwakeFromMainThreadLoad);
    return true;
}

// ---- Loading on the loading thread ------------------------------------------------------

PersistentManager::IntegrationQueue::iterator PersistentManager::AppendQueueEntry(SInt32 instanceID)
{
    // The entry joins the queue before its read starts, with completed still false. Integration
    // stops at it, which keeps objects in the order their reads began, and other lookups see that
    // the ID is taken.
    Mutex::AutoLock lock(m_IntegrationMutex);
    IntegrationQueue::iterator appended =
        m_IntegrationQueue.insert(m_IntegrationQueue.end(), ThreadedAwakeData{instanceID, nullptr, false, {}});
    // The index keeps an iterator, so the queue's container must leave iterators valid while other
    // entries are added or erased.
    m_QueuedEntries[instanceID] = appended;
    return appended;
}

void PersistentManager::FinishQueueEntry(IntegrationQueue::iterator entry, Object* object, LoadFollowUps& followUps)
{
    // The object is published before it wakes, so a reference to it followed
    // during the wake-up finds it instead of reading it a second time.
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        entry->object = object;
    }
    // Runs without the integration mutex, since waking may follow references, and
    // LoadObjectThreaded takes that mutex itself.
    if (object != nullptr)
        object->AwakeFromLoadThreaded();
    Mutex::AutoLock lock(m_IntegrationMutex);
    if (!followUps.IsEmpty())
        entry->followUps = std::make_unique<LoadFollowUps>(std::move(followUps));
    // Set last: as soon as the mutex is released, the main thread may take the entry out and erase
    // it, so nothing here may touch it afterwards.
    entry->completed = true;
}

// Reads one object and leaves it in the integration queue. The caller holds the manager's mutex
// and has made sure that the ID is not queued or being read already.
Object* PersistentManager::ReadObjectThreaded(int fileIndex, SerializedFile& file, SInt32 localIdentifier,
                                             SInt32 instanceID, bool isPersistent)
{
    // A script call of an earlier read that an unwind left without its end.
    ScriptCallWatch::EngineCodeRunsAt(KESTROM_STACK_HERE());
    m_ActiveFiles.push_back(fileIndex);
    IntegrationQueue::iterator entry = AppendQueueEntry(instanceID);
    Object* object = nullptr;
    LoadFollowUps followUps;
    {
        // The scope stays open through FinishQueueEntry, so it covers the threaded wake-up as well
        // as the read.
        LoadFollowUpScope reading(followUps);
        // Stores the address of the local pointer, not its value, so a nested load sees the object
        // as soon as ReadObject has set it. The entry must be gone before this function returns.
        m_ObjectsBeingRead.emplace_back(instanceID, &object);
        file.ReadObject(localIdentifier, instanceID, CreateFromLoadingThread, isPersistent, &object);
        m_ObjectsBeingRead.pop_back();
        FinishQueueEntry(entry, object, followUps);
    }
    m_ActiveFiles.pop_back();
    return object;
}

Object* PersistentManager::LoadObjectThreaded(int instanceID)
{
    ManagerLock lock(*this);
    if (!lock)
        return nullptr;
    // Breaks cycles: if A refers to B and B back to A, the load of A asked for while B is read
    // gets the unfinished A instead of reading it again.
    for (const auto& reading : m_ObjectsBeingRead)
    {
        if (reading.first == instanceID && *reading.second != nullptr)
            return *reading.second;
    }
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        ThreadedAwakeData* queued = FindQueueEntry(instanceID);
        if (queued != nullptr && queued->object != nullptr)
            return queued->object;
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = OpenFileOfInstanceID(instanceID, identifier);
    if (file == nullptr)
        return nullptr;
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        // Remembered until the batch ends. The object may leave the queue before that, and the
        // loops over a batch would otherwise read it again when they reach its ID.
        m_BeingLoaded.insert(instanceID);
    }
    // Objects with an ID in the preallocated range are made non-persistent, as
    // LoadFileCompletelyThreaded does for those it reads itself.
    bool isPersistent = !m_Remapper->IsInPreallocatedRange(instanceID);
    return ReadObjectThreaded(identifier.serializedFileIndex, *file, identifier.localIdentifierInFile, instanceID,
                              isPersistent);
}

// Sets an ID to 0 in place if its object needs no read; callers skip zeros. The queue is checked
// before the live objects because integration moves objects in that direction: in the reverse
// order, one moved between the two checks would be missed.
void PersistentManager::ClearQueuedAndLiveInstanceIDs(SInt32* instanceIDs, size_t count)
{
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
        {
            if (m_QueuedEntries.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    LockObjectCreation();
    Object::RemoveLoadedInstanceIDs(instanceIDs, int(count));
    UnlockObjectCreation();
}

void PersistentManager::LoadObjectsThreaded(const SInt32* instanceIDs, int count)
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    // A negative count loads nothing. The IDs are copied because the check below overwrites some
    // of them.
    std::vector<SInt32> toLoad(instanceIDs, instanceIDs + std::max(count, 0));
    ClearQueuedAndLiveInstanceIDs(toLoad.data(), toLoad.size());
    for (SInt32 instanceID : toLoad)
    {
        {
            // Also skips an ID listed twice: its first read is queued by now.
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            // m_BeingLoaded holds the objects that were already read because an earlier one of
            // this batch refers to them.
            if (instanceID == 0 || m_BeingLoaded.count(instanceID) != 0 || m_QueuedEntries.count(instanceID) != 0)
                continue;
        }
        SerializedObjectIdentifier identifier;
        SerializedFile* file = OpenFileOfInstanceID(instanceID, identifier);
        // An ID without a readable file is passed over and the rest of the batch still loads.
        if (file == nullptr)
            continue;
        ReadObjectThreaded(identifier.serializedFileIndex, *file, identifier.localIdentifierInFile, instanceID, true);
    }
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // Forgotten only after the whole batch, when no later ID can meet them any more.
    m_BeingLoaded.clear();
}

// Reads many objects of one file into the integration queue. Returns 0 when the file was processed
// and 1 when the manager or the file was not to be had.
int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, std::vector<SInt32>& localIdentifiers,
                                                  std::vector<SInt32>& instanceIDs, int count, bool preallocate)
{
    ManagerLock lock(*this);
    if (!lock)
        return 1;
    int fileIndex = InsertPathName(path, true);
    SerializedFile* file = OpenStream(fileIndex);
    if (file == nullptr)
        return 1;
    // A count of -1 replaces the caller's list by every identifier in the file; any other count
    // shortens it. Of 5 identifiers a count of 3 keeps the first 3, and a count of 9 keeps all 5.
    if (count == -1)
    {
        localIdentifiers.clear();
        file->GetAllFileIDs(localIdentifiers);
    }
    else
    {
        localIdentifiers.resize(std::min(localIdentifiers.size(), size_t(std::max(count, 0))));
    }
    const size_t objectCount = localIdentifiers.size();
    // Runs parallel to localIdentifiers: the same position means the same object in both lists.
    instanceIDs.assign(objectCount, 0);

    // One range for the whole file, unless its identifiers would not fit in
    // the positive instance IDs: then every object is entered one by one.
    bool preallocated = false;
    if (preallocate)
    {
        SInt32 largest = 0;
        bool anyNegative = false;
        for (SInt32 localIdentifier : localIdentifiers)
        {
            largest = std::max(largest, localIdentifier);
            anyNegative = anyNegative || localIdentifier < 0;
        }
        // Has to come before the loop that asks for IDs, since the range decides what the remapper
        // answers there.
        preallocated = !anyNegative && m_Remapper->PreallocateRange(fileIndex, largest);
    }
    // Inside the range the remapper computes each ID from the identifier.
    for (size_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectIdentifier identifier;
        identifier.serializedFileIndex = fileIndex;
        identifier.localIdentifierInFile = localIdentifiers[i];
        instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(identifier);
    }
    // Without a range, an ID may belong to an object that is queued or live already. It becomes 0
    // in the caller's list too and is not read.
    if (!preallocated)
        ClearQueuedAndLiveInstanceIDs(instanceIDs.data(), objectCount);

    for (size_t i = 0; i < objectCount; ++i)
    {
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            if (instanceIDs[i] == 0 || m_BeingLoaded.count(instanceIDs[i]) != 0)
                continue;
        }
        ReadObjectThreaded(fileIndex, *file, localIdentifiers[i], instanceIDs[i], !preallocated);
    }
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_BeingLoaded.clear();
    }
    // The range must last until the final read: LoadObjectThreaded asks for it when objects of
    // this file refer to others.
    m_Remapper->EndPreallocatedRange();
    return 0;
}

// ---- Integration on the main thread ---------------------------------------------------

PersistentManager::ThreadedAwakeData* PersistentManager::FindQueueEntry(SInt32 instanceID)
{
    // The caller holds m_IntegrationMutex, and the pointer is good only while it stays held, as
    // integration may erase the entry afterwards.
    std::unordered_map<SInt32, IntegrationQueue::iterator>::iterator found = m_QueuedEntries.find(instanceID);
    return found != m_QueuedEntries.end() ? &*found->second : nullptr;
}

// Moves an entry out of the queue for a caller that holds m_IntegrationMutex. From here on the
// returned value is the only record of the object.
PersistentManager::ThreadedAwakeData PersistentManager::PopQueueEntry(IntegrationQueue::iterator entry)
{
    ThreadedAwakeData data = std::move(*entry);
    std::unordered_map<SInt32, IntegrationQueue::iterator>::iterator indexed = m_QueuedEntries.find(data.instanceID);
    // The index holds one entry per ID; if a later entry has taken that place, it must stay.
    if (indexed != m_QueuedEntries.end() && indexed->second == entry)
        m_QueuedEntries.erase(indexed);
    m_IntegrationQueue.erase(entry);
    return data;
}

// The caller holds the object creation lock, as the lock-free registration needs. After false the
// object is deleted and its pointer must not be used.
bool PersistentManager::RegisterThreadedObject(Object* object)
{
    Object* live = Object::IDToPointer(object->GetInstanceID());
    if (live != nullptr && live != object)
    {
        // Loaded on the main thread meanwhile: keeping both would leave one
        // object unreachable under a shared ID.
        ErrorString(FormatString("Object with instance ID %d was loaded twice; the threaded copy is discarded",
                                 object->GetInstanceID()));
        DeleteObjectInternal(object);
        return false;
    }
    object->RegisterInstanceIDNoLock();
    return true;
}

// Takes an entry already out of the queue and finishes it. The caller has locked
// m_IntegrationMutex, and this method releases it on every path. Null means that the read gave no
// object or that the object was discarded as a duplicate.
Object* PersistentManager::IntegrateEntryAndUnlock(ThreadedAwakeData entry)
{
    bool registered = false;
    if (entry.object != nullptr)
    {
        LockObjectCreation();
        registered = RegisterThreadedObject(entry.object);
        UnlockObjectCreation();
    }
    // Released only after registration, so other threads find the object in the queue or among the
    // live ones without a gap between. The steps below may load more objects and must not hold it.
    m_IntegrationMutex.Unlock();
    if (!registered)
        return nullptr;
    if (entry.followUps)
        entry.followUps->RunAll();
    RepairAndAwakeLoaded(*entry.object, kAwakeFromThreadedLoad);
    return entry.object;
}

// Null covers an ID that is not queued as well as a failed integration, and LoadObject then goes
// on searching. After a discarded duplicate it finds the live copy that way.
Object* PersistentManager::IntegrateQueuedObjectNow(SInt32 instanceID)
{
    m_IntegrationMutex.Lock();
    std::unordered_map<SInt32, IntegrationQueue::iterator>::iterator found = m_QueuedEntries.find(instanceID);
    if (found == m_QueuedEntries.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!found->second->completed)
    {
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    // Hands the locked mutex on; it is released in there.
    return IntegrateEntryAndUnlock(PopQueueEntry(found->second));
}

// Integrates objects for about the given time. It only tries the mutex, so the main thread does
// not wait while the loading thread holds it; the work is left for the next call.
void PersistentManager::IntegrateThreadedObjects(float budgetSeconds)
{
    if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
        return;
    const double start = m_Clock();
    while (!m_IntegrationQueue.empty())
    {
        // Entries behind the front one wait too, even if completed, because objects are integrated
        // in queue order.
        if (!m_IntegrationQueue.front().completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        IntegrateEntryAndUnlock(PopQueueEntry(m_IntegrationQueue.begin()));
        // The mutex was given up for the entry just finished, so it is taken anew. Returning here
        // is right without an unlock, since it is not held.
        if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
            return;
        // Checked after an object, not before, so a call that finds a completed entry integrates
        // at least one however small the budget.
        if (m_Clock() - start > budgetSeconds)
            break;
    }
    m_IntegrationMutex.Unlock();
}

// Integrates the queue as one batch, with neither a time budget nor a look at m_AllowIntegration.
// The whole batch is registered first, then follow-ups, repairs and wake-ups each run over all of
// it.
void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue awakeQueue;
    std::vector<Object*> integrated;
    std::vector<std::unique_ptr<LoadFollowUps>> followUps;
    {
        // Held only while the batch is taken, as for one object: repairs
        // and wake-ups load on demand, which takes the manager's own mutex,
        // and the loading thread takes the two the other way round.
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        awakeQueue.Reserve(m_IntegrationQueue.size());
        integrated.reserve(m_IntegrationQueue.size());
        LockObjectCreation();
        for (ThreadedAwakeData& entry : m_IntegrationQueue)
        {
            if (entry.object != nullptr && RegisterThreadedObject(entry.object))
            {
                awakeQueue.Add(*entry.object);
                integrated.push_back(entry.object);
                // Moved out because clearing the queue destroys the entries before the follow-ups
                // run.
                if (entry.followUps)
                    followUps.push_back(std::move(entry.followUps));
            }
        }
        m_IntegrationQueue.clear();
        m_QueuedEntries.clear();
        UnlockObjectCreation();
    }
    for (const std::unique_ptr<LoadFollowUps>& work : followUps)
        work->RunAll();
    // Every object of the batch is live before any is repaired, so a repair
    // that follows a reference finds its neighbours instead of loading them.
    // What the repairs load from other files is repaired and woken before
    // the batch wakes; what the wake-ups load, before each load returns.
    const size_t first = m_AwaitingRepair.size();
    const bool followingRepairs = m_FollowingRepairs;
    // While this is set, RepairAndAwakeLoaded only notes what the repairs load; RepairAndAwakeFrom
    // then handles everything from position first on.
    m_FollowingRepairs = true;
    for (Object* object : integrated)
        object->CheckConsistency();
    m_FollowingRepairs = followingRepairs;
    RepairAndAwakeFrom(first);
    // The batch was not entered in m_AwaitingRepair, so it is woken here from its own queue.
    awakeQueue.PersistentManagerAwakeFromLoad(kAwakeFromThreadedLoad);
}

// Entry point for every single loaded object. If a repair is under way, the object is only noted,
// and the loop that runs that repair gets to it. A long chain of references is thus worked off in
// a loop instead of in ever deeper calls.
void PersistentManager::RepairAndAwakeLoaded(Object& object, AwakeFromLoadMode mode)
{
    // Noted by ID rather than pointer, because the object may be destroyed before its turn comes.
    m_AwaitingRepair.push_back(AwaitingRepair{object.GetInstanceID(), mode});
    if (m_FollowingRepairs)
        return;
    RepairAndAwakeFrom(m_AwaitingRepair.size() - 1);
}

// Repairs the entries from first on, including those added meanwhile. The size is read anew in
// each round, and the index survives the list moving in memory as it grows.
void PersistentManager::RepairEntriesFrom(size_t first)
{
    const bool followingRepairs = m_FollowingRepairs;
    m_FollowingRepairs = true;
    // Repairs may load more objects, which join the end of the list.
    for (size_t index = first; index < m_AwaitingRepair.size(); ++index)
    {
        if (Object* object = Object::IDToPointer(m_AwaitingRepair[index].instanceID))
            object->CheckConsistency();
    }
    m_FollowingRepairs = followingRepairs;
}

// If the repair of A loads B and that of B loads C, the list is A, B, C: they are repaired in that
// order and woken as C, B, A. Entries before first belong to an outer call and are left alone.
void PersistentManager::RepairAndAwakeFrom(size_t first)
{
    std::vector<AwaitingRepair> round;
    while (m_AwaitingRepair.size() > first)
    {
        RepairEntriesFrom(first);
        // The round is copied out and the list cut back before waking, because objects loaded by a
        // wake-up are entered in the same list.
        round.assign(m_AwaitingRepair.begin() + std::ptrdiff_t(first), m_AwaitingRepair.end());
        m_AwaitingRepair.resize(first);
        // The last loaded wakes first, as when each load woke its object
        // before returning it: what an object's repair loaded is awake before
        // the object. A wake-up's own loads are woken before they return.
        for (size_t index = round.size(); index-- > 0;)
        {
            // Looked up again for each entry: an earlier wake-up may have destroyed the object.
            if (Object* object = Object::IDToPointer(round[index].instanceID))
                object->AwakeFromLoad(round[index].mode);
        }
    }
}

// Lets the main thread integrate and blocks until the queue is empty. The caller must not hold the
// manager's mutex, since integration may load on demand, which needs it, and the wait would not
// end.
void PersistentManager::AllowIntegrationAndWait()
{
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_AllowIntegration.store(true);
        // Called with m_IntegrationMutex held, after the permission is set, so a listener that
        // wakes the main thread finds integration allowed.
        if (m_IntegrationAllowedListener)
            m_IntegrationAllowedListener();
    }
    // Asks anew every 0.1 seconds; the mutex is free during the sleep so that integration can take
    // it.
    while (HasThreadedObjectsToIntegrate())
        m_Sleep(kIntegrationWaitSeconds);
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // IntegrateThreadedObjects reads this flag again after each object and stops there.
    m_AllowIntegration.store(false);
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    return !m_IntegrationQueue.empty();
}

// Also needs the permission, unlike HasThreadedObjectsToIntegrate. The front entry may still be
// incomplete, in which case integration stalls on it.
bool PersistentManager::HasObjectsReadyToIntegrate()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    return m_AllowIntegration.load() && !m_IntegrationQueue.empty();
}

void PersistentManager::SetIntegrationAllowedListener(IntegrationAllowedListener listener)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    m_IntegrationAllowedListener = std::move(listener);
}

// ---- Questions and bookkeeping -----------------------------------------------------------

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    // An object on its way in counts as available without a look at its file. Otherwise the answer
    // may open the file.
    ManagerLock lock(*this);
    if (!lock)
        return false;
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        if (m_QueuedEntries.count(instanceID) != 0 || m_BeingLoaded.count(instanceID) != 0)
            return true;
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = OpenFileOfInstanceID(instanceID, identifier);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
        return false;
    // Stored data is not enough: the class must be registered and concrete, or no object could be
    // made from it.
    const ClassRegistration* registration = Object::ClassIDToRTTI(file->GetClassID(identifier.localIdentifierInFile));
    return registration != nullptr && !registration->isAbstract;
}

// Cuts the tie between an object and its place in a file. An object that is not live is handled
// too; a live one that is not persistent has no tie to cut.
void PersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* object = Object::IDToPointerLocked(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    ManagerLock lock(*this);
    if (!lock)
        return;
    SerializedObjectIdentifier identifier;
    // Modes 1 and 2 also mark the stored copy as destroyed. The file has to be found before Remove
    // below, as the search starts from the remapper's entry.
    SerializedFile* file = mode == 1 || mode == 2 ? OpenFileOfInstanceID(instanceID, identifier) : nullptr;
    if (file != nullptr)
        file->MarkObjectDestroyed(identifier.localIdentifierInFile);
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

std::string PersistentManager::InstanceIDToPathName(int instanceID)
{
    ManagerLock lock(*this);
    if (!lock)
        return std::string();
    SerializedObjectIdentifier identifier;
    // An ID without a place in a file gives an empty path.
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return std::string();
    return PathIDToPathName(identifier.serializedFileIndex);
}

// Neither opens the file nor checks that the object exists, so an ID can be had before the file is
// there. 0 means that the manager could not be locked.
int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, SInt32 localIdentifier)
{
    ManagerLock lock(*this);
    if (!lock)
        return 0;
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = InsertPathName(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    return m_Remapper->GetOrCreateInstanceID(identifier);
}

// Opens the file if needed. The answer is -1 if the file cannot be opened or does not hold the
// identifier.
int PersistentManager::GetSerializedClassID(const std::string& path, SInt32 localIdentifier)
{
    ManagerLock lock(*this);
    if (!lock)
        return -1;
    SerializedFile* file = GetSerializedFile(path);
    if (file == nullptr || !file->IsAvailable(localIdentifier))
        return -1;
    return file->GetClassID(localIdentifier);
}

// Searches only the files open now and opens none. Matches are appended, so earlier contents of
// the list remain, and stored objects that had no ID yet receive one.
void PersistentManager::FindStoredInstanceIDsOfType(int classID, std::vector<int>& instanceIDs)
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    std::vector<SInt32> localIdentifiers;
    for (size_t fileIndex = 0; fileIndex < m_Streams.size(); ++fileIndex)
    {
        const SerializedFile* file = m_Streams[fileIndex].get();
        if (file == nullptr)
            continue;
        localIdentifiers.clear();
        file->GetAllFileIDs(localIdentifiers);
        for (SInt32 localIdentifier : localIdentifiers)
        {
            const int storedClassID = file->GetClassID(localIdentifier);
            // Derived classes count as well as the class itself.
            if (storedClassID != classID && !Object::IsDerivedFromClassID(storedClassID, classID))
                continue;
            SerializedObjectIdentifier identifier;
            identifier.serializedFileIndex = int(fileIndex);
            identifier.localIdentifierInFile = localIdentifier;
            instanceIDs.push_back(m_Remapper->GetOrCreateInstanceID(identifier));
        }
    }
}

void PersistentManager::RaiseInstanceIDCounters()
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    m_Remapper->RaiseHighestInstanceID(kRaisedStoredInstanceID);
    Object::LowerRuntimeInstanceIDCounter();
}

// Changes where a path will be opened from next; a stream that is open already stays as it is. An
// empty replacement removes the entry.
void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    std::vector<std::pair<std::string, std::string>>::iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, PathRemapLess);
    bool exists = found != m_PathRemap.end() && StrICmp(found->first.c_str(), path.c_str()) == 0;
    // A file refused as damaged is tried again where the path now leads.
    const int fileIndex = InsertPathName(path, false);
    if (fileIndex != -1)
        m_UnreadableStreams[fileIndex] = false;
    if (replacement.empty())
    {
        if (exists)
            m_PathRemap.erase(found);
    }
    else if (!exists)
    {
        // Inserted where the search ended, which keeps the list in the order FindPathRemap relies
        // on.
        m_PathRemap.insert(found, std::make_pair(path, replacement));
    }
}

// ---- Memory files and unloading --------------------------------------------------------------

bool PersistentManager::LoadFileFromMemory(const std::string& path, UInt8** blocks, UInt32 basePosition,
                                           UInt32 totalSize)
{
    ManagerLock lock(*this);
    if (!lock)
        return false;
    int fileIndex = InsertPathName(path, true);
    // Whatever the path held before goes, names and all.
    CloseStream(fileIndex);
    m_Streams[fileIndex].reset(new SerializedFile());
    // A failed start leaves the path without a stream, because its former content is closed by
    // then.
    if (!m_Streams[fileIndex]->InitializeReadFromMemoryBlocks(blocks, totalSize, basePosition, kSerializedFileAlwaysSet))
    {
        m_Streams[fileIndex].reset();
        return false;
    }
    RegisterNameSpace(fileIndex);
    // Entered only after success, under a mutex of its own so that IsLoadedFromMemory can answer
    // without the manager's lock.
    Mutex::AutoLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.insert(path);
    return true;
}

// Does not wait for a load in progress, as it takes only the mutex of this set.
bool PersistentManager::IsLoadedFromMemory(const std::string& path)
{
    Mutex::AutoLock memoryLock(m_MemoryFileMutex);
    return m_MemoryFiles.count(path) != 0;
}

// Closes the file but leaves its objects and their IDs alone. A path that is unknown or not open
// changes nothing.
void PersistentManager::UnloadStream(const std::string& path)
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    int fileIndex = InsertPathName(path, false);
    if (fileIndex == -1 || !m_Streams[fileIndex])
        return;
    CloseStream(fileIndex);
    Mutex::AutoLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.erase(path);
}

void PersistentManager::UnloadNonDirtyStreams()
{
    ManagerLock lock(*this);
    if (!lock)
        return;
    int unloaded = 0;
    int kept = 0;
    for (size_t fileIndex = 0; fileIndex < m_Streams.size(); ++fileIndex)
    {
        if (!m_Streams[fileIndex])
            continue;
        // A file in memory could not be opened again from disk, so it stays.
        if (m_Streams[fileIndex]->IsMemoryBacked())
        {
            ++kept;
            continue;
        }
        CloseStream(int(fileIndex));
        ++unloaded;
    }
    PrintfConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  unloaded, kept, 0);
}

// ---- Writing ------------------------------------------------------------------------------

bool PersistentManager::MakeObjectPersistent(int instanceID, const std::string& path, SInt32 localIdentifier)
{
    ManagerLock lock(*this);
    if (!lock)
        return false;
    Object* object = Object::IDToPointerLocked(instanceID);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = InsertPathName(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    // Identifier 0 stands for a null reference and cannot be a place. Bind comes last in the
    // condition, so nothing is entered for an object that is not live.
    if (object == nullptr || localIdentifier == 0 || !m_Remapper->Bind(instanceID, identifier))
    {
        ErrorString(FormatString("Object %d can not be stored in \"%s\" under %d: the object is not live, or it or the "
                                 "place is taken already",
                                 instanceID, path.c_str(), localIdentifier));
        return false;
    }
    // Marked only once the remapper knows the place.
    object->SetIsPersistent(true);
    return true;
}

bool PersistentManager::WriteFile(const std::string& path, const SerializedFileWriteSettings& settings)
{
    ManagerLock lock(*this);
    if (!lock)
        return false;
    EngineWalkScope walk("writes objects");
    int fileIndex = InsertPathName(path, true);
    {
        Mutex::AutoLock memoryLock(m_MemoryFileMutex);
        m_MemoryFiles.erase(path);
    }
    // The externals gather in an empty file while the objects stream.
    CloseStream(fileIndex);
    m_Streams[fileIndex].reset(new SerializedFile());
    // Only the file itself is known at first, as number 0. Other files get their numbers when a
    // reference first reaches them.
    SetInTable(m_GlobalToLocal[fileIndex], fileIndex, 0);
    SetInTable(m_LocalToGlobal[fileIndex], 0, fileIndex);

    std::vector<std::pair<SInt32, SInt32>> placed;
    m_Remapper->GetObjectsOfFile(fileIndex, placed);
    SerializedFileWriter writer(settings);
    m_ActiveFiles.push_back(fileIndex);
    for (const std::pair<SInt32, SInt32>& entry : placed)
    {
        // Objects are not loaded for this: an ID whose object is not live is left out. Each pair
        // holds the local identifier first and the instance ID second.
        Object* object = Object::IDToPointerLocked(entry.second);
        if (object == nullptr)
            continue;
        std::vector<UInt8> bytes;
        WriteObjectToVector(*object, bytes, kReadWriteFromSerializedFile);
        writer.AddObject(entry.first, object->GetClassIDVirtual(), bytes);
    }
    m_ActiveFiles.pop_back();
    // The list is complete only now, because each object serialized above may have added
    // externals. Their order must be kept, as the written references hold positions in it.
    for (const FileIdentifier& external : m_Streams[fileIndex]->GetExternalRefs())
        writer.AddExternalRef(external);
    // Opened again on demand, the file registers its names from what was written.
    CloseStream(fileIndex);
    // Where the file will be opened from: under the spelling the path was first given.
    return writer.WriteToFile(ResolvePathForOpening(PathIDToPathName(fileIndex)));
}

// ---- PathNamePersistentManager --------------------------------------------------------------

PathNamePersistentManager::PathNamePersistentManager(int cacheBlockCount) : PersistentManager(cacheBlockCount)
{
}

// Gives the index of a path, ignoring case. After "Data/A" has index 0, "data/a" gives 0 too, and
// PathIDToPathName still answers "Data/A". The result is -1 for an unknown path without create, or
// if the manager cannot be locked.
int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    ManagerLock lock(*this);
    if (!lock)
        return -1;
    std::string lowerCasePath = ToLower(path);
    std::unordered_map<std::string, int>::const_iterator found = m_LowerCasePathToIndex.find(lowerCasePath);
    if (found != m_LowerCasePathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the path's position in m_Paths, so AddFileIndex must follow at once to keep the
    // per-file vectors in step.
    int fileIndex = int(m_Paths.size());
    m_Paths.push_back(path);
    m_LowerCasePathToIndex[lowerCasePath] = fileIndex;
    AddFileIndex();
    return fileIndex;
}

int PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName, create);
}

// Returns a copy, which stays good when m_Paths grows. An index out of range gives an empty
// string, which OpenStream treats as no file.
std::string PathNamePersistentManager::PathIDToPathName(int fileIndex)
{
    ManagerLock lock(*this);
    if (!lock)
        return std::string();
    if (fileIndex < 0 || size_t(fileIndex) >= m_Paths.size())
        return std::string();
    return m_Paths[fileIndex];
}

// Only the path is filled in; the other direction, InsertFileIdentifier, uses nothing but the path
// either.
FileIdentifier PathNamePersistentManager::PathIDToFileIdentifier(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathName(fileIndex);
    return identifier;
}

#pragma once
// The persistent manager: owns every open serialized file and is the only
// way a stored object becomes a live object. It keeps the table of known
// paths (a file index per path, never forgotten), opens files on demand,
// gives each stored object a stable positive instance ID, loads objects when
// a reference to them is first followed, loads objects on a loading thread
// and hands them to the main thread, unloads files, and converts the
// references stored in files (file ID, path ID) to instance IDs and back.
//
// One instance, a PathNamePersistentManager, made at engine start-up and
// reached through GetPersistentManager(); it installs itself as the object
// model's PersistentObjectProvider.
//
// Main thread:   LoadObject, ReloadFromDisk, IntegrateThreadedObjects(budget),
//                IntegrateAllThreadedObjects, MakeObjectUnpersistent.
// Loading thread: Lock/Unlock around a sequence; GetSerializedFile(path) with
//                SerializedFile::GetAllFileIDs / GetClassID; LoadObjectThreaded,
//                LoadObjectsThreaded, LoadFileCompletelyThreaded, then
//                AllowIntegrationAndWait, which returns once the main thread
//                has integrated everything the thread queued.
// Writing (the data tool, tests): MakeObjectPersistent gives live objects
//                their places, WriteFile writes one file (SerializedFileWriter.h).
//
// Locks, all recursive, always taken in this order: the manager mutex, the
// integration mutex, the object lock. The main thread never waits for the
// integration mutex, and waits for the manager mutex only as long as the
// holder-stuck query allows (Lock).

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/LoadFollowUps.h"
#include "Runtime/Serialize/PoolNodeAllocator.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Threads/Mutex.h"

// The path that stands for the engine's builtin default-resources file; the
// player maps it to the real file with SetPathRemap.
extern const char* const kBuiltinResourcesPath;  // "library/kestrom default resources"

class PersistentManager : public PersistentObjectProvider
{
public:
    // cacheBlockCount: blocks of 16384 bytes cached per file opened from disk (the player passes 2).
    explicit PersistentManager(int cacheBlockCount);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- Path table -----------------------------------------------------------

    virtual int InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    // The path's file index; -1 for an unknown path when create is false
    // (and when the manager mutex was not taken).
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string PathIDToPathName(int fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(int fileIndex) = 0;

    // ---- Loading ------------------------------------------------------------------

    // The manager mutex, for callers that chain several calls. The loading
    // thread holds it for a whole read, script constructors included, and
    // script code there may never return: a wait for it is given up once
    // the holder-stuck query says so (false, nothing locked). Every public
    // call that takes the mutex fails then as it fails for a missing object
    // (null, false, -1, an empty name, nothing done).
    [[nodiscard]] bool Lock();
    void Unlock();

    // Lock for a scope: false when the mutex was not taken.
    class ManagerLock
    {
    public:
        explicit ManagerLock(PersistentManager& manager) : m_Manager(manager), m_Held(manager.Lock()) {}
        ~ManagerLock()
        {
            if (m_Held)
                m_Manager.Unlock();
        }
        ManagerLock(const ManagerLock&) = delete;
        ManagerLock& operator=(const ManagerLock&) = delete;
        explicit operator bool() const { return m_Held; }

    private:
        PersistentManager& m_Manager;
        bool m_Held;
    };

    // Asked by a thread that waits for the manager mutex, every few hundredths
    // of a second while another thread holds it: true gives the wait up. The
    // preload manager answers for its loading thread (and logs why); empty:
    // waits are not bounded. Set while no loading thread runs.
    typedef std::function<bool()> HolderStuckQuery;
    void SetHolderStuckQuery(HolderStuckQuery query);

    // Loads, wakes (mode 1) and returns the stored object, or null. The
    // object is repaired and woken before it is returned, with everything its
    // repair pulled in. Only a reference followed by a repair itself (which
    // reads links, never state a wake-up makes) gets the object read but
    // not yet repaired or woken: the load under way does both for every
    // object its repairs pulled in, from a work list, so a stored chain of
    // links never nests on the native stack.
    Object* LoadObject(int instanceID) override;
    // Reads the object's stored state into it again; false (logged) when it has none.
    bool ReloadFromDisk(Object& object) override;

    // Loading thread: the object, read and queued for integration, or null.
    Object* LoadObjectThreaded(int instanceID) override;
    // Loading thread: reads the listed objects that are neither live nor queued.
    void LoadObjectsThreaded(const SInt32* instanceIDs, int count);
    // Loading thread: reads the first count objects of localIdentifiers from
    // the file (count -1: every object of the file, localIdentifiers filled);
    // instanceIDs receives their IDs (0 for one skipped). With preallocate the
    // file gets one range of IDs and its objects carry no persistent bit.
    // 0 on success, 1 when the file cannot be opened.
    int LoadFileCompletelyThreaded(const std::string& path, std::vector<SInt32>& localIdentifiers,
                                   std::vector<SInt32>& instanceIDs, int count, bool preallocate);

    // Main thread: registers and wakes (mode 3) finished threaded objects, at
    // most for budgetSeconds, only while the loading thread allows it.
    void IntegrateThreadedObjects(float budgetSeconds);
    // Main thread, no loading thread running: integrates the whole queue,
    // waking through an AwakeFromLoadQueue.
    void IntegrateAllThreadedObjects();
    // Loading thread: lets the main thread integrate and returns when it has.
    void AllowIntegrationAndWait();
    bool HasThreadedObjectsToIntegrate();
    // Objects wait and the loading thread lets the main thread take them now.
    bool HasObjectsReadyToIntegrate();
    // Called on the loading thread each time it lets the main thread
    // integrate, so a main thread that waits for the load blocks until then
    // instead of polling; empty for none. Set while no loading thread runs.
    typedef std::function<void()> IntegrationAllowedListener;
    void SetIntegrationAllowedListener(IntegrationAllowedListener listener);

    // ---- Questions and bookkeeping --------------------------------------------

    bool IsObjectAvailable(int instanceID) override;
    // On destruction: forgets the object's place (mode 1 or 2 also marks its
    // entry destroyed in the open file) and clears its persistent bit.
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    // Empty for an ID of no file.
    std::string InstanceIDToPathName(int instanceID);
    int GetInstanceIDFromPathAndFileID(const std::string& path, SInt32 localIdentifier);
    // -1 when the file cannot be opened or holds no such object.
    int GetSerializedClassID(const std::string& path, SInt32 localIdentifier);
    void FindStoredInstanceIDsOfType(int classID, std::vector<int>& instanceIDs) override;
    // Opens the file on demand; the caller holds the manager mutex.
    SerializedFile* GetSerializedFile(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    // The path already stands for a file: an open one, one the path remap
    // names, or one in the data folder. Downloaded files never shadow these.
    bool IsPathTaken(const std::string& path);

    // Registers a file a web stream decompressed into memory blocks (the blocks stay the caller's).
    bool LoadFileFromMemory(const std::string& path, UInt8** blocks, UInt32 basePosition, UInt32 totalSize);
    bool IsLoadedFromMemory(const std::string& path);
    void UnloadStream(const std::string& path);
    // Closes every file not registered from memory and prints a summary.
    void UnloadNonDirtyStreams();

    // A nonempty replacement is used in place of the path when opening;
    // an empty one removes the path's entry. Matched ignoring case.
    void SetPathRemap(const std::string& path, const std::string& replacement);
    // After the global managers are loaded: stored objects from 10002, run-time ones from -10002.
    void RaiseInstanceIDCounters();

    // Relative to the file on top of the active file stack (inside a read or a write).
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                     int& instanceID) override;
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                     LocalSerializedObjectIdentifier& identifier) override;

    // ---- Writing ------------------------------------------------------------------

    // Places a live object in the file at path under localIdentifier and sets
    // its persistent bit. False (logged) when the object or the place is taken.
    bool MakeObjectPersistent(int instanceID, const std::string& path, SInt32 localIdentifier);
    // Writes every live object placed in the file, its references converted
    // relative to the file; references to objects without a place are
    // written as null. Closes the file first if it was open.
    bool WriteFile(const std::string& path, const SerializedFileWriteSettings& settings = SerializedFileWriteSettings());

    // ---- Test seams ---------------------------------------------------------------

    // Seconds from a monotonic clock (the integration budget's clock).
    typedef std::function<double()> ClockFunction;
    void SetClock(ClockFunction clock);
    // The loading thread's wait between checks of the integration queue (0.1 s).
    typedef std::function<void(double seconds)> SleepFunction;
    void SetSleepFunction(SleepFunction sleep);

protected:
    // Appends the stream and the two tables of a new file index.
    void AddFileIndex();

    Mutex m_Mutex;

private:
    // The stored object a loading thread read, waiting for the main thread,
    // and the work its read left for the main thread.
    struct ThreadedAwakeData
    {
        SInt32 instanceID;
        Object* object;
        bool completed;
        // Only where the read left work: most leave none, and each object of
        // a level loaded in the background has an entry.
        std::unique_ptr<LoadFollowUps> followUps;
    };
    typedef std::list<ThreadedAwakeData, PoolNodeAllocator<ThreadedAwakeData>> IntegrationQueue;
    // Sorted (key, value) pairs.
    typedef std::vector<std::pair<SInt32, SInt32>> IndexTable;

    SerializedFile* OpenStream(int fileIndex);
    // The open file that holds a stored object, or null; identifier receives its name.
    SerializedFile* OpenFileOfInstanceID(int instanceID, SerializedObjectIdentifier& identifier);
    void RegisterNameSpace(int fileIndex);
    void CloseStream(int fileIndex);
    // The replacement SetPathRemap gave the path, or null.
    const std::string* FindPathRemap(const std::string& path) const;
    std::string ResolvePathForOpening(const std::string& path);

    // Threaded loading; the manager mutex is held.
    Object* ReadObjectThreaded(int fileIndex, SerializedFile& file, SInt32 localIdentifier, SInt32 instanceID,
                               bool isPersistent);
    IntegrationQueue::iterator AppendQueueEntry(SInt32 instanceID);
    void FinishQueueEntry(IntegrationQueue::iterator entry, Object* object, LoadFollowUps& followUps);
    void ClearQueuedAndLiveInstanceIDs(SInt32* instanceIDs, size_t count);
    // Integration mutex held.
    ThreadedAwakeData* FindQueueEntry(SInt32 instanceID);
    ThreadedAwakeData PopQueueEntry(IntegrationQueue::iterator entry);
    // Registers the entry's object, releases the integration mutex and wakes it.
    Object* IntegrateEntryAndUnlock(ThreadedAwakeData entry);
    // The object lock is held. False when its ID is live already: the copy is deleted.
    bool RegisterThreadedObject(Object* object);
    // LoadObject's first step: a finished queued object is integrated at once.
    Object* IntegrateQueuedObjectNow(SInt32 instanceID);
    // Repairs (CheckConsistency) and wakes an object read on the main thread,
    // or queues it when a repair or wake-up is already under way.
    void RepairAndAwakeLoaded(Object& object, AwakeFromLoadMode mode);
    // Repairs the entries from first onward, including what the repairs
    // load, before any of them wakes, the last loaded first; repeats for
    // what the wake-ups leave on the list.
    void RepairAndAwakeFrom(size_t first);
    // Repairs the entries from first onward and what those repairs load.
    void RepairEntriesFrom(size_t first);
    // Reads an object with repairs' loads waking again (a read that follows
    // a reference needs the object woken, also during a repair).
    void ReadObjectWoken(SerializedFile& file, int fileIndex, SInt32 localIdentifier, int instanceID, Object** object);

    std::vector<std::unique_ptr<SerializedFile>> m_Streams;
    // Per file index: its file was found damaged (reported once) until it is
    // closed or its path is remapped.
    std::vector<bool> m_UnreadableStreams;
    std::vector<IndexTable> m_GlobalToLocal;
    std::vector<IndexTable> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CacheBlockCount;
    std::vector<int> m_ActiveFiles;
    // The objects the loading thread is reading now, innermost last, with
    // where each one's pointer lands once it is made: a reference back to one
    // of them (two scripts naming each other) answers the object being read
    // instead of reading it again without end. Guarded by m_Mutex.
    std::vector<std::pair<SInt32, Object* const*>> m_ObjectsBeingRead;

    Mutex m_MemoryFileMutex;
    std::set<std::string> m_MemoryFiles;

    Mutex m_IntegrationMutex;
    MemoryPool m_IntegrationPool;
    IntegrationQueue m_IntegrationQueue;
    // The newest queue entry of each queued instance ID.
    std::unordered_map<SInt32, IntegrationQueue::iterator> m_QueuedEntries;
    std::set<SInt32> m_BeingLoaded;
    std::atomic<bool> m_AllowIntegration;

    // Objects read on the main thread waiting to be repaired and woken, in
    // the order they were read. A load repairs and wakes the entries from
    // its own onward (loads nest as a stack: one made during another's
    // wake-up works through its own entries at the end of the list);
    // m_FollowingRepairs while repairs run, whose loads only join the list.
    // Main thread only.
    struct AwaitingRepair
    {
        SInt32 instanceID;
        AwakeFromLoadMode mode;
    };
    std::vector<AwaitingRepair> m_AwaitingRepair;
    bool m_FollowingRepairs;

    ClockFunction m_Clock;
    SleepFunction m_Sleep;
    IntegrationAllowedListener m_IntegrationAllowedListener;
    HolderStuckQuery m_HolderStuck;
};

// The persistent manager with a path-name table: paths are matched ignoring
// case and keep the spelling they were first given.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheBlockCount);

    int InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    int InsertPathName(const std::string& path, bool create) override;
    std::string PathIDToPathName(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifier(int fileIndex) override;

private:
    std::unordered_map<std::string, int> m_LowerCasePathToIndex;
    std::vector<std::string> m_Paths;
};

// The one instance (set by its constructor, cleared by its destructor).
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

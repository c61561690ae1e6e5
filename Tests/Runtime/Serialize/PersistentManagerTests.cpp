// The persistent manager: instance-ID sequences, the path table, round trips
// of live objects through written files, reference conversion, threaded
// loading and its integration on the main thread, memory files and unloading.

#include <chrono>
#include <thread>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/KestromWebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/PersistTestSupport.h"
#include "WebStreamTestSupport.h"

namespace
{

class PersistentManagerTest : public PersistTest
{
protected:
    // A file of test assets "asset<k>" with value k at the given local identifiers.
    void WriteAssetsFile(const std::string& name, const std::vector<SInt32>& localIdentifiers,
                         const SerializedFileWriteSettings& settings = SerializedFileWriteSettings())
    {
        SerializedFileWriter writer(settings);
        // The identifier doubles as the stored value, so a test can pick a special behaviour of
        // the asset by its identifier alone.
        for (SInt32 localIdentifier : localIdentifiers)
            writer.AddObject(localIdentifier, ClassID(PersistTestAsset),
                             StreamOfTestAsset("asset" + std::to_string(localIdentifier), localIdentifier, {}));
        // A failed assertion leaves only this helper; the test that called it goes on with the
        // failure recorded.
        ASSERT_TRUE(writer.WriteToFile(m_Folder.File(name)));
    }

    // An asset stream whose reference stores the pair (fileID, pathID).
    static std::vector<UInt8> StreamWithReference(SInt32 fileID, SInt32 pathID, SInt32 value = 0)
    {
        std::vector<UInt8> bytes = StreamOfTestAsset("referrer", value, {});
        // The reference is the last field of the stream, so the file ID starts 8 bytes before the
        // end and the path ID 4 bytes before it.
        PutLittleEndianWord(bytes, bytes.size() - 8, UInt32(fileID));
        PutLittleEndianWord(bytes, bytes.size() - 4, UInt32(pathID));
        return bytes;
    }

    // Unlike Object::IDToPointer, which the tests use to look without loading, this reads the
    // object from its file when it is not live yet.
    static PersistTestAsset* Load(int instanceID) { return dynamic_instanceID_cast<PersistTestAsset>(instanceID); }

    // Guards loops that wait for another thread; a correct run never comes near it.
    static bool WithinWallClockGuard(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
    }
};

// ---- Instance IDs and paths ---------------------------------------------------------------

TEST_F(PersistentManagerTest, StoredInstanceIDsFollowTheirSequences)
{
    PathNamePersistentManager manager(2);
    // Stored IDs begin at the manager's start value and grow by 2 for each new place: 2, then 4.
    // The third lookup differs from the first only in case and gets the same ID back.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("a.assets", 1), 2);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("b.assets", 1), 4);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("A.ASSETS", 1), 2);

    // The next stored ID would have been 6; after the raise it is 10002, and run-time IDs are
    // moved as far away on the negative side.
    manager.RaiseInstanceIDCounters();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("a.assets", 2), 10002);
    PersistTestAsset* runtime = MakeAsset("runtime", 0);
    EXPECT_LE(runtime->GetInstanceID(), -10002);

    PathNamePersistentManager busy(2);
    // 6000 places use the IDs 2 to 12000, which is already past the raised start. The raise must
    // not move the counter back, or IDs would be handed out twice, so the next one is 12002.
    for (SInt32 localIdentifier = 1; localIdentifier <= 6000; ++localIdentifier)
        busy.GetInstanceIDFromPathAndFileID("big.assets", localIdentifier);
    busy.RaiseInstanceIDCounters();
    EXPECT_EQ(busy.GetInstanceIDFromPathAndFileID("big.assets", 6001), 12002);
}

TEST_F(PersistentManagerTest, PathsMatchIgnoringCaseAndKeepTheFirstSpelling)
{
    PathNamePersistentManager manager(2);
    int index = manager.InsertPathName("Level/Shared.Assets", true);
    EXPECT_EQ(manager.InsertPathName("level/SHARED.assets", true), index);
    EXPECT_EQ(manager.PathIDToPathName(index), "Level/Shared.Assets");
    EXPECT_EQ(manager.PathIDToFileIdentifier(index).pathName, "Level/Shared.Assets");
    // Without permission to add, an unknown path gives -1 and takes up no index: the insertion
    // that follows still receives the next one in line.
    EXPECT_EQ(manager.InsertPathName("unknown", false), -1);
    EXPECT_EQ(manager.InsertPathName("unknown", true), index + 1);
}

// ---- Round trip ---------------------------------------------------------------------------

TEST_F(PersistentManagerTest, ObjectsWrittenAndReadBackEqualTheirSourcesAcrossFiles)
{
    std::vector<PersistTestAsset*> sources;
    {
        // The writing manager lives in its own block, so it is gone before the reading one starts
        // its IDs from 2 again.
        PathNamePersistentManager writer(2);
        PersistTestAsset* first = MakeAsset("first", 1);
        PersistTestAsset* second = MakeAsset("second", 2);
        PersistTestAsset* other = MakeAsset("other", 3);
        first->m_Samples = {0.5f, -1.25f, 1e6f};
        // The references form a ring through both files: first to other, other to second, second
        // to first.
        first->m_Reference = other;
        second->m_Reference = first;
        other->m_Reference = second;
        sources = {first, second, other};
        // All three objects get their places before the first file is written, so a reference to
        // an object in the other file already has a path and an identifier to be stored as.
        ASSERT_TRUE(writer.MakeObjectPersistent(first->GetInstanceID(), "first.assets", 1));
        ASSERT_TRUE(writer.MakeObjectPersistent(second->GetInstanceID(), "first.assets", 2));
        ASSERT_TRUE(writer.MakeObjectPersistent(other->GetInstanceID(), "Other.assets", 1));
        {
            LogCapture log;
            // The first attempt moves an object that already has a place; the second claims a
            // place already taken, identifier 1 of the other file, in a different spelling. Each
            // fails with one message.
            EXPECT_FALSE(writer.MakeObjectPersistent(second->GetInstanceID(), "other.assets", 9));
            EXPECT_FALSE(writer.MakeObjectPersistent(MakeAsset("late", 4)->GetInstanceID(), "OTHER.assets", 1));
            EXPECT_EQ(log.Size(), 2u);
        }
        EXPECT_TRUE(first->IsPersistent());
        ASSERT_TRUE(writer.WriteFile("first.assets"));
        // The path is given in lower case, yet it means the file entered as "Other.assets", and
        // that first spelling is what the reader sees later.
        ASSERT_TRUE(writer.WriteFile("other.assets"));
    }

    PathNamePersistentManager reader(2);
    PersistTestAsset* first = Load(reader.GetInstanceIDFromPathAndFileID("first.assets", 1));
    ASSERT_NE(first, nullptr);
    // The new manager counts in the order in which places are met: first is 2, other gets 4 when
    // first's reference is read, and second gets 6 when other's is read.
    EXPECT_EQ(first->GetInstanceID(), 2);
    EXPECT_EQ(first->m_Name, "first");
    // The sources are still alive under their negative IDs, so the loaded copies can be compared
    // with them directly.
    EXPECT_EQ(first->m_Samples, sources[0]->m_Samples);
    EXPECT_EQ(first->awakeCount, 1);
    EXPECT_EQ(first->lastAwakeMode, kAwakeFromMainThreadLoad);
    // Repaired once, before it woke.
    EXPECT_EQ(first->consistencyChecksWhenWoken, 1);
    EXPECT_TRUE(first->IsPersistent());
    // Reading the first object reserved the ID of the object it refers to.
    EXPECT_EQ(first->m_Reference.GetInstanceID(), 4);

    PersistTestAsset* other = dynamic_pptr_cast<PersistTestAsset>(first->m_Reference.Resolve());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_Name, "other");
    EXPECT_EQ(reader.InstanceIDToPathName(other->GetInstanceID()), "Other.assets");
    PersistTestAsset* second = dynamic_pptr_cast<PersistTestAsset>(other->m_Reference.Resolve());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInstanceID(), 6);
    EXPECT_EQ(second->m_Value, 2);
    // The ring closes on the very object loaded at the start, so following references does not
    // produce a second copy of it.
    EXPECT_EQ(second->m_Reference.Resolve(), first);


    ASSERT_TRUE(reader.Lock());
    SerializedFile* firstFile = reader.GetSerializedFile("first.assets");
    ASSERT_NE(firstFile, nullptr);
    // first.assets lists one external file although two of its objects hold references: second
    // points at first inside the same file, which needs no entry.
    ASSERT_EQ(firstFile->GetExternalRefs().size(), 1u);
    EXPECT_EQ(firstFile->GetExternalRefs()[0].pathName, "Other.assets");
    reader.Unlock();
}

// ---- Reference conversion and paths inside files -------------------------------------------

TEST_F(PersistentManagerTest, ReferencesResolveThroughTheReadingFilesExternals)
{
    SerializedFileWriter referrers;
    // External files are numbered from 1 in the order of these calls, and file ID 0 means the file
    // that holds the reference. With three entries, file ID 4 is one past the end.
    referrers.AddExternalRef("target.assets");
    referrers.AddExternalRef("../outside.assets");
    referrers.AddExternalRef("/etc/outside.assets");
    referrers.AddObject(1, ClassID(PersistTestAsset), StreamWithReference(1, 0));  // path ID 0: null
    referrers.AddObject(2, ClassID(PersistTestAsset), StreamWithReference(4, 5));  // no such file ID
    referrers.AddObject(3, ClassID(PersistTestAsset), StreamWithReference(2, 5));  // refused path
    referrers.AddObject(4, ClassID(PersistTestAsset), StreamWithReference(3, 5));  // refused path
    referrers.AddObject(5, ClassID(PersistTestAsset), StreamWithReference(1, 5));  // target.assets:5
    referrers.AddObject(6, ClassID(PersistTestAsset), StreamWithReference(0, 1));  // this file:1
    ASSERT_TRUE(referrers.WriteToFile(m_Folder.File("referrers.assets")));
    SerializedFileWriter second;
    second.AddExternalRef("TARGET.assets");
    second.AddObject(1, ClassID(PersistTestAsset), StreamWithReference(1, 5));
    ASSERT_TRUE(second.WriteToFile(m_Folder.File("second.assets")));

    PathNamePersistentManager manager(2);
    std::vector<int> referenced;
    {
        LogCapture log;
        // Each referrer is loaded for the sake of its converted reference; entry i of the list
        // belongs to local identifier i + 1.
        for (SInt32 localIdentifier = 1; localIdentifier <= 6; ++localIdentifier)
        {
            PersistTestAsset* referrer = Load(manager.GetInstanceIDFromPathAndFileID("referrers.assets", localIdentifier));
            ASSERT_NE(referrer, nullptr);
            referenced.push_back(referrer->m_Reference.GetInstanceID());
        }
        EXPECT_TRUE(log.Contains("refers to the file \"../outside.assets\" outside the data folder"));
        EXPECT_TRUE(log.Contains("refers to the file \"/etc/outside.assets\" outside the data folder"));
    }
    EXPECT_EQ(referenced[0], 0);
    EXPECT_EQ(referenced[1], 0);
    EXPECT_EQ(referenced[2], 0);
    EXPECT_EQ(referenced[3], 0);
    // target.assets was not written to the folder. An ID is reserved for a place without opening
    // its file, so the reference is nonzero all the same.
    EXPECT_NE(referenced[4], 0);
    EXPECT_EQ(referenced[5], manager.GetInstanceIDFromPathAndFileID("referrers.assets", 1));
    // A refused path must not enter the path table either, otherwise a later lookup could reach it
    // by index.
    EXPECT_EQ(manager.InsertPathName("../outside.assets", false), -1);

    PersistTestAsset* fromSecond = Load(manager.GetInstanceIDFromPathAndFileID("second.assets", 1));
    ASSERT_NE(fromSecond, nullptr);
    // The second file spells the external path differently, but the pair of path and identifier is
    // the same, so both references share one ID.
    EXPECT_EQ(fromSecond->m_Reference.GetInstanceID(), referenced[4]);
}

// A reference followed by a repair loads its object for the load under way;
// that object's own read follows a reference into a third file and finds
// its object woken: a script component read so once found its script not
// yet woken and lost its stored fields.
TEST_F(PersistentManagerTest, AReadDuringARepairFindsWhatItFollowsWoken)
{
    // The chain is driven by the stored values: the repair of the first asset follows its
    // reference to the second, and the read of the second follows its own to the third.
    SerializedFileWriter first, second, third;
    first.AddExternalRef("second.assets");
    first.AddObject(1, ClassID(PersistTestAsset), StreamWithReference(1, 1, PersistTestAsset::kFollowsInRepair));
    second.AddExternalRef("third.assets");
    second.AddObject(1, ClassID(PersistTestAsset), StreamWithReference(1, 1, PersistTestAsset::kFollowsWhenRead));
    third.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("third", 3, {}));
    ASSERT_TRUE(first.WriteToFile(m_Folder.File("first.assets")));
    ASSERT_TRUE(second.WriteToFile(m_Folder.File("second.assets")));
    ASSERT_TRUE(third.WriteToFile(m_Folder.File("third.assets")));

    PathNamePersistentManager manager(2);
    // This one call loads all three. The third is requested while the second is still being read
    // and while the first is still in its repair.
    PersistTestAsset* loaded = Load(manager.GetInstanceIDFromPathAndFileID("first.assets", 1));
    ASSERT_NE(loaded, nullptr);
    // Looked up without loading: a null here would mean that the load above had not brought the
    // object in.
    PersistTestAsset* followed = dynamic_pptr_cast<PersistTestAsset>(
        Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID("second.assets", 1)));
    PersistTestAsset* last = dynamic_pptr_cast<PersistTestAsset>(
        Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID("third.assets", 1)));
    ASSERT_NE(followed, nullptr);
    ASSERT_NE(last, nullptr);
    // The second asset copied the third's wake-up count during its own read, so 1 means the third
    // had already finished waking by then.
    EXPECT_EQ(followed->referenceAwakeCount, 1) << "found woken while it was read";
    for (PersistTestAsset* asset : {loaded, followed, last})
    {
        EXPECT_EQ(asset->awakeCount, 1) << asset->m_Name;
        EXPECT_EQ(asset->consistencyChecksWhenWoken, 1) << asset->m_Name;
    }
}

TEST_F(PersistentManagerTest, TheBuiltinResourcesPathOpensWithTheBuiltinOptionInAnyCase)
{
    SerializedFileWriteSettings settings;
    settings.engineVersion = "0.0.1";
    WriteAssetsFile("builtin.resources", {1}, settings);
    PathNamePersistentManager manager(2);
    // The second remap uses another spelling and names a file that does not exist. The load still
    // succeeds, so it has not displaced the first one.
    manager.SetPathRemap(kBuiltinResourcesPath, m_Folder.File("builtin.resources"));
    manager.SetPathRemap("LIBRARY/kestrom default resources", m_Folder.File("ignored"));

    PersistTestAsset* asset = Load(manager.GetInstanceIDFromPathAndFileID("LIBRARY/KESTROM DEFAULT RESOURCES", 1));
    ASSERT_NE(asset, nullptr);
    // The asset's stream has no field for hide flags; they are set because of the path it was
    // loaded from.
    EXPECT_EQ(asset->GetHideFlags(), 15);
    ASSERT_TRUE(manager.Lock());
    EXPECT_TRUE(manager.GetSerializedFile(kBuiltinResourcesPath)->GetOptions() & kBuiltinResourcesOption);
    manager.Unlock();

    // Without its replacement the path is looked for in the data folder, where it is not.
    manager.SetPathRemap(kBuiltinResourcesPath, "");
    // The open stream has to go as well: while it is loaded it would go on answering for the path,
    // whatever the remap says.
    manager.UnloadStream(kBuiltinResourcesPath);
    EXPECT_EQ(manager.GetSerializedClassID(kBuiltinResourcesPath, 1), -1);
}

// ---- Loading, destroying, reloading -----------------------------------------------------------

TEST_F(PersistentManagerTest, AvailabilityDestructionAndReloading)
{
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("kept", 1, {}));
    // An entry with a class that cannot be produced: it has a place and gets an ID, but no object
    // can come from it.
    writer.AddObject(2, ClassID(GameManager), {});
    ASSERT_TRUE(writer.WriteToFile(m_Folder.File("objects.assets")));
    PathNamePersistentManager manager(2);
    int keptID = manager.GetInstanceIDFromPathAndFileID("objects.assets", 1);
    int abstractID = manager.GetInstanceIDFromPathAndFileID("objects.assets", 2);
    // An ID is given out even though the file does not exist; availability, not the ID, tells
    // whether something can be loaded.
    int missingID = manager.GetInstanceIDFromPathAndFileID("missing.assets", 1);
    EXPECT_TRUE(manager.IsObjectAvailable(keptID));
    EXPECT_FALSE(manager.IsObjectAvailable(abstractID));
    EXPECT_FALSE(manager.IsObjectAvailable(missingID));
    // This ID was not handed out, so no place belongs to it.
    EXPECT_FALSE(manager.IsObjectAvailable(12345));
    EXPECT_EQ(manager.GetSerializedClassID("objects.assets", 1), ClassID(PersistTestAsset));

    PersistTestAsset* kept = Load(keptID);
    ASSERT_NE(kept, nullptr);
    // The change exists in memory only. The reload puts the stored 1 back into the same object and
    // wakes it a second time.
    kept->m_Value = 77;
    EXPECT_TRUE(manager.ReloadFromDisk(*kept));
    EXPECT_EQ(kept->m_Value, 1);
    EXPECT_EQ(kept->awakeCount, 2);
    {
        LogCapture log;
        EXPECT_FALSE(manager.ReloadFromDisk(*MakeAsset("runtime", 0)));
        EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
        PersistTestAsset* unwritten = MakeAsset("unwritten", 0);
        // This asset has a place but its file was not written, so the reload fails for a different
        // reason than for the run-time asset and logs a different message.
        ASSERT_TRUE(manager.MakeObjectPersistent(unwritten->GetInstanceID(), "unwritten.assets", 1));
        EXPECT_FALSE(manager.ReloadFromDisk(*unwritten));
        EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    }

    DestroySingleObject(kept);
    // Destroying the object cuts its ID off from its place: no path, not available, and no new
    // load through the old ID.
    EXPECT_EQ(manager.InstanceIDToPathName(keptID), "");
    EXPECT_FALSE(manager.IsObjectAvailable(keptID));
    EXPECT_EQ(Load(keptID), nullptr);
    EXPECT_EQ(manager.GetSerializedClassID("objects.assets", 1), -1);
    // The same place gets a new ID, whose entry stays destroyed while the file is open.
    EXPECT_EQ(Load(manager.GetInstanceIDFromPathAndFileID("objects.assets", 1)), nullptr);
}

// A damaged file is reported once, not at every lookup that reaches it, and
// is read again once a remap points its path elsewhere.
TEST_F(PersistentManagerTest, ADamagedFileIsReportedOnceUntilItsPathIsRemapped)
{
    WriteAssetsFile("good.assets", {1});
    // Seven bytes of plain text stand in for a file whose contents cannot be parsed.
    ASSERT_TRUE(WriteBytesToFile("damaged", 7, m_Folder.File("damaged.assets")));
    PathNamePersistentManager manager(2);
    LogCapture log;
    // Each round reaches the file in two ways, by path and through an object's ID, which makes ten
    // lookups for a single message.
    for (int lookup = 0; lookup < 5; ++lookup)
    {
        EXPECT_EQ(manager.GetSerializedFile("damaged.assets"), nullptr);
        EXPECT_FALSE(manager.IsObjectAvailable(manager.GetInstanceIDFromPathAndFileID("damaged.assets", 1)));
    }
    EXPECT_EQ(log.Count("The serialized file \"damaged.assets\" could not be read"), 1);

    manager.SetPathRemap("damaged.assets", m_Folder.File("good.assets"));
    // The failure was remembered for the path, and the remap clears it, so the file is opened
    // afresh from its new location.
    EXPECT_NE(manager.GetSerializedFile("damaged.assets"), nullptr);
    EXPECT_EQ(log.Count("could not be read"), 1);
}

TEST_F(PersistentManagerTest, StoredObjectsOfAClassAreListedFromOpenFilesWithoutLoading)
{
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("first", 1, {}));
    writer.AddObject(2, ClassID(PersistTestAsset), StreamOfTestAsset("second", 2, {}));
    writer.AddObject(3, ClassID(GameManager), {});
    ASSERT_TRUE(writer.WriteToFile(m_Folder.File("objects.assets")));
    // The same contents under a second name. That file is not opened, so its objects must stay out
    // of the list.
    ASSERT_TRUE(writer.WriteToFile(m_Folder.File("closed.assets")));
    PathNamePersistentManager manager(2);
    EXPECT_EQ(manager.GetSerializedClassID("objects.assets", 1), ClassID(PersistTestAsset)); // opens it

    std::vector<int> listed;
    manager.FindStoredInstanceIDsOfType(ClassID(PersistTestAsset), listed);
    // Identifiers 1 and 2 are listed in order; identifier 3 has another class and is left out.
    EXPECT_EQ(listed, (std::vector<int>{manager.GetInstanceIDFromPathAndFileID("objects.assets", 1),
                                        manager.GetInstanceIDFromPathAndFileID("objects.assets", 2)}));
    EXPECT_EQ(Object::IDToPointer(listed[0]), nullptr) << "listing loads nothing";

    listed.clear();
    // No entry of the open file belongs to this class, so the list stays empty.
    manager.FindStoredInstanceIDsOfType(ClassID(Texture), listed);
    EXPECT_TRUE(listed.empty());
}

TEST_F(PersistentManagerTest, MemoryFilesSurviveUnloadingAndUnloadedObjectsKeepTheirIDs)
{
    WriteAssetsFile("disk.assets", {1, 2});
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("memory", 1, {}));
    std::vector<UInt8> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    // A memory file is passed as an array of block pointers with a start offset and a length; here
    // one block holds the whole file from offset 0.
    UInt8* blocks[] = {bytes.data()};

    PathNamePersistentManager manager(2);
    ASSERT_TRUE(manager.LoadFileFromMemory("CAB-memory", blocks, 0, UInt32(bytes.size())));
    EXPECT_TRUE(manager.IsLoadedFromMemory("CAB-memory"));
    std::vector<UInt8> damaged = bytes;
    // One changed byte makes the file unreadable. The failed load must leave no stream behind
    // under that name.
    damaged[16] = 2;
    UInt8* damagedBlocks[] = {damaged.data()};
    EXPECT_FALSE(manager.LoadFileFromMemory("CAB-damaged", damagedBlocks, 0, UInt32(damaged.size())));
    EXPECT_FALSE(manager.IsStreamLoaded("CAB-damaged"));

    // The ID is taken before unloading and its object is not loaded yet, so using it later shows
    // that an ID outlives the open stream.
    int diskSecondID = manager.GetInstanceIDFromPathAndFileID("disk.assets", 2);
    ASSERT_NE(Load(manager.GetInstanceIDFromPathAndFileID("disk.assets", 1)), nullptr);
    ASSERT_NE(Load(manager.GetInstanceIDFromPathAndFileID("CAB-memory", 1)), nullptr);
    EXPECT_TRUE(manager.IsStreamLoaded("disk.assets"));

    manager.UnloadNonDirtyStreams();
    // The file on disk can be opened again when needed and is closed. The memory file has no such
    // source, so it stays open.
    EXPECT_FALSE(manager.IsStreamLoaded("disk.assets"));
    EXPECT_TRUE(manager.IsStreamLoaded("CAB-memory"));
    // Loading by the old ID opens the closed file once more and finds the object of identifier 2.
    PersistTestAsset* reopened = Load(diskSecondID);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->m_Name, "asset2");

    manager.UnloadStream("CAB-memory");
    // Named directly, a memory file is unloaded too, together with the record that it came from
    // memory.
    EXPECT_FALSE(manager.IsStreamLoaded("CAB-memory"));
    EXPECT_FALSE(manager.IsLoadedFromMemory("CAB-memory"));
}

// ---- Threaded loading and integration ---------------------------------------------------------

// A downloaded stream's files open from the decoded blocks when the owner
// asks for it; a streamed file never replaces or shadows a file of its name:
// an open one, one of the data folder not open yet, or a remapped one.
TEST_F(PersistentManagerTest, FlaggedStreamFilesLoadFromTheDecodedBlocks)
{
    WriteAssetsFile("disk.assets", {1});
    WriteAssetsFile("closed.assets", {1});
    std::vector<StreamFile> files;
    for (int i = 0; i < 2; ++i)
    {
        SerializedFileWriter writer;
        writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("streamed" + std::to_string(i), 10 + i, {}));
        std::vector<UInt8> bytes;
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        files.push_back({"CAB-streamed" + std::to_string(i), std::string(bytes.begin(), bytes.end())});
    }
    // Three streamed files take names already in use: one open on disk, one on disk but closed,
    // and one known only through a remap. They carry the contents of the first streamed file, so a
    // replacement would show up as the name "streamed0".
    for (const char* shadowing : {"disk.assets", "closed.assets", "remapped.assets"})
        files.push_back({shadowing, files[0].content});

    PathNamePersistentManager manager(2);
    manager.SetPathRemap("remapped.assets", m_Folder.File("disk.assets"));
    // This load opens disk.assets before the stream arrives; closed.assets is left untouched so
    // that the unopened case is covered as well.
    ASSERT_NE(Load(manager.GetInstanceIDFromPathAndFileID("disk.assets", 1)), nullptr);
    Bytes bytes = MakeStream(files, 3);
    KestromWebStream* stream = new KestromWebStream();
    stream->Retain();
    // Set before any data is fed in, so that the files are offered to the manager once they have
    // been decoded.
    stream->SetRegisterFiles(true);
    LogCapture log;
    stream->FeedDownloadedData(bytes.data(), bytes.size(), true);
    stream->WaitForThreadAndUpdate();
    ASSERT_EQ(stream->GetError(), nullptr);
    EXPECT_TRUE(stream->IsReady());
    // The three clashes are reported one by one, yet the stream as a whole has no error and its
    // other files are usable.
    for (const char* shadowing : {"disk.assets", "closed.assets", "remapped.assets"})
        EXPECT_EQ(log.Count(std::string("Refusing the streamed file '") + shadowing + "'"), 1) << shadowing;
    for (int i = 0; i < 2; ++i)
    {
        PersistTestAsset* asset = Load(manager.GetInstanceIDFromPathAndFileID("CAB-streamed" + std::to_string(i), 1));
        ASSERT_NE(asset, nullptr) << i;
        EXPECT_EQ(asset->m_Name, "streamed" + std::to_string(i));
    }
    // The object still comes from the file on disk; a shadowing file would have brought the name
    // "streamed0".
    EXPECT_EQ(Load(manager.GetInstanceIDFromPathAndFileID("disk.assets", 1))->m_Name, "asset1");
    EXPECT_FALSE(manager.IsLoadedFromMemory("closed.assets"));
    EXPECT_FALSE(manager.IsLoadedFromMemory("remapped.assets"));
    manager.UnloadNonDirtyStreams();
    // Balances the Retain made after construction.
    stream->Release();
}

TEST_F(PersistentManagerTest, PreallocatedRangesGiveEachObjectStartPlusTwiceItsIdentifier)
{
    WriteAssetsFile("level.assets", {1, 2, 3, 4, 5});
    PathNamePersistentManager manager(2);
    manager.RaiseInstanceIDCounters();
    std::vector<SInt32> localIdentifiers;
    std::vector<SInt32> instanceIDs;
    // The identifier list goes in empty and comes back holding the whole file's identifiers, with
    // the matching instance IDs beside it.
    ASSERT_EQ(manager.LoadFileCompletelyThreaded("level.assets", localIdentifiers, instanceIDs, -1, true), 0);
    EXPECT_EQ(localIdentifiers, (std::vector<SInt32>{1, 2, 3, 4, 5}));
    // The range starts at the next free ID, 10002, and each object gets that plus twice its
    // identifier: 10004 for 1, up to 10012 for 5. The following lookup continues after the range
    // at 10014.
    EXPECT_EQ(instanceIDs, (std::vector<SInt32>{10004, 10006, 10008, 10010, 10012}));
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("next.assets", 1), 10014);

    manager.IntegrateAllThreadedObjects();
    PersistTestAsset* third = dynamic_pptr_cast<PersistTestAsset>(Object::IDToPointer(10008));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_Name, "asset3");
    // Objects loaded this way are not tied to their place in the file: they are not persistent and
    // their IDs lead to no path.
    EXPECT_FALSE(third->IsPersistent());
    EXPECT_EQ(third->lastAwakeMode, kAwakeFromThreadedLoad);
    EXPECT_EQ(manager.InstanceIDToPathName(10008), "");
    // The result is 0 for a load that worked and 1 for a file that could not be found.
    EXPECT_EQ(manager.LoadFileCompletelyThreaded("absent.assets", localIdentifiers, instanceIDs, -1, true), 1);
}

TEST_F(PersistentManagerTest, ARangeThatWouldPassTheLargestIDIsNotPreallocated)
{
    // Twice 0x40000000 is 0x80000000, one more than the largest signed 32-bit value, so start plus
    // twice the identifier would overflow.
    WriteAssetsFile("huge.assets", {1, 0x40000000});
    PathNamePersistentManager manager(2);
    manager.RaiseInstanceIDCounters();
    std::vector<SInt32> localIdentifiers;
    std::vector<SInt32> instanceIDs;
    ASSERT_EQ(manager.LoadFileCompletelyThreaded("huge.assets", localIdentifiers, instanceIDs, -1, true), 0);
    // The load falls back to the ordinary sequence, 10002 and 10004, however far apart the
    // identifiers are.
    EXPECT_EQ(instanceIDs, (std::vector<SInt32>{10002, 10004}));
    manager.IntegrateAllThreadedObjects();
    Object* far = Object::IDToPointer(10004);
    ASSERT_NE(far, nullptr);
    // With ordinary IDs the object keeps its link to the file, unlike one loaded into a
    // preallocated range.
    EXPECT_TRUE(far->IsPersistent());
    EXPECT_EQ(manager.InstanceIDToPathName(10004), "huge.assets");
}

TEST_F(PersistentManagerTest, QueuedObjectsWaitForPermissionOrAreIntegratedOnDemand)
{
    WriteAssetsFile("shared.assets", {1, 2, 3});
    PathNamePersistentManager manager(2);
    manager.IntegrateThreadedObjects(1.0f);  // empty queue
    // The requested order is 3, 1, 2 and IDs follow it: 2 is asset3, 4 is asset1 and 6 is asset2.
    std::vector<SInt32> localIdentifiers = {3, 1, 2};
    std::vector<SInt32> instanceIDs;
    ASSERT_EQ(manager.LoadFileCompletelyThreaded("shared.assets", localIdentifiers, instanceIDs, 3, false), 0);
    EXPECT_EQ(instanceIDs, (std::vector<SInt32>{2, 4, 6}));
    // The object has been read but not integrated: a lookup does not find it, although it counts
    // as available.
    EXPECT_EQ(Object::IDToPointer(2), nullptr);
    EXPECT_TRUE(manager.IsObjectAvailable(2));

    manager.IntegrateThreadedObjects(1.0f);  // not allowed yet
    EXPECT_TRUE(manager.HasThreadedObjectsToIntegrate());
    EXPECT_EQ(Object::IDToPointer(4), nullptr);

    // Followed before its turn, a finished object is integrated at once.
    PersistTestAsset* first = Load(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Name, "asset1");
    EXPECT_EQ(first->lastAwakeMode, kAwakeFromThreadedLoad);
    EXPECT_EQ(first->threadedAwakeCount, 1);
    EXPECT_EQ(first->consistencyChecksWhenWoken, 1);

    // Already live or queued: not read again.
    const SInt32 again[] = {4, 6, 6};
    manager.LoadObjectsThreaded(again, 3);
    manager.IntegrateAllThreadedObjects();
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    // 4 woke on demand; the remaining two follow in queue order.
    EXPECT_EQ(PersistTestAsset::s_AwakeOrder, (std::vector<int>{4, 2, 6}));
    // A second read of 6 would have added a repair or a wake-up, so both counts staying at 1 shows
    // that it was taken once.
    EXPECT_EQ(Load(6)->awakeCount, 1);
    EXPECT_EQ(Load(6)->consistencyChecksWhenWoken, 1);
}

TEST_F(PersistentManagerTest, IntegrationStopsWhenItsBudgetIsSpent)
{
    WriteAssetsFile("budget.assets", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    PathNamePersistentManager manager(2);
    double now = 0.0;
    // Each reading of this clock moves it on by one millisecond, which makes the budget exact and
    // independent of the machine.
    manager.SetClock([&now] { return now += 0.001; });
    std::vector<SInt32> localIdentifiers;
    std::vector<SInt32> instanceIDs;
    ASSERT_EQ(manager.LoadFileCompletelyThreaded("budget.assets", localIdentifiers, instanceIDs, -1, false), 0);

    // The loading thread's wait is where the main thread's frames happen.
    std::vector<size_t> integratedPerFrame;
    // The wait for integration sleeps through this function, so the test plays both threads: each
    // sleep becomes one frame of the main thread.
    manager.SetSleepFunction([&](double) {
        size_t before = PersistTestAsset::s_AwakeOrder.size();
        manager.IntegrateThreadedObjects(0.0025f);
        integratedPerFrame.push_back(PersistTestAsset::s_AwakeOrder.size() - before);
    });
    manager.AllowIntegrationAndWait();
    // Measured from a frame's first reading, three objects bring the time to 3 ms, which passes
    // the budget of 2.5 ms. Ten objects therefore take frames of 3, 3, 3 and 1, and the wait ends
    // once the queue is empty.
    EXPECT_EQ(integratedPerFrame, (std::vector<size_t>{3, 3, 3, 1}));
    EXPECT_EQ(PersistTestAsset::s_AwakeOrder, instanceIDs);
    // The permission ended with the wait, so this call has to return without doing anything.
    manager.IntegrateThreadedObjects(1.0f);  // no longer allowed, nothing queued
}

TEST_F(PersistentManagerTest, AThreadedLoadIntegratesOnTheMainThread)
{
    WriteAssetsFile("threaded.assets", {1, 2, 3, 4, 5, 6, 7, 8});
    PathNamePersistentManager manager(2);
    double now = 0.0;
    manager.SetClock([&now] { return now += 0.001; });
    // The loading thread gives way instead of sleeping, so the wait follows the main thread's
    // progress closely.
    manager.SetSleepFunction([](double) { std::this_thread::yield(); });

    std::vector<SInt32> instanceIDs;
    ThreadID loaderThread{};
    std::atomic<bool> loaderDone{false};
    // The loader fills instanceIDs and loaderThread without a lock; the main thread reads them
    // after join, which makes those writes visible.
    std::thread loader([&] {
        loaderThread = Thread::GetCurrentThreadID();
        std::vector<SInt32> localIdentifiers;
        manager.LoadFileCompletelyThreaded("threaded.assets", localIdentifiers, instanceIDs, -1, false);
        // This blocks until the main thread has taken in the whole queue, so the loop below must
        // keep calling IntegrateThreadedObjects for the loader to finish.
        manager.AllowIntegrationAndWait();
        loaderDone = true;
    });
    size_t largestFrame = 0;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    while (!loaderDone.load() && WithinWallClockGuard(start))
    {
        size_t before = PersistTestAsset::s_AwakeOrder.size();
        manager.IntegrateThreadedObjects(0.0025f);
        // The wake-up order is appended to on this thread only, so its growth during one call is
        // the number of objects that call integrated.
        largestFrame = std::max(largestFrame, PersistTestAsset::s_AwakeOrder.size() - before);
        std::this_thread::yield();
    }
    loader.join();

    ASSERT_EQ(instanceIDs.size(), 8u);
    EXPECT_LE(largestFrame, 3u);
    EXPECT_EQ(PersistTestAsset::s_AwakeOrder, instanceIDs);
    for (SInt32 instanceID : instanceIDs)
    {
        PersistTestAsset* asset = dynamic_pptr_cast<PersistTestAsset>(Object::IDToPointer(instanceID));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->lastAwakeMode, kAwakeFromThreadedLoad);
        // The two wake-ups are told apart by thread: the final one ran here, the threaded one on
        // the loader.
        EXPECT_TRUE(Thread::EqualsCurrentThreadID(asset->awakeThread));
        EXPECT_TRUE(pthread_equal(asset->threadedAwakeThread, loaderThread));
    }
}

// Work a read on the loading thread leaves for the main thread runs there as
// its object is integrated, before the object wakes, whichever way it is
// integrated; an object never integrated drops it.
TEST_F(PersistentManagerTest, WorkAReadLeavesRunsOnTheMainThreadBeforeItsObjectWakes)
{
    // The identifier is also the asset's value, so this one asset leaves work when it is woken on
    // the loading thread.
    WriteAssetsFile("leaves.assets", {PersistTestAsset::kLeavesWorkWhenRead});
    struct Integration
    {
        const char* name;
        void (*integrate)(PersistentManager& manager, int instanceID);
    };
    // The lambdas capture nothing, which lets them be stored as plain function pointers.
    const Integration integrations[] = {
        {"all at once", [](PersistentManager& manager, int) { manager.IntegrateAllThreadedObjects(); }},
        {"asked for by the main thread", [](PersistentManager& manager, int id) { manager.LoadObject(id); }},
        {"never", [](PersistentManager&, int) {}},
    };
    for (const Integration& integration : integrations)
    {
        // The counter is static, so each round starts it from 0 again.
        PersistTestAsset::s_LeftWorkDropped = 0;
        PersistTestAsset* asset = nullptr;
        {
            PathNamePersistentManager manager(2);
            const int instanceID =
                manager.GetInstanceIDFromPathAndFileID("leaves.assets", PersistTestAsset::kLeavesWorkWhenRead);
            // Joining right away means the object has been read and queued before any integration
            // is tried.
            std::thread loader([&] { manager.LoadObjectThreaded(instanceID); });
            loader.join();
            integration.integrate(manager, instanceID);
            // Looked up without loading, because a load would integrate the queued object and
            // spoil the "never" case.
            asset = dynamic_pptr_cast<PersistTestAsset>(Object::IDToPointer(instanceID));
            if (asset != nullptr)
            {
                EXPECT_TRUE(Thread::EqualsCurrentThreadID(asset->leftWorkThread)) << integration.name;
                EXPECT_EQ(asset->awakeCountWhenLeftWorkRan, 0) << integration.name;
                EXPECT_EQ(asset->awakeCount, 1) << integration.name;
                // Each round's manager hands out the same ID, so the object must be gone before
                // the next round begins.
                DestroySingleObject(asset);
            }
        }
        // Checked after the manager's block has closed: the object that was not integrated has
        // been discarded by then and its work dropped once, while work that ran is not dropped as
        // well.
        EXPECT_EQ(asset == nullptr ? 1 : 0, PersistTestAsset::s_LeftWorkDropped.load()) << integration.name;
        EXPECT_EQ(asset == nullptr, std::string(integration.name) == "never") << integration.name;
    }
}

TEST_F(PersistentManagerTest, IntegrationStallsAtAnUnfinishedObject)
{
    WriteAssetsFile("stall.assets", {1});
    PathNamePersistentManager manager(2);
    manager.SetSleepFunction([](double) { std::this_thread::yield(); });
    int instanceID = manager.GetInstanceIDFromPathAndFileID("stall.assets", 1);

    // Set before the reader starts, so its threaded wake-up cannot slip through before the main
    // thread is ready.
    PersistTestAsset::s_HoldThreadedAwake = true;
    std::thread reader([&] { manager.LoadObjectThreaded(instanceID); });
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Waits until the reader is held inside the threaded wake-up: the object is queued by then but
    // not finished.
    while (PersistTestAsset::s_ThreadedAwakeWaiting.load() == 0 && WithinWallClockGuard(start))
        std::this_thread::yield();
    // Permission comes from a call that blocks until the queue is empty, so it needs a thread of
    // its own while this one integrates.
    std::thread waiter([&] { manager.AllowIntegrationAndWait(); });

    LogCapture log;
    // The waiter may not have given permission yet when the loop starts, and calls before that do
    // nothing, so integration is repeated until the stall is reported.
    while (!log.Contains("Stalling Integration because ThreadAwake for object is not completed") &&
           WithinWallClockGuard(start))
    {
        manager.IntegrateThreadedObjects(1.0f);
        std::this_thread::yield();
    }
    // An unfinished object must not wake, however often integration was tried.
    EXPECT_TRUE(PersistTestAsset::s_AwakeOrder.empty());

    // Releasing the hold lets the reader finish. Joining it first means the object is complete
    // when integration is tried again.
    PersistTestAsset::s_HoldThreadedAwake = false;
    reader.join();
    while (PersistTestAsset::s_AwakeOrder.empty() && WithinWallClockGuard(start))
    {
        manager.IntegrateThreadedObjects(1.0f);
        std::this_thread::yield();
    }
    // The waiter returns once the queue is empty, so it is joined after the object has woken;
    // joining it earlier would block the thread it depends on.
    waiter.join();
    EXPECT_EQ(PersistTestAsset::s_AwakeOrder, std::vector<int>{instanceID});
}

} // namespace

#pragma once
// What the object model asks of the persistent manager: loading a stored
// object that a reference names, forgetting a destroyed object's place in its
// file, and converting references between instance IDs and file-local
// identifiers. The persistent manager implements this and installs itself when
// it is created; with none installed nothing stored can be loaded and every
// conversion gives the null reference.

#include <cstdint>
#include <vector>

class Object;

// An object reference as a serialized file stores it ("m_FileID", "m_PathID"):
// file ID 0 is the file itself, 1 to n its external references in order;
// local identifier 0 is the null reference.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int32_t localIdentifierInFile = 0;
};

// MakeObjectUnpersistent mode of object destruction: the object's entry in its
// file is marked destroyed, so it is never loaded again.
enum
{
    kMarkDestroyedInFile = 1
};

class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() {}

    // Main thread: loads, wakes and returns the object, or null.
    virtual Object* LoadObject(int instanceID) = 0;
    // Loading threads: loads the object and queues it for integration, or null.
    virtual Object* LoadObjectThreaded(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // Relative to the file being read or written.
    virtual void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                             int& instanceID) = 0;
    virtual void InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                             LocalSerializedObjectIdentifier& identifier) = 0;
    // Main thread: appends the instance IDs of the stored objects of the
    // class or a subclass in every open file, loaded or not.
    virtual void FindStoredInstanceIDsOfType(int classID, std::vector<int>& instanceIDs) {}
    // Main thread: reads the object's stored state into it again and wakes
    // it; false when it has none.
    virtual bool ReloadFromDisk(Object& object) { return false; }
};

// Null uninstalls. Set during engine start-up before any thread loads.
void SetPersistentObjectProvider(PersistentObjectProvider* provider);
PersistentObjectProvider* GetPersistentObjectProvider();

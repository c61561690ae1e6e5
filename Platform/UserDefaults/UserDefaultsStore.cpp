/*
 * Holds preferences in memory and saves them as numbered sets of changes, on the caller's thread
 * or on a writer thread. Setters update m_Entries and m_Changes under m_Mutex; TakeSnapshot swaps
 * the changes out under a new generation; WriteSnapshot applies them to m_Written under
 * m_FileMutex and replaces the file with that copy, so serializing never blocks readers.
 * m_HandOverMutex is taken before m_Mutex, and m_FileMutex is released before m_Mutex is taken.
 * The functions at the end manage one process-wide store.
 */
#include "Platform/UserDefaults/UserDefaultsStore.h"

#include "Platform/Device/Device.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
const char kStoreFileName[] = "UserDefaults.txt";
// Damaged stores kept aside, each under its own name, before giving up.
const int kSetAsideNames = 100;

std::string SystemErrorText()
{
    return strerror(errno);
}

// Renames unless the new name exists (EEXIST then): a store set aside
// earlier is never replaced by a later one.
bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL is how a file system rejects the flag; other errors, EEXIST among them, go to the
    // caller in errno. The link fallback also fails with EEXIST on a taken name, so it overwrites
    // nothing either.
    if (errno != EINVAL)
        return false;
    // A file system without the flag: a second link, then the old name goes.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

// The store's writer thread: writes the latest snapshot handed to it, one
// at a time, and keeps how the last ones went for the caller to take.
class UserDefaultsStore::Writer
{
public:
    explicit Writer(UserDefaultsStore& store) : m_Store(store), m_Thread([this] { Run(); }) {}

    // Finishes what it was handed, then ends.
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    void Hand(Snapshot snapshot)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // At most one snapshot waits. If the writer is still busy with an earlier write,
            // further saves fold into the waiting one and cost a single write together.
            if (m_HasWaiting)
                m_Waiting.Absorb(std::move(snapshot));
            else
                m_Waiting = std::move(snapshot);
            m_HasWaiting = true;
        }
        m_Wake.notify_all();
    }

    void WaitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Both flags are needed: Run clears m_HasWaiting as soon as it takes the snapshot, while
        // the write itself is still under way.
        m_Wake.wait(lock, [this] { return !m_HasWaiting && !m_Writing; });
    }

    BackgroundOutcome TakeOutcome(std::string& outError)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const BackgroundOutcome outcome = m_Outcome;
        outError = m_Error;
        // Resetting here makes an outcome reported once.
        m_Outcome = BackgroundOutcome::kNone;
        m_Error.clear();
        return outcome;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_HasWaiting || m_Stopping; });
            // Waiting work is checked before stopping, so a snapshot handed over just before
            // destruction is still written.
            if (!m_HasWaiting)
                return;
            Snapshot snapshot = std::move(m_Waiting);
            m_HasWaiting = false;
            m_Writing = true;
            // The write runs unlocked so that Hand and TakeOutcome need not wait for the disk.
            lock.unlock();
            std::string error;
            const bool written = m_Store.WriteSnapshot(snapshot, error);
            lock.lock();
            m_Writing = false;
            // A later result replaces an earlier one. A success after a failure covers both,
            // because m_Written still holds the changes of the failed write.
            m_Outcome = written ? BackgroundOutcome::kSaved : BackgroundOutcome::kFailed;
            m_Error = written ? std::string() : error;
            // Wakes threads in WaitUntilIdle; they share the condition variable with the writer,
            // hence notify_all throughout.
            m_Wake.notify_all();
        }
    }

    UserDefaultsStore& m_Store;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    Snapshot m_Waiting;
    bool m_HasWaiting = false;
    bool m_Writing = false;
    bool m_Stopping = false;
    BackgroundOutcome m_Outcome = BackgroundOutcome::kNone;
    std::string m_Error;
    // Last: it starts running once the members above exist.
    std::thread m_Thread;
};

UserDefaultsStore::UserDefaultsStore(const std::string& filePath)
    : m_FilePath(filePath), m_Dirty(false), m_KeepsUnreadableFile(false)
{
    Load();
    // The writing side starts from the same contents as the live store; from here on it receives
    // changes only.
    m_Written = m_Entries;
}

void UserDefaultsStore::Snapshot::Absorb(Snapshot&& later)
{
    // For a key in both, the later change wins, and a removal replaces a value just as a value
    // replaces a removal. firstGeneration stays, so the result still takes the earlier one's turn.
    for (auto& change : later.changes)
        changes[change.first] = std::move(change.second);
    generation = later.generation;
    beforeReplace = std::move(later.beforeReplace);
}

UserDefaultsStore::~UserDefaultsStore()
{
    // The writer ends once its writes are done; what is left is saved here.
    m_StartedWriter = nullptr;
    // m_StartedWriter is cleared before this so that the waits inside the Save below return at
    // once and do not touch the deleted writer.
    m_Writer.reset();
    Save();
}

void UserDefaultsStore::Load()
{
    // What an interrupted save left behind is never part of the store.
    unlink(GetTemporaryFilePath().c_str());

    std::string text;
    if (!ReadWholeFile(m_FilePath, text))
    {
        // A store that exists but cannot be read may hold every preference:
        // it goes aside like a damaged one, never silently replaced. (Where
        // a folder of the path is a file, there is no store.)
        if (errno != ENOENT && errno != ENOTDIR)
            SetCorruptFileAside(FormatString("it cannot be read: %s", SystemErrorText().c_str()));
        return;
    }
    std::string reason;
    // A failed parse leaves m_Entries empty, so the store starts with defaults.
    if (!ParseUserDefaults(text, m_Entries, reason))
        SetCorruptFileAside(reason);
}

void UserDefaultsStore::SetCorruptFileAside(const std::string& reason)
{
    std::string asidePath;
    bool kept = false;
    // Tries ".corrupt", then ".corrupt.1" up to ".corrupt.99". Only a taken name leads to the
    // next; another error, such as a read-only folder, would repeat for each name, so the loop
    // ends.
    for (int n = 0; n < kSetAsideNames && !kept; ++n)
    {
        asidePath = GetSetAsideFilePath(n);
        kept = MoveWithoutReplacing(m_FilePath, asidePath);
        if (!kept && errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    if (!kept)
    {
        ErrorString(FormatString("The user-defaults store %s is damaged (%s) and could not be kept aside "
                                 "(%s); the game starts with default preferences and will not save over it.",
                                 m_FilePath.c_str(), reason.c_str(), SystemErrorText().c_str()));
        // From now on TakeSnapshot refuses pending changes, while reads and setters go on working
        // in memory.
        m_KeepsUnreadableFile = true;
        return;
    }
    WarningString(FormatString("The user-defaults store %s is damaged (%s); it was kept as %s and the game "
                               "starts with default preferences.",
                               m_FilePath.c_str(), reason.c_str(), asidePath.c_str()));
}

bool UserDefaultsStore::Store(const std::string& key, const UserDefaultsValue& value)
{
    // Checked on the way in because the parser refuses a whole file over one key or text that is
    // not valid UTF-8.
    if (!IsValidUTF8(key))
        return false;
    if (value.kind == kUserDefaultsString && !IsValidUTF8(value.stringValue))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries[key] = value;
    // Recorded twice on purpose: m_Entries serves readers, m_Changes is what the next save
    // carries. Setting a key again before that save overwrites its pending change.
    Change& change = m_Changes[key];
    change.removed = false;
    change.value = value;
    m_Dirty = true;
    return true;
}

bool UserDefaultsStore::SetInt(const std::string& key, int32_t value)
{
    UserDefaultsValue entry;
    entry.kind = kUserDefaultsInt;
    entry.intValue = value;
    return Store(key, entry);
}

bool UserDefaultsStore::SetFloat(const std::string& key, float value)
{
    UserDefaultsValue entry;
    entry.kind = kUserDefaultsFloat;
    entry.floatValue = value;
    return Store(key, entry);
}

bool UserDefaultsStore::SetString(const std::string& key, const std::string& value)
{
    UserDefaultsValue entry;
    entry.kind = kUserDefaultsString;
    entry.stringValue = value;
    return Store(key, entry);
}

bool UserDefaultsStore::GetValue(const std::string& key, UserDefaultsValue& outValue) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    UserDefaultsEntries::const_iterator found = m_Entries.find(key);
    if (found == m_Entries.end())
        return false;
    outValue = found->second;
    return true;
}

bool UserDefaultsStore::HasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.count(key) != 0;
}

void UserDefaultsStore::RemoveKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Removing an absent key changes nothing and causes no write. Otherwise the removal is kept as
    // a change, since m_Written may still hold the key.
    if (m_Entries.erase(key) != 0)
    {
        Change& change = m_Changes[key];
        change.removed = true;
        change.value = UserDefaultsValue();
        m_Dirty = true;
    }
}

void UserDefaultsStore::SetBeforeReplaceHook(BeforeReplaceHook hook)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BeforeReplaceHook = std::move(hook);
}

bool UserDefaultsStore::Save(std::string& outError)
{
    WaitForBackgroundSave();
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> handOver(m_HandOverMutex);
        // False covers two cases told apart by the message: nothing pending, which counts as
        // saved, and a refusal, which does not.
        if (!TakeSnapshot(snapshot, outError))
            return outError.empty();
    }
    // Every earlier snapshot is with the writer: once it is done, this one's turn has come.
    WaitForBackgroundSave();
    return WriteSnapshot(snapshot, outError);
}

bool UserDefaultsStore::Save()
{
    std::string error;
    // A save abandoned by the hook returns false with an empty message, so nothing is logged for
    // it.
    bool saved = Save(error);
    // Logged outside the lock: a log listener may use the store.
    if (!error.empty())
        ErrorString(error);
    return saved;
}

bool UserDefaultsStore::SaveInBackground(std::string& outError)
{
    // Keeps taking and handing over in one step, so background snapshots reach the writer in
    // generation order. It also guards the creation of the writer.
    std::lock_guard<std::mutex> handOver(m_HandOverMutex);
    Snapshot snapshot;
    if (!TakeSnapshot(snapshot, outError))
        return outError.empty();
    if (!m_Writer)
    {
        m_Writer.reset(new Writer(*this));
        m_StartedWriter = m_Writer.get();
    }
    m_Writer->Hand(std::move(snapshot));
    return true;
}

void UserDefaultsStore::WaitForBackgroundSave()
{
    if (Writer* writer = m_StartedWriter.load())
        writer->WaitUntilIdle();
}

UserDefaultsStore::BackgroundOutcome UserDefaultsStore::TakeBackgroundOutcome(std::string& outError)
{
    outError.clear();
    Writer* writer = m_StartedWriter.load();
    return writer != nullptr ? writer->TakeOutcome(outError) : BackgroundOutcome::kNone;
}

bool UserDefaultsStore::TakeSnapshot(Snapshot& outSnapshot, std::string& outError)
{
    outError.clear();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return false;
    if (m_KeepsUnreadableFile)
    {
        outError = FormatString("Refusing to save the user-defaults store over %s: it could not be read, "
                                "nor kept aside.",
                                m_FilePath.c_str());
        return false;
    }
    // Numbered under m_Mutex, so generation order is the order in which the changes were taken.
    outSnapshot.generation = outSnapshot.firstGeneration = ++m_Generation;
    // The swap leaves m_Changes empty for later setters without copying. The set may itself be
    // empty when the store is dirty only because an earlier write failed.
    outSnapshot.changes.swap(m_Changes);
    outSnapshot.beforeReplace = m_BeforeReplaceHook;
    m_Dirty = false;
    return true;
}

// Parks the snapshot by its first generation, then applies parked ones for as long as the next
// number is there. With 3 applied, snapshot 5 stays parked and gives false; when 4 arrives, 4 and
// 5 are both applied and the result is true.
bool UserDefaultsStore::ApplyInOrder(Snapshot snapshot)
{
    // Read before the move below empties the snapshot.
    const uint64_t first = snapshot.firstGeneration;
    m_OutOfTurn.emplace(first, std::move(snapshot));
    for (auto next = m_OutOfTurn.begin(); next != m_OutOfTurn.end() && next->first == m_AppliedGeneration + 1;
         next = m_OutOfTurn.begin())
    {
        for (const auto& change : next->second.changes)
        {
            if (change.second.removed)
                m_Written.erase(change.first);
            else
                m_Written[change.first] = change.second.value;
        }
        // Advances to the last generation of a folded snapshot: one covering 4 to 6 makes 7 the
        // next in turn.
        m_AppliedGeneration = next->second.generation;
        m_OutOfTurn.erase(next);
    }
    return m_AppliedGeneration >= first;
}

bool UserDefaultsStore::WriteSnapshot(const Snapshot& snapshot, std::string& outError)
{
    {
        std::lock_guard<std::mutex> fileLock(m_FileMutex);
        // A snapshot taken out of turn waits for the earlier one, which then
        // writes both.
        if (!ApplyInOrder(snapshot) || m_AppliedGeneration <= m_WrittenGeneration)
            return true;
        const uint64_t applied = m_AppliedGeneration;
        if (WriteFileAtomically(m_FilePath, SerializeUserDefaults(m_Written), snapshot.beforeReplace, outError))
        {
            // Advanced only on success. After a failure it lags behind m_AppliedGeneration, so the
            // next save writes m_Written again even if it brings no changes of its own.
            m_WrittenGeneration = applied;
            return true;
        }
    }
    if (!outError.empty())
        outError = "Failed to save the user-defaults store: " + outError;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The failed changes are already in m_Written and not in m_Changes; the flag alone makes the
    // next save try again.
    m_Dirty = true;
    return false;
}

// The application's store ---------------------------------------------------

namespace
{
std::mutex s_StandardStoreMutex;
std::string s_UserDefaultsFolder;
std::unique_ptr<UserDefaultsStore> s_StandardStore;
} // namespace

void SetUserDefaultsFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_StandardStoreMutex);
    // Does not move a store that is already open; the folder is read again when the store is next
    // opened.
    s_UserDefaultsFolder = folder;
}

std::string GetUserDefaultsFolder()
{
    std::lock_guard<std::mutex> lock(s_StandardStoreMutex);
    return s_UserDefaultsFolder.empty() ? DeviceGetUserDataFolder() : s_UserDefaultsFolder;
}

UserDefaultsStore& GetStandardUserDefaults()
{
    // Fetched before locking, because GetUserDefaultsFolder takes the same mutex, which is not
    // recursive. The returned reference is valid until CloseStandardUserDefaults.
    std::string folder = GetUserDefaultsFolder();
    std::lock_guard<std::mutex> lock(s_StandardStoreMutex);
    if (!s_StandardStore)
        s_StandardStore.reset(new UserDefaultsStore(AppendPathName(folder, kStoreFileName)));
    return *s_StandardStore;
}

void CloseStandardUserDefaults()
{
    // Moved out under the lock but destroyed after it is released, so the final save's disk work
    // does not hold up other users of the mutex.
    std::unique_ptr<UserDefaultsStore> store;
    {
        std::lock_guard<std::mutex> lock(s_StandardStoreMutex);
        store = std::move(s_StandardStore);
    }
    // The destructor saves.
}

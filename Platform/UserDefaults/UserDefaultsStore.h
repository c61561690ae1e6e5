#pragma once
// The application's user-defaults store: typed values under text keys, kept in
// one file and loaded when the store opens. Changes are visible at once and
// reach the disk when the store is saved (the player saves on pause, resume
// and quit) or handed to the store's writer thread (the player's frame end),
// which saves the same way off the caller's thread. A save replaces the file
// atomically: the new contents go to a temporary file that is flushed to the
// disk and then renamed over the old one, so a crash leaves either the old
// store or the new one, never a mix; writes reach the file in the order
// their contents were taken, a newer one never replaced by an older.
// Taking a save's contents costs the caller only the changes since the last
// one: the writing side keeps its own copy of the store, applies the changes
// of each save in the order they were taken and writes that copy.
// A file that cannot be read or parsed is kept aside under another name with
// a warning, and the store starts empty; when it cannot be kept aside, saving
// over it is refused. Safe to use from any thread.

#include "Platform/UserDefaults/AtomicFile.h"
#include "Platform/UserDefaults/UserDefaultsFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class UserDefaultsStore
{
public:
    // Opens the store kept in filePath, reading it when it exists. A temporary
    // file left by an interrupted save is removed.
    explicit UserDefaultsStore(const std::string& filePath);
    // Saves pending changes.
    ~UserDefaultsStore();
    UserDefaultsStore(const UserDefaultsStore&) = delete;
    UserDefaultsStore& operator=(const UserDefaultsStore&) = delete;

    // The setters refuse (false) a key or text that is not valid UTF-8.
    bool SetInt(const std::string& key, int32_t value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);

    // False when the store has no value for the key.
    bool GetValue(const std::string& key, UserDefaultsValue& outValue) const;
    bool HasKey(const std::string& key) const;
    void RemoveKey(const std::string& key);

    // Writes pending changes, after any write handed to the writer has
    // ended; true when there were none or they are on disk.
    bool Save();
    // The same without logging: a failure's message goes to outError (empty
    // when the before-replace seam abandoned the save).
    bool Save(std::string& outError);

    // Takes the pending changes and hands them to the writer thread (started
    // on first use), returning at once; a write still waiting is replaced by
    // this newer one. False, with the reason in outError and nothing handed
    // on, when the store refuses to replace its file (see Save).
    bool SaveInBackground(std::string& outError);
    // Waits until every write handed to the writer has ended.
    void WaitForBackgroundSave();
    // How the writer's writes went since the last call: kNone when none
    // ended; kFailed, with the last failure's message in outError (empty when
    // the before-replace seam abandoned it), when the last one failed. A
    // failed write's changes stay pending for the next save.
    enum class BackgroundOutcome
    {
        kNone,
        kSaved,
        kFailed,
    };
    BackgroundOutcome TakeBackgroundOutcome(std::string& outError);

    const std::string& GetFilePath() const { return m_FilePath; }
    std::string GetTemporaryFilePath() const { return TemporaryFilePathFor(m_FilePath); }
    // Where the n-th damaged store found here is kept: ".corrupt", then
    // ".corrupt.1", ".corrupt.2"... (the first whose name is free).
    std::string GetSetAsideFilePath(int n = 0) const
    {
        return n == 0 ? m_FilePath + ".corrupt" : m_FilePath + ".corrupt." + std::to_string(n);
    }

    // Test seam: called after the temporary file is complete and flushed and
    // before it replaces the store file; returning false abandons the save
    // there, as a crash at that point would.
    void SetBeforeReplaceHook(BeforeReplaceHook hook);

private:
    class Writer;
    // A key's change: its new value, or its removal.
    struct Change
    {
        bool removed = false;
        UserDefaultsValue value;
    };
    typedef std::map<std::string, Change> Changes;
    // The changes of saves firstGeneration to generation, numbered in the
    // order taken (a save handed on before the writer took the previous one
    // joins it).
    struct Snapshot
    {
        uint64_t firstGeneration = 0;
        uint64_t generation = 0;
        Changes changes;
        BeforeReplaceHook beforeReplace;
        // Folds a later snapshot into this one.
        void Absorb(Snapshot&& later);
    };

    bool Store(const std::string& key, const UserDefaultsValue& value);
    // Under m_FileMutex: applies the snapshots that follow the last one
    // applied, in order; false until the snapshot's turn has come.
    bool ApplyInOrder(Snapshot snapshot);
    void Load();
    // Under the lock: the pending changes as a snapshot (false when there are
    // none, or when the store refuses to save, the reason in outError).
    bool TakeSnapshot(Snapshot& outSnapshot, std::string& outError);
    // Replaces the file with the snapshot unless a newer one is there; a
    // failure leaves the changes pending. Any thread.
    bool WriteSnapshot(const Snapshot& snapshot, std::string& outError);
    void SetCorruptFileAside(const std::string& reason);

    std::string m_FilePath;
    UserDefaultsEntries m_Entries;
    bool m_Dirty;
    // The store file could be neither read nor moved aside: saves must not replace it.
    bool m_KeepsUnreadableFile;
    BeforeReplaceHook m_BeforeReplaceHook;
    uint64_t m_Generation = 0;
    mutable std::mutex m_Mutex;
    // Changes since the last snapshot was taken (under m_Mutex).
    Changes m_Changes;
    // Held from taking a background snapshot to handing it to the writer, so
    // that a plain save, once it holds it, knows every earlier snapshot is
    // with the writer (and waits for it) rather than on its way.
    std::mutex m_HandOverMutex;
    // Held around each replacement of the file, never with m_Mutex after it.
    std::mutex m_FileMutex;
    uint64_t m_WrittenGeneration = 0;
    // Under m_FileMutex: the store as the snapshots applied so far left it,
    // and snapshots taken out of turn (another thread's earlier one is on
    // its way), by their first generation.
    UserDefaultsEntries m_Written;
    uint64_t m_AppliedGeneration = 0;
    std::map<uint64_t, Snapshot> m_OutOfTurn;
    std::unique_ptr<Writer> m_Writer;
    // m_Writer once made (under m_HandOverMutex), for the threads that wait on it.
    std::atomic<Writer*> m_StartedWriter{nullptr};
};

// The application's one store, in "UserDefaults.txt" of the user-defaults
// folder. The folder is a player setting; by default it is the user data
// folder (Platform/Device). Set it before the store is first used.
void SetUserDefaultsFolder(const std::string& folder);
std::string GetUserDefaultsFolder();
// Opens the store on first use.
UserDefaultsStore& GetStandardUserDefaults();
// Saves and closes the store; the next use opens it again.
void CloseStandardUserDefaults();

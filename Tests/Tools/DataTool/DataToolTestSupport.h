#pragma once
// What the tests of the data tool and of the classes it writes share: the
// class registry with the tool's classes and the program's own doubles, and
// a fixture that builds sources into a fresh folder with its own persistent
// manager and reads the files back through it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"

// Defined by each test program: binds the program's own doubles (classes
// made only for its tests) to their class IDs.
void BindDataToolTestDoubles();

// Binds the tool's classes, then the program's doubles, and builds the class
// registry. Only the first call does anything.
void EnsureDataToolClasses();
// The classes as above, then the message identifiers, the class callbacks
// and the message handler tables, quietly. Only the first call does anything.
void EnsureDataToolEngineStarted();

// A source as the tool reads it: its name for messages, and its text.
typedef std::pair<std::string, std::string> SourceText;

class DataToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the sources into Folder(); the tool's problems land in m_Errors.
    bool Build(const std::vector<SourceText>& sources);
    // The stored object at (path, local identifier), loaded on demand.
    Object* Load(const std::string& path, SInt32 localIdentifier);
    template<class T>
    T* LoadAs(const std::string& path, SInt32 localIdentifier)
    {
        return dynamic_pptr_cast<T>(Load(path, localIdentifier));
    }

    const std::string& Folder() const { return m_Folder; }
    // The names in Folder(), hidden ones included.
    std::vector<std::string> FolderContents() const;
    PersistentManager& Manager() { return *m_Manager; }
    bool ErrorsContain(const std::string& text) const;

    std::vector<std::string> m_Errors;

private:
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_Folder;
    std::string m_PreviousBasePath;
};

// Destroys every live object with a stored (positive) instance ID, so the
// next persistent manager's IDs meet no leftovers.
void DestroyStoredObjects();

/*
 * Gives the data tool's tests their shared start-up and the fixture that builds and reloads files.
 * The two Ensure functions do process-wide work behind static flags, the second running the first
 * before it initialises the classes. Each test then gets its own temporary folder, made the base
 * path, and its own persistent manager. Build writes into that folder and Load reads back through
 * the manager, so both see the same relative paths. TearDown removes the loaded objects before the
 * manager and the folder, as stored instance IDs belong to that manager.
 */
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <filesystem>

#include <stdlib.h>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/DataTool/DataBuilder.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tests/Common/LogCapture.h"

namespace fs = std::filesystem;

void EnsureDataToolClasses()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    // The tool's classes and the test doubles are bound before registration, and the class
    // registry is built last, from what was registered.
    s_Registered = true;
    BindDataToolClasses();
    BindDataToolTestDoubles();
    RegisterAllClasses();
    BuildClassRegistry();
}

void EnsureDataToolEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    // Lives to the end of the function, so it covers the whole start-up.
    LogCapture quiet;
    EnsureDataToolClasses();
    InitializeMessageIdentifiers();
    InitializeAllClasses();
    InitializeMessageHandlers();
}

void DestroyStoredObjects()
{
    // The identifiers are collected before anything is destroyed, so the search is over when the
    // set of live objects starts to change.
    std::vector<int> instanceIDs;
    Object::FindInstanceIDsOfType(ClassID(Object), &instanceIDs);
    for (int instanceID : instanceIDs)
    {
        if (instanceID > 0)
            DestroySingleObject(Object::IDToPointer(instanceID));
    }
}

// ---- DataToolTest --------------------------------------------------------------------

void DataToolTest::SetUp()
{
    EnsureDataToolClasses();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/kestrom-datatool-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    m_Folder = folderTemplate;
    // The files are opened as the player opens them: relative to the data folder.
    m_PreviousBasePath = GetBasePath();
    SetBasePath(m_Folder);
    m_Manager.reset(new PathNamePersistentManager(2));
}

void DataToolTest::TearDown()
{
    DestroyStoredObjects();
    m_Manager.reset();
    SetBasePath(m_PreviousBasePath);
    // With an error code, remove_all reports a failed removal through it instead of throwing out
    // of the teardown.
    std::error_code error;
    fs::remove_all(m_Folder, error);
}

bool DataToolTest::Build(const std::vector<SourceText>& sources)
{
    DataBuilder builder;
    for (const SourceText& source : sources)
        builder.AddSourceText(source.first, source.second);
    bool built = builder.Build(m_Folder);
    // Copied after success as well, so errors of an earlier build do not linger.
    m_Errors = builder.GetErrors();
    return built;
}

Object* DataToolTest::Load(const std::string& path, SInt32 localIdentifier)
{
    return PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier)).Resolve();
}

std::vector<std::string> DataToolTest::FolderContents() const
{
    std::vector<std::string> names;
    // Directory order is unspecified; a caller that expects several names must sort them.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Folder))
        names.push_back(entry.path().filename().string());
    return names;
}

bool DataToolTest::ErrorsContain(const std::string& text) const
{
    for (const std::string& error : m_Errors)
    {
        if (error.find(text) != std::string::npos)
            return true;
    }
    return false;
}

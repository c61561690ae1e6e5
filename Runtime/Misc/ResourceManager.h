#pragma once
// Named access to assets that no scene references directly.
//
// BuiltinResourceManager: the fixed table of the engine's own assets
// (default shaders, font, primitive meshes, default materials and textures,
// the GUI skin) that live at fixed local identifiers of the builtin resource
// file, looked up by file name and exact class ID.
//
// ResourceManager: the global manager (manager context index 14) whose one
// serialized field maps names to asset references.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// One row of the builtin table.
struct BuiltinResourceEntry
{
    const char* name;  // a constant of the table, never owned
    int classID;       // -1 for a class name the registry does not know
    int localIdentifier;
    int instanceID;    // reserved with the persistent manager when the row was added
};

class BuiltinResourceManager
{
public:
    BuiltinResourceManager() : m_Built(false) {}

    // Registers every row of the table, then sorts it. Once, from engine
    // graphics start-up.
    void InitializeResources();
    // Appends one row; the name must outlive the table.
    void RegisterResource(int localIdentifier, const char* name, const char* className);

    // The resource of exactly that class and name (loaded on first use), or
    // null: silently for an unknown row, with an error when the row's object
    // cannot be loaded or has another class.
    Object* GetResource(int classID, const std::string& name);

    const std::string& GetResourcePath() const { return m_ResourcePath; }
    bool IsBuilt() const { return m_Built; }
    const std::vector<BuiltinResourceEntry>& GetResources() const { return m_Resources; }

private:
    std::vector<BuiltinResourceEntry> m_Resources;
    std::string m_ResourcePath;
    bool m_Built;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// Lookups of one class each (21 Material, 43 Mesh, 48 Shader); the classes
// live in the subsystems that call these and cast the result.
Object* GetBuiltinMaterial(const std::string& name);
Object* GetBuiltinMesh(const std::string& name);
Object* GetBuiltinShader(const std::string& name);

// The same for any class T of the table.
template<class T>
T* GetBuiltinResource(const std::string& name)
{
    return static_cast<T*>(GetBuiltinResourceManager().GetResource(T::GetClassIDStatic(), name));
}

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Names compared as byte strings; equal names keep their stored order.
    typedef std::multimap<std::string, PPtr<Object>> Container;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The asset garbage collector keeps the manager without following its references.
    bool ShouldSkipReferenceTracking() const override { return true; }

    const Container& GetContainer() const { return m_Container; }

protected:
    ~ResourceManager() override;

private:
    Container m_Container;
};

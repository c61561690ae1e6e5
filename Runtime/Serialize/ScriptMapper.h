#pragma once
// ScriptMapper: the global settings manager (manager context index 4) that
// finds the build's shaders by name. Shaders enter it only through its
// serialized table; names that older projects gave the standard shaders are
// translated once through a fixed alias table.
//
// The shader class lives in a subsystem above this one, so shaders are held
// and returned as objects of class 48; the shader code casts them.

#include <map>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A reference to a shader, compared by instance ID. Followed, it gives an
// object of class 48 (or derived from it), else null.
class ShaderReference
{
public:
    ShaderReference() : m_InstanceID(0) {}
    explicit ShaderReference(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    static int GetReferencedClassID() { return ClassID(Shader); }
    // "PPtr<Shader>".
    static const char* GetTypeString();

    Object* Resolve() const;
    bool operator<(const ShaderReference& other) const { return m_InstanceID < other.m_InstanceID; }
    bool operator==(const ShaderReference& other) const { return m_InstanceID == other.m_InstanceID; }

private:
    int m_InstanceID;
};

template<>
struct SerializeTraits<ShaderReference> : SerializeTraitsForReference<ShaderReference>
{
    static const char* GetTypeString() { return ShaderReference::GetTypeString(); }
};

// Shaders with their names. The serialized side maps each shader to its one
// name; the name index, rebuilt after every read, lists the shaders of each
// name in instance-ID order.
class NameToObjectMap
{
public:
    typedef std::map<ShaderReference, std::string> ObjectToName;
    typedef std::multimap<std::string, ShaderReference> NameToObject;

    explicit NameToObjectMap(Object* owner) : m_Owner(owner) {}

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The last loadable shader of the name that is not hidden as an internal
    // resource (hide flags 1, 4 and 8 all set); such a shader only when it
    // comes before every other one. Null when the name has no loadable shader.
    Object* Find(const std::string& name) const;
    // Erases every name of the shader, then the shader's own entry; true
    // when a name was erased.
    bool Remove(int instanceID);

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

private:
    void RebuildNameIndex();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    Object* m_Owner;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode);

    bool ShouldSkipReferenceTracking() const override { return true; }

    // The shader of that name, or of the current name an old name stands
    // for; null when neither has one.
    Object* FindShader(const std::string& name);
    // For a destroyed shader that belongs to no file; true when one of its
    // names was erased.
    bool RemoveShader(Object* shader);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }

protected:
    ~ScriptMapper() override;

private:
    NameToObjectMap m_Shaders;
};

// The current name an old shader name stands for, or null.
const char* FindShaderAlias(const std::string& oldName);

// The manager of context index 4; its absence (a main data file without
// one) is reported, and null returned.
ScriptMapper* GetScriptMapper();
// The same, silently, for callers that cope with its absence.
ScriptMapper* GetScriptMapperPtr();

#pragma once
// MonoScript: the asset (class 115) that names one managed class by name,
// namespace and assembly. Loading it binds the class, classifies it (the
// script type) and builds the method cache that every script component of
// the class shares: the methods of the fixed engine callbacks and of every
// engine message scripts receive, each validated once for its parameters,
// each with its compiled entry. Nothing on a per-frame path looks a method
// up by name.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/TextAsset.h"

// Slots of the built-in callbacks; engine message m follows at kScriptMessageSlotsStart + m.
enum ScriptMethodSlot
{
    kScriptUpdate = 0,
    kScriptLateUpdate = 1,
    kScriptFixedUpdate = 2,
    kScriptAwake = 3,
    kScriptPlainStart = 4,  // "Start" when it is no coroutine
    kScriptPlainMain = 5,   // "Main" when it is no coroutine
    kScriptOnRenderObject = 6,
    kScriptOnEnable = 7,
    kScriptOnDisable = 8,
    kScriptOnDisableInternal = 9,
    kScriptStart = 10,  // "Start", coroutine or not
    kScriptMain = 11,   // "Main", coroutine or not
    kScriptOnRenderImage = 12,
    kScriptOnDrawGizmos = 13,
    kScriptOnGUI = 14,
    kScriptOnValidate = 15,
    kScriptOnSerializeNetworkView = 16,
    kScriptOnNetworkInstantiate = 17,
    kScriptOnDestroy = 18,
    kScriptMessageSlotsStart = 19,
};

// What the bound class is (ScriptKind in ScriptComponentServices.h names some).
enum ScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotDerived = 2,
    kScriptTypeEditorScriptableObject = 3,
    kScriptTypeClassNotFound = 4,
    kScriptTypeClassIsAbstract = 5,
};

// Types 0, 1 and 3 can have instances; 1 and 3 live without a game object.
inline bool IsInstantiableScriptType(int type)
{
    return type == kScriptTypeMonoBehaviour || type == kScriptTypeScriptableObject ||
           type == kScriptTypeEditorScriptableObject;
}
inline bool IsScriptableObjectType(int type)
{
    return type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject;
}

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<MonoMethod*> MethodCache;
    // Per slot, whether its method (parameterless, returning nothing) may be
    // called through the engine's direct call of it.
    typedef std::vector<bool> DirectCallSlots;
    // Name to method, the most derived declaration of each name.
    typedef std::map<std::string, MonoMethod*, std::less<>> MethodMap;

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);

    // Binds the class unless the load already did on the loading thread.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool IsScriptComponent() const override { return true; }

    // Looks the class up through the script manager and builds the cache.
    void Rebuild();
    // False when the class is missing, abstract or of the wrong kind (the
    // script type says which).
    bool BuildMethodCache(MonoClass* klass);
    // Null without a bound class or without an instance method of that name.
    MonoMethod* FindMethod(const char* name) const;

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const MethodCache& GetMethodCache() const { return m_MethodCache; }
    const DirectCallSlots& GetDirectCallSlots() const { return m_DirectCallSlots; }
    const MethodMap& GetMethodMap() const { return m_MethodMap; }
    // The interest bits (GameObject's kHas... flags) of the class's message
    // methods, found once when the method map is built: an object asks its
    // components for them on every component it gains or loses.
    const int& GetSupportedMessages() const { return m_SupportedMessages; }

    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    // The namespace, ".", and the class name; the class name alone without namespace.
    std::string GetScriptFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    void SetClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    void SetEditorScript(bool isEditorScript) { m_IsEditorScript = isEditorScript; }

protected:
    // Components of this script lose their instances first.
    ~MonoScript() override;

private:
    void ClearCache();
    int Classify(MonoClass* klass) const;
    void BuildMethodMap(MonoClass* klass);
    // Hands the names of the methods with the RPC attribute to the network
    // layer's hook, when it installed one.
    void RegisterRPCNames() const;
    void FillBuiltinSlots();
    void FillMessageSlots();
    void StoreSlot(size_t slot, MonoMethod* method);

    SInt32 m_ExecutionOrder;
    UInt32 m_PropertiesHash;
    MonoClass* m_Class;
    MethodCache m_MethodCache;
    DirectCallSlots m_DirectCallSlots;
    MethodMap m_MethodMap;
    int m_SupportedMessages = 0;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

// A script made at run time for a class that has none: bound to the class,
// named after its assembly's full display name, known to the script manager.
MonoScript* CreateScriptForClass(MonoClass* klass);

// ---- Method searches over a class and its bases ---------------------------------------------

// The first instance method whose name ends with the suffix (an explicit
// interface implementation carries the interface name in front).
MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix);
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name);
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);
// Whether the method's custom attributes include the attribute class.
bool MethodHasAttribute(MonoMethod* method, MonoClass* attribute);

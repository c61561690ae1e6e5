/*
 * Binds a script asset to its managed class and prepares the methods that the engine will call on
 * it. A load stores only names; Rebuild turns them into a class, and BuildMethodCache classifies
 * it, collects its instance methods by name, reports RPC names and fills one slot per built-in
 * callback and engine message. A method whose parameters do not fit is logged against the script
 * and its slot stays null, so later calls need no lookup or check. The steps depend on each other:
 * the slot filling reads the method map, and the map is built only for instantiable classes. The
 * searches at the end work on a class directly and use no script's cache.
 */
#include "Runtime/Mono/MonoScript.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Indexed by ScriptMethodSlot, so the order here must follow that enum. "Start" and "Main" stand
// twice: slots 4 and 5 take only the plain form, slots 10 and 11 take the coroutine form as well.
const char* const kBuiltinMethodNames[kScriptMessageSlotsStart] = {
    "Update",           "LateUpdate",  "FixedUpdate",       "Awake",       "Start",
    "Main",             "OnRenderObject", "OnEnable",       "OnDisable",   "OnDisableINTERNAL",
    "Start",            "Main",        "OnRenderImage",     "OnDrawGizmos", "OnGUI",
    "OnValidate",       "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy",
};

// Pseudo class IDs of message parameters that are no engine class.
enum
{
    // Also the lower bound of the pseudo IDs: CheckMessageMethod asks for a class name only for
    // IDs below this one, so a new pseudo ID has to be larger.
    kParameterInt = 100000,
    kParameterBool = 100001,
    kParameterFloat = 100002,
    kParameterAnyObject = 100003,
    kParameterCollision = 100004,
};

// The abstract bit of the type attributes. Interfaces and static classes carry it too, so they are
// classified as abstract as well.
const int kTypeAttributeAbstract = 0x80;

// The instance ID ties the log entry to the script asset, not to a component that uses it.
void LogScriptError(const std::string& message, const Object& script)
{
    LogAssertMessageString(message, 0, __FILE__, __LINE__, kLogModeScriptClassProblem, script.GetInstanceID());
}

// The receiver is not counted: an instance method "void Update()" gives 0.
int GetParameterCount(MonoMethod* method)
{
    return static_cast<int>(mono_signature_get_param_count(mono_method_signature(method)));
}

// The parameter classes of a method, in order.
std::vector<MonoType*> GetParameterTypes(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    // The runtime keeps its position in the iterator; it has to start as null, and a null type
    // ends the walk.
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        types.push_back(type);
    return types;
}

// The class must match exactly: a method returning the generic IEnumerator is not taken for one
// returning the plain IEnumerator. A null class gives false, so without the enumerator class no
// method counts as a coroutine.
bool ReturnsClass(MonoMethod* method, MonoClass* klass)
{
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    return klass != nullptr && returnType != nullptr && mono_class_from_mono_type(returnType) == klass;
}

bool ReturnsVoid(MonoMethod* method)
{
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    return returnType != nullptr && mono_type_get_type(returnType) == MONO_TYPE_VOID;
}

// A parameter of class System.Object or of a base (or interface) of expected.
bool AcceptsParameter(MonoType* parameter, MonoClass* expected)
{
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    if (parameterClass == mono_get_object_class())
        return true;
    // The direction matters: the expected class has to derive from the parameter's class, because
    // the engine passes an object of the expected class. The last argument lets interfaces count.
    // When the expected class is null, only System.Object passes.
    return expected != nullptr && mono_class_is_subclass_of(expected, parameterClass, true);
}

// Both checks end the same way; the middle line names what was wrong.
bool RejectCallback(MonoMethod* method, const std::string& reason, const Object& script)
{
    LogScriptError(FormatString("Script error: %s.\n", mono_method_get_name(method)) + reason +
                       "The function will be ignored.",
                   script);
    // Always false, so that a check can return this call directly as its verdict.
    return false;
}

// Exactly one parameter is required; unlike an engine message, these callbacks may not leave it
// out.
bool CheckOneParameter(MonoMethod* method, MonoClass* expected, const Object& script)
{
    std::vector<MonoType*> parameters = GetParameterTypes(method);
    if (parameters.size() != 1)
        return RejectCallback(method, "The function must have exactly 1 parameter.\n", script);
    if (!AcceptsParameter(parameters[0], expected))
        return RejectCallback(method, "The function parameter has to be of type: " + GetClassName(expected) + "\n",
                              script);
    return true;
}

// The order of the parameters counts: each one is checked against the expected class in its own
// position.
bool CheckTwoParameters(MonoMethod* method, MonoClass* first, MonoClass* second, const Object& script)
{
    std::vector<MonoType*> parameters = GetParameterTypes(method);
    if (parameters.size() != 2)
        return RejectCallback(method, "The function must have exactly 2 parameters.\n", script);
    if (!AcceptsParameter(parameters[0], first) || !AcceptsParameter(parameters[1], second))
        return RejectCallback(method,
                              "The function parameters have to of type: " + GetClassName(first) + " and " +
                                  GetClassName(second) + "\n",
                              script);
    return true;
}

// Whether a method may receive the message: no parameter, or one the
// message's parameter converts to.
bool CheckMessageMethod(MonoMethod* method, const MessageIdentifier& message, const Object& script)
{
    std::string prefix = std::string("Script error: ") + message.messageName + "\n";
    const char* suffix = "The message will be ignored.";
    std::vector<MonoType*> parameters = GetParameterTypes(method);
    if (parameters.size() > 1)
    {
        LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, script);
        return false;
    }
    // Accepted before the message's own parameter is looked at, so a script may declare "void
    // OnCollisionEnter()" and leave out the collision it does not need.
    if (parameters.empty())
        return true;
    // 0 stands for a message that carries nothing, and any parameter is then an error. -1 means
    // that no class ID describes the parameter, and only the script parameter name can match.
    int expectedID = message.parameterClassID;
    if (expectedID == 0)
    {
        LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, script);
        return false;
    }

    // A parameter named by the message is tried first, by comparing classes and not names: a
    // script's own class of the same name in another namespace does not match.
    MonoClass* parameterClass = mono_class_from_mono_type(parameters[0]);
    const char* scriptParameter = message.scriptParameterName;
    MonoManager* manager = GetMonoManagerPtr();
    if (scriptParameter != nullptr && manager != nullptr && manager->GetEngineImage() != nullptr &&
        parameterClass == mono_class_from_name(manager->GetEngineImage(), "KestromEngine", scriptParameter))
        return true;

    std::string expectedName = scriptParameter != nullptr ? scriptParameter : "";
    // For -1 this whole block is skipped, the System.Object case included, and the type codes
    // below cannot match either. The only class accepted for such a message is the named one
    // above.
    if (expectedID != -1)
    {
        // System.Object takes whatever the message carries, also a number or a bool.
        if (parameterClass == mono_get_object_class())
            return true;
        // The collision class is compared with the manager's common class and has no engine class
        // ID to look up; its name for the error text is therefore set by hand.
        if (expectedID == kParameterCollision)
        {
            MonoClass* collision = manager != nullptr ? manager->GetCommonClasses().collision : nullptr;
            if (collision != nullptr && parameterClass == collision)
                return true;
            expectedName = "Collision";
        }
        else
        {
            // -1 here means that the parameter's class is no engine class; it must not reach the
            // derivation test. kParameterAnyObject accepts whatever class the parameter has.
            int parameterClassID = ScriptingClassToClassID(parameterClass);
            if ((parameterClassID != -1 && Object::IsDerivedFromClassID(parameterClassID, expectedID)) ||
                expectedID == kParameterAnyObject)
                return true;
            if (expectedID < kParameterInt)
                expectedName = Object::ClassIDToString(expectedID);
        }
    }
    // The primitives are told apart by type code, without conversion: for kParameterFloat a
    // "float" parameter (R4) passes, while "double" or "int" is rejected and logged.
    int typeCode = mono_type_get_type(parameters[0]);
    if ((typeCode == MONO_TYPE_BOOLEAN && expectedID == kParameterBool) ||
        (typeCode == MONO_TYPE_I4 && expectedID == kParameterInt) ||
        (typeCode == MONO_TYPE_R4 && expectedID == kParameterFloat))
        return true;
    LogScriptError(prefix + "This message parameter has to be of type: " + expectedName + "\n" + suffix, script);
    return false;
}

// Walks from the class up to its last base and returns the first match, so a derived declaration
// hides one in a base. The matcher is a plain function pointer: the lambdas passed in cannot
// capture, which is why the text travels as an argument.
MonoMethod* FindInHierarchy(MonoClass* klass, bool (*matches)(MonoMethod*, const char*), const char* text)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (matches(method, text))
                return method;
        }
    }
    return nullptr;
}

bool IsStatic(MonoMethod* method)
{
    // The second argument would receive the implementation flags, which are not needed here.
    return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
}

} // namespace

// ---- Life -------------------------------------------------------------------------------------

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : TextAsset(allocator, mode), m_ExecutionOrder(0), m_PropertiesHash(0), m_Class(nullptr),
      m_ScriptType(kScriptTypeNotInitialized), m_IsEditorScript(false)
{
}

// The body runs before the members are destroyed, so the class and the method cache are still
// intact while the components of this script let go of their instances.
MonoScript::~MonoScript()
{
    ReleaseBehavioursOfScript(*this);
}

// Stores the names and settings only. The class pointer, the script type and the caches belong to
// the running program and are made again from the names after each load. A new field that Classify
// or Rebuild reads has to be transferred here, or it is lost on loading.
template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text of a text asset is not stored for scripts.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The base class goes first, so its part is complete before the class is bound.
    Super::AwakeFromLoad(mode);
    // Bit 2: the loading thread already bound it.
    if ((mode & 2) == 0)
        Rebuild();
}

// Binds away from the main thread. Whatever Rebuild reaches, such as the RPC name hook and the
// error log, can therefore run on the loading thread too.
void MonoScript::AwakeFromLoadThreaded()
{
    Rebuild();
}

// Changes the names only. An existing binding keeps its old class and methods until the next
// Rebuild.
void MonoScript::SetClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

// Namespace "Game" with class "Player" gives "Game.Player"; without a namespace the result is
// "Player".
std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// ---- Binding ------------------------------------------------------------------------------------

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClass(m_ClassName.c_str(), m_Namespace.c_str(),
                                                                  m_AssemblyName.c_str())
                                          : nullptr;
    // Called with null as well: that drops the old binding and sets the script type to
    // kScriptTypeClassNotFound, so a failed lookup leaves no stale methods behind.
    BuildMethodCache(klass);
}

// Frees no methods, since the pointers belong to the runtime. The script type is left alone;
// BuildMethodCache sets it on every path after this call. References into the caches that a getter
// handed out lose their contents here.
void MonoScript::ClearCache()
{
    m_MethodCache.clear();
    m_DirectCallSlots.clear();
    m_MethodMap.clear();
    m_SupportedMessages = 0;
    m_Class = nullptr;
}

// Reads m_IsEditorScript, so that flag has to be set before the class is bound; changing it later
// does not reclassify the script.
int MonoScript::Classify(MonoClass* klass) const
{
    // Tested before the base classes: an abstract class derived from the behaviour class yields 5,
    // not 0, and gets no method cache.
    if ((mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0)
        return kScriptTypeClassIsAbstract;
    MonoManager* manager = GetMonoManagerPtr();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    int type = kScriptTypeNotDerived;
    if (common != nullptr && common->monoBehaviour != nullptr &&
        mono_class_is_subclass_of(klass, common->monoBehaviour, true))
        type = kScriptTypeMonoBehaviour;
    else if (common != nullptr && common->scriptableObject != nullptr &&
             mono_class_is_subclass_of(klass, common->scriptableObject, true))
        type = kScriptTypeScriptableObject;
    // In an editor script only a scriptable object stays usable. A behaviour class turns from 0
    // into 2 (not derived) and so cannot be instantiated.
    if (m_IsEditorScript)
        type = type == kScriptTypeScriptableObject ? kScriptTypeEditorScriptableObject : kScriptTypeNotDerived;
    return type;
}

// Starts from an empty cache each time, so it can be called again for another class. When it
// returns false the slot vectors are empty and not filled with nulls, so a caller must check the
// script type before it indexes them. An abstract or underived class still stays bound as m_Class.
bool MonoScript::BuildMethodCache(MonoClass* klass)
{
    ClearCache();
    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return false;
    }
    m_Class = klass;
    m_ScriptType = Classify(klass);
    if (!IsInstantiableScriptType(m_ScriptType))
        return false;

    // The map comes first because the RPC names and both fill steps read it. The vectors get their
    // full size before the filling, as StoreSlot writes by index without growing them.
    BuildMethodMap(klass);
    RegisterRPCNames();
    // With 60 registered messages there are 19 + 60 = 79 slots, and message 5 has slot 24. The
    // size is fixed here: a message registered later has no slot until the script is rebuilt.
    size_t slotCount = kScriptMessageSlotsStart + static_cast<size_t>(GetMessageHandler().GetMessageCount());
    m_MethodCache.assign(slotCount, nullptr);
    m_DirectCallSlots.assign(slotCount, false);
    FillBuiltinSlots();
    FillMessageSlots();
    return true;
}

void MonoScript::BuildMethodMap(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* engineBehaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    // Stops below the engine's behaviour class, whose own methods must not look like callbacks of
    // the script. A scriptable object never meets that class, so its walk goes on through all its
    // bases.
    for (; klass != nullptr && klass != engineBehaviour; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            // emplace never replaces an entry. As the walk goes from derived to base, an "Update"
            // in the script's class wins over one in its parent. Of several overloads in one class
            // only the first one listed is kept.
            if (!IsStatic(method))
                m_MethodMap.emplace(mono_method_get_name(method), method);  // the derived one stays
        }
    }
    // These bits depend on the name alone. A method with wrong parameters still sets its bit,
    // although FillMessageSlots later rejects it and leaves the slot null.
    auto has = [this](const char* name) { return m_MethodMap.find(name) != m_MethodMap.end(); };
    m_SupportedMessages = 0;
    // Enter and exit share one bit, so either method is enough to set it.
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        m_SupportedMessages |= kHasCollisionEnterExit;
    if (has("OnCollisionStay"))
        m_SupportedMessages |= kHasCollisionStay;
    if (has("OnWillRenderObject"))
        m_SupportedMessages |= kHasOnWillRenderObject;
}

// Runs on every successful build, so the hook can get the same name again after a rebuild or from
// another script. The text belongs to the method map and lives until the next ClearCache; a hook
// that keeps it longer needs a copy.
void MonoScript::RegisterRPCNames() const
{
    RPCNameRegistrationHook hook = GetRPCNameRegistrationHook();
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* rpc = manager != nullptr ? manager->GetCommonClasses().rpc : nullptr;
    if (hook == nullptr || rpc == nullptr)
        return;
    for (const auto& entry : m_MethodMap)
        if (MethodHasAttribute(entry.second, rpc))
            hook(entry.first.c_str());
}

// Tries each fixed callback once; a missing method leaves its slot null. "void Start()" fills
// slots 4 and 10, while "IEnumerator Start()" fills only slot 10. A "Start" with a parameter is
// rejected for both slots and so logged twice.
void MonoScript::FillBuiltinSlots()
{
    MonoManager* manager = GetMonoManagerPtr();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    MonoClass* enumerator = common != nullptr ? common->iEnumerator : nullptr;
    for (int slot = 0; slot < kScriptMessageSlotsStart; ++slot)
    {
        const char* name = kBuiltinMethodNames[slot];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;
        bool valid = true;
        // The callbacks with parameters have their own signatures. This one may take the bit
        // stream alone or the stream and the message info; any count other than 1 goes to the
        // two-parameter check, which logs the mismatch.
        if (slot == kScriptOnSerializeNetworkView)
            valid = GetParameterCount(method) == 1
                        ? CheckOneParameter(method, common ? common->bitStream : nullptr, *this)
                        : CheckTwoParameters(method, common ? common->bitStream : nullptr,
                                             common ? common->networkMessageInfo : nullptr, *this);
        else if (slot == kScriptOnNetworkInstantiate)
            valid = CheckOneParameter(method, common ? common->networkMessageInfo : nullptr, *this);
        else if (slot == kScriptOnRenderImage)
            valid = CheckTwoParameters(method, common ? common->renderTexture : nullptr,
                                       common ? common->renderTexture : nullptr, *this);
        else if (GetParameterCount(method) != 0)
        {
            LogScriptError(std::string("Script error: ") + name + "() can not take parameters.", *this);
            valid = false;
        }
        else if (ReturnsClass(method, enumerator))
        {
            // Only slots 10 and 11 may hold a coroutine.
            bool mayBeCoroutine = slot == kScriptStart || slot == kScriptMain;
            // Slots 4 and 5 skip a coroutine silently, because slot 10 or 11 takes the same
            // method. For the other slots, such as "IEnumerator Update()", it is an error and is
            // logged.
            if (!mayBeCoroutine && slot != kScriptPlainStart && slot != kScriptPlainMain)
                LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.", *this);
            valid = mayBeCoroutine;
        }
        if (valid)
            StoreSlot(slot, method);
    }
}

// Engine message 0 goes to slot 19, message 1 to slot 20, and so on. IDs without a message,
// messages not sent to scripts and rejected methods leave null slots, so the index stays a plain
// offset from the message ID.
void MonoScript::FillMessageSlots()
{
    const MessageHandler& handler = GetMessageHandler();
    for (int messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
    {
        const MessageIdentifier* message = handler.MessageIDToMessageIdentifier(messageID);
        if (message == nullptr || !message->HasOption(MessageIdentifier::kSendToScripts))
            continue;
        MonoMethod* method = FindMethod(message->messageName);
        if (method != nullptr && CheckMessageMethod(method, *message, *this))
            StoreSlot(kScriptMessageSlotsStart + messageID, method);
    }
}

// Keeps both vectors in step, so slots should be set only through here. "void Update()" is marked
// for the direct call; "IEnumerator Start()" and "void OnCollisionEnter(Collision c)" are not.
void MonoScript::StoreSlot(size_t slot, MonoMethod* method)
{
    m_MethodCache[slot] = method;
    // A parameterless void method is called through its direct call, which
    // skips the reflective invoke. Others go through the runtime's invoke.
    m_DirectCallSlots[slot] = GetParameterCount(method) == 0 && ReturnsVoid(method);
}

// Sees only what BuildMethodMap collected: no static methods, one overload per name, and nothing
// for a class that cannot be instantiated. The map's transparent comparison takes the C string
// without building a std::string.
MonoMethod* MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr)
        return nullptr;
    MethodMap::const_iterator found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

// ---- Scripts made at run time -------------------------------------------------------------------

bool MethodHasAttribute(MonoMethod* method, MonoClass* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return false;
    // The runtime hands over this list and the caller has to free it; null means that the method
    // has no attributes. The answer is taken before the list is freed.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute);
    mono_custom_attrs_free(attributes);
    return has;
}

// Does not look for an existing script of the class: each call produces a new object, so a caller
// that wants one script per class has to search first.
MonoScript* CreateScriptForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, nullptr, CreateNormal));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    // The assembly's full display name: "Name, Version=..., Culture=..., PublicKeyToken=...".
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    MonoAssemblyName* assemblyName = assembly != nullptr ? mono_assembly_get_name(assembly) : nullptr;
    std::string displayName;
    if (assemblyName != nullptr)
    {
        // The caller owns this text, so it is copied into the string and then given back through
        // the runtime's own free function.
        char* text = mono_stringify_assembly_name(assemblyName);
        displayName = text != nullptr ? text : "";
        mono_free(text);
    }
    // The names and the editor flag have to be in place before AwakeFromLoad below, because the
    // lookup and the classification read them.
    script->SetClass(mono_class_get_name(klass), mono_class_get_namespace(klass), displayName);
    script->SetEditorScript(false);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AddScript(MonoScriptPPtr::FromInstanceID(script->GetInstanceID()));
    script->AwakeFromLoad(kAwakeFromCopy);
    return script;
}

// ---- Method searches ----------------------------------------------------------------------------

MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix)
{
    // The walk includes the engine's and the class library's base classes, which a script's method
    // map may leave out.
    return FindInHierarchy(
        klass,
        [](MonoMethod* method, const char* wanted) {
            if (IsStatic(method))
                return false;
            // "System.Collections.IEnumerator.MoveNext" has 39 characters and "MoveNext" has 8, so
            // the comparison starts at 31. The size test keeps that subtraction from wrapping
            // around for names shorter than the suffix. "TryMoveNext" would match as well.
            std::string name = mono_method_get_name(method);
            size_t length = std::char_traits<char>::length(wanted);
            return name.size() >= length && name.compare(name.size() - length, length, wanted) == 0;
        },
        suffix);
}

// Overloads with parameters are passed over, so the parameterless one is found even when it is
// listed later or stands in a base class.
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name)
{
    return FindInHierarchy(
        klass,
        [](MonoMethod* method, const char* wanted) {
            return !IsStatic(method) && GetParameterCount(method) == 0 &&
                   std::char_traits<char>::compare(mono_method_get_name(method), wanted,
                                                   std::char_traits<char>::length(wanted) + 1) == 0;
        },
        name);
}

// Has its own loop because the matcher of FindInHierarchy cannot carry the isStatic flag. The
// parameters are not compared: among overloads the first one listed in the most derived class is
// returned, and a caller that needs a certain signature must check it.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (IsStatic(method) == isStatic && std::string(mono_method_get_name(method)) == name)
                return method;
        }
    }
    return nullptr;
}

/*
 * Answers the component rules' questions about scripts, managed classes and behaviours by passing
 * them on to MonoScript, the script manager and the Mono runtime. Classes cross this border as
 * opaque pointers, which the small casts at the top turn into runtime classes and back. The
 * service object keeps no data of its own; results come from the script's binding, from the
 * runtime or from the component at the time of the call. InstallMonoScriptComponentServices has to
 * run before the component rules can reach any of it.
 */
#include "Runtime/Mono/MonoScriptComponentServices.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/object.h>

#include "Runtime/Misc/ScriptComponentServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{

// The component rules hold managed classes as an opaque type.
MonoClass* ToMonoClass(ScriptingClass* scriptingClass)
{
    return reinterpret_cast<MonoClass*>(scriptingClass);
}

// Only the type of the pointer changes, so null stays null and a script without a bound class is
// reported as a null class.
ScriptingClass* ToScriptingClass(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}

// An unchecked cast: the caller has to pass a MonoScript, as nothing here tests the object's
// class.
MonoScript& AsScript(Object& script)
{
    return static_cast<MonoScript&>(script);
}

// Unchecked as well: the component must be a MonoBehaviour.
MonoBehaviour& AsBehaviour(Kestrom::Component& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour);
}

class MonoScriptComponentServices : public ScriptComponentServices
{
public:
    // Hands out the ScriptType number unchanged, 4 for a class that was not found for instance, so
    // the kinds on the other side must keep the same values.
    int GetScriptKind(Object& script) override { return AsScript(script).GetScriptType(); }
    bool IsEditorScript(Object& script) override { return AsScript(script).IsEditorScript(); }
    ScriptingClass* GetScriptClass(Object& script) override { return ToScriptingClass(AsScript(script).GetClass()); }

    Object* FindScriptByClassName(const std::string& className) override
    {
        // Without a manager there are no scripts to search, and the answer is null as for an
        // unknown name.
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    }

    Object* FindScriptByClass(ScriptingClass* scriptingClass) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->FindScriptByClass(ToMonoClass(scriptingClass)) : nullptr;
    }

    int GetClassAttributes(ScriptingClass* scriptingClass) override
    {
        // The raw attribute bits, in which 0x80 marks an abstract class. The class must not be
        // null.
        return static_cast<int>(mono_class_get_flags(ToMonoClass(scriptingClass)));
    }

    bool IsGenericClass(ScriptingClass* scriptingClass) override
    {
        // Both tests are needed: "List`1" is caught by its name, while the Enumerator nested in an
        // instantiated List has no arity in its own name and is caught by its type code.
        MonoClass* klass = ToMonoClass(scriptingClass);
        // A definition's name carries its arity ("List`1"); an instantiation is a generic instance type.
        return std::strchr(mono_class_get_name(klass), '`') != nullptr ||
               mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
    }

    std::string GetClassName(ScriptingClass* scriptingClass) override
    {
        // The leading colons are needed, since the member of the same name hides the free function
        // here.
        return ::GetClassName(ToMonoClass(scriptingClass));
    }

    std::string GetClassNamespace(ScriptingClass* scriptingClass) override
    {
        // A null class and a class outside any namespace both give an empty text.
        return scriptingClass != nullptr ? mono_class_get_namespace(ToMonoClass(scriptingClass)) : "";
    }

    bool IsSameOrSubclass(ScriptingClass* scriptingClass, ScriptingClass* parent) override
    {
        return ::IsSameOrSubclass(ToMonoClass(scriptingClass), ToMonoClass(parent));
    }

    ScriptingClass* ClassIDToManagedClass(int classID) override
    {
        return ToScriptingClass(GetScriptingClassForClassID(classID));
    }

    // The managed side reads the class's requirement attributes; a null
    // answer (or a failed call, logged) gives no list.
    bool GetRequiredComponentTypes(ScriptingClass* scriptingClass, std::vector<ScriptingClass*>& outTypes) override
    {
        MonoClass* klass = ToMonoClass(scriptingClass);
        MonoManager* manager = GetMonoManagerPtr();
        if (klass == nullptr || manager == nullptr)
            return false;
        // The managed method expects a System.Type, so the class is wrapped in its reflection
        // object. A reference argument goes into the array as the object pointer itself.
        void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))};
        MonoArray* types =
            reinterpret_cast<MonoArray*>(MonoCallMethod(manager->GetCommonClasses().getRequiredComponents, arguments));
        if (types == nullptr)
            return false;
        uintptr_t count = mono_array_length(types);
        // Appends to outTypes without clearing it. A null element stays as a null entry, so the
        // caller has to expect nulls in the list. An empty array adds nothing and still returns
        // true.
        for (uintptr_t i = 0; i < count; ++i)
        {
            MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
            outTypes.push_back(type != nullptr ? ToScriptingClass(mono_class_from_mono_type(mono_reflection_type_get_type(type)))
                                               : nullptr);
        }
        return true;
    }

    Object* GetBehaviourScript(Kestrom::Component& behaviour) override
    {
        return AsBehaviour(behaviour).GetScript().Resolve();
    }

    void SetBehaviourScript(Kestrom::Component& behaviour, Object* script) override
    {
        AsBehaviour(behaviour).SetScript(PPtr<MonoScript>(dynamic_pptr_cast<MonoScript>(script)));
    }

    // Asks the live managed object and not the script: the answer is null while the component has
    // no instance, even if its script has a bound class.
    ScriptingClass* GetBehaviourInstanceClass(Kestrom::Component& behaviour) override
    {
        MonoObject* instance = AsBehaviour(behaviour).GetInstance();
        return instance != nullptr ? ToScriptingClass(mono_object_get_class(instance)) : nullptr;
    }

    bool IsBehaviourBeingDestroyed(Kestrom::Component& behaviour) override
    {
        return AsBehaviour(behaviour).IsBeingDestroyed();
    }
};

// Lives as long as the program; the component rules get only its address and must not delete it.
MonoScriptComponentServices s_Services;

} // namespace

// Passing false sets the services to null, so users of the services have to cope with their
// absence afterwards.
void InstallMonoScriptComponentServices(bool install)
{
    SetScriptComponentServices(install ? &s_Services : nullptr);
}

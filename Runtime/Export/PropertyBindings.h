#pragma once
// Internal calls that only reach one getter or setter of their target's
// class, made from the member: PropertyGet<&Rigidbody::GetMass> is
// "float (MonoObject* self)", PropertyGetOut<&BoxCollider::GetSize> is
// "void (MonoObject* self, Vector3f* value)" for an INTERNAL_get_ member.
// They resolve self with ScriptingSelf; without a target a getter gives the
// value type's default. Booleans cross as MonoBoolean.

#include <type_traits>

#include "Runtime/Export/ExportUtility.h"

namespace property_bindings
{
template <class Member>
struct MemberTraits;
template <class C, class R>
struct MemberTraits<R (C::*)() const>
{
    using Class = C;
    using Value = std::decay_t<R>;
};
template <class C, class A>
struct MemberTraits<void (C::*)(A)>
{
    using Class = C;
    using Value = std::decay_t<A>;
};

// How the value crosses: as itself, or a boolean as MonoBoolean.
template <class Value>
using Scripting = std::conditional_t<std::is_same<Value, bool>::value, MonoBoolean, Value>;
} // namespace property_bindings

template <auto kGetter>
property_bindings::Scripting<typename property_bindings::MemberTraits<decltype(kGetter)>::Value> PropertyGet(
    MonoObject* self)
{
    using Traits = property_bindings::MemberTraits<decltype(kGetter)>;
    typename Traits::Class* target = ScriptingSelf<typename Traits::Class>(self);
    return target != nullptr ? (target->*kGetter)() : typename Traits::Value();
}

template <auto kSetter>
void PropertySet(MonoObject* self,
                 property_bindings::Scripting<typename property_bindings::MemberTraits<decltype(kSetter)>::Value> value)
{
    using Traits = property_bindings::MemberTraits<decltype(kSetter)>;
    if (typename Traits::Class* target = ScriptingSelf<typename Traits::Class>(self))
        (target->*kSetter)(static_cast<typename Traits::Value>(value));
}

template <auto kGetter>
void PropertyGetOut(MonoObject* self, typename property_bindings::MemberTraits<decltype(kGetter)>::Value* value)
{
    using Traits = property_bindings::MemberTraits<decltype(kGetter)>;
    if (typename Traits::Class* target = ScriptingSelf<typename Traits::Class>(self))
        *value = (target->*kGetter)();
}

template <auto kSetter>
void PropertySetRef(MonoObject* self, const typename property_bindings::MemberTraits<decltype(kSetter)>::Value* value)
{
    using Traits = property_bindings::MemberTraits<decltype(kSetter)>;
    if (typename Traits::Class* target = ScriptingSelf<typename Traits::Class>(self))
        (target->*kSetter)(*value);
}

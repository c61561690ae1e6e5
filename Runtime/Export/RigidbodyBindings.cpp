// The internal calls of KestromEngine.Rigidbody: the body's motion and the
// settings the physics step reads, straight to the engine's Rigidbody.

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/PropertyBindings.h"

namespace
{

// Written out by hand because PropertySet takes its parameter in the setter's own type, while here
// the script passes an int that is narrowed to a byte: 2 stays 2, and only the low eight bits are
// kept.
void Rigidbody_set_interpolation(MonoObject* self, int mode)
{
    if (Rigidbody* body = ScriptingSelf<Rigidbody>(self))
        body->SetInterpolation(static_cast<UInt8>(mode));
}

} // namespace

void RegisterRigidbodyBindings()
{
    // The INTERNAL_ entries pass their value through a pointer, the others by value, and each
    // row's template must agree with the managed declaration. Without a body the two kinds of
    // getter differ: get_mass returns its type's default, while INTERNAL_get_velocity leaves the
    // caller's variable unwritten. MovePosition and MoveRotation are actions, not properties, but
    // fit PropertySetRef because each is a void member with one argument.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Rigidbody", "INTERNAL_get_velocity", PropertyGetOut<&Rigidbody::GetVelocity>),
        KESTROM_CALL("Rigidbody", "INTERNAL_set_velocity", PropertySetRef<&Rigidbody::SetVelocity>),
        KESTROM_CALL("Rigidbody", "INTERNAL_set_angularVelocity",
                     PropertySetRef<&Rigidbody::SetAngularVelocity>),
        KESTROM_CALL("Rigidbody", "get_drag", PropertyGet<&Rigidbody::GetDrag>),
        KESTROM_CALL("Rigidbody", "set_drag", PropertySet<&Rigidbody::SetDrag>),
        KESTROM_CALL("Rigidbody", "get_angularDrag", PropertyGet<&Rigidbody::GetAngularDrag>),
        KESTROM_CALL("Rigidbody", "set_angularDrag", PropertySet<&Rigidbody::SetAngularDrag>),
        KESTROM_CALL("Rigidbody", "get_mass", PropertyGet<&Rigidbody::GetMass>),
        KESTROM_CALL("Rigidbody", "set_mass", PropertySet<&Rigidbody::SetMass>),
        KESTROM_CALL("Rigidbody", "get_useGravity", PropertyGet<&Rigidbody::GetUseGravity>),
        KESTROM_CALL("Rigidbody", "set_useGravity", PropertySet<&Rigidbody::SetUseGravity>),
        KESTROM_CALL("Rigidbody", "get_freezeRotation", PropertyGet<&Rigidbody::GetFreezeRotation>),
        KESTROM_CALL("Rigidbody", "set_freezeRotation", PropertySet<&Rigidbody::SetFreezeRotation>),
        KESTROM_CALL("Rigidbody", "INTERNAL_get_position", PropertyGetOut<&Rigidbody::GetPosition>),
        KESTROM_CALL("Rigidbody", "INTERNAL_set_position", PropertySetRef<&Rigidbody::SetPosition>),
        KESTROM_CALL("Rigidbody", "INTERNAL_CALL_MovePosition",
                     PropertySetRef<&Rigidbody::MovePosition>),
        KESTROM_CALL("Rigidbody", "INTERNAL_CALL_MoveRotation",
                     PropertySetRef<&Rigidbody::MoveRotation>),
        KESTROM_CALL("Rigidbody", "set_interpolation", Rigidbody_set_interpolation),
    };
    // The row count is deduced from the array, so a new row needs no other change here.
    RegisterInternalCallTable(kCalls);
}

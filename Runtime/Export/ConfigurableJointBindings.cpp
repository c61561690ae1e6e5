// The internal calls of KestromEngine.ConfigurableJoint: three motions and
// the world-space flag, which the live kit joint takes at once.

#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Export/PropertyBindings.h"

void RegisterConfigurableJointBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("ConfigurableJoint", "set_zMotion", PropertySet<&ConfigurableJoint::SetZMotion>),
        KESTROM_CALL("ConfigurableJoint", "set_angularXMotion",
                     PropertySet<&ConfigurableJoint::SetAngularXMotion>),
        KESTROM_CALL("ConfigurableJoint", "set_angularYMotion",
                     PropertySet<&ConfigurableJoint::SetAngularYMotion>),
        KESTROM_CALL("ConfigurableJoint", "set_configuredInWorldSpace", PropertySet<&ConfigurableJoint::SetConfiguredInWorldSpace>),
    };
    RegisterInternalCallTable(kCalls);
}

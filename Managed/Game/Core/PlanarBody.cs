using KestromEngine;

// The physics that the game's carried and thrown objects get back when they
// are let go: a rigid body with the settings they had, interpolated, and a
// joint that holds them in the x-y plane, turning only about z.
public static class PlanarBody
{
    const int Interpolate = 1;
    const int Locked = 0;

    public static Rigidbody Add(GameObject owner, bool gravity, float mass, float drag, float angularDrag,
                                bool freezeRotation)
    {
        Rigidbody body = (Rigidbody)owner.AddComponent(typeof(Rigidbody));
        body.useGravity = gravity;
        body.mass = mass;
        body.drag = drag;
        body.angularDrag = angularDrag;
        body.freezeRotation = freezeRotation;
        body.interpolation = Interpolate;
        ConfigurableJoint joint = (ConfigurableJoint)owner.AddComponent(typeof(ConfigurableJoint));
        joint.zMotion = Locked;
        joint.angularXMotion = Locked;
        joint.angularYMotion = Locked;
        joint.configuredInWorldSpace = true;
        return body;
    }
}

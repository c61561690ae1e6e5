using System.Runtime.InteropServices;

namespace KestromEngine
{
    // What "OnCollisionEnter", "Stay" and "Exit" hand to a script, filled by
    // the engine from the contact of the step and seen from the receiver's
    // side: the other body and collider, and the points with their normals
    // pointing towards the receiver. The order of the fields is the layout
    // the engine writes.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision
    {
        Vector3 m_RelativeVelocity;
        Rigidbody m_Rigidbody;
        Collider m_Collider;
        ContactPoint[] m_Contacts;

        // The other body's velocity relative to the receiver's.
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        // The other side's body; null for a collider without one.
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        // The other body's transform, or the other collider's without a body.
        public Transform transform
        {
            get { return rigidbody != null ? rigidbody.transform : collider.transform; }
        }
    }

    // One point of a collision, its normal pointing towards this collider's side.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
        Vector3 m_Point;
        Vector3 m_Normal;
        Collider m_ThisCollider;
        Collider m_OtherCollider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return m_ThisCollider; } }
        public Collider otherCollider { get { return m_OtherCollider; } }
    }
}

using System;
using System.Collections;
using System.Globalization;
using KestromEngine;

namespace ScriptingTests
{
    // What the physics binding tests run from managed code; each returns a
    // text the test compares whole.
    public static class PhysicsCalls
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string V(Vector3 value)
        {
            return F(value.x) + "," + F(value.y) + "," + F(value.z);
        }

        // near: a box ahead on +z; far: a box 1e6 ahead on +x, on layer 8.
        public static string Raycasts(Collider near, Collider far)
        {
            RaycastHit hit;
            string result = "";
            result += "near:" + Physics.Raycast(Vector3.zero, new Vector3(0, 0, 2), out hit, float.PositiveInfinity, -1);
            result += " hit:" + ReferenceEquals(hit.collider, near);
            result += " zero:" + Physics.Raycast(Vector3.zero, Vector3.zero, out hit, float.PositiveInfinity, -1);
            result += " cleared:" + ((object)hit.collider == null);
            result += " far:" + Physics.Raycast(Vector3.zero, Vector3.right, out hit, float.PositiveInfinity, -1);
            result += " farHit:" + ReferenceEquals(hit.collider, far);
            result += " short:" + Physics.Raycast(Vector3.zero, Vector3.right, out hit, 1000, -1);
            result += " masked:" + Physics.Raycast(Vector3.zero, Vector3.right, out hit, float.PositiveInfinity, ~(1 << 8));
            RaycastHit byRay;
            Ray ray = new Ray(new Vector3(0, 0.2f, -1), new Vector3(0, 0, 3));
            bool rayHit = Physics.Raycast(ray, out byRay, 100, 1);
            bool pointsHit = Physics.Raycast(ray.origin, ray.direction, out hit, 100, 1);
            result += " ray:" + (rayHit == pointsHit && ReferenceEquals(byRay.collider, hit.collider) &&
                                 ReferenceEquals(byRay.collider, near));
            return result;
        }

        public static string ColliderRaycast(Collider collider)
        {
            RaycastHit hit;
            bool hitIt = collider.Raycast(new Ray(new Vector3(0, 0, -10), Vector3.forward), out hit, float.PositiveInfinity);
            return hitIt + " " + ReferenceEquals(hit.collider, collider);
        }

        public static string IgnoreCollision(Collider a, Collider b, bool ignore)
        {
            try
            {
                Physics.IgnoreCollision(a, b, ignore);
                return "done";
            }
            catch (NullReferenceException exception)
            {
                return "NullReferenceException '" + exception.Message + "'";
            }
        }

        public static string RigidbodyRoundTrip(Rigidbody body)
        {
            body.velocity = new Vector3(1, 2, 3);
            body.position = new Vector3(4, 5, 6);
            body.mass = 2.5f;
            body.drag = 0.25f;
            body.angularDrag = 0.75f;
            body.useGravity = false;
            string result = V(body.velocity) + " " + V(body.position) + " " + F(body.mass) + " " + F(body.drag) + " " +
                            F(body.angularDrag) + " " + body.useGravity;
            body.useGravity = true;
            body.freezeRotation = true;
            result += " " + body.useGravity + " " + body.freezeRotation;
            body.freezeRotation = false;
            return result + " " + body.freezeRotation;
        }

        public static bool FreezeRotation(Rigidbody body)
        {
            return body.freezeRotation;
        }

        public static void MovePosition(Rigidbody body, float x)
        {
            body.MovePosition(new Vector3(x, 0, 0));
            body.MoveRotation(Quaternion.identity);
        }

        public static void SizeBox(BoxCollider box, float x, float y, float z)
        {
            box.size = new Vector3(x, y, z);
            box.center = new Vector3(0, 1, 0);
        }

        static GameObject s_Sleeper;
        static int s_Heard;

        static void PutToSleep(string message, string stackTrace, LogType type)
        {
            ++s_Heard;
            if (s_Sleeper != null)
                s_Sleeper.active = false;
        }

        // A body woken at a non-finite pose: its child collider logs while the
        // body's shapes are made, and a log callback that hears it puts the
        // body to sleep. Whether the callback heard it, and whether the body
        // is awake.
        public static string WakeWithALogCallbackPuttingToSleep()
        {
            GameObject body = new GameObject("Body");
            body.AddComponent<Rigidbody>();
            GameObject child = new GameObject("Child");
            child.AddComponent<SphereCollider>();
            child.transform.parent = body.transform;
            body.active = false;
            body.transform.position = new Vector3(float.NaN, 0, 0);
            s_Sleeper = body;
            s_Heard = 0;
            Application.RegisterLogCallback(PutToSleep);
            body.active = true;
            Application.RegisterLogCallback(null);
            s_Sleeper = null;
            string result = (s_Heard > 0) + " " + body.active;
            KestromEngine.Object.DestroyImmediate(body);
            return result;
        }

        public static string Capsule(CapsuleCollider capsule)
        {
            capsule.direction = 0;
            capsule.center = new Vector3(1, 0, 0);
            capsule.radius = 0.25f;
            capsule.height = 3;
            capsule.isTrigger = true;
            return capsule.direction + " " + V(capsule.center) + " " + F(capsule.radius) + " " + F(capsule.height) +
                   " " + capsule.isTrigger;
        }

        public static string Sphere(SphereCollider sphere)
        {
            sphere.radius = 2;
            sphere.center = new Vector3(0, 0, 1);
            return F(sphere.radius) + " " + V(sphere.center) + " " + V(sphere.bounds.center);
        }

        // A script that needs a body gets one added first, and only one.
        public static string AddBodyNeeder(GameObject gameObject)
        {
            bool added = gameObject.AddComponent(typeof(BodyNeeder)) != null;
            gameObject.AddComponent(typeof(BodyNeeder));
            return (added ? "added" : "refused") + " bodies " + gameObject.GetComponents(typeof(Rigidbody)).Length;
        }

        // The game's body: free in the x-y plane, turning only about z.
        public static Rigidbody SetUpPlaneBody(GameObject gameObject)
        {
            Rigidbody body = (Rigidbody)gameObject.AddComponent(typeof(Rigidbody));
            body.useGravity = false;
            body.interpolation = 1;
            ConfigurableJoint joint = (ConfigurableJoint)gameObject.AddComponent(typeof(ConfigurableJoint));
            joint.zMotion = 0;
            joint.angularXMotion = 0;
            joint.angularYMotion = 0;
            joint.configuredInWorldSpace = true;
            body.velocity = new Vector3(1, 2, 3);
            body.angularVelocity = new Vector3(4, 5, 6);
            return body;
        }

        // Values the kit refuses: each is reported, none raises.
        public static string BadValues(Rigidbody body, BoxCollider box, ConfigurableJoint joint)
        {
            body.position = new Vector3(float.NaN, 0, 0);
            body.velocity = new Vector3(0, float.NaN, 0);
            body.mass = 0;
            joint.zMotion = 7;
            box.size = new Vector3(-1, 1, 1);
            return V(body.position) + " " + V(body.velocity) + " " + F(body.mass);
        }

        // Calls on wrappers without an engine object.
        public static string MissingSelf(Rigidbody destroyed)
        {
            string result = "";
            Action[] calls = {
                delegate { float mass = destroyed.mass; },
                delegate { destroyed.velocity = Vector3.zero; },
                delegate { new MeshCollider().convex = true; },
                delegate { Mesh mesh = new MeshCollider().sharedMesh; },
                delegate { new ConfigurableJoint().zMotion = 0; },
                delegate { Bounds bounds = new SphereCollider().bounds; },
            };
            foreach (Action call in calls)
            {
                try
                {
                    call();
                    result += "none ";
                }
                catch (NullReferenceException exception)
                {
                    result += "NullReferenceException'" + exception.Message + "' ";
                }
            }
            return result.TrimEnd();
        }

        // The benchmarks' managed loops.
        public static void VelocityLoop(Rigidbody body, int count)
        {
            Vector3 step = new Vector3(0.001f, 0, 0);
            for (int i = 0; i < count; ++i)
                body.velocity = body.velocity + step;
        }

        public static int RaycastLoop(int count)
        {
            RaycastHit hit;
            int hits = 0;
            Vector3 origin = new Vector3(0, 5, 0);
            for (int i = 0; i < count; ++i)
            {
                if (Physics.Raycast(origin, new Vector3(0, -1, 0), out hit, float.PositiveInfinity, -1))
                    ++hits;
            }
            return hits;
        }

        public static string Gravity()
        {
            return V(Physics.gravity);
        }
    }

    // Hears the physics messages in their forms.
    [RequireComponent(typeof(Rigidbody))]
    public class BodyNeeder : MonoBehaviour
    {
    }

    public class PhysicsListener : MonoBehaviour
    {
        static string Name(Component component)
        {
            return (object)component == null ? "none" : component == null ? "destroyed" : component.name;
        }

        void OnTriggerEnter(Collider other) { Callbacks.Add(this, "OnTriggerEnter " + Name(other)); }

        void OnCollisionEnter(Collision collision) { Hear("OnCollisionEnter", collision); }

        IEnumerator OnCollisionStay(Collision collision)
        {
            Hear("OnCollisionStay", collision);
            yield return null;
            Callbacks.Add(this, "stay later");
        }

        void OnCollisionExit(Collision collision) { Hear("OnCollisionExit", collision); }

        void OnJointBreak(float impulse) { Callbacks.Add(this, "OnJointBreak " + (impulse > 0)); }

        void Hear(string message, Collision collision)
        {
            ContactPoint[] contacts = collision.contacts;
            Callbacks.Add(this, message + " " + Name(collision.collider) + " body:" + Name(collision.rigidbody) +
                                " transform:" + Name(collision.transform) + " contacts:" + (contacts.Length > 0) +
                                " this:" + Name(contacts.Length > 0 ? contacts[0].thisCollider : null));
        }
    }

    // Destroys what it hits, and tries to at once.
    public class Destroyer : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision)
        {
            Callbacks.Add(this, "OnCollisionEnter " + collision.collider.name);
            if (name == "Immediate")
                DestroyImmediate(collision.collider.gameObject);
            else
                Destroy(collision.collider.gameObject);
            Callbacks.Add(this, "still " + (collision.collider != null));
        }
    }

    // The other side of a Destroyer's collision.
    public class Victim : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision)
        {
            Callbacks.Add(this, "OnCollisionEnter " + collision.collider.name + " alive:" + (collision.collider != null) +
                                " mine:" + (collider != null));
        }

        void OnCollisionStay(Collision collision) { Callbacks.Add(this, "OnCollisionStay"); }
    }

    // One collision record per step, read whole: the benchmark's script side.
    public class StayCounter : MonoBehaviour
    {
        static int s_Contacts;

        void OnCollisionStay(Collision collision) { s_Contacts += collision.contacts.Length; }

        public static int TakeContacts()
        {
            int contacts = s_Contacts;
            s_Contacts = 0;
            return contacts;
        }
    }
}

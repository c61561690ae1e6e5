using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;
using Random = KestromEngine.Random;

namespace ScriptingTests
{
    // A table of calls and what each gave, one row a line: "label = value",
    // or "label ! ExceptionType: message" when it raised.
    public sealed class CallTable
    {
        readonly StringBuilder m_Text = new StringBuilder();

        public CallTable Row(string label, Func<object> call)
        {
            string outcome;
            try
            {
                outcome = "= " + Show(call());
            }
            catch (TargetInvocationException e)
            {
                outcome = "! " + e.InnerException.GetType().Name + ": " + e.InnerException.Message;
            }
            catch (Exception e)
            {
                outcome = "! " + e.GetType().Name + ": " + e.Message;
            }
            m_Text.Append(label).Append(' ').Append(outcome).Append('\n');
            return this;
        }

        public CallTable Do(string label, Action call)
        {
            return Row(label, () => { call(); return "done"; });
        }

        public static string Show(object value)
        {
            if (ReferenceEquals(value, null))
                return "null";
            if (value is bool)
                return (bool)value ? "true" : "false";
            if (value is float)
                return ((float)value).ToString("0.####", CultureInfo.InvariantCulture);
            if (value is Vector3)
            {
                Vector3 v = (Vector3)value;
                return "(" + Show(Clean(v.x)) + ", " + Show(Clean(v.y)) + ", " + Show(Clean(v.z)) + ")";
            }
            if (value is Quaternion)
            {
                Quaternion q = (Quaternion)value;
                return "(" + Show(Clean(q.x)) + ", " + Show(Clean(q.y)) + ", " + Show(Clean(q.z)) + ", " +
                       Show(Clean(q.w)) + ")";
            }
            if (value is Array)
            {
                List<string> items = new List<string>();
                foreach (object item in (Array)value)
                    items.Add(Show(item));
                return "[" + string.Join(", ", items.ToArray()) + "]";
            }
            return value.ToString();
        }

        // Rounding noise and negative zero read as the number they stand for.
        static float Clean(float value)
        {
            float rounded = (float)Math.Round(value, 4);
            return rounded == 0f ? 0f : rounded;
        }

        public override string ToString()
        {
            return m_Text.ToString();
        }
    }

    // Records OnDisable with its game object's name.
    public class ActivityProbe : MonoBehaviour
    {
        void OnDisable() { Callbacks.Add(this, gameObject.name + ".OnDisable"); }
    }

    // Moves its game object, or its father's children, under another when disabled.
    public class LeavesWhenDisabled : MonoBehaviour
    {
        public Transform to;
        public bool detachSiblings;
        void OnDisable()
        {
            if (detachSiblings)
                transform.parent.DetachChildren();
            else
                transform.parent = to;
        }
    }

    public class Probed : MonoBehaviour
    {
        void Ping(object value) { Callbacks.Add(this, gameObject.name + ".Ping(" + CallTable.Show(value) + ")"); }
        void Pong() { Callbacks.Add(this, gameObject.name + ".Pong"); }
    }

    [RequireComponent(typeof(Probed))]
    public class NeedsProbe : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Transform))]
    public class NeedsOne : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Transform), typeof(Probed))]
    public class NeedsTwo : MonoBehaviour
    {
    }

    [RequireComponent(typeof(ActivityProbe))]
    public class NeedsMore : NeedsTwo
    {
    }

    public sealed class PlainPosition
    {
        public Vector3 position;
    }

    public class TrackedProbe : TrackedReference
    {
        public TrackedProbe(long address)
        {
            typeof(TrackedReference).GetField("ptr", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(this, new IntPtr(address));
        }
    }

    // The object model's internal calls and managed rules, one table per class family.
    public static class ObjectModelCalls
    {
        // A second handle of the object: same instance ID, no cached pointer.
        static T SecondHandle<T>(T original) where T : Object
        {
            T handle = (T)FormatterServices.GetUninitializedObject(typeof(T));
            typeof(Object).GetField("instanceId", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(handle, original.GetInstanceID());
            return handle;
        }

        static object CallPrivate(Type type, string name, params object[] arguments)
        {
            return type.GetMethod(name, BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public)
                .Invoke(null, arguments);
        }

        // A handle of a transform whose game object was destroyed.
        static Transform DeadTransform()
        {
            Transform transform = new GameObject("Gone").transform;
            Object.DestroyImmediate(transform.gameObject);
            return transform;
        }

        static GameObject Dead(string name)
        {
            GameObject gameObject = new GameObject(name);
            Object.DestroyImmediate(gameObject);
            return gameObject;
        }

        public static string Objects()
        {
            GameObject live = new GameObject("Live");
            GameObject dead = Dead("Dead");
            Object deadObject = dead;
            Object nothing = null;
            Object second = SecondHandle(live);
            try
            {
                return new CallTable()
                    .Row("name", () => live.name)
                    .Row("name of the destroyed", () => dead.name)
                    .Row("set name null", () => { live.transform.name = null; return live.name; })
                    .Row("set name on the destroyed", () => { dead.name = "x"; return "no"; })
                    .Do("rename", () => live.name = "Live")
                    .Row("ToString", () => live.ToString())
                    .Row("ToString of a component", () => live.transform.ToString())
                    .Row("ToString of the destroyed", () => dead.ToString())
                    .Row("destroyed == null", () => deadObject == null)
                    .Row("destroyed Equals null", () => dead.Equals(null))
                    .Row("destroyed is true", () => (bool)dead)
                    .Row("destroyed hash is its ID", () => dead.GetHashCode() == dead.GetInstanceID())
                    .Row("null == destroyed", () => nothing == deadObject)
                    .Row("second handle ==", () => second == live)
                    .Row("second handle Equals", () => second.Equals(live))
                    .Row("second handle same hash", () => second.GetHashCode() == live.GetHashCode())
                    .Row("live Equals text", () => live.Equals("Live"))
                    .Row("destroyed Equals text", () => dead.Equals("Dead"))
                    .Row("same name, other object", () => live == new GameObject("Live"))
                    .Row("Instantiate null", () => Object.Instantiate(null))
                    .Row("Instantiate null placed", () => Object.Instantiate(null, Vector3.zero, Quaternion.identity))
                    .Row("Instantiate destroyed", () => Object.Instantiate(dead))
                    .Row("Instantiate", () => Object.Instantiate(live).name)
                    .Row("Instantiate placed", () =>
                    {
                        GameObject copy = (GameObject)Object.Instantiate(live, new Vector3(1, 2, 3), Quaternion.identity);
                        return copy.name + " at " + CallTable.Show(copy.transform.position);
                    })
                    .Do("Destroy null", () => Object.Destroy(null))
                    .Do("DestroyImmediate null", () => Object.DestroyImmediate(null))
                    .Do("DontDestroyOnLoad null", () => Object.DontDestroyOnLoad(null))
                    .Row("FindObjectOfType none", () => Object.FindObjectOfType(typeof(Rigidbody)))
                    .ToString();
            }
            finally
            {
                foreach (GameObject made in Object.FindObjectsOfType(typeof(GameObject)))
                    if (made.name.StartsWith("Live"))
                        Object.DestroyImmediate(made);
            }
        }

        public static string TrackedReferences()
        {
            TrackedProbe none = null;
            TrackedProbe zero = new TrackedProbe(0);
            TrackedProbe one = new TrackedProbe(1);
            return new CallTable()
                .Row("null == null", () => none == (TrackedProbe)null)
                .Row("null == zero", () => none == zero)
                .Row("zero == null", () => zero == none)
                .Row("one == null", () => one == none)
                .Row("one == another one", () => one == new TrackedProbe(1))
                .Row("one == two", () => one == new TrackedProbe(2))
                .Row("Equals", () => one.Equals(new TrackedProbe(1)))
                .Row("Equals of another class", () => zero.Equals("zero"))
                .Row("hash of a 64-bit address", () => new TrackedProbe(0x700000005L).GetHashCode())
                .ToString();
        }

        public static string Components(Component detached)
        {
            GameObject live = new GameObject("Holder");
            Transform transform = live.transform;
            Transform dead = DeadTransform();
            Behaviour noBehaviour = null;
            try
            {
                return new CallTable()
                    .Row("gameObject", () => transform.gameObject)
                    .Row("transform", () => transform.transform == transform)
                    .Row("rigidbody", () => transform.rigidbody)
                    .Row("GetComponent", () => transform.GetComponent(typeof(Transform)) == transform)
                    .Row("GetComponent<T>", () => transform.GetComponent<Transform>() == transform)
                    .Row("GetComponents", () => transform.GetComponents(typeof(Component)))
                    .Row("CompareTag", () => transform.CompareTag("Untagged"))
                    .Row("CompareTag other", () => transform.CompareTag("Player"))
                    .Row("CompareTag undefined", () => transform.CompareTag("Nope"))
                    .Row("destroyed gameObject", () => dead.gameObject)
                    .Row("destroyed GetComponent", () => dead.GetComponent(typeof(Transform)))
                    .Row("destroyed CompareTag undefined", () => dead.CompareTag("Nope"))
                    .Row("destroyed CompareTag", () => dead.CompareTag("Untagged"))
                    .Row("detached gameObject", () => detached.gameObject)
                    .Row("detached transform", () => detached.transform)
                    .Row("detached GetComponents", () => detached.GetComponents(typeof(Transform)))
                    .Do("enable null", () => noBehaviour.enabled = true)
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(live);
            }
        }

        // The script the requiring script names, once.
        static string RequiredComponentsAdded(bool probeFirst)
        {
            GameObject needy = new GameObject("Needy");
            try
            {
                if (probeFirst)
                    needy.AddComponent<Probed>();
                bool added = needy.AddComponent<NeedsProbe>() != null;
                return (added ? "true" : "false") + " probes " + needy.GetComponents<Probed>().Length;
            }
            finally
            {
                Object.DestroyImmediate(needy);
            }
        }

        public static string GameObjects()
        {
            GameObject live = new GameObject("Seeker");
            GameObject dead = Dead("Gone");
            try
            {
                return new CallTable()
                    .Row("new without a name", () => { GameObject made = new GameObject(); string name = made.name; Object.DestroyImmediate(made); return name; })
                    .Row("has a transform", () => live.transform != null)
                    .Row("gameObject", () => live.gameObject == live)
                    .Row("camera", () => live.camera)
                    .Row("GetComponent by name", () => live.GetComponent("Transform") == live.transform)
                    .Row("GetComponent by unknown name", () => live.GetComponent("Nothing"))
                    .Row("GetComponents<T>", () => live.GetComponents<Transform>().GetType().Name)
                    .Row("AddComponent<T>", () => live.AddComponent<Probed>().GetType().Name)
                    .Row("AddComponent by name", () => live.AddComponent("ActivityProbe"))
                    .Row("AddComponent second Transform", () => live.AddComponent(typeof(Transform)))
                    .Row("AddComponent null type", () => live.AddComponent((Type)null))
                    .Row("AddComponent of no component class", () => live.AddComponent(typeof(string)))
                    .Row("AddComponent adds what it requires first", () => RequiredComponentsAdded(false))
                    .Row("AddComponent keeps what it requires already there", () => RequiredComponentsAdded(true))
                    .Row("layer", () => live.layer)
                    .Row("layer 5", () => { live.layer = 5; return live.layer; })
                    .Row("layer 32", () => { live.layer = 32; return live.layer; })
                    .Row("layer -1", () => { live.layer = -1; return live.layer; })
                    .Row("tag", () => live.tag)
                    .Row("tag MainCamera", () => { live.tag = "MainCamera"; return live.tag; })
                    .Row("tag undefined", () => { live.tag = "Nope"; return live.tag; })
                    .Row("CompareTag", () => live.CompareTag("MainCamera"))
                    .Row("CompareTag undefined on the destroyed", () => dead.CompareTag("Nope"))
                    .Row("CompareTag on the destroyed", () => dead.CompareTag("Untagged"))
                    .Row("FindWithTag", () => GameObject.FindWithTag("MainCamera") == live)
                    .Row("FindGameObjectsWithTag unused", () => GameObject.FindGameObjectsWithTag("Respawn"))
                    .Row("FindGameObjectsWithTag undefined", () => GameObject.FindGameObjectsWithTag("Nope"))
                    .Row("FindGameObjectsWithTag", () => GameObject.FindGameObjectsWithTag("MainCamera"))
                    .Row("isStatic after true", () => { live.isStatic = true; return live.isStatic; })
                    .Row("isStatic of the destroyed", () => dead.isStatic)
                    .Row("Find", () => GameObject.Find("Seeker") == live)
                    .Row("Find root path", () => GameObject.Find("/Seeker") == live)
                    .Row("Find /x", () => GameObject.Find("/x"))
                    .Row("Find empty", () => GameObject.Find(""))
                    .Row("Find /", () => GameObject.Find("/"))
                    .Row("active", () => live.active)
                    .Row("inactive", () => { live.active = false; bool active = live.active; live.active = true; return active; })
                    .Row("active of the destroyed", () => dead.active)
                    .Row("CreatePrimitive 5", () => GameObject.CreatePrimitive((PrimitiveType)5))
                    .Row("CreatePrimitive without a factory", () => GameObject.CreatePrimitive(PrimitiveType.Cube))
                    .Row("SampleAnimation without a clip", () => { live.SampleAnimation(null, 0f); return "no"; })
                    .Row("SampleAnimation on the destroyed", () => { dead.SampleAnimation(null, 0f); return "no"; })
                    .Do("PlayAnimation on the destroyed", () => dead.PlayAnimation(null))
                    .Do("StopAnimation", () => live.StopAnimation())
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(live);
            }
        }

        // Root (inactive) > Child (active, Probed) > Grandchild (inactive, Probed).
        // A child of a destroyed root that moves itself out of the hierarchy
        // from its OnDisable, or detaches itself and its siblings: it is
        // destroyed with the root, and the object it meant to join can be
        // destroyed afterwards.
        public static string LeavingADestroyedHierarchy()
        {
            CallTable table = new CallTable();
            foreach (bool detach in new[] { false, true })
            {
                GameObject root = new GameObject("Root");
                GameObject child = new GameObject("Child");
                GameObject keeper = new GameObject("Keeper");
                child.transform.parent = root.transform;
                LeavesWhenDisabled leaving = child.AddComponent<LeavesWhenDisabled>();
                leaving.to = keeper.transform;
                leaving.detachSiblings = detach;
                Object.DestroyImmediate(root);
                bool childGone = child == null;
                Object.DestroyImmediate(keeper);
                table.Row(detach ? "detached" : "moved", () => "child gone " + childGone + ", keeper gone " + (keeper == null));
            }
            return table.ToString();
        }

        public static string Hierarchies()
        {
            GameObject root = new GameObject("Root");
            GameObject child = new GameObject("Child", typeof(Probed));
            GameObject grandchild = new GameObject("Grandchild", typeof(Probed));
            child.transform.parent = root.transform;
            grandchild.transform.parent = child.transform;
            root.AddComponent<Probed>();
            try
            {
                root.active = false;
                grandchild.active = false;
                CallTable table = new CallTable()
                    .Row("GetComponentInChildren", () => root.GetComponentInChildren<Probed>().gameObject.name)
                    .Row("Component.GetComponentInChildren", () => root.transform.GetComponentInChildren(typeof(Probed)).gameObject.name)
                    .Row("GetComponentsInChildren", () => Names(root.GetComponentsInChildren<Probed>()))
                    .Row("GetComponentsInChildren with inactive", () => Names(root.GetComponentsInChildren(typeof(Probed), true)))
                    .Row("GetComponentsInChildren of a type", () => root.GetComponentsInChildren(typeof(Probed)).GetType().Name)
                    .Row("GetComponentInChildren none", () => root.GetComponentInChildren(typeof(ActivityProbe)));
                root.active = true;
                grandchild.active = true;
                root.AddComponent<ActivityProbe>();
                child.AddComponent<ActivityProbe>();
                grandchild.AddComponent<ActivityProbe>();
                Callbacks.Take();
                return table
                    .Row("SetActiveRecursively false", () => { root.SetActiveRecursively(false); return Callbacks.Take(); })
                    .Row("all inactive", () => !root.active && !child.active && !grandchild.active)
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(root);
            }
        }

        static string Names(Component[] components)
        {
            List<string> names = new List<string>();
            foreach (Component component in components)
                names.Add(component.gameObject.name);
            return string.Join(" ", names.ToArray());
        }

        public static string RequiredComponents()
        {
            Type helper = typeof(Object).Assembly.GetType("KestromEngine.AttributeHelperEngine");
            return new CallTable()
                .Row("one requirement below MonoBehaviour", () => CallPrivate(helper, "GetRequiredComponents", typeof(NeedsOne)))
                .Row("two", () => CallPrivate(helper, "GetRequiredComponents", typeof(NeedsTwo)))
                .Row("inherited", () => CallPrivate(helper, "GetRequiredComponents", typeof(NeedsMore)))
                .Row("none", () => CallPrivate(helper, "GetRequiredComponents", typeof(Probed)))
                .ToString();
        }

        public static string Transforms()
        {
            GameObject mover = new GameObject("Mover");
            GameObject father = new GameObject("Father");
            Transform dead = DeadTransform();
            Transform t = mover.transform;
            Transform noTransform = null;
            try
            {
                return new CallTable()
                    .Row("Translate Self after 90 about y", () =>
                    {
                        t.rotation = Quaternion.Euler(0, 90, 0);
                        t.Translate(1, 0, 0);
                        return t.position;
                    })
                    .Row("Translate World", () =>
                    {
                        t.position = Vector3.zero;
                        t.Translate(1, 0, 0, Space.World);
                        return t.position;
                    })
                    .Row("Translate relative to a destroyed", () =>
                    {
                        t.position = Vector3.zero;
                        t.Translate(new Vector3(0, 0, 1), dead);
                        return t.position;
                    })
                    .Row("Rotate World under a rotated father", () =>
                    {
                        father.transform.rotation = Quaternion.Euler(0, 0, 90);
                        t.parent = father.transform;
                        t.rotation = Quaternion.Euler(30, 0, 0);
                        Quaternion expected = Quaternion.Euler(0, 90, 0) * t.rotation;
                        t.Rotate(0, 90, 0, Space.World);
                        return Quaternion.Dot(expected, t.rotation) > 0.9999f;
                    })
                    .Row("Rotate Self", () =>
                    {
                        t.parent = null;
                        t.rotation = Quaternion.identity;
                        t.Rotate(new Vector3(0, 90, 0));
                        return t.eulerAngles;
                    })
                    .Row("LookAt its own position", () =>
                    {
                        t.rotation = Quaternion.Euler(0, 45, 0);
                        t.position = new Vector3(1, 2, 3);
                        t.LookAt(new Vector3(1, 2, 3));
                        return t.eulerAngles;
                    })
                    .Row("LookAt straight up", () => { t.LookAt(new Vector3(1, 5, 3)); return t.rotation; })
                    .Row("LookAt a destroyed target", () => { t.LookAt(dead); return t.rotation; })
                    .Row("localRotation (0, 0, 0, 0)", () => { t.localRotation = new Quaternion(0, 0, 0, 0); return t.localRotation; })
                    .Row("localPosition", () => { t.localPosition = new Vector3(4, 5, 6); return t.localPosition; })
                    .Row("localScale", () => { t.localScale = new Vector3(2, 2, 2); return t.lossyScale; })
                    .Row("localEulerAngles", () => { t.localEulerAngles = new Vector3(0, 90, 0); return t.localEulerAngles; })
                    .Row("forward", () => t.forward)
                    .Row("right", () => t.right)
                    .Row("TransformPoint", () => t.TransformPoint(1, 0, 0))
                    .Row("InverseTransformPoint", () => t.InverseTransformPoint(t.TransformPoint(1, 2, 3)))
                    .Row("InverseTransformDirection", () => t.InverseTransformDirection(0, 0, -1))
                    .Row("localToWorldMatrix", () => t.localToWorldMatrix.MultiplyPoint(new Vector3(1, 0, 0)))
                    .Row("worldToLocalMatrix", () => t.worldToLocalMatrix.MultiplyPoint(t.position))
                    .Row("RotateAround", () =>
                    {
                        t.localScale = Vector3.one;
                        t.rotation = Quaternion.identity;
                        t.position = new Vector3(1, 0, 0);
                        t.RotateAround(Vector3.zero, Vector3.up, 90);
                        return CallTable.Show(t.position) + " " + CallTable.Show(t.eulerAngles);
                    })
                    .Row("parent under its own child", () =>
                    {
                        t.parent = null;
                        father.transform.parent = t;
                        t.parent = father.transform;
                        return t.parent == null && father.transform.parent == t;
                    })
                    .Row("root", () => father.transform.root == t)
                    .Row("IsChildOf", () => father.transform.IsChildOf(t))
                    .Row("IsChildOf itself", () => t.IsChildOf(t))
                    .Row("IsChildOf null", () => t.IsChildOf(null))
                    .Row("childCount", () => t.childCount + " " + t.GetChildCount())
                    .Row("GetChild(-1)", () => t.GetChild(-1))
                    .Row("GetChild(count)", () => t.GetChild(t.childCount))
                    .Row("Find", () => t.Find("Father") == father.transform)
                    .Row("FindChild", () => t.FindChild("Father") == t.Find("Father"))
                    .Row("Find ..", () => father.transform.Find("..") == t)
                    .Row("DetachChildren", () => { t.DetachChildren(); return father.transform.parent; })
                    .Row("position of the destroyed", () => dead.position)
                    .Row("eulerAngles of null", () => noTransform.eulerAngles)
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(mover);
                Object.DestroyImmediate(father);
            }
        }

        public static string Enumeration()
        {
            GameObject parent = new GameObject("Parent");
            for (int i = 0; i < 3; ++i)
                new GameObject("C" + i).transform.parent = parent.transform;
            try
            {
                IEnumerator children = parent.transform.GetEnumerator();
                return new CallTable()
                    .Row("Current before MoveNext", () => children.Current)
                    .Row("in order", () =>
                    {
                        List<string> names = new List<string>();
                        while (children.MoveNext())
                            names.Add(((Transform)children.Current).name);
                        return string.Join(" ", names.ToArray());
                    })
                    .Row("MoveNext after the last", () => children.MoveNext())
                    .Row("Reset", () => { children.Reset(); children.MoveNext(); return ((Transform)children.Current).name; })
                    .Row("destroying while enumerating", () =>
                    {
                        List<string> visited = new List<string>();
                        foreach (Transform child in parent.transform)
                        {
                            visited.Add(child.name);
                            Object.DestroyImmediate(child.gameObject);
                        }
                        return string.Join(" ", visited.ToArray()) + " left " + parent.transform.childCount;
                    })
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(parent);
            }
        }

        public static string Inputs()
        {
            return new CallTable()
                .Row("GetKey 0", () => Input.GetKey(KeyCode.None))
                .Row("GetKey 530", () => Input.GetKey((KeyCode)530))
                .Row("GetKey -1", () => Input.GetKey((KeyCode)(-1)))
                .Row("GetKey 97", () => Input.GetKey(KeyCode.A))
                .Row("GetKeyDown unknown", () => Input.GetKeyDown("nope"))
                .Row("GetKeyDown a", () => Input.GetKeyDown("a"))
                .Row("GetKeyDown b", () => Input.GetKeyDown("b"))
                .Row("GetButton unknown", () => Input.GetButton("Nope"))
                .Row("GetMouseButton 0", () => Input.GetMouseButton(0))
                .Row("GetMouseButton 1", () => Input.GetMouseButton(1))
                .Row("GetMouseButton 7", () => Input.GetMouseButton(7))
                .Row("GetMouseButton 1000", () => Input.GetMouseButton(1000))
                .Row("GetMouseButton -400", () => Input.GetMouseButton(-400))
                .Row("mousePosition", () => Input.mousePosition)
                .Row("inputString", () => Input.inputString)
                .Row("touchCount", () => Input.touchCount)
                .Row("touches", () => Input.touches.Length)
                .Row("GetTouch(count)", () => Input.GetTouch(Input.touchCount))
                .ToString();
        }

        public static string Clock()
        {
            return new CallTable()
                .Row("time", () => Time.time)
                .Row("timeSinceLevelLoad", () => Time.timeSinceLevelLoad)
                .Row("deltaTime", () => Time.deltaTime)
                .Row("frameCount", () => Time.frameCount)
                .Row("realtimeSinceStartup", () => Time.realtimeSinceStartup >= 0f)
                .Do("timeScale 0", () => Time.timeScale = 0f)
                .Do("timeScale 100", () => Time.timeScale = 100f)
                .Do("timeScale NaN", () => Time.timeScale = float.NaN)
                .ToString();
        }

        public static string Logs(Object context)
        {
            Type debug = typeof(Debug);
            return new CallTable()
                .Do("level 0", () => CallPrivate(debug, "Internal_Log", 0, "zero", context))
                .Do("level 1", () => CallPrivate(debug, "Internal_Log", 1, "one", null))
                .Do("level 5", () => CallPrivate(debug, "Internal_Log", 5, "five", null))
                .Do("null message", () => CallPrivate(debug, "Internal_Log", 0, null, null))
                .Do("Break", () => Debug.Break())
                .Do("DrawLine", () => Debug.DrawLine(Vector3.zero, Vector3.one, new Color(1, 0, 0, 1), 1f, true))
                .ToString();
        }

        // Handed objects of other classes: they convert to no camera and no light.
        public static string Cameras(Camera camera, Light light)
        {
            return new CallTable()
                .Row("main", () => Camera.main)
                .Row("mainCamera", () => Camera.mainCamera)
                .Row("nearClipPlane", () => camera.nearClipPlane)
                .Do("orthographicSize", () => camera.orthographicSize = 2f)
                .Row("pixelWidth", () => camera.pixelWidth)
                .Row("ScreenPointToRay", () => camera.ScreenPointToRay(Vector3.zero))
                .Row("WorldToScreenPoint", () => camera.WorldToScreenPoint(Vector3.zero))
                .Row("color", () => light.color)
                .ToString();
        }

        // Whether the child ended up under the parent.
        public static bool Reparent(Transform child, Transform parent)
        {
            child.parent = parent;
            return child.parent == parent;
        }

        // Root > Child > Grandchild, each with a Probed script.
        public static string Messages()
        {
            GameObject root = new GameObject("Root", typeof(Probed));
            GameObject child = new GameObject("Child", typeof(Probed));
            GameObject grandchild = new GameObject("Grandchild", typeof(Probed));
            child.transform.parent = root.transform;
            grandchild.transform.parent = child.transform;
            GameObject dead = Dead("Gone");
            Callbacks.Take();
            try
            {
                return new CallTable()
                    .Row("SendMessage", () => CallTable.Show(child.SendMessage("Ping", 1, SendMessageOptions.RequireReceiver)) + " " + Callbacks.Take())
                    .Row("SendMessage without a value", () => { child.SendMessage("Pong"); return Callbacks.Take(); })
                    .Row("upwards", () => { grandchild.SendMessageUpwards("Ping", "up"); return Callbacks.Take(); })
                    .Row("broadcast", () => { root.BroadcastMessage("Pong", SendMessageOptions.DontRequireReceiver); return Callbacks.Take(); })
                    .Row("no receiver required", () => child.SendMessage("Nope", null, SendMessageOptions.DontRequireReceiver))
                    .Row("no receiver", () => child.SendMessage("Nope", null, SendMessageOptions.RequireReceiver))
                    .Row("inactive", () => { child.active = false; bool sent = child.SendMessage("Pong", null, SendMessageOptions.DontRequireReceiver); child.active = true; return CallTable.Show(sent) + " " + Callbacks.Take(); })
                    .Row("destroyed", () => dead.SendMessage("Ping", null, SendMessageOptions.DontRequireReceiver))
                    .ToString();
            }
            finally
            {
                Object.DestroyImmediate(root);
            }
        }

        public static void DestroyNow(Object target)
        {
            Object.Destroy(target);
        }

        public static int[] RandomInts(int min, int max, int count)
        {
            int[] draws = new int[count];
            for (int i = 0; i < count; ++i)
                draws[i] = Random.Range(min, max);
            return draws;
        }

        public static float[] RandomFloats(float min, float max, int count)
        {
            float[] draws = new float[count];
            for (int i = 0; i < count; ++i)
                draws[i] = Random.Range(min, max);
            return draws;
        }

        // The managed heap's growth over count gets and sets of the transform's position.
        public static long PositionRoundTrips(Transform transform, int count)
        {
            long before = GC.GetTotalMemory(false);
            MovePosition(transform, count);
            return GC.GetTotalMemory(false) - before;
        }

        public static void MovePosition(Transform transform, int count)
        {
            Vector3 position = transform.position;
            for (int i = 0; i < count; ++i)
            {
                position.x += 1f;
                transform.position = position;
                position = transform.position;
            }
        }

        // The same loop over a plain managed field: the baseline of the position benchmark.
        public static void MoveField(PlainPosition holder, int count)
        {
            Vector3 position = holder.position;
            for (int i = 0; i < count; ++i)
            {
                position.x += 1f;
                holder.position = position;
                position = holder.position;
            }
        }
    }
}

using KestromEngine;

namespace GameTests
{
    // Grabbable items on the real physics: the test prefab's make-up (a box
    // with a body held in the x-y plane and its marker child), a static
    // holder that grabs and throws it, a trigger that retires it, and the
    // registry of items in the play camera's view.
    public static class GrabbableChecks
    {
        static Grabbable s_Item;
        static Transform s_Holder;

        // The test prefab: a half-unit box on a body held in the x-y plane,
        // with the marker child that shows while it is free.
        public static Grabbable MakeItem(string name, Vector3 position, bool withBody)
        {
            GameObject made = Check.Make(name);
            made.transform.position = position;
            // First, as on a prefab the item's script wakes before its joint
            // takes its anchor.
            Grabbable item = Check.Add<Grabbable>(made);
            BoxCollider box = Check.Add<BoxCollider>(made);
            box.size = new Vector3(0.5f, 0.5f, 0.5f);
            if (withBody)
                PlanarBody.Add(made, true, 2.0f, 0.1f, 0.2f, true);
            Check.MakeChild(GameNames.TriggerChild, made).transform.localPosition = Vector3.zero;
            return item;
        }

        // The play camera (orthographic, size 12, at the origin), a unit box
        // holder at the origin and an item with a body at (3, z, 0).
        public static void MakeScene(GameObject camera, float itemZ)
        {
            CameraChecks.MakeCamera(camera);
            GameObject holder = Check.Make("Holder");
            Check.Add<BoxCollider>(holder);
            s_Holder = holder.transform;
            s_Item = MakeItem("Item", new Vector3(3.0f, 1.0f, itemZ), true);
        }

        public static void Grab() { s_Item.Grab(s_Holder); }
        public static void Throw(Vector3 velocity) { s_Item.Release(s_Holder, velocity); }
        public static Vector3 ItemPosition() { return s_Item.transform.position; }
        public static Vector3 ItemLocalPosition() { return s_Item.transform.localPosition; }
        public static bool Registered() { return GrabbableRegistry.Instance.visibleItems.Contains(s_Item); }
        public static void MoveItem(Vector3 position) { s_Item.transform.position = position; }

        public static string ItemIsFree()
        {
            Check check = new Check();
            ExpectState(check, false);
            return check.Failures();
        }

        public static string ItemIsHeld()
        {
            Check check = new Check();
            ExpectState(check, true);
            check.True(s_Item.transform.parent == s_Holder, "a child of the holder");
            check.True(s_Item.transform.rotation == Quaternion.identity, "unturned");
            return check.Failures();
        }

        static void ExpectState(Check check, bool held)
        {
            check.Equal(held, s_Item.IsHeld(), "held");
            check.Equal(held, s_Item.rigidbody == null, "no body while held");
            check.Equal(held, s_Item.GetComponent<ConfigurableJoint>() == null, "no joint while held");
            check.Equal(held, s_Item.collider.isTrigger, "a trigger while held");
            check.Equal(held ? Grabbable.HeldLayer : Grabbable.FreeLayer, s_Item.gameObject.layer, "layer");
            check.Equal(!held, s_Item.marker.gameObject.active, "the marker shows while free");
            if (!held)
            {
                check.Equal(2.0f, s_Item.rigidbody.mass, "the saved mass");
                check.Equal(0.2f, s_Item.rigidbody.angularDrag, "the saved angular drag");
                check.True(s_Item.rigidbody.useGravity, "gravity");
            }
        }

        // Two items placed away from the point at 2.0 and at 1.9, in that
        // order, then one of the other kind at 1.0: with a maximum of 4 only
        // the nearer visible item is found, and an other item only when no
        // visible one is near.
        public static string FindNearIsStrictlyWithinTheSquaredDistance()
        {
            Check check = new Check();
            Vector3 point = new Vector3(10.0f, 5.0f, 0.0f);
            GrabbableRegistry registry = GrabbableRegistry.Instance;
            Grabbable atTwo = MakeItem("At 2.0", point + new Vector3(2.0f, 0.0f, 0.0f), false);
            Grabbable atOneNine = MakeItem("At 1.9", point + new Vector3(0.0f, -1.9f, 0.0f), false);
            registry.AddVisible(atTwo);
            check.True(registry.FindNear(point, 4.0f) == null, "none at 2.0");
            registry.AddVisible(atOneNine);
            check.True(registry.FindNear(point, 4.0f) == atOneNine.transform, "the one at 1.9");
            GameObject other = Check.Make("Other");
            other.transform.position = point + new Vector3(1.0f, 0.0f, 0.0f);
            registry.AddOther(other.transform);
            check.True(registry.FindNear(point, 4.0f) == atOneNine.transform, "visible items first");
            registry.RemoveVisible(atOneNine);
            registry.RemoveVisible(atOneNine);
            check.True(registry.FindNear(point, 4.0f) == other.transform, "then the other kind");
            registry.RemoveOther(other.transform);
            Object.DestroyImmediate(atTwo);
            check.True(registry.FindNear(point, 100.0f) == null, "a destroyed item is passed over");
            return check.Failures();
        }

        // A trigger box under the free item: it falls in and is retired,
        // its object and body left as they are.
        public static void MakeTriggerBelow()
        {
            GameObject trigger = Check.Make("Retiring Trigger");
            trigger.transform.position = new Vector3(3.0f, -1.0f, 0.0f);
            Check.Add<BoxCollider>(trigger).isTrigger = true;
        }

        public static string ItemIsRetired()
        {
            Check check = new Check();
            GameObject item = GameObject.Find("Item");
            check.True(item != null, "the object stays");
            if (item == null)
                return check.Failures();
            check.True(item.GetComponent<Grabbable>() == null, "no longer a grabbable");
            check.True(item.rigidbody != null, "its body stays");
            check.True(!GrabbableRegistry.Instance.visibleItems.Contains(s_Item), "out of the registry");
            return check.Failures();
        }
    }
}

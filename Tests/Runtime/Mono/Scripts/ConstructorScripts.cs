using System;
using System.Threading;
using KestromEngine;

namespace ScriptingTests
{
    // A field initializer that adds the same script to a new game object:
    // each component's construction adds the next, until s_Limit were made.
    public class AddsItselfInInitializer : MonoBehaviour
    {
        public static int s_Made;
        public static int s_Limit;

        public object next = MakeNext();

        static object MakeNext()
        {
            if (++s_Made >= s_Limit)
                return null;
            return new GameObject("Chain").AddComponent<AddsItselfInInitializer>();
        }
    }

    // A nested field whose constructor copies the script's holder: each copy
    // fills the field of its own copy, which copies the holder again.
    [Serializable]
    public class CopiesHolder
    {
        public int value;

        public CopiesHolder()
        {
            if (CopiesHolderInField.s_Holder != null && ++CopiesHolderInField.s_Made < CopiesHolderInField.s_Limit)
                KestromEngine.Object.Instantiate(CopiesHolderInField.s_Holder);
        }
    }

    public class CopiesHolderInField : MonoBehaviour
    {
        public static GameObject s_Holder;
        public static int s_Made;
        public static int s_Limit;

        public CopiesHolder nested;
    }

    // A duplicate-singleton check written in the constructor, armed for
    // the next construction only: it destroys its own game object (mode 1),
    // itself (2) or s_Target (3).
    public class DestroysInConstructor : MonoBehaviour
    {
        public static int s_Mode;
        public static KestromEngine.Object s_Target;

        public DestroysInConstructor()
        {
            int mode = s_Mode;
            s_Mode = 0;
            if (mode == 1)
                DestroyImmediate(gameObject);
            else if (mode == 2)
                DestroyImmediate(this);
            else if (mode == 3)
                DestroyImmediate(s_Target);
        }
    }

    // The same from a nested field's constructor, which the field walk runs
    // when the field is null (writing the source, reading the copy).
    [Serializable]
    public class DestroysWhenMade
    {
        public int value;

        public DestroysWhenMade()
        {
            KestromEngine.Object target = DestroysInNestedField.s_Target;
            DestroysInNestedField.s_Target = null;
            if (target != null)
                KestromEngine.Object.DestroyImmediate(target);
        }
    }

    public class DestroysInNestedField : MonoBehaviour
    {
        public static KestromEngine.Object s_Target;

        public DestroysWhenMade nested;
        public int after = 7;

        // The field walk finds the field null again.
        public void ClearNested() { nested = null; }
    }

    public static class ConstructorCalls
    {
        // Adds the first of a chain of `limit`: how many were made.
        public static int AddChain(int limit)
        {
            AddsItselfInInitializer.s_Made = 0;
            AddsItselfInInitializer.s_Limit = limit;
            new GameObject("Chain").AddComponent<AddsItselfInInitializer>();
            return AddsItselfInInitializer.s_Made;
        }

        // Copies a holder whose nested field copies it again, `limit` deep.
        public static int CopyChain(GameObject holder, int limit)
        {
            CopiesHolderInField.s_Holder = holder;
            CopiesHolderInField.s_Made = 0;
            CopiesHolderInField.s_Limit = limit;
            KestromEngine.Object.Instantiate(holder);
            CopiesHolderInField.s_Holder = null;
            return CopiesHolderInField.s_Made;
        }

        // The next DestroysInConstructor made destroys the target.
        public static void ArmDestroying(KestromEngine.Object target)
        {
            DestroysInConstructor.s_Mode = 3;
            DestroysInConstructor.s_Target = target;
        }

        // Constructors that destroy what is being added or copied: the
        // answers that were wrong, one a line.
        public static string DestroyingConstructors()
        {
            string failures = "";
            GameObject a = new GameObject("AddDestroysOwnObject");
            DestroysInConstructor.s_Mode = 1;
            if ((object)a.AddComponent<DestroysInConstructor>() != null || a != null)
                failures += "AddComponent: own game object\n";

            GameObject b = new GameObject("AddDestroysItself");
            DestroysInConstructor.s_Mode = 2;
            if ((object)b.AddComponent<DestroysInConstructor>() != null || b == null)
                failures += "AddComponent: itself\n";

            // The copy's constructor destroys the copy: Instantiate answers null.
            GameObject c = new GameObject("CopyDestroysItself");
            DestroysInConstructor source = c.AddComponent<DestroysInConstructor>();
            DestroysInConstructor.s_Mode = 2;
            if ((object)KestromEngine.Object.Instantiate(source) != null || source == null)
                failures += "Instantiate: the copy\n";

            // It destroys its game object: the copy's (the copy's scripts are
            // constructed once it is whole), so Instantiate answers null and
            // the source stays.
            GameObject d = new GameObject("CopyDestroysOwnObject");
            d.AddComponent<DestroysInConstructor>();
            DestroysInConstructor.s_Mode = 1;
            GameObject copy = (GameObject)KestromEngine.Object.Instantiate(d);
            if (d == null || d.GetComponent<DestroysInConstructor>() == null || (object)copy != null)
                failures += "Instantiate: own game object\n";

            // A nested field's constructor, run while the source is written,
            // may not destroy the source: the copy walk refuses it, and the
            // copy is whole.
            GameObject e = new GameObject("NestedDestroysSource");
            DestroysInNestedField holder = e.AddComponent<DestroysInNestedField>();
            holder.ClearNested();
            DestroysInNestedField.s_Target = e;
            GameObject nestedCopy = (GameObject)KestromEngine.Object.Instantiate(e);
            DestroysInNestedField.s_Target = null;
            if (e == null || nestedCopy == null || nestedCopy.GetComponent<DestroysInNestedField>().after != 7)
                failures += "Instantiate: nested field, the source\n";

            if (a != null) KestromEngine.Object.DestroyImmediate(a);
            if (d != null) KestromEngine.Object.DestroyImmediate(d);
            if (e != null) KestromEngine.Object.DestroyImmediate(e);
            if (b != null) KestromEngine.Object.DestroyImmediate(b);
            if (c != null) KestromEngine.Object.DestroyImmediate(c);
            if (copy != null) KestromEngine.Object.DestroyImmediate(copy);
            if (nestedCopy != null) KestromEngine.Object.DestroyImmediate(nestedCopy);
            return failures;
        }
    }

    // Static constructors that do not return until let go, as one that waits
    // for good would not: the loading thread constructing the component
    // runs its static constructor, which makes the nested class's object and
    // so waits inside that class's static constructor too.
    public static class StaticConstructorGate
    {
        static readonly ManualResetEvent s_Entered = new ManualResetEvent(false);
        static readonly ManualResetEvent s_LetGo = new ManualResetEvent(false);

        public static void Enter()
        {
            s_Entered.Set();
            s_LetGo.WaitOne(120000);
        }

        public static bool WaitUntilEntered() { return s_Entered.WaitOne(60000); }
        public static void LetGo() { s_LetGo.Set(); }
    }

    [Serializable]
    public class MadeWhileHeld
    {
        public int value = 7;

        static MadeWhileHeld() { StaticConstructorGate.Enter(); }
    }

    public class AddedWhileHeld : MonoBehaviour
    {
        public static readonly MadeWhileHeld s_Made;
        public int value = 7;

        static AddedWhileHeld() { s_Made = new MadeWhileHeld(); }
    }
}

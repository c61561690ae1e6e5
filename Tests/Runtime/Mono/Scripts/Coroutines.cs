using System;
using System.Collections;
using System.Runtime.CompilerServices;
using KestromEngine;

namespace ScriptingTests
{
    public static class CoroutineCalls
    {
        // Destroys the component's game object at the next delayed-call run.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObjectLater(Component component);
        // KestromSendMessage, as a plug-in calls it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendNativeMessage(string objectName, string methodName, string message);
    }

    // ---- Coroutines ---------------------------------------------------------------------

    // Yields one value of a kind, recording before and after.
    public class Yielder : MonoBehaviour
    {
        public static AsyncOperation Operation;
        public static Coroutine Shared;

        public static void SetOperation(AsyncOperation operation) { Operation = operation; }
        public static void Forget() { Operation = null; Shared = null; DoomedOwner.Other = null; }

        IEnumerator Run(string kind)
        {
            Callbacks.Add(this, "before");
            yield return Make(kind);
            Callbacks.Add(this, "after");
        }

        object Make(string kind)
        {
            switch (kind)
            {
                case "null": return null;
                case "int": return 5;
                case "seconds0": return new WaitForSeconds(0.0f);
                case "seconds": return new WaitForSeconds(0.5f);
                case "fixed": return new WaitForFixedUpdate();
                case "end": return new WaitForEndOfFrame();
                case "running": return StartCoroutine(Inner());
                case "operation": return Operation;
                case "shared": return Shared;
            }
            throw new ArgumentException(kind);
        }

        IEnumerator Inner()
        {
            yield return null;
            Callbacks.Add(this, "inner");
        }

        // Yields a coroutine that finished two frames before.
        IEnumerator WaitOnFinished()
        {
            Coroutine inner = StartCoroutine(Inner());
            yield return null;
            yield return null;
            Callbacks.Add(this, "before");
            yield return inner;
            Callbacks.Add(this, "after");
        }

        void StartShared() { Shared = StartCoroutine(Inner()); }

        // A hostile script calls the handles' finalizer releases by
        // reflection, twice each: true when both handles then hold no record.
        public static bool ReleaseTwiceByReflection()
        {
            const System.Reflection.BindingFlags kPrivate =
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            for (int i = 0; i < 2; ++i)
            {
                typeof(Coroutine).GetMethod("ReleaseCoroutine", kPrivate).Invoke(Shared, null);
                typeof(AsyncOperation).GetMethod("InternalDestroy", kPrivate).Invoke(Operation, null);
            }
            IntPtr coroutine = (IntPtr)typeof(Coroutine).GetField("ptr", kPrivate).GetValue(Shared);
            IntPtr operation = (IntPtr)typeof(AsyncOperation).GetField("ptr", kPrivate).GetValue(Operation);
            return coroutine == IntPtr.Zero && operation == IntPtr.Zero;
        }
    }

    // Coroutines that run until stopped, started by name and from an enumerator.
    public class Looper : MonoBehaviour
    {
        IEnumerator Loop()
        {
            while (true)
            {
                Callbacks.Add(this, "tick");
                yield return null;
            }
        }

        IEnumerator Named(int unused)
        {
            while (true)
            {
                Callbacks.Add(this, "named");
                yield return null;
            }
        }

        void StartFromEnumerator() { StartCoroutine(Loop()); }
        void StartByName() { StartCoroutine("Loop"); }
        void StopByName() { StopCoroutine("Loop"); }

        // Waits on a name-started Loop of its own, started by name itself.
        IEnumerator WaitOnLoop()
        {
            yield return StartCoroutine(Loop());
            Callbacks.Add(this, "never");
        }

        IEnumerator Plain() { Callbacks.Add(this, "plain"); yield break; }

        public string StartNull()
        {
            try { StartCoroutine((IEnumerator)null); return "started"; }
            catch (Exception exception) { return exception.GetType().Name + ":" + exception.Message; }
        }
        int NotACoroutine() { Callbacks.Add(this, "called"); return 1; }
    }

    // Owners destroyed while their coroutine waits, or from inside its step.
    public class DoomedOwner : MonoBehaviour
    {
        public static Coroutine Other;

        IEnumerator Wait(string kind)
        {
            Callbacks.Add(this, "before");
            if (kind == "destroy-now")
            {
                ServiceCalls.DestroyGameObjectOf(this);
                yield return null;
            }
            else if (kind == "destroy-later")
            {
                CoroutineCalls.DestroyGameObjectLater(this);
                yield return null;
            }
            else if (kind == "other")
            {
                yield return Other;
            }
            else if (kind == "operation")
            {
                yield return Yielder.Operation;
            }
            else if (kind == "seconds")
            {
                yield return new WaitForSeconds(0.5f);
            }
            else if (kind == "fixed")
            {
                yield return new WaitForFixedUpdate();
            }
            else if (kind == "end")
            {
                yield return new WaitForEndOfFrame();
            }
            else
            {
                yield return null;
            }
            Callbacks.Add(this, "after");
        }

        // The next step destroys the owner inside MoveNext and then ends.
        IEnumerator DestroyOnSecondStep()
        {
            yield return null;
            Callbacks.Add(this, "second");
            ServiceCalls.DestroyGameObjectOf(this);
        }
    }

    // The other object's coroutine that DoomedOwner waits on.
    public class OtherOwner : MonoBehaviour
    {
        IEnumerator Slow()
        {
            yield return null;
            yield return null;
            Callbacks.Add(this, "done");
        }

        void StartSlow() { DoomedOwner.Other = StartCoroutine(Slow()); }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            Callbacks.Add(this, "Start");
            yield return null;
            Callbacks.Add(this, "Start resumed");
        }
    }

    public class ThrowingCoroutine : MonoBehaviour
    {
        IEnumerator Run()
        {
            yield return null;
            throw new InvalidOperationException("step failed");
        }
    }

    // A thousand coroutines that yield null forever (benchmark and stress).
    public class NullLoops : MonoBehaviour
    {
        public static int Steps;
        public static IEnumerator[] Enumerators;

        static IEnumerator Loop()
        {
            while (true)
            {
                ++Steps;
                yield return null;
            }
        }

        void StartLoops(int count)
        {
            for (int i = 0; i < count; ++i)
                StartCoroutine(Loop());
        }

        // The same enumerators stepped by a managed loop.
        public static void MakeEnumerators(int count)
        {
            Enumerators = new IEnumerator[count];
            for (int i = 0; i < count; ++i)
                Enumerators[i] = Loop();
        }

        public static void StepEnumerators()
        {
            IEnumerator[] enumerators = Enumerators;
            for (int i = 0; i < enumerators.Length; ++i)
            {
                enumerators[i].MoveNext();
                object current = enumerators[i].Current;
            }
        }

        public static void Collect()
        {
            Enumerators = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }

    // ---- Messages -----------------------------------------------------------------------

    public class Receiver : MonoBehaviour
    {
        void TakeFloat(float value) { Callbacks.Add(this, "float " + value.ToString("R")); }
        void TakeInt(int value) { Callbacks.Add(this, "int " + value); }
        void TakeString(string value) { Callbacks.Add(this, "string " + value); }
        void TakeTwo(int a, int b) { Callbacks.Add(this, "two"); }
        void TakeNothing() { Callbacks.Add(this, "nothing"); }
        void TakeArray(object[] values) { Callbacks.Add(this, "array " + Describe(values)); }
        void Explode() { throw new InvalidOperationException("boom"); }

        IEnumerator OnTriggerEnter(object other)
        {
            Callbacks.Add(this, "trigger");
            yield return null;
            Callbacks.Add(this, "trigger later");
        }

        void OnWillRenderObject() { Callbacks.Add(this, "willRender"); }
        void OnJointBreak(object force) { Callbacks.Add(this, "jointBreak " + force.GetType().Name + " " + force); }
        void OnCollisionEnter(object collision) { Callbacks.Add(this, "collision " + (collision == null ? "null" : collision.ToString())); }

        int m_Counted;
        void Counted() { ++m_Counted; }

        static string Describe(object value)
        {
            if (value == null)
                return "null";
            object[] array = value as object[];
            if (array == null)
                return value.GetType().Name + ":" + value;
            string[] parts = new string[array.Length];
            for (int i = 0; i < array.Length; ++i)
                parts[i] = Describe(array[i]);
            return "[" + string.Join(",", parts) + "]";
        }
    }

    // Records "Ping" under its class name: one class per node of a hierarchy.
    public class Pinger : MonoBehaviour
    {
        void Ping() { Callbacks.Add(this, "Ping"); }
    }

    public class NodeRoot : Pinger { }
    public class NodeChild : Pinger { }
    public class NodeGrandchild : Pinger { }
    public class NodeSibling : Pinger { }

    // Sends messages back into the queue from inside delivery.
    public class Echoer : MonoBehaviour
    {
        void Hear(string text)
        {
            Callbacks.Add(this, "hear " + text);
            if (text == "first")
                CoroutineCalls.SendNativeMessage("Echo", "Hear", "echo");
        }
    }

    public class InvokeTarget : MonoBehaviour
    {
        void Fire() { Callbacks.Add(this, "Fire"); }

        public string TryRepeating(float rate)
        {
            try { InvokeRepeating("Fire", 1.0f, rate); return "queued"; }
            catch (Exception exception) { return exception.GetType().Name + ": " + exception.Message; }
        }

        void InvokeOnce() { Invoke("Fire", 1.0f); }
        void InvokeRepeatingZero() { InvokeRepeating("Fire", 1.0f, 0.0f); }
        void InvokeEverySecond() { InvokeRepeating("Fire", 1.0f, 1.0f); }
        void Cancel() { CancelInvoke("Fire"); }
        void CancelNull() { CancelInvoke(null); }
        void InvokeMissing() { Invoke("NoSuchMethod", 0.0f); }
    }
}

using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KestromEngine;

namespace ScriptingTests
{
    // Internal calls the tests register under these names, built by the
    // engine's binding conventions.
    public static class NativeCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextAssetInstanceID(KestromEngine.Object self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextAssetArgumentID(KestromEngine.Object argument);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EchoString(string text);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void INTERNAL_CALL_Scale(ref Vector3 value, float factor);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Negate(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Raise(int kind, string message);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RaiseWithLocal();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Touch(KestromEngine.Object self);

        [DllImport("__Internal")]
        public static extern int KestromTestRegisteredAnswer();
        [DllImport("__Internal")]
        public static extern int KestromTestUnregisteredAnswer();
        [DllImport("__Internal")]
        public static extern void KestromBenchmarkEmpty();
    }

    // What managed code sees of the calls: results, or the exception each raised.
    public static class Calls
    {
        static string Describe(Exception exception)
        {
            return exception.GetType().FullName + ": " + exception.Message;
        }

        public static string SelfInstanceID(KestromEngine.Object self)
        {
            try { return NativeCalls.TextAssetInstanceID(self).ToString(); }
            catch (Exception exception) { return Describe(exception); }
        }

        public static string TextOf(TextAsset asset)
        {
            try { return asset.text; }
            catch (Exception exception) { return Describe(exception); }
        }

        public static string StringOf(TextAsset asset)
        {
            try { return asset.ToString(); }
            catch (Exception exception) { return Describe(exception); }
        }

        public static int ArgumentID(KestromEngine.Object argument)
        {
            return NativeCalls.TextAssetArgumentID(argument);
        }

        public static string Echo(string text) { return NativeCalls.EchoString(text); }

        public static float ScaledX(float x, float factor)
        {
            Vector3 value = new Vector3(x, 2f, 3f);
            NativeCalls.INTERNAL_CALL_Scale(ref value, factor);
            return value.x;
        }

        public static bool Negated(bool value) { return NativeCalls.Negate(value); }

        public static string Raised(int kind, string message)
        {
            try { NativeCalls.Raise(kind, message); return "returned"; }
            catch (Exception exception) { return Describe(exception); }
        }

        public static int RaisedMessageLength(int kind, string message)
        {
            try { NativeCalls.Raise(kind, message); return -1; }
            catch (Exception exception) { return System.Text.Encoding.UTF8.GetByteCount(exception.Message); }
        }

        public static string RaisedWithLocal()
        {
            try { NativeCalls.RaiseWithLocal(); return "returned"; }
            catch (Exception exception) { return Describe(exception); }
        }

        public static int RegisteredSymbol() { return NativeCalls.KestromTestRegisteredAnswer(); }

        public static string UnregisteredSymbol()
        {
            try { return NativeCalls.KestromTestUnregisteredAnswer().ToString(); }
            catch (Exception exception) { return exception.GetType().FullName; }
        }

        public static void WriteToLog(string text) { System.IO.KestromLogWriter.WriteStringToKestromLog(text); }
        public static bool HostNameIsOneString() { return object.ReferenceEquals(Environment.EmbeddingHostName, Environment.EmbeddingHostName); }
        public static string HostName() { return Environment.EmbeddingHostName; }
        public static bool SocketSecurity() { return Environment.SocketSecurityEnabled; }

        public static void TouchMany(KestromEngine.Object self, int count)
        {
            for (int i = 0; i < count; i++)
                NativeCalls.Touch(self);
        }

        public static void CallEmptyNativeMany(int count)
        {
            for (int i = 0; i < count; i++)
                NativeCalls.KestromBenchmarkEmpty();
        }
    }
}

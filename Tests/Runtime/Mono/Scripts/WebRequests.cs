using System;
using System.Collections;
using KestromEngine;

namespace ScriptingTests
{
    // Coroutines that yield web requests, and the request's managed surface.
    public class WebWaiter : MonoBehaviour
    {
        public static WWW Last;

        public static void Forget() { Last = null; }

        public static void DisposeLast()
        {
            Last.Dispose();
            Last = null;
        }

        IEnumerator Fetch(string url)
        {
            Last = new WWW(url);
            Callbacks.Add(this, "before");
            yield return Last;
            Callbacks.Add(this, "after " + Last.size + " " + (Last.error ?? "null"));
        }

        // What a disposed request answers: its error, then what size and bytes raise.
        public static string AfterDispose(string url)
        {
            WWW www = new WWW(url);
            www.Dispose();
            www.Dispose();
            string answer = www.error;
            try { int size = www.size; answer += " size " + size; }
            catch (NullReferenceException e) { answer += "|" + e.Message; }
            try { byte[] bytes = www.bytes; answer += " bytes " + bytes.Length; }
            catch (NullReferenceException e) { answer += "|" + e.Message; }
            return answer;
        }
    }
}

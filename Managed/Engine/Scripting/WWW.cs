using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A web request: made with a URL (and optionally POST data and header
    // fields), it downloads at once; a coroutine that yields it resumes when
    // it is done. It holds the engine's request until disposed or collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
#pragma warning disable 169, 414
        // Written by the engine.
        IntPtr wwwPtr;
#pragma warning restore 169, 414

        public WWW(string url) : this(url, null, null)
        {
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenedHeaders(headers));
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        // Null until done, and when the request succeeded (error statuses
        // included: their body is the answer).
        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 until done.
        public extern int size
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Empty until done.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // True once the request finished, failed or was cancelled (and after
        // Dispose): a caller that must not wait forever polls it.
        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The most bytes the body may have; a longer body, announced or
        // received, ends the request with an error and closes its connection.
        // Set it in the frame the request is made.
        public extern int maximumSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Names at even indices, their values after them; null without headers.
        internal static string[] FlattenedHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] fields = new string[headers.Count * 2];
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                for (int i = 0; entries.MoveNext(); i++)
                {
                    fields[2 * i] = entries.Key.ToString();
                    fields[2 * i + 1] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return fields;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);
    }
}

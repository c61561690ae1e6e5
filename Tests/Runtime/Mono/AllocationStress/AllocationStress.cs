using System;
using KestromEngine;

namespace StressScripts
{
    // The allocation stress play (PlayAllocationStress.cmake). In Start it
    // makes about 1 GB of managed objects in all through the engine calls
    // that return new ones: strings (the copy buffer, object names, a text
    // asset's text), arrays (a mesh's vertices, GetComponents) and objects
    // (Instantiate), each result dropped at once, so that the collections the
    // allocations start run while those calls are inside the engine. Most of
    // the bytes go through the vertices, whose copy costs least under the
    // sanitizers; every family starts collections of its own. It checks what
    // each call gave and logs "stress: ..." with the megabytes and the
    // collections, or "stress failed: ..." for each difference.
    public class AllocationStress : MonoBehaviour
    {
        // The text asset that holds this script's own source.
        public TextAsset source;

        long m_Bytes;
        int m_Failures;

        void Start()
        {
            int collectionsBefore = GC.CollectionCount(0);
            Family("small copy buffers", () => ReadCopyBuffer(512, 40000));
            Family("large copy buffers", () => ReadCopyBuffer(256 * 1024, 80));
            Family("names", () => ReadNames(32 * 1024, 640));
            Family("text asset texts", () => ReadText(4000));
            Family("vertices", () => ReadVertices(10000, 6600));
            Family("GetComponents", () => ReadComponents(256, 20000));
            Family("Instantiate", () => Clone(10000));
            int collections = GC.CollectionCount(0) - collectionsBefore;
            if (m_Failures == 0)
                Debug.Log("stress: " + (m_Bytes >> 20) + " MB in " + collections + " collections, thread-suspend " +
                          "variable '" + Environment.GetEnvironmentVariable("MONO_THREADS_SUSPEND") + "'");
        }

        void Family(string what, Action work)
        {
            int collectionsBefore = GC.CollectionCount(0);
            work();
            Check(GC.CollectionCount(0) > collectionsBefore, "no collection ran among the " + what);
        }

        void ReadCopyBuffer(int length, int reads)
        {
            GUIUtility.systemCopyBuffer = new string('c', length);
            for (int i = 0; i < reads; ++i)
                Count(GUIUtility.systemCopyBuffer, length, "the copy buffer");
        }

        void ReadNames(int length, int reads)
        {
            name = new string('n', length);
            for (int i = 0; i < reads; ++i)
                Count(name, length, "the name");
        }

        void ReadText(int reads)
        {
            int length = source.text.Length;
            Check(length > 1000, "the text asset holds " + length + " characters");
            for (int i = 0; i < reads; ++i)
                Count(source.text, length, "the text asset");
        }

        void Count(string text, int length, string what)
        {
            if (text.Length != length)
                Check(false, what + " read " + text.Length + " characters of " + length);
            m_Bytes += 2 * length;
        }

        void ReadVertices(int count, int reads)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[count];
            for (int i = 0; i < reads; ++i)
            {
                Vector3[] vertices = mesh.vertices;
                if (vertices.Length != count)
                    Check(false, "the mesh gave " + vertices.Length + " vertices of " + count);
                m_Bytes += 12 * count;
            }
            DestroyImmediate(mesh);
        }

        void ReadComponents(int count, int reads)
        {
            GameObject holder = new GameObject("Holder");
            for (int i = 1; i < count; ++i)
                holder.AddComponent<Filler>();
            for (int i = 0; i < reads; ++i)
            {
                Component[] components = holder.GetComponents(typeof(Component));
                if (components.Length != count)
                    Check(false, "GetComponents gave " + components.Length + " of " + count);
                m_Bytes += IntPtr.Size * count;
            }
            DestroyImmediate(holder);
        }

        void Clone(int count)
        {
            GameObject template = new GameObject("Template");
            template.AddComponent<Filler>();
            for (int i = 0; i < count; ++i)
            {
                GameObject clone = (GameObject)Instantiate(template);
                if (clone == null || clone.GetComponent<Filler>() == null)
                    Check(false, "clone " + i + " came back without its component");
                DestroyImmediate(clone);
            }
            DestroyImmediate(template);
        }

        void Check(bool holds, string what)
        {
            if (holds)
                return;
            if (++m_Failures <= 10)
                Debug.Log("stress failed: " + what);
        }
    }

    // A component with nothing to do, of which the stress makes many.
    public class Filler : MonoBehaviour
    {
    }
}

using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // Geometry built and edited by scripts. Every per-vertex channel holds one
    // element per vertex or none; the mesh logs and ignores arrays of another length.
    public class Mesh : Object
    {
        // Every member below marked with it is bound by name to the engine's
        // internal call of the same managed name.
        const MethodImplOptions Bound = MethodImplOptions.InternalCall;

        public Mesh()
        {
            Internal_Create(this);
        }

        [MethodImpl(Bound)] static extern void Internal_Create(Mesh self);

        public void Clear() { INTERNAL_CALL_Clear(this); }
        public void RecalculateBounds() { INTERNAL_CALL_RecalculateBounds(this); }
        public void RecalculateNormals() { INTERNAL_CALL_RecalculateNormals(this); }
        public void Optimize() { INTERNAL_CALL_Optimize(this); }

        [MethodImpl(Bound)] static extern void INTERNAL_CALL_Clear(Mesh self);
        [MethodImpl(Bound)] static extern void INTERNAL_CALL_RecalculateBounds(Mesh self);
        [MethodImpl(Bound)] static extern void INTERNAL_CALL_RecalculateNormals(Mesh self);
        [MethodImpl(Bound)] static extern void INTERNAL_CALL_Optimize(Mesh self);

        // The vertex channels: vertices and tangents raise on null (a mesh
        // always has its vertex array); colours are kept as 8-bit channels,
        // so a read gives each channel's byte / 255.
        public extern Vector3[] vertices { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }
        public extern Vector3[] normals { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }
        public extern Vector4[] tangents { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }
        public extern Vector2[] uv { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }
        public extern Vector2[] uv2 { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }
        public extern Color[] colors { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }

        public extern BoneWeight[] boneWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Matrix4x4[] bindposes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
            set { INTERNAL_set_bounds(ref value); }
        }

        [MethodImpl(Bound)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(Bound)] extern void INTERNAL_set_bounds(ref Bounds value);

        public extern int vertexCount { [MethodImpl(Bound)] get; }

        public extern int subMeshCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Every submesh's triangles as one list; setting leaves one submesh.
        public extern int[] triangles { [MethodImpl(Bound)] get; [MethodImpl(Bound)] set; }

        [MethodImpl(Bound)] public extern int[] GetTriangles(int submesh);
        [MethodImpl(Bound)] public extern void SetTriangles(int[] triangles, int submesh);
        [MethodImpl(Bound)] public extern int[] GetTriangleStrip(int submesh);
        [MethodImpl(Bound)] public extern void SetTriangleStrip(int[] triangles, int submesh);
        // For meshes edited every frame: the collision triangles are left as they were.
        [MethodImpl(Bound)] public extern void SetTrianglesDontRebuildCollisionTriangles(int[] triangles, bool strip, int submesh);

        public void CombineMeshes(CombineInstance[] combine)
        {
            CombineMeshes(combine, true, true);
        }

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true);
        }

        [MethodImpl(Bound)] extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);
    }

    // One input of Mesh.CombineMeshes. The engine reads the array in place
    // and checks this layout against its own as the runtime loads.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        Mesh m_Mesh;
        int m_SubMeshIndex;
        Matrix4x4 m_Transform;

        public Mesh mesh { get { return m_Mesh; } set { m_Mesh = value; } }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }

    // The skin of one vertex: four weights, then the four bones they weigh.
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        float m_Weight0;
        float m_Weight1;
        float m_Weight2;
        float m_Weight3;
        int m_BoneIndex0;
        int m_BoneIndex1;
        int m_BoneIndex2;
        int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } }
        public float weight2 { get { return m_Weight2; } }
        public float weight3 { get { return m_Weight3; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } }
        public int boneIndex2 { get { return m_BoneIndex2; } }
        public int boneIndex3 { get { return m_BoneIndex3; } }

        public override int GetHashCode()
        {
            return m_BoneIndex0.GetHashCode() ^ (m_BoneIndex1.GetHashCode() << 2) ^ (m_BoneIndex2.GetHashCode() >> 2) ^
                   (m_BoneIndex3.GetHashCode() >> 1) ^ (FloatHash.Of(m_Weight0) << 5) ^
                   (FloatHash.Of(m_Weight1) << 4) ^ (FloatHash.Of(m_Weight2) >> 4) ^ (FloatHash.Of(m_Weight3) >> 3);
        }

        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight weight = (BoneWeight)other;
            return m_BoneIndex0 == weight.m_BoneIndex0 && m_BoneIndex1 == weight.m_BoneIndex1 &&
                   m_BoneIndex2 == weight.m_BoneIndex2 && m_BoneIndex3 == weight.m_BoneIndex3 &&
                   new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3)
                       .Equals(new Vector4(weight.m_Weight0, weight.m_Weight1, weight.m_Weight2, weight.m_Weight3));
        }
    }
}

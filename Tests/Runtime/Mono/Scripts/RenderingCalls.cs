using System;
using KestromEngine;
using Object = KestromEngine.Object;

namespace ScriptingTests
{
    // The rendering internal calls, one table per class family: each row a
    // call on a live, destroyed or null receiver and its value or exception.
    public static class RenderingCalls
    {
        static string Rgba(Color c)
        {
            return CallTable.Show(c.r) + " " + CallTable.Show(c.g) + " " + CallTable.Show(c.b) + " " + CallTable.Show(c.a);
        }

        static int TextureCount()
        {
            return Object.FindObjectsOfType(typeof(Texture2D)).Length;
        }

        public static string Textures(Texture2D unreadable, RenderTexture renderTexture)
        {
            Texture2D texture = new Texture2D(8, 4);
            Texture2D dead = new Texture2D(2, 2);
            Object.DestroyImmediate(dead);
            Texture2D garbage = new Texture2D(4, 4);
            int before = TextureCount();
            string table = new CallTable()
                .Row("8 x 4", () => texture.width + " x " + texture.height)
                .Row("Texture2D(10001, 4)", () => new Texture2D(10001, 4))
                .Row("textures left", () => TextureCount() - before)
                .Do("SetPixel", () => texture.SetPixel(1, 1, Color.red))
                .Do("SetPixels mip 3", () => texture.SetPixels(new Color[] { Color.blue }, 3))
                .Do("Apply", () => texture.Apply())
                .Do("wrapMode 1", () => texture.wrapMode = 1)
                .Row("LoadImage(garbage)", () => garbage.LoadImage(new byte[] { 1, 2, 3 }))
                .Row("garbage size", () => garbage.width + " x " + garbage.height)
                .Row("LoadImage(null)", () => garbage.LoadImage(null))
                .Do("Apply(false, true)", () => unreadable.Apply(false, true))
                .Do("SetPixel after", () => unreadable.SetPixel(0, 0, Color.red))
                .Do("SetPixels after", () => unreadable.SetPixels(new Color[1]))
                .Do("Apply after", () => unreadable.Apply())
                .Row("width of the destroyed", () => dead.width)
                .Do("SetPixel on the destroyed", () => dead.SetPixel(0, 0, Color.red))
                .Row("LoadImage on the destroyed", () => dead.LoadImage(new byte[0]))
                .Row("render texture", () => renderTexture.width + " x " + renderTexture.height)
                .Row("as a Texture", () => ((Texture)renderTexture).width)
                .ToString();
            Object.DestroyImmediate(texture);
            Object.DestroyImmediate(garbage);
            return table;
        }

        // The unreadable texture's pixels for the native side to read.
        public static Texture2D MipTexture()
        {
            Texture2D texture = new Texture2D(8, 4);
            texture.SetPixels(new Color[32], 0);
            texture.SetPixels(new Color[] { Color.blue }, 3);
            return texture;
        }

        public static string Materials(Material material, Material dead, Texture2D texture)
        {
            return new CallTable()
                .Row("color before", () => Rgba(material.color))
                .Do("color", () => material.color = new Color(0.25f, 0.5f, 0.75f, 1f))
                .Row("color", () => Rgba(material.color))
                .Row("GetColor(_Missing)", () => Rgba(material.GetColor("_Missing")))
                .Do("SetColor(long name)", () => material.SetColor(new string('n', 300), Color.red))
                .Row("GetColor(long name)", () => Rgba(material.GetColor(new string('n', 300))))
                .Do("SetColor(\u00e9)", () => material.SetColor("_\u00e9", Color.white))
                .Row("GetColor(\u00e9)", () => Rgba(material.GetColor("_\u00e9")))
                .Do("mainTexture", () => material.mainTexture = texture)
                .Row("mainTexture is it", () => material.mainTexture == texture)
                .Do("SetTexture(null)", () => material.SetTexture("_MainTex", null))
                .Row("mainTexture", () => material.mainTexture)
                .Row("GetTexture(_Missing)", () => material.GetTexture("_Missing"))
                .Do("SetTextureOffset", () => material.SetTextureOffset("_MainTex", new Vector2(0.5f, 0.25f)))
                .Do("SetTextureScale", () => material.SetTextureScale("_MainTex", new Vector2(2f, 3f)))
                .Do("shader null", () => material.shader = null)
                .Do("color on the destroyed", () => dead.color = Color.red)
                .Row("GetTexture on the destroyed", () => dead.GetTexture("_MainTex"))
                .Do("SetTextureScale on the destroyed", () => dead.SetTextureScale("_MainTex", new Vector2(1, 1)))
                .Row("Find(VertexLit)", () => Shader.Find("VertexLit"))
                .Row("Find( VertexLit)", () => Shader.Find(" VertexLit"))
                .Row("Find(nothing)", () => Shader.Find("No Such Shader"))
                .Row("Find(null)", () => Shader.Find(null))
                .ToString();
        }

        public static string Renderers(Renderer renderer, Material first, Material second, Material third,
                                       Renderer dead, SkinnedMeshRenderer skinned, Transform bone, Mesh mesh)
        {
            return new CallTable()
                .Row("enabled", () => renderer.enabled)
                .Do("enabled false", () => renderer.enabled = false)
                .Row("enabled after", () => renderer.enabled)
                .Row("sharedMaterial of none", () => renderer.sharedMaterial)
                .Do("sharedMaterial on none", () => renderer.sharedMaterial = first)
                .Row("materials", () => renderer.materials.Length)
                .Do("three materials", () => { renderer.material = first; })
                .Row("sharedMaterial is first", () => renderer.sharedMaterial == first)
                .Do("sharedMaterial null", () => renderer.sharedMaterial = null)
                .Row("sharedMaterial", () => renderer.sharedMaterial)
                .Row("enabled of the destroyed", () => dead.enabled)
                .Row("material of the destroyed", () => dead.material)
                .Do("sharedMaterial on the destroyed", () => dead.sharedMaterial = second)
                .Row("skinned sharedMesh", () => skinned.sharedMesh)
                .Do("skinned sharedMesh", () => skinned.sharedMesh = mesh)
                .Row("skinned sharedMesh is it", () => skinned.sharedMesh == mesh)
                .Do("bones", () => skinned.bones = new Transform[] { bone, null, bone })
                .Do("bones null", () => skinned.bones = null)
                .ToString();
        }

        public static void SetBones(SkinnedMeshRenderer skinned, Transform bone)
        {
            skinned.bones = new Transform[] { bone, null, bone };
        }

        public static string SharedMaterialOfThree(Renderer renderer, Material replacement)
        {
            Material[] before = renderer.materials;
            renderer.sharedMaterial = replacement;
            return new CallTable()
                .Row("first", () => renderer.sharedMaterial == replacement)
                .Row("count", () => renderer.materials.Length)
                .Row("copies", () => before[0].name + " | " + before[1].name + " | " + before[2].name)
                .Row("copies again", () => renderer.materials[1] == before[1])
                .Row("material", () => renderer.material.name)
                .ToString();
        }

        static Mesh Quad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0),
                                            new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        public static string Meshes()
        {
            Mesh mesh = Quad();
            Mesh dead = Quad();
            Object.DestroyImmediate(dead);
            return new CallTable()
                .Row("vertexCount", () => mesh.vertexCount)
                .Row("triangles", () => mesh.triangles)
                .Row("bounds", () => mesh.bounds.center + " " + mesh.bounds.extents)
                .Row("colors of none", () => mesh.colors)
                .Row("normals of none", () => mesh.normals)
                .Do("colors", () => mesh.colors = new Color[] { Color.red, Color.white, Color.black, Color.blue })
                .Row("colors", () => mesh.colors.Length + " " + Rgba(mesh.colors[0]))
                .Do("colors too short", () => mesh.colors = new Color[2])
                .Do("colors null", () => mesh.colors = null)
                .Row("colors after null", () => mesh.colors.Length)
                .Do("uv", () => mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) })
                .Row("uv", () => mesh.uv[2])
                .Do("uv2 too long", () => mesh.uv2 = new Vector2[5])
                .Do("normals", () => mesh.RecalculateNormals())
                .Row("normals", () => mesh.normals[0])
                .Do("tangents null", () => mesh.tangents = null)
                .Do("tangents", () => mesh.tangents = new Vector4[4])
                .Row("tangents", () => mesh.tangents.Length)
                .Do("seven indices", () => mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3, 1 })
                .Row("triangles kept", () => mesh.triangles.Length)
                .Do("index past the vertices", () => mesh.SetTriangles(new int[] { 0, 1, 9 }, 0))
                .Do("subMeshCount 2", () => mesh.subMeshCount = 2)
                .Do("SetTriangleStrip", () => mesh.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 1))
                .Row("GetTriangleStrip(1)", () => mesh.GetTriangleStrip(1))
                .Row("GetTriangleStrip(0)", () => mesh.GetTriangleStrip(0))
                .Row("GetTriangles(1)", () => mesh.GetTriangles(1))
                .Do("submesh out of range", () => mesh.SetTriangles(new int[] { 0, 1, 2 }, 5))
                .Do("SetTrianglesDontRebuild", () => mesh.SetTrianglesDontRebuildCollisionTriangles(new int[] { 0, 1, 2 }, false, 1))
                .Row("subMeshCount", () => mesh.subMeshCount)
                .Row("triangles of two", () => mesh.triangles)
                .Do("boneWeights", () => mesh.boneWeights = new BoneWeight[4])
                .Row("boneWeights", () => mesh.boneWeights.Length)
                .Do("bindposes", () => mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.identity })
                .Row("bindposes", () => mesh.bindposes.Length)
                .Do("bounds", () => mesh.bounds = new Bounds(Vector3.one, Vector3.one))
                .Row("bounds set", () => mesh.bounds.center + " " + mesh.bounds.extents)
                .Do("RecalculateBounds", () => mesh.RecalculateBounds())
                .Row("bounds again", () => mesh.bounds.center + " " + mesh.bounds.extents)
                .Do("Optimize", () => mesh.Optimize())
                .Do("65,536 vertices", () => mesh.vertices = new Vector3[65536])
                .Row("vertexCount", () => mesh.vertexCount)
                .Do("65,535 vertices", () => mesh.vertices = new Vector3[65535])
                .Row("vertexCount", () => mesh.vertexCount)
                .Do("Clear", () => mesh.Clear())
                .Row("vertexCount cleared", () => mesh.vertexCount)
                .Do("vertices null on the destroyed", () => dead.vertices = null)
                .Do("vertices on the destroyed", () => dead.vertices = new Vector3[1])
                .Row("colors on the destroyed", () => dead.colors)
                .Do("Clear on the destroyed", () => dead.Clear())
                .ToString();
        }

        public static string Combine()
        {
            Mesh quad = Quad();
            Mesh gone = Quad();
            Object.DestroyImmediate(gone);
            CombineInstance first = new CombineInstance();
            first.mesh = quad;
            first.transform = Matrix4x4.identity;
            CombineInstance second = new CombineInstance();
            second.mesh = quad;
            second.transform = Matrix4x4.TRS(new Vector3(2, 0, 0), Quaternion.identity, Vector3.one);
            CombineInstance missing = new CombineInstance();
            missing.mesh = gone;
            Mesh merged = new Mesh();
            Mesh apart = new Mesh();
            return new CallTable()
                .Do("merged", () => merged.CombineMeshes(new CombineInstance[] { first, second, missing }))
                .Row("merged", () => merged.vertexCount + " " + merged.subMeshCount + " " + merged.bounds.center)
                .Do("apart", () => apart.CombineMeshes(new CombineInstance[] { first, second }, false))
                .Row("apart", () => apart.vertexCount + " " + apart.subMeshCount + " " + apart.bounds.center)
                .Do("null", () => apart.CombineMeshes(null))
                .Row("null", () => apart.vertexCount)
                .ToString();
        }

        public static string Filters(MeshFilter filter, MeshFilter dead)
        {
            Mesh mesh = Quad();
            mesh.name = "Quad";
            return new CallTable()
                .Row("sharedMesh of none", () => filter.sharedMesh)
                .Do("sharedMesh", () => filter.sharedMesh = mesh)
                .Row("sharedMesh is it", () => filter.sharedMesh == mesh)
                .Row("mesh", () => filter.mesh.name)
                .Row("mesh is a copy", () => filter.mesh != mesh && filter.sharedMesh == filter.mesh)
                .Do("mesh = it", () => filter.mesh = mesh)
                .Row("mesh is it", () => filter.sharedMesh == mesh)
                .Row("sharedMesh of the destroyed", () => dead.sharedMesh)
                .Do("mesh on the destroyed", () => dead.mesh = mesh)
                .ToString();
        }

        static Mesh DestroyedMesh()
        {
            Mesh gone = Quad();
            Object.DestroyImmediate(gone);
            return gone;
        }

        // The destroyed mesh's instance ID, which the filter keeps.
        public static int ShareDestroyed(MeshFilter filter)
        {
            Mesh gone = DestroyedMesh();
            filter.sharedMesh = gone;
            return gone.GetInstanceID();
        }

        public static void AssignDestroyed(MeshFilter filter)
        {
            filter.mesh = DestroyedMesh();
        }

        // Two quads side by side, red on the left, blue on the right, with uv.
        public static void BuildTwoQuads(MeshFilter filter)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] {
                new Vector3(-0.9f, -0.5f, 0), new Vector3(-0.1f, -0.5f, 0), new Vector3(-0.1f, 0.5f, 0), new Vector3(-0.9f, 0.5f, 0),
                new Vector3(0.1f, -0.5f, 0), new Vector3(0.9f, -0.5f, 0), new Vector3(0.9f, 0.5f, 0), new Vector3(0.1f, 0.5f, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1),
                                      new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            mesh.colors = new Color[] { Color.red, Color.red, Color.red, Color.red,
                                        Color.blue, Color.blue, Color.blue, Color.blue };
            mesh.triangles = new int[] { 0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6 };
            filter.sharedMesh = mesh;
        }

        public static string Particles(ParticleEmitter emitter, ParticleEmitter dead)
        {
            return new CallTable()
                .Row("emission", () => CallTable.Show(emitter.minEmission) + " " + CallTable.Show(emitter.maxEmission))
                .Do("emit false", () => emitter.emit = false)
                .Do("Emit()", () => emitter.Emit())
                .Do("Emit(-1)", () => emitter.Emit(-1))
                .Do("Emit(3)", () => emitter.Emit(3))
                .Row("minEmission of the destroyed", () => dead.minEmission)
                .Do("Emit on the destroyed", () => dead.Emit(1))
                .Do("emit on the destroyed", () => dead.emit = true)
                .ToString();
        }

        public static string RendererBounds(Renderer withMesh, Renderer withoutMesh, MeshFilter filter, Renderer dead)
        {
            Mesh mesh = Quad();
            filter.sharedMesh = mesh;
            filter.transform.position = new Vector3(2, 0, 0);
            return new CallTable()
                .Row("with a mesh", () => withMesh.bounds.center + " " + withMesh.bounds.extents)
                .Do("disabled", () => withMesh.enabled = false)
                .Row("disabled", () => withMesh.bounds.center + " " + withMesh.bounds.extents)
                .Row("without a mesh", () => withoutMesh.bounds.center + " " + withoutMesh.bounds.extents)
                .Row("of the destroyed", () => dead.bounds)
                .ToString();
        }

        static InternalDrawTextureArguments DrawArguments(Texture texture, Material material)
        {
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.screenRect = new Rect(-1, -1, 1, 2);
            arguments.texture = texture;
            arguments.sourceRect = new Rect(0, 0, 1, 1);
            arguments.color = new Color32(0, 255, 0, 255);
            arguments.material = material;
            return arguments;
        }

        // The left half of the view in green, through the given material.
        public static void DrawLeftHalf(Texture texture, Material material)
        {
            InternalDrawTextureArguments arguments = DrawArguments(texture, material);
            Graphics.DrawTexture(ref arguments);
        }

        public static string Drawing(Texture2D texture, Texture2D dead, Material deadMaterial)
        {
            InternalDrawTextureArguments none = DrawArguments(null, null);
            InternalDrawTextureArguments destroyed = DrawArguments(dead, null);
            InternalDrawTextureArguments defaultMaterial = DrawArguments(texture, deadMaterial);
            return new CallTable()
                .Do("null texture", () => Graphics.DrawTexture(ref none))
                .Do("destroyed texture", () => Graphics.DrawTexture(ref destroyed))
                .Do("destroyed material", () => Graphics.DrawTexture(ref defaultMaterial))
                .ToString();
        }

        public static string Screens()
        {
            return new CallTable()
                .Row("size", () => Screen.width + " x " + Screen.height)
                .Row("orientation", () => Screen.orientation)
                .Do("orientation 3", () => Screen.orientation = 3)
                .Do("orientation 7", () => Screen.orientation = 7)
                .Do("orientation -1", () => Screen.orientation = -1)
                .ToString();
        }

        public static string Preferences()
        {
            string lone = "\ud800";
            return new CallTable()
                .Do("SetInt", () => PlayerPrefs.SetInt("int", 7))
                .Do("SetFloat", () => PlayerPrefs.SetFloat("float", 2.5f))
                .Do("SetString", () => PlayerPrefs.SetString("text", "caf\u00e9"))
                .Row("read back", () => PlayerPrefs.GetInt("int") + " " + CallTable.Show(PlayerPrefs.GetFloat("float")) +
                                        " " + PlayerPrefs.GetString("text"))
                .Row("defaults", () => PlayerPrefs.GetInt("missing") + " " + CallTable.Show(PlayerPrefs.GetFloat("missing")) +
                                       " [" + PlayerPrefs.GetString("missing") + "]")
                .Row("given defaults", () => PlayerPrefs.GetInt("missing", 3) + " " + PlayerPrefs.GetString("missing", "d"))
                .Row("GetString(null key, null)", () => PlayerPrefs.GetString(null, null))
                .Row("HasKey", () => CallTable.Show(PlayerPrefs.HasKey("int")) + " " + CallTable.Show(PlayerPrefs.HasKey("missing")))
                .Do("DeleteKey", () => PlayerPrefs.DeleteKey("int"))
                .Row("HasKey after", () => PlayerPrefs.HasKey("int"))
                .Do("SetInt(lone key)", () => PlayerPrefs.SetInt(lone, 1))
                .Do("SetFloat(lone key)", () => PlayerPrefs.SetFloat("a" + lone, 1f))
                .Do("SetString(key, lone)", () => PlayerPrefs.SetString("lone", lone))
                .Row("nothing stored", () => CallTable.Show(PlayerPrefs.HasKey("")) + " " +
                                             CallTable.Show(PlayerPrefs.HasKey("lone")) + " " +
                                             CallTable.Show(PlayerPrefs.HasKey("a")))
                .ToString();
        }

        // The culling masks the cameras handed the scripts' terrains since the last call.
        public static string TakeCulledTerrainMasks()
        {
            return KestromEngine.Terrain.TakeMasks();
        }
    }

    // The loops the rendering benchmarks time; each answers the managed bytes
    // its calls allocated.
    public static class RenderingLoops
    {
        public static Vector3[] Vertices;
        public static Vector2[] Uv;
        public static Color[] Colors;

        // count vertices on a grid, the same data the native baseline sets.
        public static void MakeChannels(int count)
        {
            Vertices = new Vector3[count];
            Uv = new Vector2[count];
            Colors = new Color[count];
            for (int i = 0; i < count; ++i)
            {
                Vertices[i] = new Vector3(i % 64, i / 64, 0);
                Uv[i] = new Vector2((i % 64) / 64f, (i / 64) / 64f);
                Colors[i] = new Color((i % 7) / 7f, (i % 5) / 5f, (i % 3) / 3f, 1f);
            }
        }

        public static long SetChannels(Mesh mesh, int loops)
        {
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < loops; ++i)
            {
                mesh.vertices = Vertices;
                mesh.uv = Uv;
                mesh.colors = Colors;
            }
            return GC.GetTotalMemory(false) - before;
        }

        public static long SetColorByName(Material material, int loops)
        {
            Color color = new Color(0.25f, 0.5f, 0.75f, 1f);
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < loops; ++i)
                material.SetColor("_Color", color);
            return GC.GetTotalMemory(false) - before;
        }
    }
}

namespace KestromEngine
{
    // A project's own terrain class, which every camera asks to cull its terrains.
    public static class Terrain
    {
        static string s_Masks = "";

        // Set by a test: the terrain cull then runs it too.
        public static System.Action OnCull;

        public static void CullAllTerrains(int cullingMask)
        {
            s_Masks += (s_Masks.Length == 0 ? "" : " ") + cullingMask;
            if (OnCull != null)
                OnCull();
        }

        public static string TakeMasks()
        {
            string masks = s_Masks;
            s_Masks = "";
            return masks;
        }
    }
}

using KestromEngine;

namespace GameTests
{
    public static class FlipbookChecks
    {
        static FlipbookAnimator s_Animator;
        static GameObject s_Quad;

        // An animator over Frame/Quad, the quad drawn with the given material.
        public static Material SetUp(Material sheet)
        {
            GameObject book = Check.Make("Book");
            GameObject frame = Check.MakeChild(GameNames.FlipbookFrameChild, book);
            s_Quad = Check.MakeChild(GameNames.FlipbookQuadChild, frame);
            Check.Add<MeshFilter>(s_Quad);
            Check.Add<MeshRenderer>(s_Quad).sharedMaterial = sheet;
            s_Animator = Check.Add<FlipbookAnimator>(book);
            return s_Quad.renderer.material;
        }

        // A textured quad of the sheet two units wide, drawn with the given material.
        internal static TexturedQuad MakeSheetQuad(GameObject quad, Material material, Texture sheet)
        {
            quad.transform.localScale = new Vector3(2.0f, 2.0f, 1.0f);
            // Added first: adding a script does not yet bring the components it requires.
            Check.Add<MeshFilter>(quad);
            Check.Add<MeshRenderer>(quad).sharedMaterial = material;
            TexturedQuad textured = Check.Add<TexturedQuad>(quad);
            textured.Build(sheet);
            return textured;
        }

        // The quad's game object's instance.
        public static int SetUpTexturedQuad(Material material, Texture sheet)
        {
            GameObject quad = Check.Make("Sheet Quad");
            MakeSheetQuad(quad, material, sheet);
            return quad.GetInstanceID();
        }

        // The textured quad's shader as scripts find it, by its name.
        public static string QuadShaderIsFoundByName()
        {
            Check check = new Check();
            check.True(Shader.Find(GameNames.TexturedQuadShader) != null,
                       "no shader \"" + GameNames.TexturedQuadShader + "\"");
            return check.Failures();
        }

        // An animator over Frame/Quad whose quad is such a textured quad.
        public static int SetUpOnSheet(Material material, Texture sheet)
        {
            GameObject book = Check.Make("Sheet Book");
            GameObject frame = Check.MakeChild(GameNames.FlipbookFrameChild, book);
            s_Quad = Check.MakeChild(GameNames.FlipbookQuadChild, frame);
            MakeSheetQuad(s_Quad, material, sheet);
            s_Animator = Check.Add<FlipbookAnimator>(book);
            return s_Quad.GetInstanceID();
        }

        // An animator without the children it looks for.
        public static void SetUpWithoutChildren()
        {
            s_Animator = Check.Add<FlipbookAnimator>(Check.Make("Bare Book"));
        }

        public static void ShowFrame(int cell, bool mirrored)
        {
            s_Animator.mirrored = mirrored;
            s_Animator.ShowFrame(cell);
        }

        public static void Play(float duration, int[] frames, int loopMode, float speed)
        {
            s_Animator.Play(duration, frames, loopMode);
            s_Animator.Speed = speed;
        }

        public static void SetGrid(int columns, int rows)
        {
            s_Animator.columns = columns;
            s_Animator.rows = rows;
        }

        public static int CurrentFrame()
        {
            return s_Animator.CurrentFrame;
        }
    }
}

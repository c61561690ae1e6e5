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

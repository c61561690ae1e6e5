using KestromEngine;

namespace GameTests
{
    // Shakes the play camera from its Update, so the shake and the frame's
    // LateUpdate share one game time.
    public class ShakeInUpdate : MonoBehaviour
    {
        public float amount;

        void Update()
        {
            if (amount == 0.0f)
                return;
            LevelStart.Instance.GetFollowCamera().Shake(amount);
            amount = 0.0f;
        }
    }

    public static class CameraChecks
    {
        static FollowCamera s_Camera;
        static Actor s_Target;

        // The play camera: an orthographic camera the engine side made, tagged here.
        public static void MakeCamera(GameObject made)
        {
            made.tag = GameNames.PlayCameraTag;
            s_Camera = Check.Add<FollowCamera>(made);
        }

        // A character whose body sprite is centred on its position, followed at once.
        public static void FollowActor(Vector3 position)
        {
            GameObject made = Check.Make("Target");
            made.transform.position = position;
            GameObject body = Check.MakeChild(GameNames.BodyChild, made);
            body.transform.localPosition = Vector3.zero;
            s_Target = Check.Add<Actor>(made);
            s_Target.bodyRenderer = CharacterRig.AddSprite(body);
            s_Camera.Follow(made.transform, 0.0f);
        }

        public static void MoveTarget(Vector3 position) { s_Target.transform.position = position; }
        public static void Launch() { RunController.Instance.launched = true; }
        public static float Size() { return s_Camera.camera.orthographicSize; }
        public static float ReferenceWidth() { return s_Camera.referenceWidth; }
        public static float ShakeAmount() { return s_Camera.shakeAmount; }
        public static Vector3 Position() { return s_Camera.transform.position; }
        public static float Goal() { return s_Camera.goal.x; }
        public static bool IsPastLeft(Vector3 p) { return s_Camera.IsPastLeft(p); }

        public static void ShakeNextFrame(float amount)
        {
            Check.Add<ShakeInUpdate>(Check.Make("Shaker")).amount = amount;
        }

        // Scene pieces around the camera: a backdrop with its sprite child,
        // and a depth follower 3 units right of it.
        public static DriftingBackdrop s_Backdrop;
        static CameraDepthFollower s_Follower;

        public static void MakeBackdrop()
        {
            GameObject made = Check.Make("Backdrop");
            CharacterRig.AddSprite(Check.MakeChild(GameNames.BackdropSprite, made));
            s_Backdrop = Check.Add<DriftingBackdrop>(made);
        }

        // "scale x y z" of the backdrop's local placement.
        public static string Backdrop()
        {
            Vector3 p = s_Backdrop.transform.localPosition;
            return Check.Text(s_Backdrop.scale) + " " + Check.Text(p.x) + " " + Check.Text(p.y) + " " + Check.Text(p.z);
        }

        public static void SetBackdropScale(float scale)
        {
            s_Backdrop.scale = scale;
        }

        public static float HalfWidth() { return s_Camera.HalfWidth(); }
        public static float HalfHeight() { return s_Camera.HalfHeight(); }

        public static void MakeDepthFollower(Vector3 position)
        {
            GameObject made = Check.Make("Depth Follower");
            made.transform.position = position;
            s_Follower = Check.Add<CameraDepthFollower>(made);
        }

        public static Vector3 FollowerPosition() { return s_Follower.transform.position; }
    }

    public static class BoundsChecks
    {
        static BoundsCache s_Cache;

        // An object at (1, 2, 0) with a sprite child 3 units right of it and
        // a 2-unit box collider of its own.
        public static void Make(bool withSprite)
        {
            GameObject made = Check.Make("Bounded");
            made.transform.position = new Vector3(1.0f, 2.0f, 0.0f);
            if (withSprite)
            {
                GameObject child = Check.MakeChild("Sprite", made);
                child.transform.localPosition = new Vector3(3.0f, 0.0f, 0.0f);
                CharacterRig.AddSprite(child);
            }
            Check.Add<BoxCollider>(made).size = new Vector3(2.0f, 2.0f, 2.0f);
            s_Cache = Check.Add<BoundsCache>(made);
        }

        static string Text(Bounds b)
        {
            Vector3 min = b.min;
            Vector3 max = b.max;
            return Check.Text(min.x) + " " + Check.Text(min.y) + " " + Check.Text(min.z) + " / " + Check.Text(max.x) +
                   " " + Check.Text(max.y) + " " + Check.Text(max.z);
        }

        public static string RenderBounds() { return Text(s_Cache.GetRenderBounds()); }
        public static string ColliderBounds() { return Text(s_Cache.GetColliderBounds()); }
        public static void Move(Vector3 position) { s_Cache.transform.position = position; }
        public static void Turn(float degrees) { s_Cache.transform.rotation = Quaternion.Euler(0.0f, 0.0f, degrees); }
    }
}

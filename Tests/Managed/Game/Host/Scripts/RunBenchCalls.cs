using KestromEngine;

namespace GameTests
{
    // A flying frame of the run for the benchmarks: the play camera at rest,
    // a decor lane with a hundred pieces placed across the view, the other
    // lanes' work (reach) and the run controller's statistics over a body;
    // against a plain loop doing the pieces' bound tests on fields. And a
    // pool's Acquire and Release against Instantiate and DestroyImmediate.
    public static class RunBenchCalls
    {
        struct PlainPiece
        {
            public Vector3 position;
            public float width;
            public float height;
        }

        static PlainPiece[] s_Plain;
        static FollowCamera s_Camera;
        static PieceSpawner s_Lane;
        static GameObject s_Prefab;
        static float s_Sink;

        // The camera the engine made, a started run with a resting body, and
        // a decor lane whose pools the benchmark builds by stepping frames.
        public static void MakeRun(GameObject camera)
        {
            CameraChecks.MakeCamera(camera);
            s_Camera = camera.GetComponent<FollowCamera>();
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 20.0f, 0.0f));
            body.body.useGravity = false;
            Check.Add<RunController>(Check.Make("Run Controller")).body = body;
            LevelStart.Instance.started = true;
            LaneChecks.MakeDecorLane();
            s_Lane = LaneChecks.CurrentLane();
        }

        // Once the pools are ready: count pieces placed in front of the
        // camera (none falls behind it), and their plain twins.
        public static bool PlacePieces(int count)
        {
            if (!s_Lane.IsReady())
                return false;
            s_Plain = new PlainPiece[count];
            for (int i = 0; i < count; ++i)
            {
                LevelPiece piece = s_Lane.Acquire(s_Lane.templates[i % s_Lane.templates.Length]);
                Vector3 at = new Vector3(0.5f * i, 0.0f, 2.0f);
                piece.PlaceAt(at);
                s_Plain[i].position = at;
                s_Plain[i].width = piece.Width();
                s_Plain[i].height = piece.Height();
            }
            // The lane's own placing is past the view: it only measures its reach.
            ((DecorLane)s_Lane).nextX = 100000.0f;
            s_Prefab = s_Lane.prefabs[0].gameObject;
            return true;
        }

        // The pieces' behind-the-camera test on plain fields, passes times.
        public static float PlainPieceChecks(int passes)
        {
            float left = s_Camera.LeftEdge(0.0f);
            int behind = 0;
            for (int pass = 0; pass < passes; ++pass)
            {
                for (int i = 0; i < s_Plain.Length; ++i)
                {
                    PlainPiece p = s_Plain[i];
                    Vector3 topRight = new Vector3(p.position.x + p.width * 0.5f + 10.0f,
                                                   p.position.y + p.height * 0.5f, 0.0f);
                    if (topRight.x < left - 5.0f)
                        ++behind;
                }
            }
            s_Sink += behind;
            return s_Sink;
        }

        // count pieces taken from the pool and given back.
        public static void PoolRounds(int count)
        {
            PieceTemplate template = s_Lane.templates[0];
            for (int i = 0; i < count; ++i)
                s_Lane.Release(s_Lane.Acquire(template));
        }

        // count copies of the prefab made and destroyed at once.
        public static void InstantiateRounds(int count)
        {
            for (int i = 0; i < count; ++i)
                Object.DestroyImmediate(Object.Instantiate(s_Prefab, Vector3.zero, Quaternion.identity));
        }
    }
}

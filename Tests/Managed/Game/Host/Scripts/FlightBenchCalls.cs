using KestromEngine;

namespace GameTests
{
    // The flight's and the camera's per-frame work for the benchmarks: the
    // real components, stepped through the behaviour managers by the
    // benchmark, against plain loops doing the same arithmetic on fields.
    public static class FlightBenchCalls
    {
        // A flying body's steering state, as plain fields.
        struct PlainBody
        {
            public Vector3 velocity;
            public float angle;
            public float y;
            public bool grounded;
        }

        // A follow camera's framing state, as plain fields.
        struct PlainCamera
        {
            public Vector3 goal;
            public Vector3 position;
            public Vector3 previous;
            public float size;
            public float lead;
            public float leftLimit;
            public float shake;
        }

        static PlainBody[] s_Bodies;
        static PlainCamera[] s_Cameras;

        // Bodies gliding high above a ground, each in free flight (no
        // contacts, no gravity), and the cameras made on the engine side
        // following a target each.
        public static void MakeFlights(int count)
        {
            FlightRig.MakeGround();
            for (int i = 0; i < count; ++i)
            {
                FlyingBody body = FlightRig.MakeBody(new Vector3(10.0f * i, 50.0f, 0.0f));
                body.body.useGravity = false;
                body.body.velocity = new Vector3(30.0f, 10.0f, 0.0f);
            }
            s_Bodies = new PlainBody[count];
            for (int i = 0; i < count; ++i)
                s_Bodies[i].velocity = new Vector3(30.0f, 10.0f, 0.0f);
        }

        // The next camera, made on the engine side, follows a target of its own.
        public static void AddCamera(GameObject camera)
        {
            int index = s_Cameras == null ? 0 : s_Cameras.Length;
            PlainCamera[] grown = new PlainCamera[index + 1];
            if (s_Cameras != null)
                System.Array.Copy(s_Cameras, grown, index);
            grown[index].size = 12.0f;
            s_Cameras = grown;
            FollowCamera follow = Check.Add<FollowCamera>(camera);
            GameObject target = Check.Make("Target " + index);
            target.transform.position = new Vector3(5.0f * index, 3.0f, 0.0f);
            GameObject sprite = Check.MakeChild(GameNames.BodyChild, target);
            Check.Add<Actor>(target).bodyRenderer = CharacterRig.AddSprite(sprite);
            follow.Follow(target.transform, 0.0f);
        }

        // The flying body's steering and speed cap on plain fields, step 3 to 9.
        public static float PlainFlightSteps(int steps)
        {
            float dt = 0.02f;
            float sum = 0.0f;
            for (int step = 0; step < steps; ++step)
            {
                for (int i = 0; i < s_Bodies.Length; ++i)
                {
                    PlainBody b = s_Bodies[i];
                    Vector3 v = b.velocity;
                    v.z = 0.0f;
                    float target;
                    if (b.grounded || b.y <= 2.0f)
                        target = 0.0f;
                    else if (v.sqrMagnitude <= 0.1f)
                        target = b.angle;
                    else
                        target = Mathf.Atan(v.y / v.x) * 57.29578f;
                    target = Mathf.Clamp(target, -60.0f, 60.0f);
                    b.angle = Mathf.MoveTowardsAngle(b.angle, target, 300.0f * dt);
                    if (b.velocity.sqrMagnitude > 6400.0f)
                        b.velocity = b.velocity.normalized * 80.0f;
                    b.grounded = false;
                    b.y = 50.0f;
                    s_Bodies[i] = b;
                    sum += b.angle;
                }
            }
            return sum;
        }

        // The follow camera's lead, zoom, ratchet and shake on plain fields.
        public static float PlainCameraFrames(int frames)
        {
            float dt = 1.0f / 30.0f;
            float sum = 0.0f;
            for (int frame = 0; frame < frames; ++frame)
            {
                for (int i = 0; i < s_Cameras.Length; ++i)
                {
                    PlainCamera c = s_Cameras[i];
                    Vector3 p = new Vector3(5.0f * i, 3.0f, 0.0f);
                    float quarter = 2.0f * c.size * 1.5f * 0.25f;
                    c.lead = Mathf.Clamp(Mathf.Lerp(c.goal.x - p.x, 0.0f, 1.5f * dt), -quarter, quarter);
                    c.goal.x = p.x + c.lead;
                    float h = p.y - c.goal.y + 8.0f;
                    float s = 0.5f * (p.x - c.previous.x) / dt;
                    float wanted = Mathf.Clamp(Mathf.Max(s, h), 12.0f, 24.0f);
                    c.size = Mathf.Lerp(c.size, wanted, 5.0f * dt);
                    c.goal.z = -20.0f;
                    c.goal.x = Mathf.Max(c.goal.x, c.leftLimit);
                    c.leftLimit = Mathf.Max(c.goal.x - 20.0f, c.leftLimit);
                    Vector3 placed = c.goal;
                    placed.y = -4.5f + c.size;
                    c.shake = Mathf.Lerp(c.shake, 0.0f, 8.0f * dt);
                    float offset = Mathf.Cos(frame * dt * 40.0f) * (c.shake / 5.0f);
                    placed.x += offset;
                    placed.y += offset;
                    c.position = placed;
                    c.previous = p;
                    s_Cameras[i] = c;
                    sum += placed.x;
                }
            }
            return sum;
        }
    }
}

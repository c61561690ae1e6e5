using System.Collections;
using KestromEngine;

// On a kicking character in the level: when the flying body enters its
// trigger, the striker backs up, runs at the body in slow motion and kicks
// it on with its launch velocity, posted as a boost request. Busy from the
// kick until ResetKick.
public class KickTrigger : MonoBehaviour
{
    public Actor striker;
    public Vector3 launchVelocity = new Vector3(60.0f, 25.0f, 0.0f);
    public bool busy;

    const int BackUpFrames = 4;
    const float BackUpDistance = -4.0f;
    const int RunFrames = 12;
    const float BackUpScale = 0.5f;
    const float RunScale = 0.1f;
    const int KickLabel = 9;

    public Actor GetStriker()
    {
        if (striker == null)
            striker = GetComponent<Actor>();
        return striker;
    }

    public void SetLaunchVelocity(Vector3 velocity)
    {
        launchVelocity = velocity;
    }

    void OnTriggerEnter(Collider other)
    {
        FlyingBody body = other.GetComponent<FlyingBody>();
        if (body == null || busy)
            return;
        busy = true;
        StartCoroutine(Kick(body));
    }

    // A running kick finishes its steps; only the flag is cleared.
    public void ResetKick()
    {
        busy = false;
        Actor actor = GetStriker();
        if (actor != null)
            actor.FaceLeft();
    }

    // Back up four frames at half speed, then run at twice the distance to
    // the body in twelve frames at a tenth, kicking on passing it (or at the
    // last frame, for a body that moved away).
    IEnumerator Kick(FlyingBody body)
    {
        Actor actor = GetStriker();
        Transform own = transform;
        actor.PlayWindUp();
        SlowMotion.Instance.SetTimeScale(BackUpScale);
        for (int i = 0; i < BackUpFrames; ++i)
        {
            own.position += new Vector3(BackUpDistance / BackUpFrames, 0.0f, 0.0f);
            yield return null;
        }

        actor.FaceRight();
        actor.PlayRun();
        SlowMotion.Instance.SetTimeScale(RunScale);
        float step = 2.0f * (body.GetPosition().x - own.position.x);
        bool kicked = false;
        for (int j = 0; j < RunFrames; ++j)
        {
            own.position += new Vector3(step / RunFrames, 0.0f, 0.0f);
            if (!kicked && (body.GetPosition().x < own.position.x || j == RunFrames - 1))
            {
                kicked = true;
                actor.PlayKick();
                actor.BigImpact();
                FloatingLabels.Instance.ShowAtBody(KickLabel);
                body.boostVector = launchVelocity;
                body.boostRequested = true;
                SlowMotion.Instance.SetTimeScale(1.0f);
            }
            yield return null;
        }
    }
}

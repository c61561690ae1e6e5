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

    [Unbuilt("6.105")]
    public Actor GetStriker() { return null; }

    public void SetLaunchVelocity(Vector3 velocity)
    {
        launchVelocity = velocity;
    }

    [Unbuilt("6.105")]
    void OnTriggerEnter(Collider other) { }

    [Unbuilt("6.105")]
    public void ResetKick() { }

    [Unbuilt("6.105")]
    IEnumerator Kick(FlyingBody body) { yield break; }
}

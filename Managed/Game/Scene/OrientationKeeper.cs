using System.Collections;
using KestromEngine;

// Lives as long as the game and keeps the screen in whichever landscape
// orientation the device is held in.
public class OrientationKeeper : SingleInstanceBehaviour<OrientationKeeper>
{
    // +1 in landscape left, -1 in landscape right.
    public float landscapeSign = 1.0f;

    [Unbuilt("6.181")]
    public override void Init() { }

    public float GetLandscapeSign()
    {
        return landscapeSign;
    }

    [Unbuilt("6.181")]
    IEnumerator Keep() { yield break; }
}

using System.Collections;
using KestromEngine;

// Lives as long as the game and keeps the screen in whichever landscape
// orientation the device is held in.
public class OrientationKeeper : SingleInstanceBehaviour<OrientationKeeper>
{
    // +1 in landscape left, -1 in landscape right.
    public float landscapeSign = 1.0f;

    const int LandscapeLeft = 3;
    const int LandscapeRight = 4;
    static readonly WaitForSeconds s_CheckWait = new WaitForSeconds(1.0f);

    public override void Init()
    {
        DontDestroyOnLoad(gameObject);
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        StartCoroutine(Keep());
    }

    public float GetLandscapeSign()
    {
        return landscapeSign;
    }

    // Portrait, face up or down and undetermined leave the screen as it is.
    IEnumerator Keep()
    {
        while (true)
        {
            int device = Input.deviceOrientation;
            if (device == LandscapeLeft && Screen.orientation != LandscapeLeft)
            {
                Screen.orientation = LandscapeLeft;
                landscapeSign = 1.0f;
            }
            else if (device == LandscapeRight && Screen.orientation != LandscapeRight)
            {
                Screen.orientation = LandscapeRight;
                landscapeSign = -1.0f;
            }
            yield return s_CheckWait;
        }
    }
}

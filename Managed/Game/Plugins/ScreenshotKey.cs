using System.Globalization;
using KestromEngine;

// A developer's aid: while the S key is held, a screenshot every frame,
// named by the frame.
public class ScreenshotKey : MonoBehaviour
{
    const string FileNameFormat = "Screenshots/screenshot-of-frame-{0:D6}-for-the-S-key.png";

    void Update()
    {
        if (Input.GetKey(KeyCode.S))
            Application.CaptureScreenshot(string.Format(CultureInfo.InvariantCulture, FileNameFormat, Time.frameCount));
    }
}

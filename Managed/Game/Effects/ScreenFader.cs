using System.Collections;
using KestromEngine;

// The quad in front of the menu camera that every scene change fades. The
// end of a fade in destroys it; the next use makes a fresh one. Without a
// menu camera fades do nothing.
[RequireComponent(typeof(FadeInQuad), typeof(FadeOutQuad), typeof(TexturedQuad))]
public class ScreenFader : SingleInstanceBehaviour<ScreenFader>
{
    public bool noCamera;

    [Unbuilt("6.165")]
    public override void Init() { }

    [Unbuilt("6.165")]
    public void FadeIn(float duration) { }

    [Unbuilt("6.165")]
    public void FadeOut(float duration) { }
}

// Blends the fader quad's colour from one colour to another over a span of game time.
public class FadeQuad : MonoBehaviour
{
    public Color fromColor;
    public Color toColor;

    [Unbuilt("6.165")]
    public void Apply() { }

    [Unbuilt("6.165")]
    public void StartFade(float duration) { }

    [Unbuilt("6.165")]
    protected IEnumerator Fade(float duration) { yield break; }
}

// From black to clear; destroys the fader at its end.
public class FadeInQuad : FadeQuad
{
    public FadeInQuad()
    {
        fromColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);
        toColor = new Color(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// From clear to black; the quad stays black.
public class FadeOutQuad : FadeQuad
{
    public FadeOutQuad()
    {
        fromColor = new Color(0.0f, 0.0f, 0.0f, 0.0f);
        toColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

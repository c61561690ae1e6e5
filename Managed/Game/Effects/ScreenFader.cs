using System.Collections;
using KestromEngine;

// The quad in front of the menu camera that every scene change fades. The
// end of a fade in destroys it; the next use makes a fresh one, which draws
// with the material and sheet the scene's fader had (scripts cannot make
// materials). Without a menu camera fades do nothing.
[RequireComponent(typeof(FadeInQuad), typeof(FadeOutQuad), typeof(TexturedQuad))]
public class ScreenFader : SingleInstanceBehaviour<ScreenFader>
{
    // In front of the menu camera's near plane by this much.
    const float NearPlaneGap = 0.1f;

    // The first fader's own material and sheet, kept for the faders made on demand.
    static Material s_QuadMaterial;
    static Texture s_QuadSheet;

    public bool noCamera;

    public override void Init()
    {
        AddMissingParts();
        MenuCamera menuCamera = MenuCameraLocator.Instance.GetMenuCamera();
        Camera view = menuCamera != null ? menuCamera.camera : null;
        if (view == null || !HasMaterial())
        {
            noCamera = true;
            return;
        }
        gameObject.layer = GameNames.MenuLayer;
        Transform own = transform;
        own.parent = menuCamera.transform;
        own.localPosition = new Vector3(0.0f, 0.0f, view.nearClipPlane + NearPlaneGap);
        TexturedQuad quad = GetComponent<TexturedQuad>();
        if (quad.texture != null)
            s_QuadSheet = quad.texture;
        quad.Build(quad.texture != null ? quad.texture : s_QuadSheet);
        float s = view.orthographicSize;
        own.localScale = new Vector3(4.0f * s, 3.0f * s, 1.0f);
    }

    // What the requirement brings where the scripts are known: a fader made
    // on demand in a player that knows them only by type adds them itself
    // (the quad brings its mesh filter and renderer).
    void AddMissingParts()
    {
        foreach (System.Type part in s_Parts)
        {
            if (GetComponent(part) == null)
                gameObject.AddComponent(part);
        }
    }

    static readonly System.Type[] s_Parts = { typeof(TexturedQuad), typeof(FadeInQuad), typeof(FadeOutQuad) };

    // A fader from a scene brings its material; one made on demand borrows
    // it. Before any scene brought one (a menu screen has no fader of its
    // own) there is nothing to draw with, and fades do nothing.
    bool HasMaterial()
    {
        Renderer quad = renderer;
        Material own = quad != null ? quad.sharedMaterial : null;
        if (own != null)
        {
            if (s_QuadMaterial == null)
                s_QuadMaterial = own;
            return true;
        }
        if (quad == null || s_QuadMaterial == null)
        {
            GameEnvironment.Log("The screen fader has no material yet: its fades do nothing.");
            return false;
        }
        quad.sharedMaterial = s_QuadMaterial;
        return true;
    }

    public void FadeIn(float duration)
    {
        if (!noCamera)
            GetComponent<FadeInQuad>().StartFade(duration);
    }

    public void FadeOut(float duration)
    {
        if (!noCamera)
            GetComponent<FadeOutQuad>().StartFade(duration);
    }
}

// Blends the fader quad's colour from one colour to another over a span of
// game time. The last frame of the span writes the end colour itself: the
// blend alone stops short of it by up to a frame's share.
public class FadeQuad : MonoBehaviour
{
    public Color fromColor;
    public Color toColor;

    public void Apply()
    {
        renderer.material.color = fromColor;
    }

    public void StartFade(float duration)
    {
        StartCoroutine(Fade(duration));
    }

    protected IEnumerator Fade(float duration)
    {
        RunTimer timer = new RunTimer(duration);
        Material quad = renderer.material;
        while (!timer.IsExpired)
        {
            quad.color = Color.Lerp(fromColor, toColor, timer.Progress);
            yield return null;
        }
        quad.color = toColor;
        FadeEnded();
    }

    protected virtual void FadeEnded()
    {
    }
}

// From black to clear; destroys the fader at its end.
public class FadeInQuad : FadeQuad
{
    public FadeInQuad()
    {
        fromColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);
        toColor = new Color(0.0f, 0.0f, 0.0f, 0.0f);
    }

    protected override void FadeEnded()
    {
        Destroy(gameObject);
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

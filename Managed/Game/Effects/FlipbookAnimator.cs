using KestromEngine;

// Plays a sprite-sheet sequence on a textured quad by moving the material's
// texture offset and scale over a grid of cells. Cell n is in column
// n mod columns and row n div columns, row 0 at the top of the texture.
//
// A sheet that cannot play (a missing child, columns or rows below 1, a
// sequence with no frames) is logged once and the animator stops updating
// until Play hands it a new sequence, rather than failing every frame.
public class FlipbookAnimator : MonoBehaviour
{
    public GameObject frameObject;
    public GameObject quadObject;
    public int[] frames;
    public Vector2 baseOffset = Vector2.zero;
    public Vector2 cellScale = new Vector2(1.0f, 1.0f);
    public int columns = 10;
    public int rows = 10;
    public float elapsed;
    public float duration;
    public float speed = 1.0f;
    public int currentFrame;
    public int loopMode;
    public bool mirrored;

    public int CurrentFrame { get { return currentFrame; } }
    public int[] Frames { set { frames = value; } }
    public float Speed { set { speed = value; } }

    public bool Mirrored
    {
        get { return mirrored; }
        set
        {
            mirrored = value;
            Refresh();
        }
    }

    void Start()
    {
        Transform frame = transform.Find(GameNames.FlipbookFrameChild);
        frameObject = frame != null ? frame.gameObject : null;
        Transform quad = frame != null ? frame.Find(GameNames.FlipbookQuadChild) : null;
        quadObject = quad != null ? quad.gameObject : null;
        if (quadObject == null)
        {
            Stop("has no child \"" + GameNames.FlipbookFrameChild + "/" + GameNames.FlipbookQuadChild + "\"");
            return;
        }
        ShowFrame(0);
    }

    public void Play(float playDuration, int[] sequence, int playLoopMode)
    {
        loopMode = playLoopMode;
        duration = playDuration;
        frames = sequence;
        speed = 1.0f;
        elapsed = 0.0f;
        enabled = true;
    }

    public void ShowFrame(int n)
    {
        if (columns < 1 || rows < 1)
        {
            Stop("needs at least one column and one row, not " + columns + " x " + rows);
            return;
        }
        if (quadObject == null || quadObject.renderer == null)
            return;
        // The remainder keeps the sign of n, as the cell arithmetic expects.
        n %= columns * rows;
        float w = 1.0f / columns;
        float h = 1.0f / rows;
        Vector2 offset = new Vector2((n % columns) * w, 1.0f - h * (n / columns + 1));
        if (mirrored)
        {
            offset.x += w;
            w = -w;
        }
        Material material = quadObject.renderer.material;
        material.SetTextureOffset(GameNames.SheetTextureProperty, offset + baseOffset);
        material.SetTextureScale(GameNames.SheetTextureProperty, new Vector2(w * cellScale.x, h * cellScale.y));
        currentFrame = n;
    }

    public void Refresh()
    {
        ShowFrame(currentFrame);
    }

    public void SetAnchor(float x, float y)
    {
        quadObject.transform.localPosition = new Vector3(x - 0.5f, y - 0.5f, 0.0f);
    }

    public void SetAnchor(Vector2 anchor)
    {
        SetAnchor(anchor.x, anchor.y);
    }

    void Update()
    {
        if (frames == null || frames.Length == 0)
        {
            Stop("has no frames to play");
            return;
        }
        elapsed += Time.deltaTime * speed;
        float t = elapsed;
        if (loopMode == 1)
            t %= duration;
        // A one-shot sequence that has finished keeps its last cell.
        if (!(t < duration) && !float.IsNaN(t))
            return;
        int index = (int)Mathf.Min(t / duration * frames.Length, frames.Length - 1);
        int frame = frames[index];
        if (frame != currentFrame)
            ShowFrame(frame);
    }

    void Stop(string problem)
    {
        GameEnvironment.LogError("FlipbookAnimator \"" + name + "\" " + problem + "; it shows nothing");
        enabled = false;
    }
}

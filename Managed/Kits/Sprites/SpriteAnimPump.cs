using System;
using System.Collections;
using KestromEngine;

// The one script component that drives every animating sprite: an intrusive
// list of sprites (their prevLink / nextLink) and one coroutine that, once
// per rendered frame, reads the real-time clock and advances each listed
// sprite by the time since the previous pass. Real time, so the game's time
// scale does not slow sprite frames. Made by the first JoinPump, it survives
// scene loads and its loop runs for the life of the process.
public class SpriteAnimPump : MonoBehaviour
{
    const string ObjectName = "Sprite Animation Pump";

    static SpriteAnimPump s_Instance;
    static SpriteBase s_Head;
    // The sprite being advanced by the pass.
    static SpriteBase s_Cursor;
    // Set when the pump first starts; only the pump object's destruction clears it.
    static bool s_Pumping;
    static bool s_LoopIdle = true;

    public static SpriteAnimPump Instance
    {
        get
        {
            if (s_Instance == null)
            {
                GameObject owner = new GameObject(ObjectName);
                s_Instance = (SpriteAnimPump)owner.AddComponent(typeof(SpriteAnimPump));
            }
            return s_Instance;
        }
    }

    // New sprites go first: one that joins during a pass is advanced from the next.
    public static void Add(SpriteBase sprite)
    {
        if ((object)s_Head != null)
        {
            sprite.nextLink = s_Head;
            s_Head.prevLink = sprite;
            s_Head = sprite;
            return;
        }
        s_Head = sprite;
        Instance.StartPump();
    }

    public static void Remove(SpriteBase sprite)
    {
        if (ReferenceEquals(sprite, s_Head))
        {
            s_Head = (SpriteBase)sprite.nextLink;
            if ((object)s_Head != null)
                s_Head.prevLink = null;
        }
        else if ((object)sprite.nextLink != null)
        {
            sprite.prevLink.nextLink = sprite.nextLink;
            sprite.nextLink.prevLink = sprite.prevLink;
        }
        else if ((object)sprite.prevLink != null)
            sprite.prevLink.nextLink = null;
        sprite.nextLink = null;
        sprite.prevLink = null;
    }

    public void StartPump()
    {
        if (s_Pumping)
            return;
        s_Pumping = true;
        StartCoroutine(WaitForIdle());
    }

    public static bool IsPumping()
    {
        return s_Pumping;
    }

    // One pass over the list. Each sprite's successor is read before the
    // sprite steps, so a sprite may leave the list, or be destroyed, inside
    // its own step. A sprite whose step throws leaves the pump with its
    // error logged; the others animate on.
    public static void AdvanceAll(float elapsed)
    {
        s_Cursor = s_Head;
        // Reference tests: the engine's object comparison would ask the
        // engine whether each sprite still lives.
        while ((object)s_Cursor != null)
        {
            SpriteBase sprite = s_Cursor;
            s_Cursor = (SpriteBase)sprite.nextLink;
            try
            {
                sprite.AdvanceAnim(elapsed);
            }
            catch (Exception failure)
            {
                KitServices.LogError("Sprite \"" + NameOf(sprite) + "\" stopped animating: its frame step failed: " +
                                     failure);
                sprite.LeavePump();
            }
        }
    }

    public void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    // A destroyed pump cannot run its loop any more: the next sprite to join
    // makes a new one.
    public void OnDestroy()
    {
        if (!ReferenceEquals(s_Instance, this))
            return;
        s_Instance = null;
        s_Pumping = false;
        s_LoopIdle = true;
    }

    IEnumerator WaitForIdle()
    {
        while (!s_LoopIdle)
            yield return null;
        StartCoroutine(RunLoop());
    }

    IEnumerator RunLoop()
    {
        float last = KitServices.RealTime();
        s_LoopIdle = false;
        while (s_Pumping)
        {
            yield return null;
            float now = KitServices.RealTime();
            AdvanceAll(now - last);
            last = now;
        }
        s_LoopIdle = true;
    }

    static string NameOf(SpriteBase sprite)
    {
        return sprite != null ? sprite.name : "(destroyed)";
    }
}

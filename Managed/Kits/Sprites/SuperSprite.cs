using System;
using KestromEngine;

public delegate void SuperSpriteAnimHandler(SuperSpriteAnim sequence);
public delegate void SuperSpriteHandler(SuperSprite superSprite);

// What a finished sequence does.
public enum SuperSpriteKind
{
    None = 0,
    StartDefault = 1,
    DisableObject = 2,
    DestroyObject = 3,
}

// One step of a sequence: a state sprite and the clip to play on it.
[Serializable]
public class SuperSpriteElement
{
    public StateSpriteBase stateSprite;
    public string animName;
    [NonSerialized] public SpriteAnimClip resolvedClip;

    // Finds the clip by name, waking an inactive sprite's object for the lookup.
    public void Init()
    {
        if (stateSprite == null)
            return;
        GameObject owner = stateSprite.gameObject;
        bool wasActive = owner.active;
        if (!wasActive)
            owner.active = true;
        resolvedClip = stateSprite.FindClip(animName);
        if (resolvedClip == null)
            KitServices.LogError("Sequence element: no clip \"" + animName + "\" on sprite \"" + owner.name +
                                 "\"; the element will not play.");
        if (!wasActive)
            owner.active = false;
    }

    // An element whose clip was not found (logged by Init) plays nothing.
    public void Play()
    {
        if (resolvedClip != null)
            stateSprite.PlayClip(resolvedClip);
    }

    public void PlayReverse()
    {
        if (resolvedClip != null)
            stateSprite.PlayClipReverse(resolvedClip);
    }
}

// One sequence over several state sprites. Only the element in play is
// shown; its sprite's completion handler moves the sequence on.
[Serializable]
public class SuperSpriteAnim
{
    public string sequenceName;
    public SuperSpriteElement[] elements = new SuperSpriteElement[0];
    [NonSerialized] public SuperSpriteAnimHandler onAnimDoneHandler;
    [NonSerialized] public int ownerIndex;
    // Passes after the first; -1 for ever.
    public int extraLoops;
    // After the last element, play the elements backward.
    public bool bounce;
    public SuperSpriteKind endAction;
    // Show and hide element sprites by activating their objects.
    public bool useActive;
    // With useActive: the element object together with its children.
    public bool activateChildren;
    [NonSerialized] public int elementIndex;
    [NonSerialized] public int direction = 1;
    [NonSerialized] public int loopsDone;
    [NonSerialized] public bool isPlaying;

    [NonSerialized] SpriteBaseAnimHandler m_ElementDone;

    // Resolves the elements' clips and hides their sprites; elements
    // without a sprite leave the list.
    public void Init(int index, SuperSpriteAnimHandler handler)
    {
        onAnimDoneHandler = handler;
        ownerIndex = index;
        int kept = 0;
        for (int i = 0; i < elements.Length; ++i)
        {
            SuperSpriteElement element = elements[i];
            if (element == null || element.stateSprite == null)
                continue;
            element.Init();
            ShowElement(element.stateSprite, true);
            elements[kept++] = element;
        }
        if (kept != elements.Length)
            Array.Resize(ref elements, kept);
    }

    public void Reset()
    {
        Stop();
        elementIndex = 0;
        direction = 1;
        loopsDone = 0;
        for (int i = 1; i < elements.Length; ++i)
            ShowElement(elements[i].stateSprite, true);
    }

    public void Play()
    {
        isPlaying = true;
        SuperSpriteElement element = elements[elementIndex];
        element.stateSprite.onAnimDone = ElementDone;
        ShowElement(element.stateSprite, false);
        element.Play();
    }

    public void Stop()
    {
        isPlaying = false;
        StateSpriteBase sprite = CurrentSprite();
        if (sprite == null)
            return;
        sprite.StopAnimPlayback();
        sprite.onAnimDone = null;
    }

    public void Pause()
    {
        isPlaying = false;
        StateSpriteBase sprite = CurrentSprite();
        if (sprite != null)
            sprite.PauseAnimPlayback();
    }

    public void Unpause()
    {
        isPlaying = true;
        StateSpriteBase sprite = CurrentSprite();
        if (sprite != null)
            sprite.ResumeAnimPlayback();
    }

    public bool IsRunning()
    {
        return isPlaying;
    }

    public StateSpriteBase CurrentSprite()
    {
        return InList(elementIndex) ? elements[elementIndex].stateSprite : null;
    }

    public void HideCurrent(bool hide)
    {
        if (InList(elementIndex))
            ShowElement(elements[elementIndex].stateSprite, hide);
    }

    public bool IsCurrentHidden()
    {
        return InList(elementIndex) && elements[elementIndex].stateSprite.hidden;
    }

    public void ShowElement(SpriteBase sprite, bool hide)
    {
        if (!useActive)
            sprite.Hide(hide);
        else if (activateChildren)
            sprite.gameObject.SetActiveRecursively(!hide);
        else
            sprite.gameObject.active = !hide;
    }

    public void DestroyElements()
    {
        foreach (SuperSpriteElement element in elements)
        {
            if (element == null || element.stateSprite == null)
                continue;
            element.stateSprite.OnDestroy();
            KestromEngine.Object.Destroy(element.stateSprite);
        }
    }

    // The sequencing rule: called by the element sprite in play when its
    // clip is over. A bouncing pass is A, B, C, C backward from its
    // second-to-last frame, B backward, A backward.
    public void OnElementDone(SpriteBase sprite)
    {
        int next = elementIndex + direction;
        SuperSpriteElement element = elements[elementIndex];
        if (next >= 0 && next < elements.Length)
        {
            sprite.onAnimDone = null;
            ShowElement(sprite, true);
            elementIndex = next;
        }
        else if (direction > 0 && bounce)
        {
            direction = -1;
            element.stateSprite.PlayClipReverse(element.resolvedClip, element.resolvedClip.FrameCount - 2);
            return;
        }
        else if (loopsDone >= extraLoops && extraLoops != -1)
        {
            isPlaying = false;
            sprite.onAnimDone = null;
            if (onAnimDoneHandler != null)
                onAnimDoneHandler(this);
            return;
        }
        else
        {
            ++loopsDone;
            if (bounce)
            {
                element.stateSprite.PlayClip(element.resolvedClip, 1);
                direction = 1;
                return;
            }
            ShowElement(sprite, true);
            sprite.onAnimDone = null;
            elementIndex = 0;
        }
        SuperSpriteElement shown = elements[elementIndex];
        ShowElement(shown.stateSprite, false);
        shown.stateSprite.onAnimDone = ElementDone;
        if (direction > 0)
            shown.Play();
        else
            shown.PlayReverse();
    }

    bool InList(int index)
    {
        return index >= 0 && index < elements.Length;
    }

    // One handler object per sequence: hooking it allocates nothing.
    SpriteBaseAnimHandler ElementDone
    {
        get
        {
            if (m_ElementDone == null)
                m_ElementDone = OnElementDone;
            return m_ElementDone;
        }
    }
}

// Plays sequences that span several state sprites, driven by the sprites'
// completion handlers; it has no per-frame update of its own.
public class SuperSprite : MonoBehaviour
{
    public SuperSpriteAnim[] superAnims = new SuperSpriteAnim[0];
    [NonSerialized] public SuperSpriteAnim currentAnim;
    [NonSerialized] public SuperSpriteHandler onSequenceDone;
    public bool playOnStart;
    public int defaultAnim;
    [NonSerialized] public bool isPlaying;

    public void Start()
    {
        InitSequences();
    }

    public void InitSequences()
    {
        SuperSpriteAnimHandler done = OnSequenceDone;
        for (int i = 0; i < superAnims.Length; ++i)
        {
            if (superAnims[i] != null)
                superAnims[i].Init(i, done);
        }
        if (playOnStart)
            PlayDefault();
    }

    public void PlaySequence(SuperSpriteAnim sequence)
    {
        if (sequence.elements.Length == 0)
        {
            KitServices.LogError("SuperSprite \"" + name + "\": sequence \"" + sequence.sequenceName +
                                 "\" has no elements to play.");
            return;
        }
        if (currentAnim != null)
            currentAnim.HideCurrent(true);
        currentAnim = sequence;
        sequence.Reset();
        isPlaying = true;
        sequence.Play();
    }

    public void PlaySequence(int index)
    {
        if (index >= 0 && index < superAnims.Length)
            PlaySequence(superAnims[index]);
    }

    public void PlaySequence(string sequenceName)
    {
        SuperSpriteAnim sequence = GetSequence(sequenceName);
        if (sequence != null)
            PlaySequence(sequence);
    }

    public void EnsureSequence(SuperSpriteAnim sequence)
    {
        if (!ReferenceEquals(sequence, currentAnim) || !isPlaying)
            PlaySequence(sequence);
    }

    public void EnsureSequence(int index)
    {
        if (currentAnim == null || currentAnim.ownerIndex != index || !isPlaying)
            PlaySequence(index);
    }

    public void EnsureSequence(string sequenceName)
    {
        if (currentAnim == null || currentAnim.sequenceName != sequenceName || !isPlaying)
            PlaySequence(sequenceName);
    }

    public void StopSequence()
    {
        if (currentAnim == null)
            return;
        currentAnim.Stop();
        isPlaying = false;
    }

    public void PauseSequence()
    {
        if (currentAnim == null)
            return;
        currentAnim.Pause();
        isPlaying = false;
    }

    public bool UnpauseSequence()
    {
        if (currentAnim == null)
            return false;
        currentAnim.Unpause();
        isPlaying = true;
        return true;
    }

    // Hiding pauses a playing sequence and showing resumes it; IsPlaying
    // stays as it was.
    public void Hide(bool hide)
    {
        if (currentAnim == null)
            return;
        currentAnim.HideCurrent(hide);
        if (!isPlaying)
            return;
        if (hide)
            currentAnim.Pause();
        else
            currentAnim.Unpause();
    }

    public bool IsHidden()
    {
        return currentAnim != null && currentAnim.IsCurrentHidden();
    }

    public SuperSpriteAnim CurrentAnim()
    {
        return currentAnim;
    }

    public StateSpriteBase CurrentSprite()
    {
        return currentAnim != null ? currentAnim.CurrentSprite() : null;
    }

    public SuperSpriteAnim GetSequence(int index)
    {
        return index >= 0 && index < superAnims.Length ? superAnims[index] : null;
    }

    public SuperSpriteAnim GetSequence(string sequenceName)
    {
        foreach (SuperSpriteAnim sequence in superAnims)
        {
            if (sequence != null && sequence.sequenceName == sequenceName)
                return sequence;
        }
        return null;
    }

    public bool IsPlaying()
    {
        return isPlaying;
    }

    public void SetDoneDelegate(SuperSpriteHandler handler)
    {
        onSequenceDone = handler;
    }

    // The end rule: tell, then act on the sequence's end action.
    public void OnSequenceDone(SuperSpriteAnim sequence)
    {
        isPlaying = false;
        if (onSequenceDone != null)
            onSequenceDone(this);
        if (currentAnim == null)
            return;
        switch (currentAnim.endAction)
        {
            case SuperSpriteKind.StartDefault:
                PlayDefault();
                break;
            case SuperSpriteKind.DisableObject:
                gameObject.SetActiveRecursively(false);
                break;
            case SuperSpriteKind.DestroyObject:
                foreach (SuperSpriteAnim each in superAnims)
                {
                    if (each != null)
                        each.DestroyElements();
                }
                Destroy(gameObject);
                break;
        }
    }

    // A default outside the list is an error of the scene's.
    void PlayDefault()
    {
        if (defaultAnim >= 0 && defaultAnim < superAnims.Length && superAnims[defaultAnim] != null)
        {
            PlaySequence(superAnims[defaultAnim]);
            return;
        }
        KitServices.LogError("SuperSprite \"" + name + "\": default sequence " + defaultAnim +
                             " is not in its list; nothing plays.");
    }
}

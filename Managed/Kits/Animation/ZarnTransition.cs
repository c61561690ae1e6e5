using System;
using System.Collections.Generic;
using KestromEngine;

// Called with the transition that ended.
public delegate void TransitionEndHandler(ZarnTransition transition);

// The parameters of one transition element; which fields count depends on
// the element's kind (see the kinds' Start from parameters).
[Serializable]
public partial class ZarnAnimationParams
{
    [NonSerialized] public ZarnTransition owner;
    // AnimationBlend: the clip.
    public string strVal = "";
    public ZarnAnimation.KindB mode = ZarnAnimation.KindB.To;
    public float delay;
    // Negative: loops for ever.
    public float duration;
    public bool pingPong;
    public bool restartOnRepeat;
    public bool repeatDelay;
    public ZarnAnimation.KindC easing = ZarnAnimation.KindC.Linear;
    // Colour kinds: the target, or the start for FromTo.
    public Color color = Color.white;
    // Colour kinds: the FromTo target.
    public Color color2 = Color.white;
    // Transform kinds: the target (FromTo: the start); crash, shake, punch: the magnitude.
    public Vector3 vec;
    // Transform kinds: the FromTo target; shakes: the oscillations.
    public Vector3 vec2;
    public Vector3 vec3;
    // Audio kinds: the target (FromTo: the start); punches: the oscillations;
    // AnimationBlend: the weight.
    public float floatVal;
    // Audio kinds: the FromTo target.
    public float floatVal2;

    public ZarnAnimationParams(ZarnTransition owner)
    {
        this.owner = owner;
    }

    public ZarnTransition Owner
    {
        get { return owner; }
        set { owner = value; }
    }

    // Every field but the owner.
    public void CopyFrom(ZarnAnimationParams other)
    {
        strVal = other.strVal;
        mode = other.mode;
        delay = other.delay;
        duration = other.duration;
        pingPong = other.pingPong;
        restartOnRepeat = other.restartOnRepeat;
        repeatDelay = other.repeatDelay;
        easing = other.easing;
        color = other.color;
        color2 = other.color2;
        vec = other.vec;
        vec2 = other.vec2;
        vec3 = other.vec3;
        floatVal = other.floatVal;
        floatVal2 = other.floatVal2;
    }
}

// A named set of element animations that a control plays as one unit. Start
// stops what still runs, starts one animation per element on the main
// subject (the colour kinds also on every extra subject) and calls the end
// delegates once the last finite animation has finished: endless loops do
// not hold a transition open.
//
// A running element animation's data is its node in runningNodes, and the
// node's value is the animation. After a level load the manager has dropped
// the animations and hands them out again, so a node acts only while that
// pair still holds and its animation runs; any other node is stale and just
// goes idle.
[Serializable]
public class ZarnTransition
{
    const string NameSeparator = " - ";

    public string name;
    public ZarnAnimation.ANIM_TYPE[] animationTypes = new ZarnAnimation.ANIM_TYPE[0];
    public ZarnAnimationParams[] animParams = new ZarnAnimationParams[0];
    [NonSerialized] public ZarnLinkedList<ZarnListNode<ZarnAnimation>> runningNodes;
    [NonSerialized] public ZarnLinkedList<ZarnListNode<ZarnAnimation>> idleNodes =
        new ZarnLinkedList<ZarnListNode<ZarnAnimation>>();
    [NonSerialized] public GameObject mainSubject;
    [NonSerialized] public ZarnLinkedList<ZarnListNode<GameObject>> subSubjects =
        new ZarnLinkedList<ZarnListNode<GameObject>>();
    [NonSerialized] public List<TransitionEndHandler> endDelegates = new List<TransitionEndHandler>();
    // The elements were edited here: copies from a sibling pass it by.
    public bool customized;
    // Set while the transition ends its own animations; their ends do not call back.
    [NonSerialized] public bool stopping;

    public ZarnTransition(string name)
    {
        this.name = name;
    }

    public GameObject MainSubject
    {
        get { return mainSubject; }
        set { mainSubject = value; }
    }

    public ZarnLinkedList<ZarnListNode<GameObject>> SubSubjects { get { return subSubjects; } }

    // A running transition is stopped first (its end delegates run once for
    // the cut run), then every element starts again.
    public void Start()
    {
        if (mainSubject == null && (subSubjects == null || subSubjects.Empty))
            return;
        if (endDelegates == null)
            endDelegates = new List<TransitionEndHandler>();
        StopRunningAnims();
        ZarnAnimManager.Instance.RunTransition(this);
        if (runningNodes == null || runningNodes.Empty)
            CallEndDelegates();
    }

    // Stops every running element animation: a By one at its final value,
    // the others where they are. The end delegates run once.
    public void StopRunningAnims()
    {
        StopAll(false);
    }

    // The same, every animation at its final value.
    public void End()
    {
        StopAll(true);
    }

    // An element animation finished. The transition ends when no animation
    // with a positive duration is left running.
    public void OnAnimEnd(ZarnAnimation anim)
    {
        ZarnListNode<ZarnAnimation> node = (ZarnListNode<ZarnAnimation>)anim.data;
        if (node != null && runningNodes != null && ReferenceEquals(node.value, anim))
        {
            node.value = null;
            runningNodes.Remove(node);
            idleNodes.Add(node);
        }
        if (endDelegates == null || endDelegates.Count == 0 || stopping)
            return;
        if (runningNodes != null && runningNodes.Rewind())
        {
            do
            {
                ZarnAnimation other = Live(runningNodes.Cursor);
                if (other != null && other.signedDuration > 0f)
                    return;
            }
            while (runningNodes.MoveNext());
        }
        CallEndDelegates();
    }

    public ZarnListNode<ZarnAnimation> GetRunningNode()
    {
        if (runningNodes == null)
            runningNodes = new ZarnLinkedList<ZarnListNode<ZarnAnimation>>();
        if (idleNodes == null)
            idleNodes = new ZarnLinkedList<ZarnListNode<ZarnAnimation>>();
        ZarnListNode<ZarnAnimation> node = idleNodes.Head;
        if (node != null)
            idleNodes.Remove(node);
        else
            node = new ZarnListNode<ZarnAnimation>();
        runningNodes.Add(node);
        return node;
    }

    public void AddEndDelegate(TransitionEndHandler handler)
    {
        if (endDelegates == null)
            endDelegates = new List<TransitionEndHandler>();
        endDelegates.Add(handler);
    }

    public void RemoveEndDelegate(TransitionEndHandler handler)
    {
        if (endDelegates != null)
            endDelegates.Remove(handler);
    }

    public void AddSubSubject(GameObject subject)
    {
        if (subSubjects == null)
            subSubjects = new ZarnLinkedList<ZarnListNode<GameObject>>();
        ZarnListNode<GameObject> node = new ZarnListNode<GameObject>();
        node.value = subject;
        subSubjects.Add(node);
    }

    // The first node holding the object goes; the list's cursor is left where it was.
    public void RemoveSubSubject(GameObject subject)
    {
        if (subSubjects == null)
            return;
        ZarnListNode<GameObject> saved = subSubjects.Cursor;
        if (subSubjects.Rewind())
        {
            do
            {
                ZarnListNode<GameObject> node = subSubjects.Cursor;
                if (node.value == subject)
                {
                    subSubjects.Remove(node);
                    if (ReferenceEquals(saved, node))
                        saved = null;
                    break;
                }
            }
            while (subSubjects.MoveNext());
        }
        subSubjects.Cursor = saved;
    }

    // ---- Elements ---------------------------------------------------------------

    public void CopyFrom(ZarnTransition src)
    {
        customized = false;
        if (src.animationTypes == null)
            return;
        animationTypes = (ZarnAnimation.ANIM_TYPE[])src.animationTypes.Clone();
        int count = src.animParams != null ? src.animParams.Length : 0;
        animParams = new ZarnAnimationParams[count];
        for (int i = 0; i < count; ++i)
        {
            animParams[i] = new ZarnAnimationParams(this);
            if (src.animParams[i] != null)
                animParams[i].CopyFrom(src.animParams[i]);
        }
    }

    // A Position element with default parameters; its index.
    public int AddElement()
    {
        customized = true;
        int index = animationTypes.Length;
        Array.Resize(ref animationTypes, index + 1);
        Array.Resize(ref animParams, index + 1);
        animationTypes[index] = ZarnAnimation.ANIM_TYPE.Position;
        animParams[index] = new ZarnAnimationParams(this);
        return index;
    }

    public ZarnAnimationParams AddElement(ZarnAnimation.ANIM_TYPE type)
    {
        int index = AddElement();
        animationTypes[index] = type;
        return animParams[index];
    }

    // An index outside the elements is an argument error.
    public void RemoveElement(int index)
    {
        if (index < 0 || index >= animationTypes.Length)
            throw new ArgumentOutOfRangeException("index", index, "no transition element has that index");
        customized = true;
        animationTypes = Without(animationTypes, index);
        animParams = Without(animParams, index);
    }

    public void SetElementType(int index, ZarnAnimation.ANIM_TYPE type)
    {
        if (index < 0 || index >= animationTypes.Length)
            return;
        if (animationTypes[index] != type)
            customized = true;
        animationTypes[index] = type;
    }

    // "index - kind" per element; every parameter set is given this
    // transition as its owner on the way (a copy may have left another).
    public string[] GetElementNames()
    {
        string[] names = new string[animationTypes.Length];
        for (int i = 0; i < names.Length; ++i)
        {
            names[i] = i.ToString(System.Globalization.CultureInfo.InvariantCulture) + NameSeparator +
                       animationTypes[i];
            if (i < animParams.Length && animParams[i] != null && animParams[i].owner != this)
                animParams[i].owner = this;
        }
        return names;
    }

    // ---- Helpers -------------------------------------------------------------------

    static T[] Without<T>(T[] items, int index)
    {
        T[] kept = new T[items.Length - 1];
        Array.Copy(items, 0, kept, 0, index);
        Array.Copy(items, index + 1, kept, index, kept.Length - index);
        return kept;
    }

    // The node's animation while the node still owns it; null for a stale node.
    static ZarnAnimation Live(ZarnListNode<ZarnAnimation> node)
    {
        ZarnAnimation anim = node.value;
        return anim != null && anim.running && ReferenceEquals(anim.data, node) ? anim : null;
    }

    void StopAll(bool atEnd)
    {
        if (runningNodes == null || runningNodes.Empty)
            return;
        stopping = true;
        ZarnAnimManager manager = ZarnAnimManager.Instance;
        while (!runningNodes.Empty)
        {
            ZarnListNode<ZarnAnimation> node = runningNodes.Head;
            ZarnAnimation anim = Live(node);
            runningNodes.Remove(node);
            node.value = null;
            idleNodes.Add(node);
            if (anim != null)
            {
                anim.completedDelegate = null;
                manager.StopAnimation(anim, atEnd || anim.mode == ZarnAnimation.KindB.By);
            }
        }
        stopping = false;
        CallEndDelegates();
    }

    void CallEndDelegates()
    {
        if (endDelegates == null)
            return;
        for (int i = 0; i < endDelegates.Count; ++i)
        {
            if (endDelegates[i] != null)
                endDelegates[i](this);
        }
    }
}

// A control's transitions, one per state, by index.
[Serializable]
public class ZarnTransitionList
{
    public ZarnTransition[] list = new ZarnTransition[0];

    public ZarnTransitionList()
    {
    }

    public ZarnTransitionList(ZarnTransition[] transitions)
    {
        list = transitions;
    }

    public void CopyToOthers(int index)
    {
        CopyToOthers(index, false);
    }

    public void ForceCopyToOthers(int index)
    {
        CopyToOthers(index, true);
    }

    // Customized transitions keep their elements unless forced; without
    // force, a source with no elements copies nothing.
    public void CopyToOthers(int index, bool force)
    {
        if (list == null || index < 0 || index >= list.Length)
            return;
        ZarnTransition source = list[index];
        if (source == null || !force && (source.animationTypes == null || source.animationTypes.Length == 0))
            return;
        for (int i = 0; i < list.Length; ++i)
        {
            if (i != index && list[i] != null && (force || !list[i].customized))
                list[i].CopyFrom(source);
        }
    }

    public void MarkAllCustomized()
    {
        for (int i = 0; i < list.Length; ++i)
            list[i].customized = true;
    }

    public string[] GetNames()
    {
        if (list == null)
            return null;
        string[] names = new string[list.Length];
        for (int i = 0; i < list.Length; ++i)
            names[i] = list[i].name;
        return names;
    }

    public void CopyElementsTo(ZarnTransitionList target)
    {
        CopyElementsTo(target, false);
    }

    // Index by index, as far as both lists go.
    public void CopyElementsTo(ZarnTransitionList target, bool copyCustomized)
    {
        if (target == null || target.list == null || list == null)
            return;
        int count = Math.Min(list.Length, target.list.Length);
        for (int i = 0; i < count; ++i)
        {
            if (target.list[i] == null || list[i] == null)
                continue;
            target.list[i].CopyFrom(list[i]);
            if (copyCustomized)
                target.list[i].customized = list[i].customized;
        }
    }

    public void CloneTo(ZarnTransitionList target)
    {
        CloneTo(target, false);
    }

    // The target gets new transitions of the same names, then the elements.
    public void CloneTo(ZarnTransitionList target, bool copyCustomized)
    {
        if (target == null || target.list == null || list == null)
            return;
        target.list = new ZarnTransition[list.Length];
        for (int i = 0; i < list.Length; ++i)
            target.list[i] = new ZarnTransition(list[i] != null ? list[i].name : "");
        CopyElementsTo(target, copyCustomized);
    }
}

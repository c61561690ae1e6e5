using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

// What the sprite and non-sprite control bases do alike with their labels,
// their colliders, their place under containers and the input they leave.
public static class ControlLabels
{
    // The label that is to show the text: the control's own, or, for a first
    // non-empty text, a new one; null while there is none.
    public static SpriteText ForText(MonoBehaviour control, SpriteText label, string value, float depthOffset,
                                     SpriteText.KindA anchor, SpriteText.KindB alignment)
    {
        if (label != null || string.IsNullOrEmpty(value))
            return label;
        return Create(control, depthOffset, anchor, alignment);
    }

    // A child at the control's origin on its layer, drawn with the input
    // manager's label font and material; null, with a warning, when there is
    // no manager or it has no font.
    public static SpriteText Create(MonoBehaviour control, float depthOffset, SpriteText.KindA anchor,
                                    SpriteText.KindB alignment)
    {
        if (!UIInputManager.Exists)
        {
            KitServices.LogWarning("Control \"" + control.name + "\" has no UI input manager to give its label a font.");
            return null;
        }
        UIInputManager manager = UIInputManager.Instance;
        if (manager.labelFont == null)
        {
            KitServices.LogWarning("The UI input manager has no label font for control \"" + control.name + "\".");
            return null;
        }
        GameObject owner = new GameObject(SpriteControlBase.LabelName);
        owner.layer = control.gameObject.layer;
        owner.transform.parent = control.transform;
        owner.transform.localPosition = Vector3.zero;
        owner.transform.localRotation = Quaternion.identity;
        MeshRenderer labelRenderer = (MeshRenderer)owner.AddComponent(typeof(MeshRenderer));
        labelRenderer.sharedMaterial = manager.labelFontMaterial;
        SpriteText label = (SpriteText)owner.AddComponent(typeof(SpriteText));
        label.fontAsset = manager.labelFont;
        label.offsetZ = depthOffset;
        label.parentControl = control;
        label.anchor = anchor;
        label.alignment = alignment;
        label.pixelPerfect = true;
        return label;
    }

    // A box collider for the input manager's ray tests, unless the control
    // brought a collider of its own; true when one was added, to be fitted.
    public static bool AddBoxCollider(Component control, bool ownCollider)
    {
        if (ownCollider)
            return false;
        control.gameObject.AddComponent(typeof(BoxCollider));
        return true;
    }

    // A point of the part's local space in the control's.
    public static Vector3 PointIn(Component control, Component part, Vector3 local)
    {
        return control.transform.InverseTransformPoint(part.transform.TransformPoint(local));
    }

    // The candidate becomes the control's container when it is the nearest
    // container above the control's object; false, with nothing changed, when
    // another container comes first or none does.
    public static bool Claim(IUIObject control, Transform start, IUIContainer candidate)
    {
        if (!IsContainerAbove(start, candidate))
            return false;
        control.Container = candidate;
        return true;
    }

    // What a control does not handle goes to its container, if it has one,
    // with the record marked forwarded; the container hears a copy.
    public static void Forward(IUIContainer container, ref POINTER_INFO ptr)
    {
        if (container == null)
            return;
        ptr.forwarded = true;
        container.HandleInput(ptr);
    }

    // Walks up from the direct parent: true on reaching the candidate's own
    // object, false on another container first or past the root.
    public static bool IsContainerAbove(Transform start, IUIContainer candidate)
    {
        Component candidateComponent = candidate as Component;
        if (candidateComponent == null)
            return false;
        Transform candidateTransform = candidateComponent.transform;
        for (Transform parent = start.parent; parent != null; parent = parent.parent)
        {
            if (parent == candidateTransform)
                return true;
            if (parent.GetComponent(typeof(IUIContainer)) != null)
                return false;
        }
        return false;
    }
}

// A control that calls a method by name on a target after a pointer event,
// with a click sound: the push buttons, radio buttons and state toggles in
// both forms. Its settings stay in fields of its own, where its stored form
// has them; it lends them here by reference so that the rules below serve
// every such control.
internal interface IClickTarget
{
    ref MonoBehaviour MessageTarget { get; }
    ref string MessageName { get; }
    ref POINTER_EVENT InvokeOnEvent { get; }
    ref float InvokeDelay { get; }
    ref AudioSource ClickSound { get; }
}

// What the controls share beyond their two bases: the walk over a sprite
// control's followers, the per-state transition lookup and the click
// target's rules.
// The script callbacks a control or panel runs in the middle of its own
// input (its input hook, its container's, a change handler) may destroy it,
// its game object or its root: it goes on only while it stands.
public static class ControlCallbacks
{
    // Runs the hook, if there is one; false when the owner is gone after it.
    public static bool RunInputHook(PointerRefHandler hook, ref POINTER_INFO ptr, Object owner)
    {
        if (hook != null)
            hook(ref ptr);
        return Stands(owner);
    }

    // Not destroyed (the engine's null answers for a destroyed object).
    public static bool Stands(Object owner)
    {
        return owner != null;
    }
}

internal static class ControlSupport
{
    // The operation with its argument on every follower of every layer; null
    // layers and entries are passed by. The operations are lambdas without
    // captures, made once, so the per-frame calls (hiding and clipping by a
    // scroll list) allocate nothing. The lists are stored and scripts set
    // them, so a follower may be the owner itself or a control that follows
    // the owner back: a walk reaches each control once (ControlWalk).
    public static void ForEachFollower<T>(SpriteControlBase owner, SpriteRoot[][] followers,
                                          Action<SpriteRoot, T> apply, T argument)
    {
        if (followers == null || !ControlWalk.Enter(owner))
            return;
        try
        {
            for (int i = 0; i < followers.Length; ++i)
                ApplyToLayer(followers[i], apply, argument);
        }
        finally
        {
            ControlWalk.Leave(owner);
        }
    }

    // The same over one layer of followers.
    public static void ForEachFollower<T>(SpriteControlBase owner, SpriteRoot[] layer, Action<SpriteRoot, T> apply,
                                          T argument)
    {
        if (layer == null || !ControlWalk.Enter(owner))
            return;
        try
        {
            ApplyToLayer(layer, apply, argument);
        }
        finally
        {
            ControlWalk.Leave(owner);
        }
    }

    static void ApplyToLayer<T>(SpriteRoot[] layer, Action<SpriteRoot, T> apply, T argument)
    {
        if (layer == null)
            return;
        for (int k = 0; k < layer.Length; ++k)
        {
            SpriteRoot follower = layer[k];
            if (follower == null)
                continue;
            if (ControlWalk.Nested)
                Defer(apply, follower, argument);
            else
                apply(follower, argument);
        }
    }

    // Apart, so that only a deferred call makes a closure.
    static void Defer<T>(Action<SpriteRoot, T> apply, SpriteRoot follower, T argument)
    {
        ControlWalk.Defer(() => apply(follower, argument));
    }

    // Entry i of a control's per-state transition lists; null outside them.
    public static ZarnTransitionList TransitionAt(ZarnTransitionList[] lists, int stateIndex)
    {
        return lists != null && stateIndex >= 0 && stateIndex < lists.Length ? lists[stateIndex] : null;
    }

    // COPY_INVOCATION takes the target, method, event and delay, COPY_SOUND
    // the click sound.
    public static void CopyClickTarget(IClickTarget to, IClickTarget from, int flags)
    {
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            to.MessageTarget = from.MessageTarget;
            to.MessageName = from.MessageName;
            to.InvokeOnEvent = from.InvokeOnEvent;
            to.InvokeDelay = from.InvokeDelay;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SOUND) != 0)
            to.ClickSound = from.ClickSound;
    }

    public static void PlayClick(IClickTarget control)
    {
        AudioSource sound = control.ClickSound;
        if (sound != null)
            sound.PlayOneShot(sound.clip);
    }

    // The method by name after the delay, on a target that is set.
    public static void CallTarget(IClickTarget control)
    {
        MonoBehaviour target = control.MessageTarget;
        if (target != null)
            target.Invoke(control.MessageName, control.InvokeDelay);
    }
}

// The copy steps that the sprite and non-sprite control bases share.
public static class ControlCopies
{
    // Cloned into new lists (outside play, or for a control whose lists are
    // its own), else the source's elements copied over the existing lists.
    public static ZarnTransitionList[] CopyTransitions(ZarnTransitionList[] theirs, ZarnTransitionList[] mine, bool clone)
    {
        if (theirs == null)
            return mine;
        if (clone)
        {
            ZarnTransitionList[] copies = new ZarnTransitionList[theirs.Length];
            for (int i = 0; i < copies.Length; ++i)
            {
                copies[i] = new ZarnTransitionList();
                if (theirs[i] != null)
                    theirs[i].CloneTo(copies[i], true);
            }
            return copies;
        }
        if (mine == null)
            return null;
        for (int i = 0; i < theirs.Length && i < mine.Length; ++i)
        {
            if (theirs[i] != null && mine[i] != null)
                theirs[i].CopyElementsTo(mine[i]);
        }
        return mine;
    }

    // The source's label object duplicated under the control, placed as the
    // source's is, with its settings and owned by the control.
    public static SpriteText DuplicateLabel(SpriteText theirs, MonoBehaviour control)
    {
        GameObject copy = (GameObject)Object.Instantiate(theirs.gameObject);
        copy.name = SpriteControlBase.LabelName;
        Transform placed = copy.transform;
        placed.parent = control.transform;
        placed.localPosition = theirs.transform.localPosition;
        placed.localScale = theirs.transform.localScale;
        placed.localRotation = theirs.transform.localRotation;
        SpriteText label = (SpriteText)copy.GetComponent(typeof(SpriteText));
        label.Copy(theirs);
        label.parentControl = control;
        return label;
    }

    // A collider of the source's kind on the target (added when it has
    // none), with the source's geometry and trigger flag; the target's
    // collider, or null when the source has none.
    public static Collider CopyCollider(Collider theirs, GameObject target)
    {
        if (theirs == null)
            return null;
        Collider mine = (Collider)target.GetComponent(typeof(Collider));
        if (mine == null)
            mine = (Collider)target.AddComponent(theirs.GetType());
        BoxCollider box = theirs as BoxCollider, myBox = mine as BoxCollider;
        if (box != null && myBox != null)
        {
            myBox.center = box.center;
            myBox.size = box.size;
        }
        SphereCollider sphere = theirs as SphereCollider, mySphere = mine as SphereCollider;
        if (sphere != null && mySphere != null)
        {
            mySphere.center = sphere.center;
            mySphere.radius = sphere.radius;
        }
        CapsuleCollider capsule = theirs as CapsuleCollider, myCapsule = mine as CapsuleCollider;
        if (capsule != null && myCapsule != null)
        {
            myCapsule.center = capsule.center;
            myCapsule.radius = capsule.radius;
            myCapsule.height = capsule.height;
            myCapsule.direction = capsule.direction;
        }
        MeshCollider meshCollider = theirs as MeshCollider, myMeshCollider = mine as MeshCollider;
        if (meshCollider != null && myMeshCollider != null)
        {
            myMeshCollider.sharedMesh = meshCollider.sharedMesh;
            myMeshCollider.convex = meshCollider.convex;
            myMeshCollider.smoothSphereCollisions = meshCollider.smoothSphereCollisions;
        }
        mine.isTrigger = theirs.isTrigger;
        return mine;
    }
}

// The controls' and panels' Create pairs: a new object with that name and placement, carrying
// one component of the class.
public static class UIFactory
{
    public static Component Make(string name, Vector3 position, Quaternion rotation, System.Type componentType)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        go.transform.rotation = rotation;
        return go.AddComponent(componentType);
    }
}

// One walk of an operation over followers, from the outermost call: a
// control is walked once in it (a control reached again by a diamond of
// lists is passed by, one reached while it still walks is a cycle, cut with
// one error in the control's life), and a chain of controls that follow one
// another, stored or scripted, nests only so deep: past that the followers
// wait in a queue the outermost call works through, so the depth of a
// chain never becomes the depth of the stack.
internal static class ControlWalk
{
    const int kMostNestedWalks = 16;

    static int s_Depth;
    static int s_Walk;
    static readonly Queue<Action> s_Deferred = new Queue<Action>();

    public static bool Nested { get { return s_Depth >= kMostNestedWalks; } }

    public static void Defer(Action call)
    {
        s_Deferred.Enqueue(call);
    }

    // False when the owner is passed by in this walk.
    public static bool Enter(SpriteControlBase owner)
    {
        if (s_Depth == 0)
            ++s_Walk;
        if (owner.walkingFollowers)
        {
            owner.ReportFollowerCycle();
            return false;
        }
        if (owner.walkedIn == s_Walk)
            return false;
        owner.walkedIn = s_Walk;
        owner.walkingFollowers = true;
        ++s_Depth;
        return true;
    }

    public static void Leave(SpriteControlBase owner)
    {
        owner.walkingFollowers = false;
        if (--s_Depth > 0)
            return;
        // The outermost call works through what waited, one level at a time.
        ++s_Depth;
        try
        {
            while (s_Deferred.Count > 0)
                s_Deferred.Dequeue()();
        }
        finally
        {
            s_Deferred.Clear();
            --s_Depth;
        }
    }
}

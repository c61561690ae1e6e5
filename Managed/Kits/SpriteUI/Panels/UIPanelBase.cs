using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

// Run once when a transition of a panel ends.
public delegate void PanelCompletionHandler(UIPanelBase panel, ZarnTransition transition);

// What every panel shares: the controls and sub-panels below it, which it
// contains for input, and four transitions that show it (0 moving forwards,
// 1 backwards) and hide it (2 forwards, 3 backwards), animating the panel's
// object together with every control, sprite and text below it. The kinds
// supply the transition list and their reaction to input.
public abstract class UIPanelBase : MonoBehaviour, IUIContainer, IUIObject
{
    public const int ShowForward = 0;
    public const int ShowBack = 1;
    public const int HideForward = 2;
    public const int HideBack = 3;

    [NonSerialized] public ZarnLinkedList<ZarnListNode<IUIObject>> childControls = new ZarnLinkedList<ZarnListNode<IUIObject>>();
    [NonSerialized] public ZarnLinkedList<ZarnListNode<UIPanelBase>> childPanels = new ZarnLinkedList<ZarnListNode<UIPanelBase>>();
    // Per transition: UI input stays locked while it runs. Opt-in per scene:
    // a transition of endless loops never ends.
    public bool[] lockInputDuring = { false, false, false, false };
    [NonSerialized] public ZarnTransition currentTransition;
    [NonSerialized] public Dictionary<int, GameObject> transitionTargets = new Dictionary<int, GameObject>();
    [NonSerialized] public PanelCompletionHandler completionHandler;
    [NonSerialized] public IUIContainer container;
    [NonSerialized] public PointerRefHandler inputHook;
    [NonSerialized] public ValueChangedHandler changedHandler;
    [NonSerialized] public int currentTransitionIndex;
    [NonSerialized] public bool started;
    public int sortIndex;
    public bool deactivateWhenHidden;
    public bool controlEnabled = true;
    // The lock this panel's running transition took, released once at its end.
    [NonSerialized] public bool holdsInputLock;
    [NonSerialized] TransitionEndHandler endHandler;
    [NonSerialized] readonly List<int> deadTargets = new List<int>();

    public abstract ZarnTransitionList TransitionList { get; }

    // ---- IUIContainer and IUIObject ------------------------------------------------------

    // The object's control (a panel is one too) joins the panel; the object
    // is animated with it in every case, registered once.
    public virtual void AddChild(GameObject go)
    {
        IUIObject control = go.GetComponent(typeof(IUIObject)) as IUIObject;
        if (control != null)
        {
            if (control.Container != (IUIContainer)this)
                control.Container = this;
            childControls.Add(NewNode(control));
        }
        AddTransitionTarget(go);
    }

    public virtual void RemoveChild(GameObject go)
    {
        IUIObject control = go.GetComponent(typeof(IUIObject)) as IUIObject;
        if (control != null)
        {
            RemoveNode(childControls, control);
            if (control.Container == (IUIContainer)this)
                control.Container = null;
        }
        RemoveTransitionTarget(go);
    }

    public virtual bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; }
    }

    // Only stores the container; the panel neither leaves nor joins one.
    public virtual IUIContainer Container
    {
        get { return container; }
        set { container = value; }
    }

    public virtual bool ClaimContainer(IUIContainer candidate)
    {
        if (!ControlLabels.IsContainerAbove(transform, candidate))
            return false;
        container = candidate;
        return true;
    }

    public virtual bool AcceptsFocus()
    {
        return false;
    }

    // Passed on unchanged: panels do not mark what they forward.
    public virtual void HandleInput(POINTER_INFO ptr)
    {
        if (container != null)
            container.HandleInput(ptr);
    }

    public virtual void SetInputHook(PointerRefHandler hook)
    {
        inputHook = hook;
    }

    public virtual void SetChangedHandler(ValueChangedHandler handler)
    {
        changedHandler = handler;
    }

    // ---- Transitions ----------------------------------------------------------------------

    // Every transition of that name (ignoring case) starts, in list order.
    public virtual void StartTransition(string transitionName)
    {
        ZarnTransition[] list = Transitions();
        for (int i = 0; i < list.Length; ++i)
        {
            if (list[i] != null && string.Equals(list[i].name, transitionName, StringComparison.OrdinalIgnoreCase))
                RunTransition(i);
        }
    }

    public virtual void StartTransition(int index)
    {
        RunTransition(index);
    }

    // The stopped transition's end releases a lock it held. A transition
    // that cannot start (no subject yet) never ends, so it takes no lock.
    protected void RunTransition(int index)
    {
        DropDestroyedTargets();
        if (currentTransition != null)
            currentTransition.StopRunningAnims();
        currentTransitionIndex = index;
        ZarnTransition next = Transitions()[index];
        if (LocksInput(index) && CanStart(next) && UIInputManager.Exists)
        {
            UIInputManager.Instance.LockInput();
            holdsInputLock = true;
        }
        currentTransition = next;
        if (deactivateWhenHidden && (index == ShowForward || index == ShowBack))
        {
            gameObject.SetActiveRecursively(true);
            Start();
        }
        currentTransition.Start();
    }

    public virtual void BindTransitions()
    {
        ZarnTransition[] list = Transitions();
        if (endHandler == null)
            endHandler = OnTransitionEnded;
        for (int i = 0; i < 4; ++i)
            list[i].AddEndDelegate(endHandler);
        if (childControls.Rewind())
        {
            do
            {
                Component control = childControls.Cursor.value as Component;
                if (control == null)
                    continue;
                GameObject go = control.gameObject;
                transitionTargets[go.GetInstanceID()] = go;
                AddSubSubject(list, go);
            }
            while (childControls.MoveNext());
        }
        BindDrawnTargets(list, typeof(SpriteRoot));
        BindDrawnTargets(list, typeof(SpriteText));
    }

    public virtual void Start()
    {
        if (started)
            return;
        started = true;
        CollectChildren();
        foreach (ZarnTransition transition in Transitions())
            transition.MainSubject = gameObject;
        BindTransitions();
    }

    public virtual void OnDisable()
    {
        if (KitServices.IsPlaying() && ZarnAnimManager.Exists)
            ZarnAnimManager.Instance.StopAnims(gameObject);
    }

    public void OnTransitionEnded(ZarnTransition transition)
    {
        if (deactivateWhenHidden && IsHiding(transition))
            gameObject.SetActiveRecursively(false);
        if (completionHandler != null)
        {
            PanelCompletionHandler handler = completionHandler;
            completionHandler = null;
            handler(this, transition);
        }
        if (holdsInputLock)
        {
            holdsInputLock = false;
            if (UIInputManager.Exists)
                UIInputManager.Instance.UnlockInput();
        }
    }

    public void SetCompletionHandler(PanelCompletionHandler handler)
    {
        completionHandler = handler;
    }

    public string[] GetTransitionNames()
    {
        ZarnTransitionList list = TransitionList;
        return list != null ? list.GetNames() : null;
    }

    // The difference of the two indices, held at the int range: stored
    // indices far apart (int.MinValue and 1) overflowed into the wrong sign
    // and misordered the navigator's panels.
    public static int CompareIndex(UIPanelBase a, UIPanelBase b)
    {
        long difference = (long)a.sortIndex - b.sortIndex;
        return (int)Math.Max(int.MinValue, Math.Min(int.MaxValue, difference));
    }

    // ---- Children -----------------------------------------------------------------------

    // Every control below (panels among them), inactive ones included, and
    // the panels again on their own list; each is listed whatever its claim
    // answers, so an enclosing panel animates the
    // controls of its nested panels, while the nearest one contains them.
    public void CollectChildren()
    {
        childControls.Clear();
        childPanels.Clear();
        int uiLayer = UIInputManager.Exists ? UIInputManager.Instance.gameObject.layer : -1;
        bool moveLayer = gameObject.layer == uiLayer;
        foreach (Component found in GetComponentsInChildren(typeof(IUIObject), true))
        {
            if (found == this)
                continue;
            if (moveLayer)
                UIPanelNavigator.SetLayerRecursively(found.gameObject, uiLayer);
            IUIObject control = (IUIObject)found;
            childControls.Add(NewNode(control));
            control.ClaimContainer(this);
        }
        foreach (Component found in GetComponentsInChildren(typeof(UIPanelBase), true))
        {
            if (found == this)
                continue;
            if (moveLayer)
                UIPanelNavigator.SetLayerRecursively(found.gameObject, uiLayer);
            UIPanelBase panel = (UIPanelBase)found;
            childPanels.Add(NewNode(panel));
            panel.ClaimContainer(this);
        }
    }

    public void MakeChild(GameObject go)
    {
        AddChild(go);
        go.transform.parent = transform;
    }

    public void AddTransitionTarget(GameObject go)
    {
        int key = go.GetInstanceID();
        if (transitionTargets.ContainsKey(key))
            return;
        transitionTargets.Add(key, go);
        AddSubSubject(Transitions(), go);
    }

    public void RemoveTransitionTarget(GameObject go)
    {
        if (!transitionTargets.Remove(go.GetInstanceID()))
            return;
        foreach (ZarnTransition transition in Transitions())
            transition.RemoveSubSubject(go);
    }

    // ---- Helpers ----------------------------------------------------------------------

    ZarnTransition[] Transitions()
    {
        ZarnTransitionList list = TransitionList;
        return list != null && list.list != null ? list.list : s_NoTransitions;
    }

    static readonly ZarnTransition[] s_NoTransitions = new ZarnTransition[0];

    bool LocksInput(int index)
    {
        return lockInputDuring != null && index >= 0 && index < lockInputDuring.Length && lockInputDuring[index];
    }

    static bool CanStart(ZarnTransition transition)
    {
        return transition.MainSubject != null || (transition.SubSubjects != null && !transition.SubSubjects.Empty);
    }

    bool IsHiding(ZarnTransition transition)
    {
        ZarnTransition[] list = Transitions();
        return (list.Length > HideForward && ReferenceEquals(transition, list[HideForward])) ||
               (list.Length > HideBack && ReferenceEquals(transition, list[HideBack]));
    }

    // Targets destroyed without RemoveChild leave before anything animates
    // them (a destroyed object compares equal to null).
    void DropDestroyedTargets()
    {
        deadTargets.Clear();
        foreach (KeyValuePair<int, GameObject> target in transitionTargets)
        {
            if (target.Value == null)
                deadTargets.Add(target.Key);
        }
        ZarnTransition[] list = Transitions();
        for (int i = 0; i < deadTargets.Count; ++i)
        {
            GameObject dead = transitionTargets[deadTargets[i]];
            transitionTargets.Remove(deadTargets[i]);
            foreach (ZarnTransition transition in list)
                RemoveDeadSubSubject(transition, dead);
        }
    }

    // By reference: every destroyed object is equal to null by the engine's test.
    static void RemoveDeadSubSubject(ZarnTransition transition, GameObject dead)
    {
        ZarnLinkedList<ZarnListNode<GameObject>> subjects = transition.SubSubjects;
        if (subjects == null || !subjects.Rewind())
            return;
        do
        {
            if (ReferenceEquals(subjects.Cursor.value, dead))
            {
                subjects.Remove(subjects.Cursor);
                return;
            }
        }
        while (subjects.MoveNext());
    }

    // Every sprite or text below, inactive ones included, animated once.
    void BindDrawnTargets(ZarnTransition[] list, Type drawnType)
    {
        foreach (Component drawn in GetComponentsInChildren(drawnType, true))
        {
            GameObject go = drawn.gameObject;
            int key = go.GetInstanceID();
            if (transitionTargets.ContainsKey(key))
                continue;
            AddSubSubject(list, go);
            transitionTargets.Add(key, go);
        }
    }

    static void AddSubSubject(ZarnTransition[] list, GameObject go)
    {
        foreach (ZarnTransition transition in list)
            transition.AddSubSubject(go);
    }

    static ZarnListNode<T> NewNode<T>(T value)
    {
        ZarnListNode<T> node = new ZarnListNode<T>();
        node.value = value;
        return node;
    }

    // The first node holding that very object.
    static void RemoveNode<T>(ZarnLinkedList<ZarnListNode<T>> list, T value) where T : class
    {
        if (!list.Rewind())
            return;
        do
        {
            if (ReferenceEquals(list.Cursor.value, value))
            {
                list.Remove(list.Cursor);
                return;
            }
        }
        while (list.MoveNext());
    }
}

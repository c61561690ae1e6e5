using System;
using KestromEngine;

// What the sprite and non-sprite state toggles share: names, transitions,
// the state arithmetic and the state editor's array edits. With N states
// the enabled ones are 0 to N - 2; N - 1 is the disabled state, shown only
// while the control is disabled and never reached by toggling.
public static class StateToggleRules
{
    public const string FirstStateName = "State 0";
    public const string NewStateNamePattern = "State {0}";
    const string ToStateName = "To State";
    const string ToDisabledName = "To Disabled";
    const string AddCaption = "+";
    const string RemoveCaption = "-";
    const string NameLabel = "Name:";

    public static string DisabledName { get { return PushButtonRules.StateNames[3]; } }

    public static ZarnTransitionList[] NewTransitions()
    {
        return new[] { NewStateTransitions(), new ZarnTransitionList(new[] { new ZarnTransition(ToDisabledName) }) };
    }

    public static ZarnTransitionList NewStateTransitions()
    {
        return new ZarnTransitionList(new[] { new ZarnTransition(ToStateName) });
    }

    // The state a selection lands on, or -1, logged, for one that cannot be
    // taken: a negative number, or a toggle without an enabled state.
    public static int Target(string control, int state, int count)
    {
        if (count < 2)
        {
            KitServices.LogError("State toggle \"" + control + "\" has no enabled state to select.");
            return -1;
        }
        if (state < 0)
        {
            KitServices.LogError("State toggle \"" + control + "\" was asked for state " + state + "; states are counted from 0.");
            return -1;
        }
        return state % (count - 1);
    }

    public static int IndexOf(string[] names, string name)
    {
        for (int i = 0; i < names.Length; ++i)
        {
            if (string.Equals(names[i], name, StringComparison.Ordinal))
                return i;
        }
        return -1;
    }

    // A state without a transition list (arrays edited apart) plays none.
    public static ZarnTransition Play(ZarnTransitionList[] lists, ZarnTransition last, int state)
    {
        if (last != null)
            last.StopRunningAnims();
        ZarnTransition next = First(lists, state);
        if (next != null)
            next.Start();
        return next;
    }

    public static ZarnTransition First(ZarnTransitionList[] lists, int state)
    {
        if (lists == null || state >= lists.Length || lists[state] == null || lists[state].list == null ||
            lists[state].list.Length == 0)
            return null;
        return lists[state].list[0];
    }

    public static void MainSubjects(ZarnTransitionList[] lists, GameObject subject)
    {
        for (int i = 0; lists != null && i < lists.Length; ++i)
        {
            ZarnTransition first = First(lists, i);
            if (first != null)
                first.MainSubject = subject;
        }
    }

    // The next state, then the change handler; answers the new state.
    internal static int Step(IStateToggle toggle, ValueChangedHandler changedHandler)
    {
        toggle.SelectState(toggle.CurrentState + 1);
        if (changedHandler != null)
            changedHandler(toggle);
        return toggle.CurrentState;
    }

    // A tap steps the state (its change handler runs before the click
    // sound); invokeOnEvent, whatever it is, calls the target.
    internal static void React(IStateToggle toggle, ref POINTER_INFO ptr)
    {
        if (ptr.eventType == POINTER_EVENT.TAP)
        {
            toggle.StepState();
            ControlSupport.PlayClick(toggle);
        }
        if (ptr.eventType == toggle.InvokeOnEvent)
            ControlSupport.CallTarget(toggle);
    }

    // After the base's copy from a toggle of the same class: COPY_SETTINGS
    // the initial state, COPY_STATE the last transition and, while playing,
    // the state; then the click target.
    internal static void Copy(IStateToggle to, IStateToggle from, int flags)
    {
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
            to.InitialState = from.InitialState;
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            to.LastTransition = from.LastTransition;
            if (KitServices.IsPlaying())
                to.SelectState(from.CurrentState);
        }
        ControlSupport.CopyClickTarget(to, from, flags);
    }

    public static T[] Insert<T>(T[] array, int at, T value)
    {
        T[] result = new T[array.Length + 1];
        Array.Copy(array, 0, result, 0, at);
        result[at] = value;
        Array.Copy(array, at, result, at + 1, array.Length - at);
        return result;
    }

    public static T[] Remove<T>(T[] array, int at)
    {
        if (at < 0 || at >= array.Length)
            return array;
        T[] result = new T[array.Length - 1];
        Array.Copy(array, 0, result, 0, at);
        Array.Copy(array, at + 1, result, at, array.Length - at - 1);
        return result;
    }

    // One editor row of at most 50 units: add, then remove where a state
    // may go. Answers the row's height.
    public static int DrawHeader(IStateToggleEditing toggle, int k, bool inInspector)
    {
        GUIStyle style = inInspector ? GUI.skin.button : GUI.skin.label;
        GUILayout.BeginHorizontal(GUILayout.MaxWidth(50f));
        if (GUILayout.Button(AddCaption, style))
            toggle.InsertState();
        if (toggle.StateCount > 2 && k != toggle.StateCount - 1)
        {
            if (GUILayout.Button(RemoveCaption, style))
                toggle.RemoveState(k);
            toggle.WrapInitialState();
        }
        if (inInspector)
            GUILayout.FlexibleSpace();
        GUILayout.EndHorizontal();
        return 14;
    }

    public static int DrawFooter(IStateToggleEditing toggle, int k)
    {
        GUILayout.BeginHorizontal(GUILayout.MaxWidth(50f));
        GUILayout.Space(20f);
        GUILayout.Label(NameLabel);
        string edited = GUILayout.TextField(toggle.StateName(k));
        if (k != toggle.StateCount - 1)
            toggle.RenameState(k, edited);
        GUILayout.EndHorizontal();
        return 28;
    }
}

// A state toggle, sprite or not, as the shared rules see it: its state and
// what it lends them by reference besides its click target.
internal interface IStateToggle : IClickTarget, IUIObject
{
    int CurrentState { get; }
    void SelectState(int state);
    int StepState();
    ref int InitialState { get; }
    ref ZarnTransition LastTransition { get; }
}

// The state editor's edits of a toggle's arrays.
public interface IStateToggleEditing
{
    int StateCount { get; }
    string StateName(int state);
    void RenameState(int state, string name);
    // A new enabled state before the disabled one.
    void InsertState();
    void RemoveState(int state);
    // initialState mod N, so that it names a state after a removal.
    void WrapInitialState();
}

// The sprite state toggle: each tap moves to the next enabled state, each
// state with its sprite animation (named as the state), text, transition
// and the layer sprites' looks.
public class SpriteStateToggle : SpriteControlBase, IStateToggleEditing, IStateToggle
{
    public TextureAnimDef[] stateAnims = {
        new TextureAnimDef(StateToggleRules.FirstStateName), new TextureAnimDef(StateToggleRules.DisabledName) };
    public string[] stateTexts = { KeepTextMarker, KeepTextMarker, KeepTextMarker, KeepTextMarker };
    public ZarnTransitionList[] stateTransitions = StateToggleRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource clickSound;
    [NonSerialized] public int[,] layerStateIndex;
    [NonSerialized] public int currentState;
    public int initialState;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;

    public int CurrentState { get { return currentState; } }
    public string CurrentStateName { get { return stateAnims[currentState].defName; } }

    // Before Start only the flag is stored: Start shows what it gives.
    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            if (!Shown())
                return;
            if (value)
                SelectState(currentState);
            else
                ShowDisabled();
        }
    }

    public override TextureAnimDef DefaultState()
    {
        return initialState >= 0 && initialState < stateAnims.Length ? stateAnims[initialState] : null;
    }

    // The per-state tables, which the base's state accessors serve.
    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    protected override bool TransitionsByState { get { return true; } }
    protected override string[] StateLabels { get { return stateTexts; } }

    public int StepState() { return StateToggleRules.Step(this, changedHandler); }
    ref int IStateToggle.InitialState { get { return ref initialState; } }
    ref ZarnTransition IStateToggle.LastTransition { get { return ref lastTransition; } }

    public void SelectState(int state)
    {
        int target = StateToggleRules.Target(name, state, stateAnims.Length);
        if (target < 0)
            return;
        currentState = target;
        if (!Shown())
            return;
        PlaySpriteState(currentState);
        ApplyStateLabel(currentState);
        UpdateCollider();
        ControlLayers.Show(layerSprites, layerStateIndex, currentState);
        lastTransition = StateToggleRules.Play(stateTransitions, lastTransition, currentState);
    }

    public void SelectState(string stateName)
    {
        for (int i = 0; i < stateAnims.Length; ++i)
        {
            if (string.Equals(stateAnims[i].defName, stateName, StringComparison.Ordinal))
            {
                SelectState(i);
                return;
            }
        }
    }

    public void ShowDisabled()
    {
        int last = stateAnims.Length - 1;
        PlaySpriteState(last);
        ControlLayers.ShowDisabled(layerSprites, layerStateIndex, last);
        lastTransition = StateToggleRules.Play(stateTransitions, lastTransition, last);
    }

    // The handler runs before the sound, the sound before the call is asked for.
    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        StateToggleRules.React(this, ref ptr);
        base.ProcessInput(ref ptr);
    }

    public override void Awake()
    {
        base.Awake();
        currentState = initialState;
    }

    public override void Start()
    {
        base.Start();
        if (layerSprites == null)
            layerSprites = new SpriteRoot[0];
        followerSprites = new[] { layerSprites };
        if (KitServices.IsPlaying())
        {
            StateToggleRules.MainSubjects(stateTransitions, gameObject);
            BuildLayerStates();
            if (collider == null)
                AddCollider();
            if (controlEnabled)
                SelectState(currentState);
            else
                ShowDisabled();
        }
        if (managed && hidden)
            Hide(true);
    }

    public override void InitUVs()
    {
        if (initialState >= 0 && initialState < stateAnims.Length && stateAnims[initialState].frameInfos != null &&
            stateAnims[initialState].frameInfos.Length > 0)
            frameInfo = stateAnims[initialState].frameInfos[0].ToStruct();
        base.InitUVs();
    }

    // From another class nothing is copied, not even the base's settings,
    // as for the object form.
    public override void CopyControl(SpriteRoot source, int flags)
    {
        SpriteStateToggle toggle = source as SpriteStateToggle;
        if (toggle == null)
            return;
        base.CopyControl(source, flags);
        StateToggleRules.Copy(this, toggle, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    // ---- The state editor's edits --------------------------------------------------------

    public int StateCount { get { return stateAnims.Length; } }

    public string StateName(int state)
    {
        return stateAnims[state].defName;
    }

    public void RenameState(int state, string stateName)
    {
        stateAnims[state].defName = stateName;
    }

    public void InsertState()
    {
        int at = stateAnims.Length - 1;
        stateAnims = StateToggleRules.Insert(stateAnims, at,
                                             new TextureAnimDef(string.Format(StateToggleRules.NewStateNamePattern, at)));
        stateTransitions = StateToggleRules.Insert(stateTransitions, at, StateToggleRules.NewStateTransitions());
        stateTexts = StateToggleRules.Insert(stateTexts, Math.Max(stateTexts.Length - 1, 0), KeepTextMarker);
    }

    public void RemoveState(int state)
    {
        stateAnims = StateToggleRules.Remove(stateAnims, state);
        stateTransitions = StateToggleRules.Remove(stateTransitions, state);
        stateTexts = StateToggleRules.Remove(stateTexts, state);
    }

    public void WrapInitialState()
    {
        initialState %= stateAnims.Length;
    }

    public override int DrawStateEditorHeader(int stateIndex, bool inInspector)
    {
        return StateToggleRules.DrawHeader(this, stateIndex, inInspector);
    }

    public override int DrawStateEditorFooter(int stateIndex)
    {
        return StateToggleRules.DrawFooter(this, stateIndex);
    }

    public static SpriteStateToggle Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static SpriteStateToggle Create(string name, Vector3 position, Quaternion rotation)
    {
        return (SpriteStateToggle)UIFactory.Make(name, position, rotation, typeof(SpriteStateToggle));
    }

    // ---- Lent to the click-target rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }

    // Looks wait for Start: before it there is no mesh to show them on.
    bool Shown()
    {
        return spriteMesh != null && started;
    }

    void PlaySpriteState(int state)
    {
        if (clips != null && state < clips.Length && clips[state].frameRecords.Length > 0)
            SetState(state);
    }

    // Each layer's state per toggle state; a layer joins the first
    // transition of each state it has a look for.
    void BuildLayerStates()
    {
        string[] names = new string[stateAnims.Length];
        for (int s = 0; s < names.Length; ++s)
            names[s] = stateAnims[s] != null ? stateAnims[s].defName : null;
        layerStateIndex = ControlLayers.BuildTable(this, layerSprites, names, currentState, JoinFirstTransition);
    }

    void JoinFirstTransition(SpriteRoot layer, int state)
    {
        ZarnTransition first = StateToggleRules.First(stateTransitions, state);
        if (first != null)
            first.AddSubSubject(layer.gameObject);
    }
}

// The non-sprite state toggle: states are names and transitions only; the
// looks come from the transitions on the control's own object.
public class ObjectStateToggle : UIControlBase, IStateToggleEditing, IStateToggle
{
    public string[] stateNames = { StateToggleRules.FirstStateName, StateToggleRules.DisabledName };
    public ZarnTransitionList[] stateTransitions = StateToggleRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource clickSound;
    [NonSerialized] public int currentState;
    public int initialState;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;

    public int CurrentState { get { return currentState; } }
    public string CurrentStateName { get { return stateNames[currentState]; } }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            if (value)
                SelectState(currentState);
            else
                ShowDisabled();
        }
    }

    // The per-state tables.
    public override string[] GetStateNames() { return stateNames; }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    public override ZarnTransitionList GetTransitions(int stateIndex)
    {
        return ControlSupport.TransitionAt(stateTransitions, stateIndex);
    }

    public int StepState() { return StateToggleRules.Step(this, changedHandler); }
    ref int IStateToggle.InitialState { get { return ref initialState; } }
    ref ZarnTransition IStateToggle.LastTransition { get { return ref lastTransition; } }

    public void SelectState(int state)
    {
        int target = StateToggleRules.Target(name, state, stateNames.Length);
        if (target < 0)
            return;
        currentState = target;
        lastTransition = StateToggleRules.Play(stateTransitions, lastTransition, currentState);
    }

    public void SelectState(string stateName)
    {
        int state = StateToggleRules.IndexOf(stateNames, stateName);
        if (state >= 0)
            SelectState(state);
    }

    public void ShowDisabled()
    {
        lastTransition = StateToggleRules.Play(stateTransitions, lastTransition, stateNames.Length - 1);
    }

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        StateToggleRules.React(this, ref ptr);
        base.HandleInput(ptr);
    }

    public override void Awake()
    {
        base.Awake();
        currentState = initialState;
    }

    // No state is played at start.
    public virtual void Start()
    {
        if (!KitServices.IsPlaying())
            return;
        StateToggleRules.MainSubjects(stateTransitions, gameObject);
        if (collider == null)
            AddCollider();
    }

    // From another class nothing is copied, not even the base's settings.
    public override void CopyFrom(IUIObject source, int flags)
    {
        ObjectStateToggle toggle = source as ObjectStateToggle;
        if (toggle == null)
            return;
        base.CopyFrom(source, flags);
        StateToggleRules.Copy(this, toggle, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public int StateCount { get { return stateNames.Length; } }

    public string StateName(int state)
    {
        return stateNames[state];
    }

    public void RenameState(int state, string stateName)
    {
        stateNames[state] = stateName;
    }

    public void InsertState()
    {
        int at = stateNames.Length - 1;
        stateNames = StateToggleRules.Insert(stateNames, at, string.Format(StateToggleRules.NewStateNamePattern, at));
        stateTransitions = StateToggleRules.Insert(stateTransitions, at, StateToggleRules.NewStateTransitions());
    }

    public void RemoveState(int state)
    {
        stateNames = StateToggleRules.Remove(stateNames, state);
        stateTransitions = StateToggleRules.Remove(stateTransitions, state);
    }

    public void WrapInitialState()
    {
        initialState %= stateNames.Length;
    }

    public override int DrawStateEditorHeader(int stateIndex, bool inInspector)
    {
        return StateToggleRules.DrawHeader(this, stateIndex, inInspector);
    }

    public override int DrawStateEditorFooter(int stateIndex)
    {
        return StateToggleRules.DrawFooter(this, stateIndex);
    }

    public static ObjectStateToggle Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ObjectStateToggle Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ObjectStateToggle)UIFactory.Make(name, position, rotation, typeof(ObjectStateToggle));
    }

    // ---- Lent to the click-target rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }
}

using System.Collections;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

public enum NAV_DIRECTION
{
    FORWARD = 0,
    BACK = 1,
    AUTO = 2,
}

// Runs a menu of panels: collects the panels below it (their container),
// keeps them by ascending sort index, shows one at a time and moves between
// them forwards (hiding with transition 2, showing with 0) or backwards (3
// and 1), by list order, history, name or sort index. The first navigator
// to wake is the instance.
public class UIPanelNavigator : MonoBehaviour, IUIContainer, IUIObject
{
    static UIPanelNavigator instance;
    static readonly System.Comparison<UIPanelBase> s_BySortIndex = UIPanelBase.CompareIndex;

    [System.NonSerialized] public List<UIPanelBase> panels = new List<UIPanelBase>();
    public UIPanelBase startPanel;
    public UIPanelBase defaultPanel;
    [System.NonSerialized] public UIPanelBase currentPanel;
    // Every panel brought in, oldest first; null marks a moment with none shown.
    [System.NonSerialized] public List<UIPanelBase> history = new List<UIPanelBase>();
    [System.NonSerialized] public IUIContainer container;
    [System.NonSerialized] public PointerRefHandler inputHook;
    [System.NonSerialized] public ValueChangedHandler changedHandler;
    public bool deactivateHidden;
    public bool linearBack;
    public bool circular;
    public bool allowNoPanel;
    public bool controlEnabled = true;

    // A navigator destroyed by a level load counts as none.
    public static UIPanelNavigator Instance
    {
        get { return instance != null ? instance : null; }
    }

    public UIPanelBase CurrentPanel { get { return currentPanel; } }

    public void Awake()
    {
        if (instance == null)
            instance = this;
        if (defaultPanel != null && startPanel == null)
            startPanel = defaultPanel;
    }

    public IEnumerator Start()
    {
        CollectPanels();
        if (startPanel != null)
        {
            currentPanel = startPanel;
            history.Add(currentPanel);
        }
        if (circular)
            linearBack = true;
        if (!deactivateHidden)
            yield break;
        yield return null;
        foreach (UIPanelBase panel in panels)
        {
            if (panel != startPanel && panel != currentPanel)
                panel.gameObject.SetActiveRecursively(false);
        }
    }

    // The panels whose nearest container is this navigator; every panel
    // below moves to the navigator's layer.
    public void CollectPanels()
    {
        panels.Clear();
        foreach (Component found in GetComponentsInChildren(typeof(UIPanelBase), true))
        {
            UIPanelBase panel = (UIPanelBase)found;
            SetLayerRecursively(panel.gameObject, gameObject.layer);
            if (panel.ClaimContainer(this))
                panels.Add(panel);
        }
        panels.Sort(s_BySortIndex);
    }

    // ---- Moves ----------------------------------------------------------------------

    public bool StepForward()
    {
        if (panels.Count == 0)
            return false;
        int i = panels.IndexOf(currentPanel);
        if (i >= panels.Count - 1)
        {
            if (!circular)
                return LeaveNoPanel(UIPanelBase.HideForward, true);
            i = -1;
        }
        Dismiss(UIPanelBase.HideForward);
        currentPanel = panels[i + 1];
        history.Add(currentPanel);
        BringIn(currentPanel, UIPanelBase.ShowForward);
        return i + 1 < panels.Count - 1 || circular;
    }

    // Without panels nothing moves, in either order.
    public bool StepBack()
    {
        if (panels.Count == 0)
            return false;
        return linearBack ? StepBackInList() : StepBackInHistory();
    }

    public void ShowPanel(UIPanelBase panel)
    {
        ShowPanel(panel, NAV_DIRECTION.AUTO);
    }

    public void ShowPanel(UIPanelBase panel, NAV_DIRECTION dir)
    {
        if (panel == currentPanel)
            return;
        if (dir == NAV_DIRECTION.AUTO)
            dir = currentPanel != null && currentPanel.sortIndex > panel.sortIndex ? NAV_DIRECTION.BACK : NAV_DIRECTION.FORWARD;
        bool forward = dir == NAV_DIRECTION.FORWARD;
        Dismiss(forward ? UIPanelBase.HideForward : UIPanelBase.HideBack);
        currentPanel = panel;
        history.Add(panel);
        BringIn(panel, forward ? UIPanelBase.ShowForward : UIPanelBase.ShowBack);
    }

    public void ShowPanel(string panelName)
    {
        ShowPanel(panelName, NAV_DIRECTION.AUTO);
    }

    public void ShowPanel(string panelName, NAV_DIRECTION dir)
    {
        foreach (UIPanelBase panel in panels)
        {
            if (string.Equals(panel.name, panelName, System.StringComparison.OrdinalIgnoreCase))
            {
                ShowPanel(panel, dir);
                return;
            }
        }
    }

    public void ShowPanel(int sortIndex)
    {
        ShowPanel(sortIndex, NAV_DIRECTION.AUTO);
    }

    public void ShowPanel(int sortIndex, NAV_DIRECTION dir)
    {
        foreach (UIPanelBase panel in panels)
        {
            if (panel.sortIndex == sortIndex)
            {
                ShowPanel(panel, dir);
                return;
            }
        }
        KitServices.LogWarning("Panel navigator \"" + name + "\" has no panel of sort index " + sortIndex + ".");
    }

    public void HidePanel()
    {
        HidePanel(NAV_DIRECTION.AUTO);
    }

    public void HidePanel(NAV_DIRECTION dir)
    {
        Dismiss(dir == NAV_DIRECTION.FORWARD ? UIPanelBase.HideForward : UIPanelBase.HideBack);
        currentPanel = null;
        if (history.Count > 0 && history[history.Count - 1] != null)
            history.Add(null);
    }

    public static void SetLayerRecursively(GameObject go, int layer)
    {
        go.layer = layer;
        foreach (Transform child in go.transform)
            SetLayerRecursively(child.gameObject, layer);
    }

    public static UIPanelNavigator Create(string name, Vector3 position)
    {
        return (UIPanelNavigator)UIFactory.Make(name, position, Quaternion.identity, typeof(UIPanelNavigator));
    }

    // ---- IUIContainer and IUIObject ------------------------------------------------------

    // A panel not yet listed joins in sort order, with the navigator as its container.
    public void AddChild(GameObject go)
    {
        UIPanelBase panel = (UIPanelBase)go.GetComponent(typeof(UIPanelBase));
        if (panel == null || panels.Contains(panel))
            return;
        panels.Add(panel);
        panels.Sort(s_BySortIndex);
        panel.Container = this;
    }

    public void RemoveChild(GameObject go)
    {
        UIPanelBase panel = (UIPanelBase)go.GetComponent(typeof(UIPanelBase));
        if (panel == null)
            return;
        panels.Remove(panel);
        panel.Container = null;
    }

    public void MakeChild(GameObject go)
    {
        AddChild(go);
        go.transform.parent = transform;
    }

    public bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; }
    }

    public IUIContainer Container
    {
        get { return container; }
        set { container = value; }
    }

    public bool ClaimContainer(IUIContainer candidate)
    {
        if (!ControlLabels.IsContainerAbove(transform, candidate))
            return false;
        container = candidate;
        return true;
    }

    public bool AcceptsFocus()
    {
        return false;
    }

    public void HandleInput(POINTER_INFO ptr)
    {
    }

    public void SetInputHook(PointerRefHandler hook)
    {
        inputHook = hook;
    }

    public void SetChangedHandler(ValueChangedHandler handler)
    {
        changedHandler = handler;
    }

    // ---- Helpers --------------------------------------------------------------------

    // Through the history: the last entry leaves and the one before returns.
    bool StepBackInHistory()
    {
        if (history.Count <= 1)
            return LeaveNoPanel(UIPanelBase.HideBack, true);
        history.RemoveAt(history.Count - 1);
        Dismiss(UIPanelBase.HideBack);
        currentPanel = history[history.Count - 1];
        if (currentPanel != null)
            BringIn(currentPanel, UIPanelBase.ShowBack);
        return history.Count > 1;
    }

    // Through the list order; the history stays as it is.
    bool StepBackInList()
    {
        int i = panels.IndexOf(currentPanel);
        if (i <= 0)
        {
            if (!circular)
                return LeaveNoPanel(UIPanelBase.HideBack, false);
            i = panels.Count;
        }
        Dismiss(UIPanelBase.HideBack);
        currentPanel = panels[i - 1];
        BringIn(currentPanel, UIPanelBase.ShowBack);
        return i - 1 > 0 || circular;
    }

    // Past an end: with allowNoPanel the current panel hides and none is
    // shown; always false.
    bool LeaveNoPanel(int hideIndex, bool markHistory)
    {
        if (!allowNoPanel)
            return false;
        Dismiss(hideIndex);
        currentPanel = null;
        if (markHistory && (history.Count == 0 || history[history.Count - 1] != null))
            history.Add(null);
        return false;
    }

    void Dismiss(int hideIndex)
    {
        if (currentPanel != null)
            currentPanel.StartTransition(hideIndex);
    }

    void BringIn(UIPanelBase panel, int showIndex)
    {
        if (deactivateHidden && !panel.gameObject.active)
        {
            panel.Start();
            panel.gameObject.SetActiveRecursively(true);
        }
        panel.StartTransition(showIndex);
    }
}

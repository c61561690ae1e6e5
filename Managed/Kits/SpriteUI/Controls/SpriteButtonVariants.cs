using KestromEngine;

// A button that presses the UI input manager's ray pointer: for one frame
// on its invoking event, or for as long as it is held with repeatWhileHeld.
public class ManagerButton : SpriteButton
{
    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (controlEnabled && !IsHidden() && UIInputManager.Exists)
        {
            UIInputManager manager = UIInputManager.Instance;
            if (repeatWhileHeld)
                manager.RayState = buttonState == SpriteButtonKind.PRESSED ? 2 : 0;
            else if (ptr.eventType == invokeOnEvent)
                manager.RayState = 1;
        }
        base.ProcessInput(ref ptr);
    }

    public static new ManagerButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new ManagerButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ManagerButton)UIFactory.Make(name, position, rotation, typeof(ManagerButton));
    }
}

// What a panel-switching button does to its navigator.
public enum TargetButtonKind
{
    SHOW_AUTO = 0,
    SHOW_FORWARD = 1,
    SHOW_BACK = 2,
    HIDE_NAMED = 3,
    HIDE_CURRENT = 4,
    TOGGLE_NAMED = 5,
    NEXT = 6,
    PREVIOUS = 7,
}

// A button that switches panels through a navigator (the scene's instance
// when none is set), then acts as a plain button.
public class TargetButton : SpriteButton
{
    public UIPanelNavigator panelSwitcher;
    public string panelName;
    public TargetButtonKind changeKind;

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (Invoked(ref ptr))
        {
            if (panelSwitcher == null)
                panelSwitcher = UIPanelNavigator.Instance;
            if (panelSwitcher != null)
                SwitchPanel(panelSwitcher);
        }
        base.ProcessInput(ref ptr);
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        TargetButton button = source as TargetButton;
        if (button == null || (flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) == 0)
            return;
        panelSwitcher = button.panelSwitcher;
        panelName = button.panelName;
        changeKind = button.changeKind;
    }

    public static new TargetButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new TargetButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (TargetButton)UIFactory.Make(name, position, rotation, typeof(TargetButton));
    }

    void SwitchPanel(UIPanelNavigator navigator)
    {
        switch (changeKind)
        {
        case TargetButtonKind.SHOW_AUTO:
            navigator.ShowPanel(panelName);
            break;
        case TargetButtonKind.SHOW_FORWARD:
            navigator.ShowPanel(panelName, NAV_DIRECTION.FORWARD);
            break;
        case TargetButtonKind.SHOW_BACK:
            navigator.ShowPanel(panelName, NAV_DIRECTION.BACK);
            break;
        case TargetButtonKind.HIDE_NAMED:
            if (CurrentIsNamed(navigator))
                navigator.HidePanel(NAV_DIRECTION.FORWARD);
            break;
        case TargetButtonKind.HIDE_CURRENT:
            navigator.HidePanel(NAV_DIRECTION.FORWARD);
            break;
        case TargetButtonKind.TOGGLE_NAMED:
            if (CurrentIsNamed(navigator))
                navigator.HidePanel(NAV_DIRECTION.FORWARD);
            else
                navigator.ShowPanel(panelName);
            break;
        case TargetButtonKind.NEXT:
            navigator.StepForward();
            break;
        case TargetButtonKind.PREVIOUS:
            navigator.StepBack();
            break;
        }
    }

    bool CurrentIsNamed(UIPanelNavigator navigator)
    {
        UIPanelBase current = navigator.CurrentPanel;
        return current != null && string.Equals(current.name, panelName, System.StringComparison.OrdinalIgnoreCase);
    }
}

// A button that loads a scene: after its loading panel has been shown by
// the panel's navigator, or, without one, after the invoke delay.
public class LoadSceneButton : SpriteButton
{
    // Called by name through the engine's delayed call.
    public const string LoadSceneMethod = "LoadScene";

    public string sceneName;
    public UIPanelBase loadingPanel;

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        base.ProcessInput(ref ptr);
        if (!Invoked(ref ptr))
            return;
        if (loadingPanel == null)
        {
            Invoke(LoadSceneMethod, invokeDelay);
            return;
        }
        UIPanelNavigator navigator = loadingPanel.Container as UIPanelNavigator;
        if (navigator == null)
        {
            KitServices.LogWarning("Loading panel \"" + loadingPanel.name + "\" of button \"" + name +
                                   "\" is not in a panel navigator; the scene is not loaded.");
            return;
        }
        loadingPanel.completionHandler = OnLoadingPanelShown;
        navigator.ShowPanel(loadingPanel);
    }

    public void OnLoadingPanelShown(UIPanelBase panel, ZarnTransition transition)
    {
        LoadScene();
    }

    public void LoadScene()
    {
        Application.LoadLevel(sceneName);
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        LoadSceneButton button = source as LoadSceneButton;
        if (button == null || (flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) == 0)
            return;
        sceneName = button.sceneName;
        loadingPanel = button.loadingPanel;
    }

    public static new LoadSceneButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new LoadSceneButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (LoadSceneButton)UIFactory.Make(name, position, rotation, typeof(LoadSceneButton));
    }
}

// A button that opens a web address after the invoke delay, when the
// device has a network; the engine opens only http, https and mailto.
public class OpenUrlButton : SpriteButton
{
    // Called by name through the engine's delayed call.
    public const string OpenUrlMethod = "OpenUrl";

    public string url;

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        base.ProcessInput(ref ptr);
        if (Invoked(ref ptr))
            Invoke(OpenUrlMethod, invokeDelay);
    }

    public void OpenUrl()
    {
        if (iPhoneSettings.internetReachability != 0)
            Application.OpenURL(url);
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        OpenUrlButton button = source as OpenUrlButton;
        if (button != null && (flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
            url = button.url;
    }

    public static new OpenUrlButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new OpenUrlButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (OpenUrlButton)UIFactory.Make(name, position, rotation, typeof(OpenUrlButton));
    }
}

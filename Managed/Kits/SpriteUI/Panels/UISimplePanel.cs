using KestromEngine;

// A panel of transitions only.
public class UISimplePanel : UIPanelBase
{
    public ZarnTransitionList transitions = new ZarnTransitionList(new[] {
        new ZarnTransition("Bring In Forward"), new ZarnTransition("Bring In Back"),
        new ZarnTransition("Dismiss Forward"), new ZarnTransition("Dismiss Back") });

    public override ZarnTransitionList TransitionList { get { return transitions; } }

    public static UISimplePanel Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static UISimplePanel Create(string name, Vector3 position, Quaternion rotation)
    {
        return (UISimplePanel)UIFactory.Make(name, position, rotation, typeof(UISimplePanel));
    }
}

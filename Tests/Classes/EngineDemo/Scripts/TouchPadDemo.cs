using KestromEngine;

// The demo's touch pad, a sprite control that answers the scene's input
// manager: gold while pressed, white again when let go, its label naming
// what it last heard. Played with a recorded touch (the player's --input)
// it shows a press, a drag and a tap or release.
public class TouchPadDemo : SpriteControlBase
{
    public TextureAnimDef[] stateDefs = new TextureAnimDef[0];
    public Color pressedColor = new Color(1f, 0.75f, 0.2f, 1f);

    public override TextureAnimDef[] States
    {
        get { return stateDefs; }
        set { stateDefs = value; }
    }

    public override ZarnTransitionList[] Transitions
    {
        get { return null; }
        set { }
    }

    public override void Start()
    {
        base.Start();
        if (stateDefs.Length > 0)
            SetState(0);
        AddCollider();
        Text = "Touch";
    }

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (inputHook != null)
            inputHook(ref ptr);
        if (!controlEnabled)
        {
            base.ProcessInput(ref ptr);
            return;
        }
        switch (ptr.eventType)
        {
        case POINTER_EVENT.PRESS:
            SetColor(pressedColor);
            Text = "Pressed";
            break;
        case POINTER_EVENT.DRAG:
            Text = "Dragged";
            break;
        case POINTER_EVENT.TAP:
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            SetColor(Color.white);
            Text = ptr.eventType == POINTER_EVENT.TAP ? "Tapped" : "Released";
            break;
        default:
            base.ProcessInput(ref ptr);
            break;
        }
    }
}

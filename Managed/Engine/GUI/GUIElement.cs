namespace KestromEngine
{
    // A screen-space element drawn by the cameras' GUI layers: its transform's
    // position is read in normalised screen coordinates.
    public class GUIElement : Behaviour { }
}

namespace KestromEngine
{
    // What can be attached to a game object.
    public class Component : Object
    {
    }
}

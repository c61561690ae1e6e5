namespace KestromEngine
{
    // The base of script classes whose instances are assets, not components.
    public class ScriptableObject : Object
    {
    }
}

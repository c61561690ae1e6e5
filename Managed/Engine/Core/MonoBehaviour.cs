namespace KestromEngine
{
    // The base of every script component.
    public class MonoBehaviour : Behaviour
    {
    }
}

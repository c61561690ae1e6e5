namespace KestromEngine
{
    // A bundle of assets loaded at run time.
    public sealed class AssetBundle : Object
    {
    }
}

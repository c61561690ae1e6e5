namespace KestromEngine
{
    // One cached download as the download cache's index lists it: its
    // folder, its size in bytes and its time in seconds since 1970.
    public struct CacheIndex
    {
        public string path;
        public int bytesUsed;
        public int time;
    }
}

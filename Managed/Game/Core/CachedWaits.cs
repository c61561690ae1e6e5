using KestromEngine;

// The yield instructions that the game's coroutines wait on again and
// again, made once: a wait creates no garbage during a run.
public static class CachedWaits
{
    public static readonly WaitForFixedUpdate FixedStep = new WaitForFixedUpdate();
}

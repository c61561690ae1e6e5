using System.Collections;
using KestromEngine;

// The wave of particles that removes a ridden line: from the node nearest
// the body, two bursts a node, one node per physics step, both ways. Two
// pools of 16 emitters are reused in turn.
public class PathBurst : SingleInstanceBehaviour<PathBurst>
{
    public Transform prefabA;
    public Transform prefabB;
    public ParticleEmitter[] poolA;
    public ParticleEmitter[] poolB;
    public int nextIndex;

    public const int PoolSize = 16;

    public override void Init()
    {
        poolA = MakePool(prefabA);
        poolB = MakePool(prefabB);
    }

    // The emitters of 16 unparented clones of the template; they live until
    // the scene unloads. Without a template the slots stay empty.
    ParticleEmitter[] MakePool(Transform prefab)
    {
        ParticleEmitter[] pool = new ParticleEmitter[PoolSize];
        if (prefab == null)
        {
            GameEnvironment.LogError("The path burst \"" + name + "\" has no particle template; lines vanish without it.");
            return pool;
        }
        for (int i = 0; i < PoolSize; ++i)
        {
            Transform clone = (Transform)Instantiate(prefab, Vector3.zero, Quaternion.identity);
            pool[i] = clone.particleEmitter;
        }
        return pool;
    }

    public void PlayAlong(PathStroke line)
    {
        Vector3[] points = new Vector3[line.GetNodeCount()];
        int i = 0;
        for (PathNode node = line.GetHead(); node != null && i < points.Length; node = node.GetNext())
            points[i++] = node.GetPosition();
        StartCoroutine(Burst(points));
    }

    // The first point nearest the flying body (a later one only when strictly nearer).
    public int NearestIndex(Vector3[] points)
    {
        FlyingBody body = RunController.Instance.body;
        if (body == null)
            return 0;
        Vector3 position = body.GetPosition();
        int best = 0;
        float bestDistance = float.PositiveInfinity;
        for (int i = 0; i < points.Length; ++i)
        {
            float distance = (points[i] - position).sqrMagnitude;
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

    public void EmitAt(Vector3 p)
    {
        EmitFrom(poolA[nextIndex], p);
        EmitFrom(poolB[nextIndex], p);
        nextIndex = (nextIndex + 1) % PoolSize;
    }

    static void EmitFrom(ParticleEmitter emitter, Vector3 p)
    {
        if (emitter == null)
            return;
        emitter.transform.position = p;
        emitter.Emit();
    }

    IEnumerator Burst(Vector3[] points)
    {
        int nearest = NearestIndex(points);
        StartCoroutine(Forward(points, nearest));
        yield return CachedWaits.FixedStep;
        StartCoroutine(Backward(points, nearest));
    }

    IEnumerator Forward(Vector3[] points, int start)
    {
        for (int i = start; i < points.Length; ++i)
        {
            EmitAt(points[i]);
            yield return CachedWaits.FixedStep;
        }
    }

    IEnumerator Backward(Vector3[] points, int start)
    {
        for (int i = start - 1; i >= 0; --i)
        {
            EmitAt(points[i]);
            yield return CachedWaits.FixedStep;
        }
    }
}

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

    [Unbuilt("6.151")]
    public override void Init() { }

    [Unbuilt("6.151")]
    public void PlayAlong(PathStroke line) { }

    [Unbuilt("6.151")]
    public int NearestIndex(Vector3[] points) { return 0; }

    [Unbuilt("6.151")]
    public void EmitAt(Vector3 p) { }

    [Unbuilt("6.151")]
    IEnumerator Burst(Vector3[] points) { yield break; }

    [Unbuilt("6.151")]
    IEnumerator Forward(Vector3[] points, int start) { yield break; }

    [Unbuilt("6.151")]
    IEnumerator Backward(Vector3[] points, int start) { yield break; }
}

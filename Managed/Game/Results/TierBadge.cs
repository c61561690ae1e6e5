using System.Collections;
using KestromEngine;

// Rates a run's score on seven tiers (0 best) and stamps the tier's mesh
// onto the screen, shrinking from five times its size. The thresholds live
// only here; the tier drives nothing but the mesh.
public class TierBadge : MonoBehaviour
{
    public Mesh[] tierMeshes = new Mesh[7];
    // The same tiers in the look of the other display option.
    public Mesh[] altTierMeshes = new Mesh[7];

    [Unbuilt("6.175")]
    public void ShowTier(float score, float stampTime) { }

    [Unbuilt("6.175")]
    public IEnumerator StampIn(float duration) { yield break; }
}

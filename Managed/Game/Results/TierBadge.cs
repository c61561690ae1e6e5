using System.Collections;
using KestromEngine;

// Rates a run's score on seven tiers (0 best) and stamps the tier's mesh
// onto the screen, shrinking from five times its size. The thresholds live
// only here; the tier drives nothing but the mesh.
public class TierBadge : MonoBehaviour
{
    public const int TierCount = 7;
    public const float StampStartScale = 5.0f;

    // Best first: a score must exceed a threshold to reach its tier.
    static readonly float[] s_Thresholds = { 25000.0f, 10000.0f, 5000.0f, 2500.0f, 1000.0f, 500.0f };

    public Mesh[] tierMeshes = new Mesh[7];
    // The same tiers in the look of the other display option.
    public Mesh[] altTierMeshes = new Mesh[7];

    // A score that is not a number exceeds no threshold: the lowest tier.
    public static int Tier(float score)
    {
        for (int tier = 0; tier < s_Thresholds.Length; ++tier)
        {
            if (score > s_Thresholds[tier])
                return tier;
        }
        return s_Thresholds.Length;
    }

    public void ShowTier(float score, float stampTime)
    {
        Mesh[] meshes = OptionSetting.Instance.Get() == 0 ? tierMeshes : altTierMeshes;
        Mesh shown = meshes[Tier(score)];
        GetComponent<MeshFilter>().mesh = shown;
        StartCoroutine(StampIn(stampTime));
    }

    // A stamp time of 0 or less is over from its first frame: the badge
    // lands at rest at once.
    public IEnumerator StampIn(float duration)
    {
        Transform own = transform;
        Vector3 rest = own.localScale;
        Vector3 start = rest * StampStartScale;
        RunTimer timer = new RunTimer(duration);
        while (!timer.IsExpired)
        {
            own.localScale = Vector3.Lerp(start, rest, timer.Progress);
            yield return null;
        }
        own.localScale = rest;
    }
}

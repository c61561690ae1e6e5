using System.Collections.Generic;
using KestromEngine;

// One ready-made copy of an effect prefab with every particle emitter in it,
// moved to where the effect plays and fired there. A missing prefab gives an
// instance that plays nothing.
public class EffectInstance
{
    public Object prefab;
    public Transform instance;
    public List<ParticleEmitter> emitters;

    [Unbuilt("6.161")]
    public EffectInstance(Object prefab) { }

    [Unbuilt("6.161")]
    public void Play(Vector3 position) { }

    [Unbuilt("6.161")]
    public void Play(Vector3 position, Quaternion rotation) { }
}

// The game's one source of particle effects and body auras. Each effect is
// made once, on its first request, and reused: after its first use an
// effect creates no game objects. Named requests pick a variant by the
// actor's sound name; any other name plays the default.
public class EffectSpawner : SingleInstanceBehaviour<EffectSpawner>
{
    // Impacts: default, then the variants of the first, third and second name.
    public Object impactPrefab;
    public EffectInstance impactEffect;
    public Object impact1Prefab;
    public EffectInstance impact1Effect;
    public Object impact3Prefab;
    public EffectInstance impact3Effect;
    public Object impact2Prefab;
    public EffectInstance impact2Effect;
    public Object actorPrefab;
    public EffectInstance actorEffect;
    // Named effects, in the impacts' order.
    public Object namedPrefab;
    public EffectInstance namedEffect;
    public Object named1Prefab;
    public EffectInstance named1Effect;
    public Object named3Prefab;
    public EffectInstance named3Effect;
    public Object named2Prefab;
    public EffectInstance named2Effect;
    // Self effects, in the impacts' order, and the companion played after each.
    public Object selfPrefab;
    public EffectInstance selfEffect;
    public Object self1Prefab;
    public EffectInstance self1Effect;
    public Object self3Prefab;
    public EffectInstance self3Effect;
    public Object self2Prefab;
    public EffectInstance self2Effect;
    public Object companionPrefab;
    public EffectInstance companionEffect;
    public Object actorCentrePrefab;
    public EffectInstance actorCentreEffect;
    public Object single16Prefab;
    public EffectInstance single16Effect;
    public Object single17Prefab;
    public EffectInstance single17Effect;
    public Object single18Prefab;
    public EffectInstance single18Effect;
    public Object single19Prefab;
    public EffectInstance single19Effect;
    public Object single20Prefab;
    public EffectInstance single20Effect;
    public Object single21Prefab;
    public EffectInstance single21Effect;
    public Object single22Prefab;
    public EffectInstance single22Effect;
    public Object single23Prefab;
    public EffectInstance single23Effect;
    public Object single24Prefab;
    public EffectInstance single24Effect;
    public Object single25Prefab;
    public EffectInstance single25Effect;
    public Object single26Prefab;
    public EffectInstance single26Effect;
    public Object single27Prefab;
    public EffectInstance single27Effect;
    public Object single28Prefab;
    public EffectInstance single28Effect;
    public Object[] cyclePrefabs;
    public EffectInstance[] cycleInstances;
    public Object single30Prefab;
    public EffectInstance single30Effect;
    // Bounce effects by item kind, in this order.
    public Object bounce0Prefab;
    public EffectInstance bounce0Effect;
    public Object bounce2Prefab;
    public EffectInstance bounce2Effect;
    public Object bounce1Prefab;
    public EffectInstance bounce1Effect;
    public Object bounce3Prefab;
    public EffectInstance bounce3Effect;
    public Object bounce5Prefab;
    public EffectInstance bounce5Effect;
    public Object bounce6Prefab;
    public EffectInstance bounce6Effect;
    public Object bounce7Prefab;
    public EffectInstance bounce7Effect;
    public Object followHaloPrefab;
    public FollowHalo followHalo;
    public Object pulseGlowPrefab;
    public PulseGlow pulseGlow;
    public Object attachedHaloPrefab;
    public AttachedHalo attachedHalo;
    public Object followGlowPrefab;
    public FollowGlow followGlow;
    public Object attachedGlowPrefab;
    public AttachedGlow attachedGlow;
    public Object emitterGlowPrefab;
    public EmitterGlow emitterGlow;
    public Vector3 deepOffset = new Vector3(0.0f, 0.0f, -4.0f);
    public Vector3 deepOffset2 = new Vector3(0.0f, 0.0f, -4.0f);
    public Vector3 raisedOffset = new Vector3(0.0f, 1.8f, -1.8f);
    public Vector3 frontOffset = new Vector3(0.0f, 0.0f, 2.0f);
    public int cycleIndex;
    public Vector3 bounceOffset = new Vector3(0.0f, 0.0f, -5.0f);

    [Unbuilt("6.161")]
    public static Transform Spawn(Object prefab) { return null; }

    [Unbuilt("6.161")]
    public void PlayImpact(Vector3 p, string name) { }

    [Unbuilt("6.161")]
    public void PlayActorEffect(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlayNamedEffect(Vector3 p, string name) { }

    [Unbuilt("6.161")]
    public void PlaySelfEffect(Vector3 p, string name) { }

    [Unbuilt("6.161")]
    public void PlayAtActorCentre(Actor actor) { }

    [Unbuilt("6.161")]
    public void PlayAt(Component c, Vector3 offset) { }

    [Unbuilt("6.161")]
    public void PlayRotated1(Vector3 p, Quaternion rotation) { }

    [Unbuilt("6.161")]
    public void PlayRotated2(Vector3 p, Quaternion rotation) { }

    [Unbuilt("6.161")]
    public void PlayCycling(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlayBounce(Vector3 p, int kind) { }

    [Unbuilt("6.161")]
    public void PlaySingle16(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle17(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle18(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle19(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle20(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle21(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle23(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle24(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle25(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle28(Vector3 p) { }

    [Unbuilt("6.161")]
    public void PlaySingle30(Vector3 p) { }

    [Unbuilt("6.161")]
    public void ShowFollowHalo(Transform target) { }

    [Unbuilt("6.161")]
    public void HideFollowHalo() { }

    [Unbuilt("6.161")]
    public void ShowPulseGlow(Transform target) { }

    [Unbuilt("6.161")]
    public void HidePulseGlow() { }

    [Unbuilt("6.161")]
    public void ShowAttachedHalo(Transform target) { }

    [Unbuilt("6.161")]
    public void HideAttachedHalo() { }

    [Unbuilt("6.161")]
    public void ShowFollowGlow(Transform target) { }

    [Unbuilt("6.161")]
    public void HideFollowGlow() { }

    [Unbuilt("6.161")]
    public void ShowAttachedGlow(Transform target) { }

    [Unbuilt("6.161")]
    public void HideAttachedGlow() { }

    [Unbuilt("6.161")]
    public void ShowEmitterGlow(Transform target) { }

    [Unbuilt("6.161")]
    public void HideEmitterGlow() { }
}

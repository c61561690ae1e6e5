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

    public EffectInstance(Object prefab)
    {
        this.prefab = prefab;
        if (prefab == null)
            return;
        instance = EffectSpawner.Spawn(prefab);
        emitters = new List<ParticleEmitter>();
        if (instance != null)
            CollectEmitters(instance);
    }

    // The copy's own emitter first, then its descendants', depth first in child order.
    void CollectEmitters(Transform node)
    {
        ParticleEmitter own = node.particleEmitter;
        if (own != null)
            emitters.Add(own);
        int count = node.childCount;
        for (int i = 0; i < count; ++i)
            CollectEmitters(node.GetChild(i));
    }

    public void Play(Vector3 position)
    {
        if (instance == null)
            return;
        instance.position = position;
        Emit();
    }

    public void Play(Vector3 position, Quaternion rotation)
    {
        if (instance == null)
            return;
        instance.position = position;
        instance.rotation = rotation;
        Emit();
    }

    void Emit()
    {
        for (int i = 0; i < emitters.Count; ++i)
            emitters[i].Emit();
    }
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

    public static Transform Spawn(Object prefab)
    {
        Object copy = Object.Instantiate(prefab, Vector3.zero, Quaternion.identity);
        GameObject made = copy as GameObject;
        if (made != null)
            return made.transform;
        Component component = copy as Component;
        return component != null ? component.transform : null;
    }

    // The variant a name picks: 1, 2 or 3 for the three sound names, 0 (the
    // default slot) for none or any other text.
    static int VariantOf(string name)
    {
        if (name == null)
            return 0;
        if (name == GameNames.EffectVariant1)
            return 1;
        if (name == GameNames.EffectVariant2)
            return 2;
        if (name == GameNames.EffectVariant3)
            return 3;
        return 0;
    }

    // A slot's instance, made from its prefab on the slot's first play and
    // kept, with or without a copy, for the life of the spawner.
    static EffectInstance Ready(ref EffectInstance slot, Object prefab)
    {
        if (slot == null)
            slot = new EffectInstance(prefab);
        return slot;
    }

    public void PlayImpact(Vector3 p, string name)
    {
        switch (VariantOf(name))
        {
            case 1: Ready(ref impact1Effect, impact1Prefab).Play(p); break;
            case 2: Ready(ref impact2Effect, impact2Prefab).Play(p); break;
            case 3: Ready(ref impact3Effect, impact3Prefab).Play(p); break;
            default: Ready(ref impactEffect, impactPrefab).Play(p); break;
        }
    }

    public void PlayActorEffect(Vector3 p)
    {
        Ready(ref actorEffect, actorPrefab).Play(p);
    }

    public void PlayNamedEffect(Vector3 p, string name)
    {
        switch (VariantOf(name))
        {
            case 1: Ready(ref named1Effect, named1Prefab).Play(p); break;
            case 2: Ready(ref named2Effect, named2Prefab).Play(p); break;
            case 3: Ready(ref named3Effect, named3Prefab).Play(p); break;
            default: Ready(ref namedEffect, namedPrefab).Play(p); break;
        }
    }

    // The variant's effect, the second and third names' set deeper, then the
    // companion above it.
    public void PlaySelfEffect(Vector3 p, string name)
    {
        switch (VariantOf(name))
        {
            case 1: Ready(ref self1Effect, self1Prefab).Play(p); break;
            case 2: Ready(ref self2Effect, self2Prefab).Play(p + deepOffset2); break;
            case 3: Ready(ref self3Effect, self3Prefab).Play(p + deepOffset); break;
            default: Ready(ref selfEffect, selfPrefab).Play(p); break;
        }
        Ready(ref companionEffect, companionPrefab).Play(p + raisedOffset);
    }

    public void PlayAtActorCentre(Actor actor)
    {
        Ready(ref actorCentreEffect, actorCentrePrefab).Play(actor.GetBoundsCenter() + frontOffset);
    }

    public void PlayAt(Component c, Vector3 offset)
    {
        Ready(ref single22Effect, single22Prefab).Play(c.transform.position + offset);
    }

    public void PlayRotated1(Vector3 p, Quaternion rotation)
    {
        Ready(ref single26Effect, single26Prefab).Play(p, rotation);
    }

    public void PlayRotated2(Vector3 p, Quaternion rotation)
    {
        Ready(ref single27Effect, single27Prefab).Play(p, rotation);
    }

    // Element 1 first, element 0 last in each round.
    public void PlayCycling(Vector3 p)
    {
        if (cyclePrefabs == null || cyclePrefabs.Length == 0)
        {
            GameEnvironment.LogError("The effect spawner has no cycling effects to play.");
            return;
        }
        if (cycleInstances == null || cycleInstances.Length != cyclePrefabs.Length)
        {
            cycleInstances = new EffectInstance[cyclePrefabs.Length];
            for (int i = 0; i < cyclePrefabs.Length; ++i)
                cycleInstances[i] = new EffectInstance(cyclePrefabs[i]);
        }
        cycleIndex = (cycleIndex + 1) % cycleInstances.Length;
        cycleInstances[cycleIndex].Play(p);
    }

    // Kind 4 and kinds past 7 have no effect.
    public void PlayBounce(Vector3 p, int kind)
    {
        Vector3 at = p + bounceOffset;
        switch (kind)
        {
            case 0: Ready(ref bounce0Effect, bounce0Prefab).Play(at); break;
            case 1: Ready(ref bounce1Effect, bounce1Prefab).Play(at); break;
            case 2: Ready(ref bounce2Effect, bounce2Prefab).Play(at); break;
            case 3: Ready(ref bounce3Effect, bounce3Prefab).Play(at); break;
            case 5: Ready(ref bounce5Effect, bounce5Prefab).Play(at); break;
            case 6: Ready(ref bounce6Effect, bounce6Prefab).Play(at); break;
            case 7: Ready(ref bounce7Effect, bounce7Prefab).Play(at); break;
        }
    }

    public void PlaySingle16(Vector3 p) { Ready(ref single16Effect, single16Prefab).Play(p); }

    public void PlaySingle17(Vector3 p) { Ready(ref single17Effect, single17Prefab).Play(p); }

    // The exit of the first power.
    public void PlaySingle18(Vector3 p) { Ready(ref single18Effect, single18Prefab).Play(p); }

    // Reward feedback on the menu and service screens.
    public void PlaySingle19(Vector3 p) { Ready(ref single19Effect, single19Prefab).Play(p); }

    // The run's loss.
    public void PlaySingle20(Vector3 p) { Ready(ref single20Effect, single20Prefab).Play(p); }

    // The floating pickups' sparkle.
    public void PlaySingle21(Vector3 p) { Ready(ref single21Effect, single21Prefab).Play(p); }

    // A character's big impact.
    public void PlaySingle23(Vector3 p) { Ready(ref single23Effect, single23Prefab).Play(p); }

    // The launch pad.
    public void PlaySingle24(Vector3 p) { Ready(ref single24Effect, single24Prefab).Play(p); }

    public void PlaySingle25(Vector3 p) { Ready(ref single25Effect, single25Prefab).Play(p); }

    // At a character's own position.
    public void PlaySingle28(Vector3 p) { Ready(ref single28Effect, single28Prefab).Play(p); }

    // The power-up piece.
    public void PlaySingle30(Vector3 p) { Ready(ref single30Effect, single30Prefab).Play(p); }

    // An aura made once from its prefab: the copy's aura component, or none
    // (logged, the copy removed) when the prefab is missing or has none.
    static T MakeAura<T>(Object prefab) where T : Component
    {
        if (prefab == null)
        {
            GameEnvironment.LogError("The effect spawner has no " + typeof(T).Name + " prefab.");
            return null;
        }
        Transform copy = Spawn(prefab);
        T aura = copy != null ? copy.GetComponent<T>() : null;
        if (aura == null)
        {
            GameEnvironment.LogError("The " + typeof(T).Name + " prefab has no " + typeof(T).Name + ".");
            if (copy != null)
                Destroy(copy.gameObject);
        }
        return aura;
    }

    static T Made<T>(ref T aura, Object prefab) where T : Component
    {
        if (aura == null)
            aura = MakeAura<T>(prefab);
        return aura;
    }

    public void ShowFollowHalo(Transform target)
    {
        if (Made(ref followHalo, followHaloPrefab) != null)
            followHalo.Play(target);
    }

    public void HideFollowHalo()
    {
        if (followHalo != null)
            followHalo.stop = true;
    }

    public void ShowPulseGlow(Transform target)
    {
        if (Made(ref pulseGlow, pulseGlowPrefab) != null)
            pulseGlow.Play(target);
    }

    public void HidePulseGlow()
    {
        if (pulseGlow != null)
            pulseGlow.Stop();
    }

    public void ShowAttachedHalo(Transform target)
    {
        if (Made(ref attachedHalo, attachedHaloPrefab) != null)
            attachedHalo.Play(target);
    }

    public void HideAttachedHalo()
    {
        if (attachedHalo != null)
            attachedHalo.Stop();
    }

    public void ShowFollowGlow(Transform target)
    {
        if (Made(ref followGlow, followGlowPrefab) != null)
            followGlow.Play(target);
    }

    public void HideFollowGlow()
    {
        if (followGlow != null)
            followGlow.Stop();
    }

    public void ShowAttachedGlow(Transform target)
    {
        if (Made(ref attachedGlow, attachedGlowPrefab) != null)
            attachedGlow.Play(target);
    }

    public void HideAttachedGlow()
    {
        if (attachedGlow != null)
            attachedGlow.Stop();
    }

    public void ShowEmitterGlow(Transform target)
    {
        if (Made(ref emitterGlow, emitterGlowPrefab) != null)
            emitterGlow.Play(target);
    }

    public void HideEmitterGlow()
    {
        if (emitterGlow != null)
            emitterGlow.Stop();
    }
}

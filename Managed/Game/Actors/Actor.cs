using System.Collections;
using KestromEngine;

// Base of every character: gathers the pose, face and body sprites and the
// clips of its animated child, and declares the reactions (hooks) through
// which the rest of the game makes a character act. The overridable
// operations keep this order in every kind.
public class Actor : MonoBehaviour
{
    public Renderer pose2Main;
    public Renderer pose1Main;
    public Renderer pose3Main;
    public Renderer pose2Extra;
    public Renderer pose1Extra;
    public Renderer pose3Extra;
    public Renderer face1;
    public Renderer face2;
    public Renderer face3;
    public Animation clips;
    public Renderer bodyRenderer;
    public Transform cachedTransform;
    public FollowCamera followCamera;
    // Handed to the effect spawner with the named effects and impacts.
    public string soundName = "";
    public bool visible = true;
    public bool blinking;
    public float savedMass;
    public float savedDrag;
    public float savedAngularDrag;
    public bool savedFreezeRotation;
    public bool savedUseGravity;
    // Set by the flying body's contacts with the ground, cleared every physics step.
    public bool grounded;

    void Awake()
    {
        cachedTransform = transform;
        followCamera = LevelStart.Instance.GetFollowCamera();
        OnInit();
    }

    public virtual void OnInit()
    {
    }

    public virtual void Hide()
    {
        visible = false;
        HidePoses();
        HideFaces();
        if (bodyRenderer != null)
            bodyRenderer.enabled = false;
    }

    public virtual void Show()
    {
        visible = true;
        ShowPose1();
        ShowFace1();
        if (bodyRenderer != null)
            bodyRenderer.enabled = true;
    }

    public virtual Vector3 GetLabelAnchor()
    {
        return cachedTransform.position + new Vector3(0.0f, 1.0f, 0.0f);
    }

    public virtual void HideFaces()
    {
        SetFaces(false, false, false);
    }

    public virtual void ShowFace3()
    {
        SetFaces(false, false, true);
    }

    public virtual void ShowFace2()
    {
        SetFaces(false, true, false);
    }

    public virtual void ShowFace1()
    {
        SetFaces(true, false, false);
    }

    public virtual void HidePoses()
    {
        SetPoses(false, false, false);
    }

    public virtual void ShowPose3()
    {
        SetPoses(false, false, true);
    }

    public virtual void ShowPose2()
    {
        SetPoses(false, true, false);
    }

    public virtual void ShowPose1()
    {
        SetPoses(true, false, false);
    }

    public virtual void Spare1()
    {
    }

    public virtual void ImpactLarge()
    {
        Impact(0.5f);
    }

    public virtual void ImpactMedium()
    {
        Impact(0.2f);
    }

    public virtual void ImpactSmall()
    {
        Impact(0.1f);
    }

    public virtual void Spare2()
    {
    }

    public virtual void SoundAtSelfA()
    {
        SoundCues.Instance.PlayCue03(cachedTransform.position);
    }

    public virtual void SoundAtSelfB()
    {
        SoundCues.Instance.PlayCue03(cachedTransform.position);
    }

    public virtual void EffectAtSelf()
    {
        EffectSpawner.Instance.PlaySingle28(cachedTransform.position);
    }

    public virtual void Spare3()
    {
    }

    public virtual void BigImpact()
    {
        Vector3 p = cachedTransform.position;
        followCamera.Shake(10.0f);
        EffectSpawner.Instance.PlaySingle23(p + new Vector3(Facing(), 1.0f, -2.0f));
        SoundCues.Instance.PlayCue08(p);
    }

    public virtual void EffectAt(Vector3 p)
    {
        EffectSpawner.Instance.PlayActorEffect(p);
    }

    public virtual void NamedEffectAt(Vector3 p)
    {
        EffectSpawner.Instance.PlayNamedEffect(p, soundName);
        SoundCues.Instance.PlayCue05(p);
    }

    public virtual void Spare4()
    {
    }

    public virtual void EffectOnSelf()
    {
        EffectSpawner.Instance.PlayAtActorCentre(this);
    }

    public virtual void Spare5()
    {
    }

    public virtual void GestureThenIdleA()
    {
        PlayAnimation(GameNames.ClipQ, 1.0f);
        QueueAnimation(GameNames.ClipA);
    }

    public virtual void GestureThenIdleB()
    {
        PlayAnimation(GameNames.ClipR, 1.0f);
        QueueAnimation(GameNames.ClipA);
    }

    public virtual void Spare6()
    {
    }

    public virtual void ReplayS()
    {
        AnimationState state = ClipState(GameNames.ClipS);
        if (state == null)
            return;
        state.time = 0.25f;
        clips.CrossFade(GameNames.ClipS, 0.05f);
    }

    public virtual void PlayT()
    {
        PlayAnimation(GameNames.ClipT, 1.0f);
    }

    public virtual void PlayU()
    {
        PlayAnimation(GameNames.ClipU, 1.0f);
    }

    public virtual void PlayV()
    {
        PlayAnimation(GameNames.ClipV, 1.0f);
    }

    public virtual void Spare7()
    {
    }

    public virtual void Spare8()
    {
    }

    public virtual void Spare9()
    {
    }

    public virtual void PlayW()
    {
        PlayAnimation(GameNames.ClipW, 1.0f);
    }

    public virtual void PlayX()
    {
        PlayAnimation(GameNames.ClipX, 1.0f);
    }

    public virtual void PlayY()
    {
        PlayAnimation(GameNames.ClipY, 1.0f);
    }

    public virtual void PlayZ()
    {
        PlayAnimation(GameNames.ClipZ, 1.0f);
    }

    // Relies on the clip being there.
    public virtual void CrossFadeZ()
    {
        clips.CrossFade(GameNames.ClipZ, 0.1f);
    }

    public virtual void Spare10()
    {
    }

    public virtual void PlayKick()
    {
        PlayAnimation(GameNames.ClipK, 1.0f);
    }

    public virtual void PlayRun()
    {
        PlayAnimation(GameNames.ClipC, 1.0f);
    }

    public virtual void Spare11()
    {
    }

    public virtual void PlayWindUp()
    {
        PlayAnimation(GameNames.ClipB, 1.0f);
    }

    // The per-frame message; the kinds with idle gestures override it.
    public virtual void Update()
    {
    }

    public virtual void PlayIdle()
    {
        PlayAnimation(GameNames.ClipA, 1.0f);
    }

    public virtual void QueueAnimation(string name)
    {
        if (ClipState(name) != null)
            clips.CrossFadeQueued(name, 0.1f, 0, 0);
    }

    public virtual void PlayAnimation(string name, float speed)
    {
        AnimationState state = ClipState(name);
        if (state == null)
            return;
        clips.CrossFade(name, 0.1f);
        state.speed = speed;
    }

    public Renderer FindPart(string childName)
    {
        Transform child = cachedTransform.Find(childName);
        if (child == null)
        {
            GameEnvironment.LogError(GameNames.MissingPartPrefix + childName);
            Debug.Break();
            return null;
        }
        return child.renderer;
    }

    public Vector3 GetBoundsCenter()
    {
        Vector3 centre = bodyRenderer.bounds.center;
        centre.z = 0.0f;
        return centre;
    }

    public void SetFacing(float direction)
    {
        Vector3 scale = cachedTransform.localScale;
        scale.x = Mathf.Sign(-direction) * Mathf.Abs(scale.x);
        cachedTransform.localScale = scale;
    }

    public void FaceLeft()
    {
        SetFacing(-1.0f);
    }

    public void FaceRight()
    {
        SetFacing(1.0f);
    }

    // Every event of the game calls the one receiver name on the relay of
    // the animated child.
    public void AddClipEvent(string clipName, float time, string parameter)
    {
        AnimationState state = ClipState(clipName);
        if (state == null)
        {
            GameEnvironment.LogError("No clip \"" + clipName + "\" on \"" + name + "\" for an event");
            return;
        }
        ClipEvents.Add(state.clip, time, parameter);
    }

    public void SetPose1Renderers(bool on)
    {
        Enable(pose1Main, on);
        Enable(pose1Extra, on);
    }

    public void SetPose2Renderers(bool on)
    {
        Enable(pose2Main, on);
        Enable(pose2Extra, on);
    }

    public void SetPose3Renderers(bool on)
    {
        Enable(pose3Main, on);
        Enable(pose3Extra, on);
    }

    public void SetFace1(bool on)
    {
        Enable(face1, on);
    }

    public void SetFace2(bool on)
    {
        Enable(face2, on);
    }

    public void SetFace3(bool on)
    {
        Enable(face3, on);
    }

    public bool IsVisible()
    {
        return visible;
    }

    // Its sign is the opposite of SetFacing's: kept as the game has it.
    public bool IsBehind(Vector3 p)
    {
        return (p.x - cachedTransform.position.x) * cachedTransform.localScale.x < 0.0f;
    }

    public bool IsInFront(Vector3 p)
    {
        return !IsBehind(p);
    }

    public bool IsInCameraView()
    {
        return followCamera.IsInViewX(cachedTransform.position);
    }

    // At most one blink runs; a second request while it does starts nothing.
    public void Blink()
    {
        if (blinking)
            return;
        ShowPose2();
        ShowFace2();
        blinking = true;
        StartCoroutine(BlinkBack());
    }

    IEnumerator BlinkBack()
    {
        yield return new WaitForSeconds(Random.Range(0.2f, 0.5f));
        if (visible)
        {
            ShowPose3();
            ShowFace1();
        }
        blinking = false;
    }

    // The launch velocity that carries the body to target in time seconds
    // under gravity; time must be positive.
    public void JumpTo(Vector3 target, float time)
    {
        Rigidbody body = rigidbody;
        if (body == null)
            return;
        float g = Physics.gravity.y;
        Vector3 from = body.position;
        Vector3 v = body.velocity;
        v.x = (target.x - from.x) / time;
        v.y = (target.y - from.y) / time - 0.5f * g * time;
        body.velocity = v;
    }

    public void SetIgnoreCollision(Component other, bool ignore)
    {
        if (other == null || other.collider == null || collider == null)
            return;
        Physics.IgnoreCollision(collider, other.collider, ignore);
    }

    public void RemovePhysics()
    {
        ConfigurableJoint joint = GetComponent<ConfigurableJoint>();
        if (joint != null)
            Destroy(joint);
        Rigidbody body = rigidbody;
        if (body == null)
            return;
        savedUseGravity = body.useGravity;
        savedMass = body.mass;
        savedDrag = body.drag;
        savedAngularDrag = body.angularDrag;
        savedFreezeRotation = body.freezeRotation;
        Destroy(body);
    }

    // A body again with the saved settings, held in the x-y plane and
    // turning only about z.
    public void RestorePhysics()
    {
        PlanarBody.Add(gameObject, savedUseGravity, savedMass, savedDrag, savedAngularDrag, savedFreezeRotation);
    }

    // The facing: +1 looks right.
    float Facing()
    {
        return Mathf.Sign(-cachedTransform.localScale.x);
    }

    void Impact(float strength)
    {
        Vector3 p = cachedTransform.position;
        EffectSpawner.Instance.PlayImpact(p, soundName);
        SoundCues.Instance.PlayCue10(p, strength);
    }

    // The state of a clip of the animated child, or none.
    protected AnimationState ClipState(string clipName)
    {
        return clips != null ? clips[clipName] : null;
    }

    // Plain Play of a clip, only when it is there.
    protected void PlayIfPresent(string clipName)
    {
        if (ClipState(clipName) != null)
            clips.Play(clipName);
    }

    protected static void Enable(Renderer part, bool on)
    {
        if (part != null)
            part.enabled = on;
    }

    void SetPoses(bool pose1, bool pose2, bool pose3)
    {
        SetPose1Renderers(pose1);
        SetPose2Renderers(pose2);
        SetPose3Renderers(pose3);
    }

    void SetFaces(bool first, bool second, bool third)
    {
        SetFace1(first);
        SetFace2(second);
        SetFace3(third);
    }

    // Start-up of the kinds: the animated child's clips and the body child's renderer.
    public void FindClipsAndBody(string animatedChild, string bodyChild)
    {
        Transform animated = cachedTransform.Find(animatedChild);
        clips = animated != null ? animated.animation : null;
        Transform bodyPart = cachedTransform.Find(bodyChild);
        bodyRenderer = bodyPart != null ? bodyPart.renderer : null;
    }

    public bool IsGrounded()
    {
        return grounded;
    }

    public void SetGrounded(bool value)
    {
        grounded = value;
    }
}

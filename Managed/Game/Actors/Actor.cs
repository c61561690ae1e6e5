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

    [Unbuilt("6.101")]
    void Awake() { }

    public virtual void OnInit()
    {
    }

    [Unbuilt("6.101")]
    public virtual void Hide() { }

    [Unbuilt("6.101")]
    public virtual void Show() { }

    [Unbuilt("6.101")]
    public virtual Vector3 GetLabelAnchor() { return Vector3.zero; }

    [Unbuilt("6.101")]
    public virtual void HideFaces() { }

    [Unbuilt("6.101")]
    public virtual void ShowFace3() { }

    [Unbuilt("6.101")]
    public virtual void ShowFace2() { }

    [Unbuilt("6.101")]
    public virtual void ShowFace1() { }

    [Unbuilt("6.101")]
    public virtual void HidePoses() { }

    [Unbuilt("6.101")]
    public virtual void ShowPose3() { }

    [Unbuilt("6.101")]
    public virtual void ShowPose2() { }

    [Unbuilt("6.101")]
    public virtual void ShowPose1() { }

    public virtual void Spare1()
    {
    }

    [Unbuilt("6.101")]
    public virtual void ImpactLarge() { }

    [Unbuilt("6.101")]
    public virtual void ImpactMedium() { }

    [Unbuilt("6.101")]
    public virtual void ImpactSmall() { }

    public virtual void Spare2()
    {
    }

    [Unbuilt("6.101")]
    public virtual void SoundAtSelfA() { }

    [Unbuilt("6.101")]
    public virtual void SoundAtSelfB() { }

    [Unbuilt("6.101")]
    public virtual void EffectAtSelf() { }

    public virtual void Spare3()
    {
    }

    [Unbuilt("6.101")]
    public virtual void BigImpact() { }

    [Unbuilt("6.101")]
    public virtual void EffectAt(Vector3 p) { }

    [Unbuilt("6.101")]
    public virtual void NamedEffectAt(Vector3 p) { }

    public virtual void Spare4()
    {
    }

    [Unbuilt("6.101")]
    public virtual void EffectOnSelf() { }

    public virtual void Spare5()
    {
    }

    [Unbuilt("6.101")]
    public virtual void GestureThenIdleA() { }

    [Unbuilt("6.101")]
    public virtual void GestureThenIdleB() { }

    public virtual void Spare6()
    {
    }

    [Unbuilt("6.101")]
    public virtual void ReplayS() { }

    [Unbuilt("6.101")]
    public virtual void PlayT() { }

    [Unbuilt("6.101")]
    public virtual void PlayU() { }

    [Unbuilt("6.101")]
    public virtual void PlayV() { }

    public virtual void Spare7()
    {
    }

    public virtual void Spare8()
    {
    }

    public virtual void Spare9()
    {
    }

    [Unbuilt("6.101")]
    public virtual void PlayW() { }

    [Unbuilt("6.101")]
    public virtual void PlayX() { }

    [Unbuilt("6.101")]
    public virtual void PlayY() { }

    [Unbuilt("6.101")]
    public virtual void PlayZ() { }

    [Unbuilt("6.101")]
    public virtual void CrossFadeZ() { }

    public virtual void Spare10()
    {
    }

    [Unbuilt("6.101")]
    public virtual void PlayKick() { }

    [Unbuilt("6.101")]
    public virtual void PlayRun() { }

    public virtual void Spare11()
    {
    }

    [Unbuilt("6.101")]
    public virtual void PlayWindUp() { }

    // The per-frame message; the kinds with idle gestures override it.
    public virtual void Update()
    {
    }

    [Unbuilt("6.101")]
    public virtual void PlayIdle() { }

    [Unbuilt("6.101")]
    public virtual void QueueAnimation(string name) { }

    [Unbuilt("6.101")]
    public virtual void PlayAnimation(string name, float speed) { }

    [Unbuilt("6.101")]
    public Renderer FindPart(string childName) { return null; }

    [Unbuilt("6.101")]
    public Vector3 GetBoundsCenter() { return Vector3.zero; }

    [Unbuilt("6.101")]
    public void SetFacing(float direction) { }

    [Unbuilt("6.101")]
    public void FaceLeft() { }

    [Unbuilt("6.101")]
    public void FaceRight() { }

    [Unbuilt("6.101")]
    public void AddClipEvent(string clipName, float time, string parameter) { }

    [Unbuilt("6.101")]
    public void SetPose1Renderers(bool on) { }

    [Unbuilt("6.101")]
    public void SetPose2Renderers(bool on) { }

    [Unbuilt("6.101")]
    public void SetPose3Renderers(bool on) { }

    [Unbuilt("6.101")]
    public void SetFace1(bool on) { }

    [Unbuilt("6.101")]
    public void SetFace2(bool on) { }

    [Unbuilt("6.101")]
    public void SetFace3(bool on) { }

    public bool IsVisible()
    {
        return visible;
    }

    [Unbuilt("6.101")]
    public bool IsBehind(Vector3 p) { return false; }

    [Unbuilt("6.101")]
    public bool IsInFront(Vector3 p) { return false; }

    [Unbuilt("6.101")]
    public bool IsInCameraView() { return false; }

    [Unbuilt("6.101")]
    public void Blink() { }

    [Unbuilt("6.101")]
    IEnumerator BlinkBack() { yield break; }

    [Unbuilt("6.101")]
    public void JumpTo(Vector3 target, float time) { }

    [Unbuilt("6.101")]
    public void SetIgnoreCollision(Component other, bool ignore) { }

    [Unbuilt("6.101")]
    public void RemovePhysics() { }

    [Unbuilt("6.101")]
    public void RestorePhysics() { }

    public bool IsGrounded()
    {
        return grounded;
    }

    public void SetGrounded(bool value)
    {
        grounded = value;
    }
}

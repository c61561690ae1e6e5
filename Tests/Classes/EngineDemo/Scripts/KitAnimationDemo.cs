using KestromEngine;

// The demo's use of the kit's animations, as a control uses them: one
// transition of two endless elements on this object's sprite, its tint
// fading between white and gold and its place swaying up and down, started
// once and stopped when the object goes.
public class KitAnimationDemo : MonoBehaviour
{
    public float period = 1.5f;
    public float sway = 0.15f;

    ZarnTransition m_Transition;

    public void Start()
    {
        m_Transition = new ZarnTransition("Glow");
        m_Transition.MainSubject = gameObject;
        ZarnAnimationParams tint = m_Transition.AddElement(ZarnAnimation.ANIM_TYPE.SpriteColor);
        tint.mode = ZarnAnimation.KindB.FromTo;
        tint.color = Color.white;
        tint.color2 = new Color(1f, 0.75f, 0.2f, 1f);
        tint.easing = ZarnAnimation.KindC.SineInOut;
        tint.duration = -period;
        tint.pingPong = true;
        ZarnAnimationParams move = m_Transition.AddElement(ZarnAnimation.ANIM_TYPE.Position);
        move.mode = ZarnAnimation.KindB.By;
        move.vec = new Vector3(0f, sway, 0f);
        move.easing = ZarnAnimation.KindC.QuadInOut;
        move.duration = -period;
        move.pingPong = true;
        m_Transition.Start();
    }

    public void OnDestroy()
    {
        if (m_Transition != null && ZarnAnimManager.Exists)
            m_Transition.StopRunningAnims();
    }
}

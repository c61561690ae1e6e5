using KestromEngine;

// A character with two groups of accessory sprites, one of which its
// variant shows (0 none, 1 group B, 2 group A); the variant is scene data,
// read at start-up and by every Show.
public class AccessoryActor : Actor
{
    public Renderer[] accessoriesA;
    public Renderer[] accessoriesB;
    public int variant;

    public void SetAccessoriesA(bool on)
    {
        EnableAll(accessoriesA, on);
    }

    public void SetAccessoriesB(bool on)
    {
        EnableAll(accessoriesB, on);
    }

    public void ShowAccessoriesA()
    {
        SetAccessoriesA(true);
        SetAccessoriesB(false);
    }

    public void ShowAccessoriesB()
    {
        SetAccessoriesA(false);
        SetAccessoriesB(true);
    }

    public void HideAccessories()
    {
        SetAccessoriesA(false);
        SetAccessoriesB(false);
    }

    public void ApplyVariant()
    {
        if (variant == 0)
            HideAccessories();
        else if (variant == 1)
            ShowAccessoriesB();
        else if (variant == 2)
            ShowAccessoriesA();
    }

    public override void Show()
    {
        base.Show();
        ApplyVariant();
    }

    public override void Hide()
    {
        base.Hide();
        HideAccessories();
    }

    static void EnableAll(Renderer[] group, bool on)
    {
        if (group == null)
            return;
        foreach (Renderer part in group)
            Enable(part, on);
    }

    protected Renderer[] FindGroupA()
    {
        return new Renderer[] { FindPart(GameNames.AccessoryA1), FindPart(GameNames.AccessoryA2),
                                FindPart(GameNames.AccessoryA3) };
    }

    protected Renderer[] FindGroupB()
    {
        return new Renderer[] { FindPart(GameNames.AccessoryB1), FindPart(GameNames.AccessoryB2) };
    }
}

// What every kind gathers at start-up, by the child names of GameNames.
public static class ActorParts
{
    public static void FindPoseMains(Actor actor)
    {
        actor.pose2Main = actor.FindPart(GameNames.Pose2Main);
        actor.pose1Main = actor.FindPart(GameNames.Pose1Main);
        actor.pose3Main = actor.FindPart(GameNames.Pose3Main);
    }

    public static void FindPoseExtras(Actor actor)
    {
        actor.pose2Extra = actor.FindPart(GameNames.Pose2Extra);
        actor.pose1Extra = actor.FindPart(GameNames.Pose1Extra);
        actor.pose3Extra = actor.FindPart(GameNames.Pose3Extra);
    }

    // All six pose sprites and all three faces.
    public static void FindAll(Actor actor)
    {
        FindPoseMains(actor);
        FindPoseExtras(actor);
        actor.face1 = actor.FindPart(GameNames.Face1);
        actor.face2 = actor.FindPart(GameNames.Face2);
        actor.face3 = actor.FindPart(GameNames.Face3);
    }

    // The standing figures B and C: their pose sprites, the second face,
    // all three poses shown, standing on the ground line.
    public static void FindStandingFigure(Actor actor)
    {
        FindPoseMains(actor);
        actor.pose3Extra = actor.FindPart(GameNames.Pose3Extra);
        actor.face2 = actor.FindPart(GameNames.Face2);
        actor.pose2Extra = null;
        actor.pose1Extra = null;
        actor.face1 = null;
    }

    public static void ShowAllPoses(Actor actor)
    {
        actor.SetPose1Renderers(true);
        actor.SetPose2Renderers(true);
        actor.SetPose3Renderers(true);
    }

    public static void StandOnGround(Actor actor)
    {
        Vector3 p = actor.cachedTransform.position;
        actor.cachedTransform.position = new Vector3(p.x, 0.0f, 0.0f);
    }

    public static Vector3 AnchorAboveHead(Actor actor)
    {
        return actor.cachedTransform.position +
               new Vector3(-0.5f * Mathf.Sign(actor.cachedTransform.localScale.x), 2.0f, 0.0f);
    }
}

// The character kinds differ only in the parts they gather at start-up, the
// clip events they attach, where they stand and the reactions they replace.

// The kinds whose clips W, X and Y come with a pose of their own.
public abstract class PosedActor : Actor
{
    public override void PlayW()
    {
        ShowPose3();
        base.PlayW();
    }

    public override void PlayX()
    {
        ShowPose2();
        base.PlayX();
    }

    public override void PlayY()
    {
        ShowPose3();
        base.PlayY();
    }
}

// A launcher: its wind-up and kick have a look of their own.
public class ActorKindA : PosedActor
{
    void Start()
    {
        LauncherSetUp(this);
    }

    public static void LauncherSetUp(Actor actor)
    {
        ActorParts.FindPoseMains(actor);
        actor.face1 = null;
        actor.ShowPose1();
        actor.ShowFace1();
        actor.FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public override void PlayKick()
    {
        SoundCues.Instance.PlayCue01();
    }

    public override void PlayRun()
    {
    }

    public override void PlayWindUp()
    {
        PlayIfPresent(GameNames.ClipD);
    }
}

// A menu figure standing idle with a gesture now and then; its clips drive
// the relay on its animated child.
public class ActorKindB : Actor
{
    // Game time of the last idle gesture.
    public float lastGestureTime;

    void Start()
    {
        StandingFigure.SetUp(this);
        lastGestureTime = Time.time;
    }

    public override void Hide()
    {
        base.Hide();
    }

    public override void Show()
    {
        base.Show();
    }

    public override Vector3 GetLabelAnchor()
    {
        return ActorParts.AnchorAboveHead(this);
    }

    public override void ShowFace3()
    {
        ShowFace2();
    }

    public override void Update()
    {
        lastGestureTime = StandingFigure.IdleGestures(this, lastGestureTime);
    }
}

// The shared start-up and idle gestures of the standing figures B and C.
public static class StandingFigure
{
    public static void SetUp(Actor actor)
    {
        ActorParts.FindStandingFigure(actor);
        actor.ShowPose1();
        actor.ShowFace1();
        actor.FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
        AddRelay(actor);
        actor.AddClipEvent(GameNames.ClipG, 0.4f, GameNames.ClipEventStep);
        actor.AddClipEvent(GameNames.ClipG, 0.8f, GameNames.ClipEventStep);
        actor.AddClipEvent(GameNames.ClipB, 0.25f, GameNames.ClipEventSwing);
        actor.AddClipEvent(GameNames.ClipB, 0.4f, GameNames.ClipEventSwing);
        actor.AddClipEvent(GameNames.ClipH, 0.4f, GameNames.ClipEventStep);
        actor.AddClipEvent(GameNames.ClipH, 0.8f, GameNames.ClipEventStep);
        actor.AddClipEvent(GameNames.ClipI, 0.25f, GameNames.ClipEventSwing);
        actor.AddClipEvent(GameNames.ClipI, 0.4f, GameNames.ClipEventSwing);
        actor.AddClipEvent(GameNames.ClipC, 0.3f, GameNames.ClipEventRun);
        actor.AddClipEvent(GameNames.ClipC, 0.5f, GameNames.ClipEventRun);
        ActorParts.ShowAllPoses(actor);
        ActorParts.StandOnGround(actor);
    }

    static void AddRelay(Actor actor)
    {
        if (actor.clips == null)
        {
            GameEnvironment.LogError(GameNames.MissingPartPrefix + GameNames.AnimatedChild);
            return;
        }
        actor.clips.gameObject.AddComponent(typeof(ParentMessageRelay));
    }

    // After 4 quiet seconds, each frame: a gesture with a chance of 1 in
    // 200, then independently another with 1 in 500 (which then wins the
    // clip). Answers the new time of the last gesture.
    public static float IdleGestures(Actor actor, float lastGestureTime)
    {
        float now = Time.time;
        if (now - lastGestureTime <= 4.0f)
            return lastGestureTime;
        if (Random.Range(0, 200) == 0)
        {
            lastGestureTime = now;
            actor.PlayAnimation(GameNames.ClipE, 1.0f);
            actor.QueueAnimation(GameNames.ClipA);
        }
        if (Random.Range(0, 500) == 0)
        {
            lastGestureTime = now;
            actor.PlayAnimation(GameNames.ClipF, 1.0f);
            actor.QueueAnimation(GameNames.ClipA);
        }
        return lastGestureTime;
    }
}

public class ActorKindC : Actor
{
    public float lastGestureTime;

    void Start()
    {
        Vector3 scale = transform.localScale;
        scale.x = -1.0f;
        transform.localScale = scale;
        StandingFigure.SetUp(this);
        AddClipEvent(GameNames.ClipF, 1.5f, GameNames.ClipEventWave);
        AddClipEvent(GameNames.ClipF, 2.0f, GameNames.ClipEventBow);
        lastGestureTime = Time.time;
    }

    public override void Hide()
    {
        base.Hide();
    }

    public override void Show()
    {
        base.Show();
    }

    public override Vector3 GetLabelAnchor()
    {
        return ActorParts.AnchorAboveHead(this);
    }

    public override void ShowFace3()
    {
        ShowFace2();
    }

    public override void Update()
    {
        lastGestureTime = StandingFigure.IdleGestures(this, lastGestureTime);
    }
}

public class ActorKindD : PosedActor
{
    void Start()
    {
        ActorKindA.LauncherSetUp(this);
    }

    public override void PlayKick()
    {
        SoundCues.Instance.PlayCue02();
    }

    public override void PlayRun()
    {
    }

    public override void PlayWindUp()
    {
        clips.Play(GameNames.ClipD);
    }
}

public class ActorKindE : AccessoryActor
{
    public override void OnInit()
    {
        ActorParts.FindAll(this);
        accessoriesA = null;
        accessoriesB = FindGroupB();
        ApplyVariant();
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }
}

public class ActorKindF : AccessoryActor
{
    public override void OnInit()
    {
        accessoriesA = FindGroupA();
        ActorParts.FindAll(this);
        // Only group A exists on this kind.
        if (variant == 1)
        {
            GameEnvironment.Log("Kind F has no accessory group B: showing group A");
            variant = 2;
        }
        ShowPose1();
        ShowFace1();
        ApplyVariant();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public override void PlayW()
    {
        ShowPose3();
        base.PlayW();
    }

    public override void PlayY()
    {
        ShowFace1();
        base.PlayY();
    }

    public override void CrossFadeZ()
    {
        ShowFace3();
        base.PlayY();
    }
}

public class ActorKindG : AccessoryActor
{
    public override void OnInit()
    {
        ActorParts.FindAll(this);
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }
}

public class ActorKindH : AccessoryActor
{
    public override void OnInit()
    {
        accessoriesA = FindGroupA();
        accessoriesB = FindGroupB();
        ActorParts.FindAll(this);
        ApplyVariant();
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }
}

public class ActorKindI : Actor
{
    public override void OnInit()
    {
        ActorParts.FindAll(this);
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public override void PlayW()
    {
        ShowPose3();
        base.PlayW();
    }

    public override void PlayY()
    {
        ShowFace1();
        base.PlayY();
    }

    public override void CrossFadeZ()
    {
        ShowFace3();
        base.PlayY();
    }
}

// Has no third face: asking for it shows the second.
public class ActorKindJ : AccessoryActor
{
    public override void OnInit()
    {
        ActorParts.FindPoseMains(this);
        ActorParts.FindPoseExtras(this);
        face1 = FindPart(GameNames.Face1);
        face2 = FindPart(GameNames.Face2);
        accessoriesA = FindGroupA();
        accessoriesB = FindGroupB();
        ApplyVariant();
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public override void ShowFace3()
    {
        ShowFace2();
    }

    public override void PlayW()
    {
        clips.CrossFade(GameNames.ClipJ, 0.1f);
    }

    public override void PlayWindUp()
    {
        clips.Play(GameNames.ClipL);
    }
}

public class ActorKindK : Actor
{
    void Start()
    {
        ActorParts.FindPoseMains(this);
        face1 = FindPart(GameNames.Face1);
        face3 = FindPart(GameNames.Face3);
        face2 = FindPart(GameNames.Face2);
        pose2Extra = null;
        pose1Extra = null;
        pose3Extra = null;
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
        ActorParts.ShowAllPoses(this);
        SetFace1(true);
        SetFace2(true);
        SetFace3(true);
        ActorParts.StandOnGround(this);
    }

    public override void Hide()
    {
        base.Hide();
    }

    public override void Show()
    {
        base.Show();
    }

    public override Vector3 GetLabelAnchor()
    {
        return ActorParts.AnchorAboveHead(this);
    }

    public override void ShowFace3()
    {
        ShowFace2();
    }

    // Stands still: no idle gestures.
    public override void Update()
    {
    }
}

public class ActorKindL : PosedActor
{
    void Start()
    {
        ActorParts.FindPoseMains(this);
        face2 = FindPart(GameNames.Face2);
        face3 = FindPart(GameNames.Face3);
        face1 = null;
        ShowPose1();
        ShowFace1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public override void PlayKick()
    {
    }

    public override void PlayRun()
    {
    }

    public override void PlayWindUp()
    {
        clips.Play(GameNames.ClipG);
    }
}

// The striker and catcher figure.
public class ActorKindM : PosedActor
{
    void Start()
    {
        ActorParts.FindPoseMains(this);
        ShowPose1();
        FindClipsAndBody(GameNames.AnimatedChild, GameNames.BodyChild);
    }

    public void TurnLeft()
    {
        FaceLeft();
    }

    public override void PlayKick()
    {
        PlayAnimation(GameNames.ClipW, 1.0f);
    }

    public override void PlayRun()
    {
        PlayAnimation(GameNames.ClipB, 1.0f);
    }

    public override void Spare11()
    {
        PlayAnimation(GameNames.ClipE, 1.0f);
    }
}

using KestromEngine;

// A character with two groups of accessory sprites, one of which its
// variant shows (0 none, 1 group B, 2 group A); the variant is scene data,
// read at start-up and by every Show.
public class AccessoryActor : Actor
{
    public Renderer[] accessoriesA;
    public Renderer[] accessoriesB;
    public int variant;

    [Unbuilt("6.104")]
    public void SetAccessoriesA(bool on) { }

    [Unbuilt("6.104")]
    public void SetAccessoriesB(bool on) { }

    [Unbuilt("6.104")]
    public void ShowAccessoriesA() { }

    [Unbuilt("6.104")]
    public void ShowAccessoriesB() { }

    [Unbuilt("6.104")]
    public void HideAccessories() { }

    [Unbuilt("6.104")]
    public void ApplyVariant() { }

    [Unbuilt("6.104")]
    public override void Show() { }

    [Unbuilt("6.104")]
    public override void Hide() { }
}

// The character kinds differ only in the parts they gather at start-up, the
// clip events they attach, where they stand and the reactions they replace.

public class ActorKindA : Actor
{
    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayX() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    [Unbuilt("6.104")]
    public override void PlayKick() { }

    [Unbuilt("6.104")]
    public override void PlayRun() { }

    [Unbuilt("6.104")]
    public override void PlayWindUp() { }
}

// Stands idle with gestures now and then; its clips drive the relay on its
// animated child.
public class ActorKindB : Actor
{
    // Game time of the last idle gesture.
    public float lastGestureTime;

    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void Hide() { }

    [Unbuilt("6.104")]
    public override void Show() { }

    [Unbuilt("6.104")]
    public override Vector3 GetLabelAnchor() { return Vector3.zero; }

    [Unbuilt("6.104")]
    public override void ShowFace3() { }

    [Unbuilt("6.104")]
    public override void Update() { }
}

public class ActorKindC : Actor
{
    public float lastGestureTime;

    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void Hide() { }

    [Unbuilt("6.104")]
    public override void Show() { }

    [Unbuilt("6.104")]
    public override Vector3 GetLabelAnchor() { return Vector3.zero; }

    [Unbuilt("6.104")]
    public override void ShowFace3() { }

    [Unbuilt("6.104")]
    public override void Update() { }
}

public class ActorKindD : Actor
{
    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayX() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    [Unbuilt("6.104")]
    public override void PlayKick() { }

    [Unbuilt("6.104")]
    public override void PlayRun() { }

    [Unbuilt("6.104")]
    public override void PlayWindUp() { }
}

public class ActorKindE : AccessoryActor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }
}

public class ActorKindF : AccessoryActor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    [Unbuilt("6.104")]
    public override void CrossFadeZ() { }
}

public class ActorKindG : AccessoryActor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }
}

public class ActorKindH : AccessoryActor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }
}

public class ActorKindI : Actor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    [Unbuilt("6.104")]
    public override void CrossFadeZ() { }
}

public class ActorKindJ : AccessoryActor
{
    [Unbuilt("6.104")]
    public override void OnInit() { }

    [Unbuilt("6.104")]
    public override void ShowFace3() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayWindUp() { }
}

public class ActorKindK : Actor
{
    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void Hide() { }

    [Unbuilt("6.104")]
    public override void Show() { }

    [Unbuilt("6.104")]
    public override Vector3 GetLabelAnchor() { return Vector3.zero; }

    [Unbuilt("6.104")]
    public override void ShowFace3() { }

    // Stands still: no idle gestures.
    public override void Update()
    {
    }
}

public class ActorKindL : Actor
{
    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayX() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    public override void PlayKick()
    {
    }

    public override void PlayRun()
    {
    }

    [Unbuilt("6.104")]
    public override void PlayWindUp() { }
}

public class ActorKindM : Actor
{
    [Unbuilt("6.104")]
    void Start() { }

    [Unbuilt("6.104")]
    public void TurnLeft() { }

    [Unbuilt("6.104")]
    public override void PlayW() { }

    [Unbuilt("6.104")]
    public override void PlayX() { }

    [Unbuilt("6.104")]
    public override void PlayY() { }

    [Unbuilt("6.104")]
    public override void PlayKick() { }

    [Unbuilt("6.104")]
    public override void PlayRun() { }

    [Unbuilt("6.104")]
    public override void Spare11() { }
}

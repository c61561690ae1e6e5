using System.Collections;
using KestromEngine;

// Unlocks the third launcher through a like of the game's page (on old
// devices by opening the page), dimming the other buttons while the social
// network answers. Mode 0 opens the page, 1 asks for a like, 2 waits.
public class SocialUnlockButton : MenuActionBase
{
    public Component lockIcon;
    public Component waitPanel;
    // Shows the outcome.
    public SpriteText messageText;
    public MenuActionBase[] otherButtons;
    public bool locked;
    public Vector3 unlockOffset = new Vector3(-1.5f, -2.0f, 0.0f);
    public float unlockScale = 3.2f;
    public int mode;
    public bool likeAnswered;

    [Unbuilt("6.109")]
    public override void OnStartHook() { }

    [Unbuilt("6.109")]
    public override void OnPress() { }

    [Unbuilt("6.109")]
    public void Unlock() { }

    public void OnLikeAnswered(bool liked)
    {
        likeAnswered = true;
    }

    [Unbuilt("6.109")]
    public void TryUnlock() { }

    [Unbuilt("6.109")]
    public void OpenPage() { }

    [Unbuilt("6.109")]
    public void DimOthers() { }

    [Unbuilt("6.109")]
    public void UndimOthers() { }

    [Unbuilt("6.109")]
    IEnumerator UnlockAnimation() { yield break; }

    [Unbuilt("6.109")]
    IEnumerator LikeFlow() { yield break; }
}

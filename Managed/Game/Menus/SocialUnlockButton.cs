using System.Collections;
using KestromEngine;

// Unlocks the third launcher through a like of the game's page (on old
// devices by opening the page), dimming the other buttons while the social
// network answers. Mode 0 opens the page, 1 asks for a like, 2 waits.
public class SocialUnlockButton : MenuActionBase
{
    public const int OpenPageMode = 0;
    public const int AskMode = 1;
    public const int WaitingMode = 2;
    public const int LockedItem = 2;
    public const float AnswerTimeout = 45.0f;
    public const float PollSeconds = 0.2f;
    public const float FadeSeconds = 0.5f;
    public const float MoveSeconds = 1.0f;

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
    // The social component this button listens to while a like flow runs.
    Facebook m_Listened;

    static CatalogItemRecord Item() { return ShopCatalog.Instance.FindItemC(LockedItem); }

    public override void OnStartHook()
    {
        locked = !Item().IsOwned();
        SetShown(waitPanel, false);
        if (locked)
            return;
        SetShown(lockIcon, false);
        transform.position += unlockOffset;
        transform.localScale *= unlockScale;
    }

    public override void OnPress()
    {
        if (!locked)
            return;
        base.OnPress();
        MenuActionBase parentButton = ParentButton();
        if (parentButton != null)
            parentButton.OnPress();
        if (mode == OpenPageMode)
            TryUnlock();
        else if (mode == AskMode && Application.isEditor)
            Unlock();
        else if (mode == AskMode)
            OpenPage();
    }

    MenuActionBase ParentButton()
    {
        Transform parent = transform.parent;
        return parent != null ? parent.GetComponent<MenuActionBase>() : null;
    }

    public void Unlock()
    {
        locked = false;
        Item().SetOwned();
        StartCoroutine(UnlockAnimation());
    }

    public void OnLikeAnswered(bool liked)
    {
        likeAnswered = true;
    }

    // Old devices open the page first and unlock on the next press.
    public void TryUnlock()
    {
        if (!TransitionManager.IsOldDevice())
        {
            StartCoroutine(LikeFlow());
            return;
        }
        PlayerProgress progress = PlayerProgress.Instance;
        if (progress.HasMarkerB())
        {
            Unlock();
            return;
        }
        progress.SetMarkerB(true);
        OpenPage();
    }

    public void OpenPage()
    {
        Application.OpenURL(GameNames.SocialPage);
        mode = OpenPageMode;
    }

    public void DimOthers()
    {
        if (otherButtons != null)
        {
            foreach (MenuActionBase button in otherButtons)
            {
                if (button != null)
                    button.Dim(false);
            }
        }
        SetShown(waitPanel, true);
    }

    public void UndimOthers()
    {
        if (otherButtons != null)
        {
            foreach (MenuActionBase button in otherButtons)
            {
                if (button != null)
                    button.Undim();
            }
        }
        SetShown(waitPanel, false);
    }

    static void SetShown(Component part, bool shown)
    {
        if (part != null && part.renderer != null)
            part.renderer.enabled = shown;
    }

    void ShowMessage(string text)
    {
        if (messageText != null)
            messageText.SetText(text);
    }

    static bool FirstTexts() { return OptionSetting.Instance.IsZero(); }

    IEnumerator UnlockAnimation()
    {
        if (lockIcon != null)
            Tween.FadeTo(lockIcon.gameObject, 0.0f, FadeSeconds);
        yield return new WaitForSeconds(FadeSeconds);
        Tween.MoveTo(gameObject, transform.position + unlockOffset, MoveSeconds);
        Tween.ScaleTo(gameObject, transform.localScale * unlockScale, MoveSeconds);
        MenuActionBase parentButton = ParentButton();
        if (parentButton != null)
            parentButton.Undim();
    }

    // Waits for the like answer (at most AnswerTimeout seconds of game time),
    // then acts on the social component's flags as they are by then.
    IEnumerator LikeFlow()
    {
        DimOthers();
        ShowMessage(GameTables.SelectTextWaiting(FirstTexts()));
        likeAnswered = false;
        Facebook social = Facebook.Instance;
        Listen(social);
        social.checkLike();
        mode = WaitingMode;
        float start = GameEnvironment.GameTime();
        while (!likeAnswered && GameEnvironment.GameTime() - start < AnswerTimeout)
            yield return new WaitForSeconds(PollSeconds);
        StopListening();
        if (!social.isLoggedIn)
        {
            mode = OpenPageMode;
            ShowMessage("");
            UndimOthers();
            SelectionState.Instance.SelectItemC(0);
        }
        else if (social.likesPage)
        {
            Unlock();
            ShowMessage(GameTables.SelectTextThanks(FirstTexts()));
            UndimOthers();
        }
        else
        {
            mode = AskMode;
            ShowMessage(GameTables.SelectTextNotLiked(FirstTexts()));
            UndimOthers();
        }
    }

    // The flow unsubscribes at its end and when the button goes first, so a
    // later answer never reaches a destroyed button.
    void Listen(Facebook social)
    {
        StopListening();
        m_Listened = social;
        social.likeResultEvent += OnLikeAnswered;
    }

    void StopListening()
    {
        if (m_Listened != null)
            m_Listened.likeResultEvent -= OnLikeAnswered;
        m_Listened = null;
    }

    void OnDestroy()
    {
        StopListening();
    }
}

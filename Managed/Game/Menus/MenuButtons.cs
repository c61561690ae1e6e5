using System.Collections;
using KestromEngine;

// The buttons of the menus, the pause panel and the in-game screen. Each
// hard-codes its action and targets: a level to go to through the
// transition manager, a link, a service screen. A button that does not
// re-arm fires once until its scene is loaded again, so a scene button
// cannot start a second transition.
public static class MenuActions
{
    public static void GoTo(string level)
    {
        TransitionManager.Instance.Run(new LevelTransitionStep(level));
    }

    // Play resumes in the saved world.
    public static void GoToSavedLevel()
    {
        TransitionManager.Instance.Run(new WorldTransitionStep(PlayerProgress.Instance.GetSavedLevel()));
    }

    public static void Resume()
    {
        GamePause.Instance.Resume();
    }
}

// Opens the platform's achievements screen.
public class AchievementsButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        AchievementManager.Instance.ShowAchievements();
    }
}

public class SceneAButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneA);
    }
}

// Shows the ad network's full-screen offer; pressable again a second of game time later.
public class AdOfferButton : MenuActionBase
{
    public const float RearmSeconds = 1.0f;

    public override void OnPress()
    {
        Faad.show();
        StartCoroutine(RearmRoutine(RearmSeconds));
    }

    IEnumerator RearmRoutine(float delay)
    {
        yield return new WaitForSeconds(delay);
        fired = false;
    }
}

public class LinkButtonA : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        Application.OpenURL(GameNames.LinkA);
    }
}

// Switches the display option and goes to the title screen.
public class OptionButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        OptionSetting.Instance.Toggle();
        MenuActions.GoTo(GameNames.SceneB);
    }
}

// Opens the leaderboards; asks the player to sign in when the screen starts.
public class LeaderboardButton : MenuActionBase
{
    public override void OnStartHook()
    {
        rearm = true;
        AchievementManager.Instance.SignInIfNeeded();
    }

    public override void OnPress()
    {
        base.OnPress();
        AchievementManager.Instance.ShowLeaderboards();
    }
}

public class ResumeToSceneCButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.Resume();
        MenuActions.GoTo(GameNames.SceneC);
    }
}

// Goes to the first-play screen until the first-play marker is set.
public class StartButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(PlayerProgress.Instance.HasMarkerA() ? GameNames.SceneD : GameNames.SceneE);
    }
}

public class LinkButtonB : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        Application.OpenURL(GameNames.LinkB);
    }
}

// Slides in from the left once the run is launched; pauses the game until
// the run has ended.
public class PauseButton : MenuActionBase
{
    public const float SlideDelay = 0.5f;
    public const float SlideSeconds = 0.5f;

    public Vector3 restPosition;
    public float slideOffsetX = -5.0f;

    public override void OnStartHook()
    {
        rearm = true;
        restPosition = transform.localPosition;
        transform.localPosition = restPosition + new Vector3(slideOffsetX, 0.0f, 0.0f);
        StartCoroutine(SlideIn());
    }

    public override void OnPress()
    {
        if (RunController.Instance.ended)
            return;
        base.OnPress();
        GamePause.Instance.Pause();
    }

    IEnumerator SlideIn()
    {
        while (!RunController.Instance.launched)
            yield return null;
        yield return new WaitForSeconds(SlideDelay);
        RunTimer timer = new RunTimer(SlideSeconds);
        while (!timer.IsExpired)
        {
            float x = InterpolationMath.OvershootEase(slideOffsetX, 0.0f, timer.Progress);
            transform.localPosition = restPosition + new Vector3(x, 0.0f, 0.0f);
            yield return null;
        }
        transform.localPosition = restPosition;
    }
}

public class ResumeToSavedLevelButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.Resume();
        MenuActions.GoToSavedLevel();
    }
}

public class ResumeToSceneFButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.Resume();
        MenuActions.GoTo(GameNames.SceneF);
    }
}

public class ResumeToSceneEButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.Resume();
        MenuActions.GoTo(GameNames.SceneE);
    }
}

public class ResumeButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        MenuActions.Resume();
    }
}

public class SceneFButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneF);
    }
}

public class SavedLevelButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoToSavedLevel();
    }
}

public class SceneEButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneE);
    }
}

// Starts play, falling back to the first launcher when the third is not
// owned. A first play goes straight to the saved world and sets the
// first-play marker; later ones go to the launchers' screen to choose, and
// on that screen itself (where the content places the button) they play:
// going there again would only reload the screen the player is on.
public class PlayButton : MenuActionBase
{
    public const int LockedLauncher = 2;

    public override void OnPress()
    {
        base.OnPress();
        SelectionState selection = SelectionState.Instance;
        if (selection.GetSelectedC() == LockedLauncher && !ShopCatalog.Instance.FindItemC(LockedLauncher).IsOwned())
            selection.SelectItemC(0);
        PlayerProgress progress = PlayerProgress.Instance;
        if (!progress.HasMarkerA())
            progress.SetMarkerA(true);
        else if (Application.loadedLevelName != GameNames.SceneG)
        {
            MenuActions.GoTo(GameNames.SceneG);
            return;
        }
        MenuActions.GoToSavedLevel();
    }
}

// Buys what the shop's dialog offers.
public class BuyButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        PurchaseFlow.Instance.BuyOffered();
    }
}

public class SceneGButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneG);
    }
}

public class SceneHButton : MenuActionBase
{
    public override void OnStartHook() { pulse = true; }

    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneH);
    }
}

public class SceneHButton2 : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneH);
    }
}

public class SceneDButton : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneD);
    }
}

// One of a pair of music or sound switches (kind 1 music, 0 sounds): the
// toggle whose showWhenOn matches the shared state shows; the one showing
// "on" takes the presses in both states.
public class AudioToggleButton : MenuActionBase
{
    public const int MusicKind = 1;

    // Shared by every toggle for the life of the program, by kind.
    public static bool[] states;
    public AudioSource musicSource;
    public bool showWhenOn;
    public int kind;

    public bool GetState()
    {
        PlayerProgress progress = PlayerProgress.Instance;
        return (kind == MusicKind ? progress.GetMusic() : progress.GetSound()) != 0;
    }

    public void SetState(bool on)
    {
        if (kind != MusicKind)
        {
            PlayerProgress.Instance.SetSound(on ? 1 : 0);
            return;
        }
        PlayerProgress.Instance.SetMusic(on ? 1 : 0);
        GameAudio audio = GameAudio.Instance;
        if (on)
        {
            if (musicSource != null)
                musicSource.Play();
            audio.Play(audio.currentTrack);
        }
        else
        {
            if (musicSource != null)
                musicSource.Stop();
            audio.StopMusic();
        }
    }

    public override void OnStartHook()
    {
        rearm = true;
        if (states == null)
            states = new bool[2];
        states[kind] = GetState();
        GameObject music = GameObject.Find(GameNames.MusicObject);
        if (music != null)
            musicSource = music.GetComponent<AudioSource>();
    }

    // Its own frame pass beside the base's press detection.
    void LateUpdate()
    {
        Renderer shown = renderer;
        if (shown != null && states != null)
            shown.enabled = showWhenOn == states[kind];
    }

    public override void OnPress()
    {
        if (!showWhenOn)
            return;
        states[kind] = !states[kind];
        SetState(states[kind]);
        base.OnPress();
    }
}

public class SavedLevelButton2 : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoToSavedLevel();
    }
}

public class SceneFButton2 : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneF);
    }
}

public class NextItemButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        PageScroller.Instance.NextPage();
    }
}

public class PreviousItemButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        PageScroller.Instance.PreviousPage();
    }
}

public class SceneDButton2 : MenuActionBase
{
    public override void OnPress()
    {
        base.OnPress();
        MenuActions.GoTo(GameNames.SceneD);
    }
}

public class LinkButtonC : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        base.OnPress();
        Application.OpenURL(GameNames.LinkC);
    }
}

// Buys the coin pack whose details are shown.
public class PackConfirmButton : MenuActionBase
{
    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        CoinPackScreen.Instance.Confirm();
        base.OnPress();
    }
}

// Opens the details of one coin pack.
public class PackButton : MenuActionBase
{
    public int packIndex;

    public override void OnStartHook() { rearm = true; }

    public override void OnPress()
    {
        CoinPackScreen.Instance.OpenPack(packIndex, this);
        base.OnPress();
    }
}

using System.Collections;
using KestromEngine;

// Owns the paused flag and the engine's time scale while paused.
public class GamePause : SingleInstanceBehaviour<GamePause>
{
    public bool paused;

    // A fresh instance after a level load starts the game at normal speed.
    public override void Init()
    {
        Time.timeScale = 1.0f;
    }

    public bool IsPaused()
    {
        return paused;
    }

    // A second Pause starts no second slide; time stays frozen.
    public void Pause()
    {
        if (!paused)
        {
            PlayJournal.Note("paused");
            PauseMenuPanel.Instance.Show();
        }
        paused = true;
        Time.timeScale = 0.0f;
    }

    public void Resume()
    {
        if (paused)
        {
            PlayJournal.Note("resumed");
            PauseMenuPanel.Instance.Hide();
        }
        paused = false;
        Time.timeScale = 1.0f;
    }
}

// The pause panel that slides in from above the menu camera's view. Its
// slides run on real time, so they keep their speed while the game is frozen.
public class PauseMenuPanel : SingleInstanceBehaviour<PauseMenuPanel>
{
    public const float SlideSeconds = 0.3f;
    // Above the view until the first slide measures the menu camera.
    public const float StartHeight = 50.0f;
    // How far above the view's height the panel waits.
    public const float HeightMargin = 5.0f;
    public const float Depth = 1.0f;
    public const int SlideSound = 2;

    public override void Init()
    {
        Place(StartHeight);
    }

    public void Show()
    {
        StartCoroutine(ShowRoutine());
    }

    public void Hide()
    {
        StartCoroutine(HideRoutine());
    }

    public IEnumerator ShowRoutine()
    {
        SoundBank.Instance.PlaySound(SlideSound);
        float startHeight = WaitingHeight();
        Place(startHeight);
        yield return null;
        RealtimeTimer timer = new RealtimeTimer(SlideSeconds);
        while (!timer.IsExpired)
        {
            Place(InterpolationMath.OvershootEase(startHeight, 0.0f, timer.Progress));
            yield return null;
        }
        Place(0.0f);
        yield return null;
    }

    public IEnumerator HideRoutine()
    {
        SoundBank.Instance.PlaySound(SlideSound);
        float endHeight = WaitingHeight();
        RealtimeTimer timer = new RealtimeTimer(SlideSeconds);
        while (!timer.IsExpired)
        {
            Place(Mathf.Lerp(0.0f, endHeight, timer.Progress));
            yield return null;
        }
        Place(endHeight);
        yield return null;
    }

    static float WaitingHeight()
    {
        return MenuCameraLocator.Instance.GetMenuCamera().Height() + HeightMargin;
    }

    void Place(float height)
    {
        transform.localPosition = new Vector3(0.0f, height, Depth);
    }
}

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

    [Unbuilt("6.131")]
    public void Pause() { }

    [Unbuilt("6.131")]
    public void Resume() { }
}

// The pause panel that slides in from above the menu camera's view.
public class PauseMenuPanel : SingleInstanceBehaviour<PauseMenuPanel>
{
    [Unbuilt("6.131")]
    public override void Init() { }

    [Unbuilt("6.131")]
    public void Show() { }

    [Unbuilt("6.131")]
    public void Hide() { }

    [Unbuilt("6.131")]
    public IEnumerator ShowRoutine() { yield break; }

    [Unbuilt("6.131")]
    public IEnumerator HideRoutine() { yield break; }
}

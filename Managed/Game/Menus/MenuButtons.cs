using System.Collections;
using KestromEngine;

// The buttons of the menus, the pause panel and the in-game screen. Each
// hard-codes its action and targets: a level to go to through the
// transition manager, a link, a service screen. A button that does not
// re-arm fires once until its scene is loaded again, so a scene button
// cannot start a second transition.

// Opens the platform's achievements screen.
public class AchievementsButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneAButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Shows the ad network's full-screen offer; pressable again a second of game time later.
public class AdOfferButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }

    [Unbuilt("6.132")]
    IEnumerator RearmRoutine(float delay) { yield break; }
}

public class LinkButtonA : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Switches the display option and goes to the title screen.
public class OptionButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Opens the leaderboards; asks the player to sign in when the screen starts.
public class LeaderboardButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class ResumeToSceneCButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Goes to the first-play screen until the first-play marker is set.
public class StartButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class LinkButtonB : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Slides in from the left once the run is launched; pauses the game until
// the run has ended.
public class PauseButton : MenuActionBase
{
    public Vector3 restPosition;
    public float slideOffsetX = -5.0f;

    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }

    [Unbuilt("6.132")]
    IEnumerator SlideIn() { yield break; }
}

public class ResumeToSavedLevelButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class ResumeToSceneFButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class ResumeToSceneEButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class ResumeButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneFButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SavedLevelButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneEButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Starts play, falling back to the first launcher when the third is not owned.
public class PlayButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Buys what the shop's dialog offers.
public class BuyButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneGButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneHButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneHButton2 : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneDButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// One of a pair of music or sound switches (kind 1 music, 0 sounds): the
// toggle whose showWhenOn matches the shared state shows; the one showing
// "on" takes the presses in both states.
public class AudioToggleButton : MenuActionBase
{
    // Shared by every toggle for the life of the program, by kind.
    public static bool[] states;

    public AudioSource musicSource;
    public bool showWhenOn;
    public int kind;

    [Unbuilt("6.132")]
    public bool GetState() { return false; }

    [Unbuilt("6.132")]
    public void SetState(bool on) { }

    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    // Its own frame pass beside the base's press detection.
    [Unbuilt("6.132")]
    void LateUpdate() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SavedLevelButton2 : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneFButton2 : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class NextItemButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class PreviousItemButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class SceneDButton2 : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnPress() { }
}

public class LinkButtonC : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Grants the coin pack whose details are shown.
public class PackConfirmButton : MenuActionBase
{
    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

// Opens the details of one coin pack.
public class PackButton : MenuActionBase
{
    public int packIndex;

    [Unbuilt("6.132")]
    public override void OnStartHook() { }

    [Unbuilt("6.132")]
    public override void OnPress() { }
}

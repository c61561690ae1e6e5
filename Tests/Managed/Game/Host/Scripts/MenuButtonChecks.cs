using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The menu buttons, the video button's feedback and the social unlock as
    // the player meets them: buttons are pressed through their action (the
    // menu layer's press detection is tested with the layer), screen changes
    // are read from the transition manager's current step.
    public static class MenuButtonChecks
    {
        static Material s_Material;
        static SocialUnlockButton s_Social;
        static MenuActionBase s_SocialParent;

        public static void UseButtonMaterial(Material material)
        {
            s_Material = material;
        }

        public static void Forget()
        {
            Take<SelectionState>();
            Take<Facebook>();
            Take<FloatingLabels>();
            if (TransitionManager.instance != null)
                Object.DestroyImmediate(TransitionManager.instance.gameObject);
            s_Social = null;
            s_SocialParent = null;
        }

        static void Take<T>() where T : SingleInstanceBehaviour<T>
        {
            if (SingleInstanceBehaviour<T>.HasInstance)
                Object.DestroyImmediate(SingleInstanceBehaviour<T>.Instance.gameObject);
        }

        static MenuActionBase MakeButton(Type type, GameObject parent)
        {
            GameObject made = Check.Make(type.Name);
            made.active = false;
            if (parent != null)
                made.transform.parent = parent.transform;
            Check.Add<MeshFilter>(made);
            MeshRenderer shown = Check.Add<MeshRenderer>(made);
            shown.sharedMaterial = s_Material;
            // Dimming tints the button's own copy, which goes with the test.
            Check.Track(shown.material);
            MenuActionBase button = (MenuActionBase)made.AddComponent(type);
            made.active = true;
            return button;
        }

        // The step a press asked for ("level <name>", "world <index>" or
        // "none"); the manager goes with it, so no level loads.
        static string TakeStep()
        {
            TransitionManager manager = TransitionManager.instance;
            TransitionStep step = manager != null ? manager.current : null;
            string text = "none";
            if (step is LevelTransitionStep)
                text = "level " + ((LevelTransitionStep)step).levelName;
            else if (step is WorldTransitionStep)
                text = "world " + ((WorldTransitionStep)step).GetWorldIndex();
            if (manager != null)
                Object.DestroyImmediate(manager.gameObject);
            return text;
        }

        static string Press(string className)
        {
            MenuActionBase button = MakeButton(Type.GetType(className + ", Assembly-CSharp"), null);
            button.OnPress();
            return TakeStep();
        }

        // Each scene button's class and the step its press asks for, one a line.
        public static string SceneButtons()
        {
            PlayerProgress.Instance.SetSavedLevel(3);
            string[] classes = { "SceneAButton", "OptionButton", "ResumeToSceneCButton", "SceneDButton",
                                 "SceneDButton2", "ResumeToSceneEButton", "SceneEButton", "ResumeToSceneFButton",
                                 "SceneFButton", "SceneFButton2", "SceneGButton", "SceneHButton", "SceneHButton2",
                                 "SavedLevelButton", "SavedLevelButton2", "ResumeToSavedLevelButton" };
            List<string> lines = new List<string>();
            foreach (string name in classes)
                lines.Add(name + ": " + Press(name));
            return string.Join("\n", lines.ToArray());
        }

        // The first session: Start, then Play twice (the scene reloads between).
        public static string FirstPlay()
        {
            PlayerProgress progress = PlayerProgress.Instance;
            progress.SetSavedLevel(1);
            string start = Press("StartButton");
            string play = Press("PlayButton");
            string marker = progress.HasMarkerA() ? "marker set" : "no marker";
            string again = Press("PlayButton");
            string startAgain = Press("StartButton");
            return start + ", " + play + ", " + marker + ", " + again + ", " + startAgain;
        }

        // The third launcher selected but not owned: play falls back to the first.
        public static string PlayFallsBackToTheFirstLauncher()
        {
            SelectionState.Instance.SelectItemC(2);
            Press("PlayButton");
            return "launcher " + SelectionState.Instance.GetSelectedC() + ", saved " + PlayerProgress.Instance.GetCounterB();
        }

        public static string PauseButtonPress(bool launched, bool ended)
        {
            RunController run = RunController.Instance;
            run.launched = launched;
            run.ended = ended;
            GamePause.Instance.Resume();
            MakeButton(typeof(PauseButton), null).OnPress();
            return GamePause.Instance.IsPaused() ? "paused" : "running";
        }

        static AdOfferButton s_Ad;

        // The press as the menu layer makes it: the action, then the fired latch.
        public static void PressTheAdOffer()
        {
            if (s_Ad == null)
                s_Ad = (AdOfferButton)MakeButton(typeof(AdOfferButton), null);
            s_Ad.OnPress();
            s_Ad.fired = true;
        }

        public static bool AdOfferLatched() { return s_Ad.fired; }

        static AudioToggleButton s_On;
        static AudioToggleButton s_Off;

        // A pair of music toggles, the music object and the music manager
        // playing its one track.
        public static void PlaceMusicToggles(AudioClip track)
        {
            GameObject music = Check.Make(GameNames.MusicObject);
            Check.Add<AudioSource>(music).clip = track;
            AudioChecks.PlaceMusic(new[] { track });
            GameAudio.Instance.Play(0);
            s_On = MakeToggle(true);
            s_Off = MakeToggle(false);
        }

        public static void PlayTheMusicObject()
        {
            GameObject.Find(GameNames.MusicObject).audio.Play();
        }

        static AudioToggleButton MakeToggle(bool showWhenOn)
        {
            GameObject made = Check.Make(showWhenOn ? "Music On" : "Music Off");
            made.active = false;
            Check.Add<MeshFilter>(made);
            Check.Add<MeshRenderer>(made).sharedMaterial = s_Material;
            AudioToggleButton toggle = Check.Add<AudioToggleButton>(made);
            toggle.kind = AudioToggleButton.MusicKind;
            toggle.showWhenOn = showWhenOn;
            made.active = true;
            return toggle;
        }

        public static void PressToggle(bool showWhenOn)
        {
            (showWhenOn ? s_On : s_Off).OnPress();
        }

        public static string Toggles()
        {
            return "music " + PlayerProgress.Instance.GetMusic() + ", shown " + (s_On.renderer.enabled ? "on" : "") +
                   (s_Off.renderer.enabled ? "off" : "") + ", source " + (s_On.musicSource != null ? "found" : "none") +
                   ", manager playing " + GameAudio.Instance.IsPlaying();
        }

        // Each link button's press, as the opener got it.
        public static void PressLinks()
        {
            foreach (Type type in new[] { typeof(LinkButtonA), typeof(LinkButtonB), typeof(LinkButtonC) })
                MakeButton(type, null).OnPress();
        }

        // The video's reward feedback with the scene's label and effect.
        public static string RewardFeedbackPops()
        {
            Check check = new Check();
            FloatingLabels labels = FloatingLabels.Instance;
            labels.labelPrefabs = new Object[19];
            labels.labels = new Transform[19];
            labels.labelPrefabs[18] = Check.Make("Amount Label").transform;
            EffectSpawner.Instance.single19Prefab = Check.Make("Coin Burst").transform;
            RewardFeedback.Play(new Vector3(1.0f, 1.0f, -1.0f), 10);
            check.True(labels.labels[18] != null, "the amount label pops");
            if (labels.labels[18] != null)
                check.Equal(new Vector3(1.0f, 1.0f, -0.5f), labels.labels[18].position, "beside the burst");
            check.True(EffectSpawner.Instance.single19Effect != null, "the burst plays");
            if (labels.labels[18] != null)
                Check.Track(labels.labels[18].gameObject);
            return check.Failures();
        }

        // ---- The social unlock ----

        // The button under a parent button, with two other buttons; the
        // launcher selection starts on the third launcher.
        public static void PlaceSocialUnlock()
        {
            SelectionState.Instance.SelectItemC(2);
            s_SocialParent = MakeButton(typeof(SceneDButton), null);
            s_Social = (SocialUnlockButton)MakeButton(typeof(SocialUnlockButton), s_SocialParent.gameObject);
            s_Social.otherButtons = new[] { MakeButton(typeof(SceneEButton), null) };
            s_Social.waitPanel = Check.Make("Wait Panel").transform;
        }

        public static void PressSocialUnlock()
        {
            s_Social.OnPress();
            TakeStep(); // the parent button's own press
        }

        public static string SocialUnlock()
        {
            return "mode " + s_Social.mode + ", locked " + s_Social.locked + ", owned " +
                   ShopCatalog.Instance.FindItemC(2).IsOwned() + ", launcher " + SelectionState.Instance.GetSelectedC() +
                   ", marker " + PlayerProgress.Instance.HasMarkerB();
        }

        public static void ListenAfterTheFlow()
        {
            Facebook.Instance.QuillmoorLikeCallback("TRUE");
        }
    }
}

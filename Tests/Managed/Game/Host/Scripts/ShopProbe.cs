using KestromEngine;

namespace GameTests
{
    // The first level of the shop bundle: gives the player 250 coins (the
    // second world's price) and goes to the shop's screen. Recorded taps
    // then press the second world's button and the dialog's buy button
    // through the menu layer; the probe asks for a shot of the marks once
    // the screen is there, of the slid-in dialog after the first tap and of
    // the marks after the buy. The player's output names each shot and ends
    // with the balance, whether the world is owned and the errors logged.
    public class ShopProbe : KeptProbe
    {
        public const int Coins = 250;
        // The frames of the shots; the taps come between them.
        const int MarksFrame = 90;
        const int DialogFrame = 125;
        const int BoughtFrame = 155;

        void Awake()
        {
            KeepAndCountErrors();
        }

        void Start()
        {
            PlayerProgress.Instance.SetCoins(Coins);
            TransitionManager.Instance.Run(new LevelTransitionStep(GameNames.SceneF));
        }

        // The taps come at fixed frames: the arrival's frame tells how much room they leave.
        void OnLevelWasLoaded(int level)
        {
            Debug.Log("shop probe: " + Application.loadedLevelName + " at frame " + Time.frameCount);
        }

        void LateUpdate()
        {
            int frame = Time.frameCount;
            if (frame == MarksFrame)
                Shoot("marks.png");
            else if (frame == DialogFrame)
                Shoot("dialog.png");
            else if (frame == BoughtFrame)
            {
                Shoot("bought.png");
                Debug.Log("shop probe: done, coins " + PlayerProgress.Instance.GetCoins() + ", world 1 owned " +
                          ShopCatalog.Instance.FindItemA(1).IsOwned() + ", " + errors + " errors logged");
            }
        }

        static void Shoot(string name)
        {
            Application.CaptureScreenshot(name);
            Debug.Log("shop probe: shot " + name + " in " + Application.loadedLevelName);
        }
    }
}

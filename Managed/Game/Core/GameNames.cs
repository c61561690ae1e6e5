// The game's fixed texts that scenes, settings and scripts must agree on:
// tags, layers, object and child names, shader and texture property names.
// The content generator and the settings read the same texts.
public static class GameNames
{
    // ---- Saved progress, the display option, achievements and sound ----

    // The player's lasting state in player preferences.
    public const string CoinsKey = "progress.coins";
    public const string MusicKey = "progress.music";
    public const string SoundKey = "progress.sound";
    public const string CounterAKey = "progress.counter.a";
    public const string SavedLevelKey = "progress.level";
    // The run controller reads it as the selected launcher.
    public const string CounterBKey = "progress.counter.b";
    public const string MarkerAKey = "progress.marker.a";
    public const string MarkerBKey = "progress.marker.b";
    // Only a marker's presence counts; this is what it holds.
    public const string MarkerValue = "set";
    public const string DailyBonusKey = "progress.bonus";
    public const string BonusStampKey = "progress.bonus.stamp";
    // What an absent bonus stamp reads as; never a date.
    public const string NoStamp = "never";
    public const string RewardFlagKey = "progress.reward";
    // Every saved date and time: local, in this one invariant form.
    public const string StampFormat = "yyyy-MM-ddTHH:mm:ss";

    // A statistic's keys: one of the five prefixes, the stat prefix, its name.
    public const string StatPrefix = "stat.";
    public const string StatDayStampPrefix = "day.";
    public const string StatLastPrefix = "last.";
    public const string StatDayBestPrefix = "daybest.";
    public const string StatAllTimeBestPrefix = "best.";
    public const string StatTotalPrefix = "total.";
    public const string MainRunStatName = "run";
    // A once-flag's key: the prefix, its name.
    public const string OnceFlagPrefix = "flag.";

    // The two-valued display option; the promotion store's mode is the same preference.
    public const string OptionKey = "promo.mode";
    public const string OptionAlternativeText = "...";

    // Leaderboards and achievements: the service's identifiers, and the keys
    // under which reports wait while the player is signed out.
    public const string DistanceBoard = "board.distance";
    public const string CoinsBoard = "board.coins";
    public static readonly string[] LeaderboardIds = { DistanceBoard, CoinsBoard };
    public static readonly string[] AchievementIds = {
        "achievement.0", "achievement.1", "achievement.worlds", "achievement.hats", "achievement.upgrades",
        "achievement.5", "achievement.collection", "achievement.7", "achievement.wealth",
    };
    // The object the native game service sends its answers to.
    public const string ServiceReceiver = "GameCenterManager";

    // Sound: the temporary object of a one-shot sound, and the looping sound's object.
    public const string OneShotObject = "One Shot Sound";
    public const string LoopingSoundObject = "Looping Sound";

    // The play camera's tag: the noise preview parents its quad under it and
    // the run controller frames the run through it.
    public const string PlayCameraTag = "PlayCamera";

    // Every tag the game's scenes use, in the tag manager's order.
    public static readonly string[] Tags = { PlayCameraTag, GroundTag };

    // Level trigger spheres, and the menus with their own camera.
    public const int TriggerLayer = 9;
    public const string TriggerLayerName = "Triggers";
    public const int MenuLayer = 11;
    public const string MenuLayerName = "Menus";

    // Single instances made on demand are named after their type with this after it.
    public const string SingleInstanceSuffix = "Singleton";

    // A flipbook's children: the frame under the animator, the quad under the frame.
    public const string FlipbookFrameChild = "Frame";
    public const string FlipbookQuadChild = "Quad";
    // The sheet texture of flipbooks and textured quads.
    public const string SheetTextureProperty = "_MainTex";
    // The shader of textured quads (the fader's overlay, the noise preview).
    public const string TexturedQuadShader = "Game/Textured Quad";
    public const string NoisePreviewObject = "Noise Preview";

    // The method that every animation event of the game calls on the relay
    // of a character's animated child.
    public const string ClipEventReceiver = "OnClipEvent";

    // The level every bundle of the game starts on.
    public const string BootLevel = "Boot";

    // ---- Characters, the flying body and the play camera ----

    // What the flying body touches to count as on the ground.
    public const string GroundTag = "Ground";

    // The children every character kind finds by name: its pose sprites,
    // faces and accessories, the child whose Animation holds its clips, and
    // the child whose renderer is its body sprite.
    public const string Pose1Main = "Pose1";
    public const string Pose2Main = "Pose2";
    public const string Pose3Main = "Pose3";
    public const string Pose1Extra = "Pose1 Extra";
    public const string Pose2Extra = "Pose2 Extra";
    public const string Pose3Extra = "Pose3 Extra";
    public const string Face1 = "Face1";
    public const string Face2 = "Face2";
    public const string Face3 = "Face3";
    public const string AccessoryA1 = "Accessory A1";
    public const string AccessoryA2 = "Accessory A2";
    public const string AccessoryA3 = "Accessory A3";
    public const string AccessoryB1 = "Accessory B1";
    public const string AccessoryB2 = "Accessory B2";
    public const string AnimatedChild = "Rig";
    public const string BodyChild = "Body";
    // Logged before the name of a child a character could not find.
    public const string MissingPartPrefix = "Character part not found: ";

    // The characters' clips; one name per letter.
    public const string ClipA = "Idle";
    public const string ClipB = "WindUp";
    public const string ClipC = "Run";
    public const string ClipD = "Stretch";
    public const string ClipE = "Shrug";
    public const string ClipF = "Wave";
    public const string ClipG = "Stomp";
    public const string ClipH = "Tap";
    public const string ClipI = "Swing";
    public const string ClipJ = "Tumble";
    public const string ClipK = "Kick";
    public const string ClipL = "Crouch";
    public const string ClipQ = "Cheer";
    public const string ClipR = "Point";
    public const string ClipS = "Flinch";
    public const string ClipT = "Spin";
    public const string ClipU = "Nod";
    public const string ClipV = "Look";
    public const string ClipW = "Hit";
    public const string ClipX = "Duck";
    public const string ClipY = "Fall";
    public const string ClipZ = "Sleep";

    // The parameters of the standing figures' clip events, and the message
    // the relay forwards them to the character with.
    public const string ClipEventStep = "step";
    public const string ClipEventSwing = "swing";
    public const string ClipEventRun = "run";
    public const string ClipEventWave = "wave";
    public const string ClipEventBow = "bow";
    public const string ClipEventMessage = "OnCharacterEvent";

    // A drifting backdrop piece's sprite child.
    public const string BackdropSprite = "Sprite";

    // ---- Touches, menus, pause and transitions ----

    // The text form of a touch record, {0} its finger and {1} its phase; the
    // promotion screen's touch record uses it too.
    public const string TouchRecordFormat = "Touch {0} phase {1}";
    // The object of the touch manager made on first use.
    public const string TouchInputObject = "Touch Input";
    // The object of the promotion screen's touch tracker, made on first use.
    public const string TouchTrackerObject = "Touch Tracker";

    // The menu screens' levels, by their letters.
    public const string SceneA = "Scene A";
    public const string SceneB = "Scene B";
    public const string SceneC = "Scene C";
    public const string SceneD = "Scene D";
    public const string SceneE = "Scene E";
    public const string SceneF = "Scene F";
    public const string SceneG = "Scene G";
    public const string SceneH = "Scene H";
    // The loading screen draws on a layer of its own, over any screen.
    public const int LoadingLayer = 12;
    public const string LoadingLayerName = "Loading";
    // The promotion screen of the boot level draws on a layer of its own.
    public const int PromoLayer = 13;
    public const string PromoLayerName = "Promo";

    // The one transition manager's object, kept across level loads.
    public const string TransitionManagerObject = "Transitions";
    // The level shown while screens change, and its root object, which the
    // arriving screen removes.
    public const string LoadingLevel = "Loading";
    public const string LoadingRoot = "Loading Root";
    // The play levels, loaded in this order: the game level, the second,
    // the world's, the fourth.
    public const string GameLevel = "Play";
    public const string SecondPlayLevel = "Play Second";
    public const string FourthPlayLevel = "Play Fourth";
    public static readonly string[] WorldLevels = { "World 1", "World 2", "World 3", "World 4", "World 5" };

    // The step marker: its key is the prefix (4 characters) and the suffix
    // (5 characters); the object made on first use; what the editor logs
    // when a step is done.
    public const string StepMarkerPrefix = "step";
    public const string StepMarkerSuffix = ".mark";
    public const string StepMarkerObject = "Step Marker";
    public const string StepMarkerDoneLine = "Step marked done";

    // The animation preview's key, step buttons and log line.
    public const string PreviewNextKey = "n";
    public const string PreviewBackText = "<";
    public const string PreviewForwardText = ">";
    public const string PreviewStateLine = "Preview state ";
    // What the parent messenger sends.
    public const string ParentFirstMessage = "OnFirstSignal";
    public const string ParentSecondMessage = "OnSecondSignal";

    // ---- Effects, auras, labels, the fader and pickups ----

    // The three sound names of actors that pick an effect's variant (the
    // first, second and third); any other name plays the default.
    public const string EffectVariant1 = "Boing";
    public const string EffectVariant2 = "Thud";
    public const string EffectVariant3 = "Squeak";
    // The child whose renderer a halo or a glow shows; the speedometer's
    // needle and the ink meter's bar are children of the same name.
    public const string GlowChild = "Glow";
    // Before the number of a number label.
    public const string NumberLabelPrefix = "+";
    // Logged when a periodic spawner asks for the prefab spawner before one woke.
    public const string NoPrefabSpawner = "There is no prefab spawner in the scene.";
    // ---- The run: controller, kicks, catchers, pads, pieces and lanes ----

    // The game level's loading placeholder, which the level start removes:
    // the loading screen's root name, so the loading level's root goes too.
    public const string LoadingPlaceholder = LoadingRoot;
    // The three launchers, by the launcher number the progress keeps.
    public const string Launcher0 = "Launcher 0";
    public const string Launcher1 = "Launcher 1";
    public const string Launcher2 = "Launcher 2";
    public static readonly string[] LauncherObjects = { Launcher0, Launcher1, Launcher2 };
    // The ink lane lives in the lanes' own level, so the run finds it by name.
    public const string InkLaneObject = "Ink Lane";
    public const string StrikerLaneObject = "Striker Lane";
    public const string GroundLaneObject = "Ground Lane";
    public const string PowerUpLaneObject = "Power-up Lane";
    public const string DecorLaneObject = "Decor Lane";

    // Log lines of the pools and lanes, each followed by the object's name.
    public const string PieceWithoutLane = "Level piece placed or removed without a lane: ";
    public const string TemplateNotInLane = "Piece template not in its lane's list: ";
    public const string LaneWithoutPrefabs = "Lane has no prefabs and places nothing: ";
    public const string GroundTooNarrow = "Ground tile of 0.1 wide or less, the lane places nothing: ";
    public const string StrikerKindMissing = "Striker kind missing from the actor settings: ";
    // A run that cannot start: no flying body or no launcher in the scene.
    public const string RunWithoutParts = "The run has no flying body or no launcher and does not start";
    // A stored model, world or launcher number outside its list, followed by the number.
    public const string StoredNumberOutOfRange = "Stored number out of range, 0 used: ";

    // A catcher's hand child, and the parameter of its throw clip's events.
    public const string CatcherHand = "Hand";
    public const string ThrowEventParameter = "throw";
    // Followed by the catcher's name: it has no hand or no animated child.
    public const string CatcherWithoutParts = "Catcher without its hand or animated child: ";
    // The child trigger sphere of a level object; the grabbable items' marker child too.
    public const string TriggerChild = "Trigger";

    // The off-screen height indicator's text child.
    public const string HeightTextChild = "Height";

    // ---- Drawing, ink and the in-flight widgets ----

    // Drawn lines and their nodes are named by these followed by a counter.
    public const string PathStrokePrefix = "Path ";
    public const string PathNodePrefix = "Path Node ";
    // The texture a drawn line's ribbon scrolls: the sheet texture.
    public const string RibbonTextureProperty = SheetTextureProperty;
    // The part of the ink meter that flashes; its bar is the glow child.
    public const string MeterFlashChild = "Flash";

    // ---- The shop, coin packs, menu buttons and the social unlock ----
    // Record keys: a catalogue's prefix and the item's index; a coin pack's
    // key is also the product the store sells it as.
    public const string ItemAKeyPrefix = "world.";
    public const string ItemBKeyPrefix = "hat.";
    public const string ItemCKeyPrefix = "launcher.";
    public const string CoinPackKeyPrefix = "pack.";
    public const string OfferKey = "offer";
    // The upgrade button's label: the prefix and the level, or the top text.
    public const string UpgradeLevelPrefix = "Level ";
    public const string UpgradeTopLevel = "Max";
    // The selected launcher's name caption ends with this.
    public const string CaptionSuffix = "!";
    // Where a mark sits on its shop button, and how far an upgrade's moves left.
    public static readonly float[] ShopMarkOffset = { 1.5f, 1.0f, -0.5f };
    public const float UpgradeMarkShift = 0.8f;
    // The store: a credited transaction's key (the prefix and its identifier)
    // until it is finished; the object the store answers.
    public const string CreditedTransactionPrefix = "store.credited.";
    public const string StoreObject = "CoinStoreSingleton";
    // The coin pack screen's log line, before the amount.
    public const string PackGrantedLog = "Coin pack granted: ";
    // The notice: its object, the object's text child, how long one stays,
    // and the notice of a purchase the store did not complete.
    public const string NoticeObject = "Notice";
    public const string NoticeTextChild = "Text";
    public const string PurchaseFailedNotice = "Purchase failed";
    public const float NoticeSeconds = 2.5f;
    // The purchase dialog's children.
    public const string DialogTitle = "Title";
    public const string DialogLine = "Line";
    public const string DialogLevel = "Level";
    public const string DialogDetail = "Detail";
    public const string DialogPrice = "Price";
    public const string DialogLevelIcon = "LevelIcon";
    public const string DialogIcon = "Icon";
    public const string DialogSpare = "Spare";
    public const string DialogBuy = "Buy";
    public const string DialogBuyAlternative = "Buy Alt";
    public const string DialogClose = "Close";
    // The dialog's texts: an upgrade's next level beside the plus sign, and
    // what it brings.
    public const string DialogLinePrefix = "";
    public const string DialogLevelPrefix = "Buy level ";
    public const string DialogTopLevel = "Top level";
    public const string DialogDetailPrefix = "Next: ";
    public const string DialogShortPrefix = "Need ";
    public const string DialogOwned = "Owned";
    // Link addresses.
    public const string LinkA = "https://games.quillmoor.example/zentrelvantor/en/more";
    public const string LinkB = "https://games.quillmoor.example/zentrelvantor/en/support";
    public const string LinkC = "https://games.quillmoor.example/zentrelvantor/en/privacy";
    // The social unlock opens this page.
    public const string SocialPage = "https://games.quillmoor.example/zentrelvantor/en/like";
    // The music object the audio toggles stop and start.
    public const string MusicObject = "Music";
    // The path recorder's container of markers.
    public const string PathRecorderContainer = "Recorded Path";

    // ---- Results, readouts and credits ----

    // A counter's two sprite-text children; the corner badge's text is the value child too.
    public const string CounterLabelChild = "Label";
    public const string CounterValueChild = "Value";
    // The results panel's six counters, in the order it keeps them.
    public const string DistanceCounterChild = "Distance Counter";
    public const string HeightCounterChild = "Height Counter";
    public const string SpeedCounterChild = "Speed Counter";
    public const string HitsCounterChild = "Hits Counter";
    public const string EarnedCounterChild = "Earned Counter";
    public const string BalanceCounterChild = "Balance Counter";
    public static readonly string[] ResultsCounterChildren = {
        DistanceCounterChild, HeightCounterChild, SpeedCounterChild, HitsCounterChild, EarnedCounterChild,
        BalanceCounterChild,
    };
    // The best-distance readout: its prefix by the display option, and what
    // stands between the prefix and a distance that beat the best.
    public const string BestPrefix = "Best ";
    public const string BestPrefixAlternative = "Top ";
    public const string RecordSeparator = "> ";
    // The corner badge's icon and what its count follows.
    public const string CornerBadgeIcon = "Badge Icon";
    public const string CornerBadgePrefix = "x";
    // The credits: a section's object is this followed by its title; the
    // names holder and the column.
    public const string CreditsSectionPrefix = "Section ";
    public const string CreditsNamesHolder = "Names";
    public const string CreditsColumn = "Credits Column";
}

using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The game's declarations stood complete up front, so every script and
    // scene could refer to any class, and what still waited for its
    // behaviour carried a mark. The game is built: no declaration may carry
    // one, and none of the declarations may go missing.
    [TestFixture]
    public class UnbuiltMarkTests
    {
        // Every class and struct of the game's scripts (the service bindings
        // are declared elsewhere).
        static readonly string[] s_Declared = {
            "Actor", "FlyingBody", "FollowCamera", "AccessoryActor", "ActorKindA", "ActorKindB", "ActorKindC",
            "ActorKindD", "ActorKindE", "ActorKindF", "ActorKindG", "ActorKindH", "ActorKindI", "ActorKindJ",
            "ActorKindK", "ActorKindL", "ActorKindM", "KickTrigger", "CreditsRoll", "BoundsCache",
            "CameraDepthFollower", "DriftingBackdrop", "AspectCorrector", "ColliderGizmo", "ParentMessageRelay",
            "EmptyMarker", "LoopingSoundPlayer", "SoundBank", "MusicAlternator", "SocialUnlockButton", "PathRecorder",
            "WorldTransitionOnStart", "StartCheck", "LevelTransitionOnStart", "GameTables", "ActorSetting",
            "AchievementManager", "NotificationFakeTouch", "TrackedTouch", "TouchTracker", "PromoConfig",
            "PromoRecord", "PromoStore", "PromoManager", "PromoPanel", "PromoTapTarget", "PromoLinkButton",
            "PromoRemindButton", "PromoCloseButton", "PromoExit", "GameJson", "Base64Decoder", "GameAudio",
            "MusicTrigger", "SoundCues", "ScreenFitCamera", "Bobber", "AnimationPreview", "MessageRelay",
            "ParentMessenger", "MenuElement", "MenuActionBase", "MenuCamera", "MenuCameraLocator", "GamePause",
            "PauseMenuPanel", "AchievementsButton", "SceneAButton", "AdOfferButton", "LinkButtonA", "OptionButton",
            "LeaderboardButton", "ResumeToSceneCButton", "StartButton", "LinkButtonB", "PauseButton",
            "ResumeToSavedLevelButton", "ResumeToSceneFButton", "ResumeToSceneEButton", "ResumeButton",
            "SceneFButton", "SavedLevelButton", "SceneEButton", "PlayButton", "BuyButton", "SceneGButton",
            "SceneHButton", "SceneHButton2", "SceneDButton", "AudioToggleButton", "SavedLevelButton2",
            "SceneFButton2", "NextItemButton", "PreviousItemButton", "SceneDButton2", "LinkButtonC",
            "PackConfirmButton", "PackButton", "FakeTouch", "TouchTrack", "TouchInputManager", "LevelStart",
            "RunController", "RunStats", "CoinsText", "BestDistanceText", "DistanceText", "SpeedCounterText",
            "Speedometer", "CornerBadge", "InkMeter", "TimerDial", "PopAndWobble", "PulseMarker", "Catcher",
            "CatchSensor", "TriggerSphere", "CoinPackScreen", "ScalePulse", "PlainMenuElement", "StepMarker",
            "TransitionManager", "TransitionStep", "LevelTransitionStep", "WorldTransitionStep", "PlayerProgress",
            "RunStat", "MainRunStat", "OnceFlag", "OptionSetting", "OptionVisibility", "OptionMaterial", "OptionText",
            "PathDrawer", "PathStroke", "PathNode", "PathRibbon", "PathBurst", "FloatingMarker", "InkDrop",
            "SlotRanker", "Grabbable", "GrabbableRegistry", "LaunchPad", "BounceItem", "FollowHalo", "AttachedHalo",
            "FollowGlow", "PulseGlow", "AttachedGlow", "Spinner", "RandomChildActivator", "ValueHolder",
            "PrefabSpawner", "PeriodicSpawner", "HorizontalFollower", "SlowMotion", "EffectInstance", "EffectSpawner",
            "PieceTemplate", "LevelPiece", "PieceSpawner", "StrikerLane", "GroundLane", "InkLane", "PowerUpLane",
            "DecorLane", "StrikerPiece", "GroundPiece", "InkPiece", "PowerUpPiece", "DecorPiece", "ShopRecord",
            "UpgradeLevelRecord", "CatalogItemRecord", "CatalogItemRecordA", "CatalogItemRecordB",
            "CatalogItemRecordC", "CoinPackRecord", "OfferRecord", "ItemOwnedFlag", "ShopCatalog", "PurchaseFlow",
            "SelectionState", "SelectionCursor", "SelectionCursorA", "SelectionCursorB", "SelectionCursorC",
            "SelectButtonBase", "SelectButtonA", "SelectButtonB", "SelectButtonC", "ShopButtonBase",
            "ShopItemButtonB", "ShopItemButtonA", "ShopUpgradeButton", "ScreenFader", "FadeQuad", "FadeInQuad",
            "FadeOutQuad", "FloatingLabels", "EmitterGlow", "SpeedTrail", "SpeedFollower", "CoinLabel", "BlinkGroup",
            "PurchaseDialog", "TierBadge", "MotionState", "MotionStateMachine", "BodyMotionState", "BodyMotionStates",
            "PowerOneState", "PowerTwoState", "PowerThreeState", "PowerRelayState", "ImpulseState", "BounceState",
            "BoostState", "HoldState", "FreeFlightState", "ImpactState", "GroundRollState", "RelaunchState",
            "IdleState", "RailRideState", "CounterDisplay", "ResultsPanel", "SingleInstanceBehaviour`1",
            "PageScroller", "OrientationKeeper", "OffscreenHeightIndicator", "BodyMarker", "SelectedModelSpawner",
            "FlipbookAnimator", "RingBuffer", "SortedQueue", "WeightedPicker", "ScriptTools", "SpanTimer", "RunTimer",
            "RealtimeTimer", "OptionalValue`1", "SimplexNoise", "NoiseTexturePreview", "TexturedQuad",
        };

        static Assembly Game { get { return typeof(GameEnvironment).Assembly; } }

        static List<string> MarkedDeclarations()
        {
            List<string> marked = new List<string>();
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                     BindingFlags.Static | BindingFlags.DeclaredOnly;
            foreach (Type type in Game.GetTypes())
            {
                List<MemberInfo> members = new List<MemberInfo> { type };
                members.AddRange(type.GetMembers(all));
                foreach (MemberInfo member in members)
                {
                    if (member.GetCustomAttributes(typeof(UnbuiltAttribute), false).Length > 0)
                        marked.Add(member == type ? type.Name : type.Name + "." + member.Name);
                }
            }
            return marked;
        }

        [Test]
        public void NoDeclarationIsMarkedUnbuilt()
        {
            List<string> marked = MarkedDeclarations();
            Assert.IsEmpty(marked, "declarations still marked unbuilt: " + string.Join(", ", marked.ToArray()));
        }

        [Test]
        public void EveryClassOfTheGameIsDeclared()
        {
            List<string> missing = new List<string>();
            foreach (string name in s_Declared)
            {
                if (Game.GetType(name, false) == null)
                    missing.Add(name);
            }
            Assert.IsEmpty(missing, "not declared: " + string.Join(", ", missing.ToArray()));
        }

        // Scenes store script fields by position, so a declaration keeps the
        // storage order of its fields: a few that later work must not reorder.
        [TestCase(typeof(FlyingBody), "states", "actor", "cachedTransform", "body", "crossedNode", "pendingPower",
                  "boostRequested", "impulseRequested", "bounceRequested", "holdRequested", "relaunchRequested",
                  "idlePlayed", "shieldActive", "hardImpact", "shieldRestart", "boostVector", "impulseVector",
                  "bounceFactors", "relaunchPosition", "relaunchVelocity")]
        [TestCase(typeof(BodyMotionStates), "previous", "current", "next", "clock", "lastStepTime", "stateStart",
                  "pauseStart", "paused", "restSlot", "stateSlot2", "stateSlot3", "stateSlot4", "flightSlot",
                  "stateSlot6", "stateSlot7", "stateSlot8", "stateSlot9", "stateSlot10", "stateSlot11",
                  "stateSlot12", "stateSlot13", "stateSlot14")]
        [TestCase(typeof(StrikerPiece), "template", "owner", "cachedTransform", "followCamera", "weight", "kind",
                  "drifting", "minHeight", "maxHeight", "driftSpeed")]
        [TestCase(typeof(ResultsPanel), "tierBadge", "distanceCounter", "heightCounter", "speedCounter",
                  "hitsCounter", "earnedCounter", "balanceCounter", "counters")]
        public void FieldsKeepTheirStorageOrder(Type type, params string[] expected)
        {
            Assert.AreEqual(expected, StoredFields(type).ToArray());
        }

        // Instance fields from the base class down, each class's in declaration order.
        static List<string> StoredFields(Type type)
        {
            List<string> fields = new List<string>();
            if (type.BaseType != null && type.BaseType.Assembly == type.Assembly)
                fields.AddRange(StoredFields(type.BaseType));
            const BindingFlags declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                          BindingFlags.DeclaredOnly;
            List<FieldInfo> own = new List<FieldInfo>(type.GetFields(declared));
            own.Sort((a, b) => a.MetadataToken.CompareTo(b.MetadataToken));
            foreach (FieldInfo field in own)
                fields.Add(field.Name);
            return fields;
        }
    }
}

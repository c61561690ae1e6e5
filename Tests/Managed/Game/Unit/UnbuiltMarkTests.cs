using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The game's declarations stood complete up front, so every script and
    // scene could refer to any class, and what still waited for its
    // behaviour carried a mark naming the piece of work that builds it. The
    // game is built: no declaration may carry a mark.
    [TestFixture]
    public class UnbuiltMarkTests
    {
        // Every class and struct of the game's scripts, by the piece of work
        // that specifies it (the service bindings are declared elsewhere).
        static readonly Dictionary<string, string[]> s_Declared = new Dictionary<string, string[]> {
            { "6.101", new[] { "Actor" } },
            { "6.102", new[] { "FlyingBody" } },
            { "6.103", new[] { "FollowCamera" } },
            { "6.104", new[] { "AccessoryActor", "ActorKindA", "ActorKindB", "ActorKindC", "ActorKindD", "ActorKindE",
                               "ActorKindF", "ActorKindG", "ActorKindH", "ActorKindI", "ActorKindJ", "ActorKindK",
                               "ActorKindL", "ActorKindM" } },
            { "6.105", new[] { "KickTrigger" } },
            { "6.106", new[] { "CreditsRoll" } },
            { "6.107", new[] { "BoundsCache", "CameraDepthFollower", "DriftingBackdrop", "AspectCorrector",
                               "ColliderGizmo", "ParentMessageRelay", "EmptyMarker" } },
            { "6.108", new[] { "LoopingSoundPlayer", "SoundBank", "MusicAlternator" } },
            { "6.109", new[] { "SocialUnlockButton", "PathRecorder", "WorldTransitionOnStart", "StartCheck",
                               "LevelTransitionOnStart" } },
            { "6.115", new[] { "GameTables", "ActorSetting" } },
            { "6.116", new[] { "AchievementManager" } },
            { "6.117", new[] { "NotificationFakeTouch", "TrackedTouch", "TouchTracker" } },
            { "6.118", new[] { "PromoConfig", "PromoRecord", "PromoStore", "PromoManager", "PromoPanel",
                               "PromoTapTarget", "PromoLinkButton", "PromoRemindButton", "PromoCloseButton",
                               "PromoExit" } },
            { "6.119", new[] { "GameJson", "Base64Decoder" } },
            { "6.120", new[] { "GameAudio", "MusicTrigger", "SoundCues" } },
            { "6.121", new[] { "ScreenFitCamera", "Bobber", "AnimationPreview", "MessageRelay", "ParentMessenger" } },
            { "6.130", new[] { "MenuElement", "MenuActionBase", "MenuCamera", "MenuCameraLocator" } },
            { "6.131", new[] { "GamePause", "PauseMenuPanel" } },
            { "6.132", new[] { "AchievementsButton", "SceneAButton", "AdOfferButton", "LinkButtonA", "OptionButton",
                               "LeaderboardButton", "ResumeToSceneCButton", "StartButton", "LinkButtonB",
                               "PauseButton", "ResumeToSavedLevelButton", "ResumeToSceneFButton",
                               "ResumeToSceneEButton", "ResumeButton", "SceneFButton", "SavedLevelButton",
                               "SceneEButton", "PlayButton", "BuyButton", "SceneGButton", "SceneHButton",
                               "SceneHButton2", "SceneDButton", "AudioToggleButton", "SavedLevelButton2",
                               "SceneFButton2", "NextItemButton", "PreviousItemButton", "SceneDButton2",
                               "LinkButtonC", "PackConfirmButton", "PackButton" } },
            { "6.133", new[] { "FakeTouch", "TouchTrack", "TouchInputManager" } },
            { "6.134", new[] { "LevelStart", "RunController", "RunStats" } },
            { "6.135", new[] { "CoinsText", "BestDistanceText", "DistanceText", "SpeedCounterText", "Speedometer",
                               "CornerBadge" } },
            { "6.136", new[] { "InkMeter", "TimerDial", "PopAndWobble", "PulseMarker" } },
            { "6.137", new[] { "Catcher", "CatchSensor", "TriggerSphere" } },
            { "6.138", new[] { "CoinPackScreen" } },
            { "6.139", new[] { "ScalePulse", "PlainMenuElement", "StepMarker" } },
            { "6.145", new[] { "TransitionManager", "TransitionStep", "LevelTransitionStep", "WorldTransitionStep" } },
            { "6.146", new[] { "PlayerProgress", "RunStat", "MainRunStat", "OnceFlag" } },
            { "6.147", new[] { "OptionSetting", "OptionVisibility", "OptionMaterial", "OptionText" } },
            { "6.148", new[] { "PathDrawer" } },
            { "6.149", new[] { "PathStroke", "PathNode" } },
            { "6.150", new[] { "PathRibbon" } },
            { "6.151", new[] { "PathBurst" } },
            { "6.152", new[] { "FloatingMarker", "InkDrop", "SlotRanker" } },
            { "6.153", new[] { "Grabbable", "GrabbableRegistry" } },
            { "6.154", new[] { "LaunchPad" } },
            { "6.155", new[] { "BounceItem", "FollowHalo", "AttachedHalo", "FollowGlow", "PulseGlow", "AttachedGlow" } },
            { "6.156", new[] { "Spinner", "RandomChildActivator", "ValueHolder", "PrefabSpawner", "PeriodicSpawner",
                               "HorizontalFollower" } },
            { "6.160", new[] { "SlowMotion" } },
            { "6.161", new[] { "EffectInstance", "EffectSpawner" } },
            { "6.162", new[] { "PieceTemplate", "LevelPiece", "PieceSpawner" } },
            { "6.163", new[] { "StrikerLane", "GroundLane", "InkLane", "PowerUpLane", "DecorLane", "StrikerPiece",
                               "GroundPiece", "InkPiece", "PowerUpPiece", "DecorPiece" } },
            { "6.164", new[] { "ShopRecord", "UpgradeLevelRecord", "CatalogItemRecord", "CatalogItemRecordA",
                               "CatalogItemRecordB", "CatalogItemRecordC", "CoinPackRecord", "OfferRecord",
                               "ItemOwnedFlag", "ShopCatalog", "PurchaseFlow", "SelectionState", "SelectionCursor",
                               "SelectionCursorA", "SelectionCursorB", "SelectionCursorC", "SelectButtonBase",
                               "SelectButtonA", "SelectButtonB", "SelectButtonC", "ShopButtonBase", "ShopItemButtonB",
                               "ShopItemButtonA", "ShopUpgradeButton" } },
            { "6.165", new[] { "ScreenFader", "FadeQuad", "FadeInQuad", "FadeOutQuad", "FloatingLabels", "EmitterGlow",
                               "SpeedTrail", "SpeedFollower", "CoinLabel", "BlinkGroup", "PurchaseDialog" } },
            { "6.175", new[] { "TierBadge" } },
            { "6.176", new[] { "MotionState", "MotionStateMachine", "BodyMotionState", "BodyMotionStates" } },
            { "6.177", new[] { "PowerOneState", "PowerTwoState", "PowerThreeState", "PowerRelayState", "ImpulseState",
                               "BounceState", "BoostState", "HoldState", "FreeFlightState", "ImpactState",
                               "GroundRollState", "RelaunchState", "IdleState" } },
            { "6.178", new[] { "RailRideState" } },
            { "6.179", new[] { "CounterDisplay", "ResultsPanel" } },
            { "6.180", new[] { "SingleInstanceBehaviour`1" } },
            { "6.181", new[] { "PageScroller", "OrientationKeeper", "OffscreenHeightIndicator", "BodyMarker",
                               "SelectedModelSpawner" } },
            { "6.182", new[] { "FlipbookAnimator" } },
            { "6.183", new[] { "RingBuffer", "SortedQueue", "WeightedPicker", "ScriptTools", "SpanTimer", "RunTimer",
                               "RealtimeTimer", "OptionalValue`1" } },
            { "6.184", new[] { "SimplexNoise", "NoiseTexturePreview", "TexturedQuad" } },
        };

        static Assembly Game { get { return typeof(GameEnvironment).Assembly; } }

        static SortedDictionary<string, List<string>> MarksByPart()
        {
            SortedDictionary<string, List<string>> marks = new SortedDictionary<string, List<string>>(StringComparer.Ordinal);
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                     BindingFlags.Static | BindingFlags.DeclaredOnly;
            foreach (Type type in Game.GetTypes())
            {
                List<MemberInfo> members = new List<MemberInfo> { type };
                members.AddRange(type.GetMembers(all));
                foreach (MemberInfo member in members)
                {
                    foreach (UnbuiltAttribute mark in member.GetCustomAttributes(typeof(UnbuiltAttribute), false))
                    {
                        if (!marks.ContainsKey(mark.part))
                            marks[mark.part] = new List<string>();
                        marks[mark.part].Add(member == type ? type.Name : type.Name + "." + member.Name);
                    }
                }
            }
            return marks;
        }

        static string Listing(SortedDictionary<string, List<string>> marks)
        {
            StringBuilder listing = new StringBuilder();
            foreach (KeyValuePair<string, List<string>> part in marks)
            {
                listing.Append(part.Key).Append(" (").Append(part.Value.Count).Append("): ")
                       .Append(string.Join(", ", part.Value.ToArray())).Append('\n');
            }
            return listing.ToString();
        }

        [Test]
        public void NoDeclarationIsMarkedUnbuilt()
        {
            SortedDictionary<string, List<string>> marks = MarksByPart();
            Assert.IsEmpty(marks, "declarations still marked unbuilt:\n" + Listing(marks));
        }

        [Test]
        public void EveryClassOfTheGameIsDeclared()
        {
            List<string> missing = new List<string>();
            foreach (KeyValuePair<string, string[]> part in s_Declared)
            {
                foreach (string name in part.Value)
                {
                    if (Game.GetType(name, false) == null)
                        missing.Add(part.Key + " " + name);
                }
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

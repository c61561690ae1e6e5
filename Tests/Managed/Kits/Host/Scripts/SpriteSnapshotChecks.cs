using KestromEngine;

namespace UIKitTests
{
    // A snapshot that records which hooks ran.
    public class RecordingSnapshot : SpriteSettingsSnapshot
    {
        public string hooks = "";

        public override void OnDrawLayerChanged(SpriteRoot sprite)
        {
            hooks += "drawLayer ";
            base.OnDrawLayerChanged(sprite);
        }

        public override void OnManagerChanged(SpriteRoot sprite)
        {
            hooks += "manager ";
            base.OnManagerChanged(sprite);
        }

        public override void OnManagedChanged(SpriteRoot sprite)
        {
            hooks += "managed ";
            base.OnManagedChanged(sprite);
        }
    }

    // The edit-mode refresh; the driver runs these with play mode off.
    public static class SpriteSnapshotChecks
    {
        static RecordingSnapshot Watch(SpriteRoot sprite)
        {
            RecordingSnapshot snapshot = new RecordingSnapshot();
            snapshot.Capture(sprite);
            sprite.settingsSnapshot = snapshot;
            return snapshot;
        }

        public static string PixelPerfectBringsAutoResize()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Perfect", 1f, 1f, null);
            sprite.RefreshInEditor();
            check.True(sprite.settingsSnapshot != null, "the first refresh takes a snapshot");
            sprite.pixelPerfect = true;
            sprite.RefreshInEditor();
            check.Equal(true, sprite.autoResize, "autoResize follows pixelPerfect");
            check.Equal(true, sprite.settingsSnapshot.pixelPerfect, "the change is the new reference");
            return check.Failures();
        }

        // Only the first difference has its hook; the capture after it takes
        // the draw layer as it stands.
        public static string ManagedAndDrawLayerInOneEdit()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Edited", 1f, 1f, null);
            RecordingSnapshot snapshot = Watch(sprite);
            sprite.managed = true;
            sprite.drawLayer = 3;
            sprite.RefreshInEditor();
            check.Equal("managed ", snapshot.hooks, "hooks");
            check.Equal(true, sprite.managed, "the sprite ends managed");
            check.True(sprite.renderer == null, "through the whole switch: its renderer is gone");
            check.Equal(3, snapshot.drawLayer, "the draw layer is part of the new reference");
            sprite.RefreshInEditor();
            check.Equal("managed ", snapshot.hooks, "a refresh without change runs no hook");
            return check.Failures();
        }

        public static string UnmanagedDrawLayerResets()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Layered", 1f, 1f, null);
            RecordingSnapshot snapshot = Watch(sprite);
            sprite.drawLayer = 4;
            sprite.RefreshInEditor();
            check.Equal("drawLayer ", snapshot.hooks, "hooks");
            check.Equal(0, sprite.drawLayer, "an own-mesh sprite has no draw layer");
            return check.Failures();
        }

        // Vectors compare with the engine's tolerance; colours exactly.
        public static string ToleranceOfTheComparison()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Nudged", 1f, 1f, null);
            SpriteSettingsSnapshot snapshot = Watch(sprite);
            check.Equal(false, snapshot.CompareAndNotify(sprite), "no change");
            sprite.offset = new Vector3(5e-6f, 0f, 0f);
            check.Equal(false, snapshot.CompareAndNotify(sprite), "an offset below the tolerance is no change");
            sprite.offset = new Vector3(1e-4f, 0f, 0f);
            check.Equal(true, snapshot.CompareAndNotify(sprite), "an offset above it is one");
            snapshot.Capture(sprite);
            sprite.color = new Color(1f, 1f, 1f, 0.999999f);
            check.Equal(true, snapshot.CompareAndNotify(sprite), "any colour difference is one");
            return check.Failures();
        }

        // hideAtStart's hook hides or shows at once.
        public static string HideAtStartHidesAtOnce()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Hiding", 1f, 1f, null);
            Watch(sprite);
            sprite.hideAtStart = true;
            sprite.RefreshInEditor();
            check.Equal(true, sprite.IsHidden(), "hidden");
            check.Equal(false, sprite.renderer.enabled, "its renderer is off");
            return check.Failures();
        }

        public static string RefreshWhilePlayingDoesNothing()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Playing", 1f, 1f, null);
            sprite.drawLayer = 4;
            sprite.RefreshInEditor();
            check.True(sprite.settingsSnapshot == null, "no snapshot");
            check.Equal(4, sprite.drawLayer, "nothing applied");
            return check.Failures();
        }
    }
}

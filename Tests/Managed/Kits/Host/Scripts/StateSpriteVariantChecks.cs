using System.Collections.Generic;
using KestromEngine;

namespace UIKitTests
{
    // The state sprite with a still image of its own.
    public static class StateSpriteVariantChecks
    {
        static StateSpriteVariant Sprite(string name, TextureAnimDef[] states, System.Action<StateSpriteVariant> settings = null)
        {
            return Check.Sprite<StateSpriteVariant>(name, 1f, 1f, s =>
            {
                s.stateDefs = states;
                if (settings != null)
                    settings(s);
            });
        }

        // No definitions: an empty list after Awake and no default state;
        // a default index at the count, or below zero, has none either.
        public static string DefaultStates()
        {
            Check check = new Check();
            StateSpriteVariant bare = Sprite("Bare", null);
            check.True(bare.stateDefs != null && bare.stateDefs.Length == 0, "an empty list after Awake");
            check.True(bare.DefaultState() == null, "no default state without states");
            TextureAnimDef[] two = { AnimKit.State("Up", 2), AnimKit.State("Down", 2) };
            foreach (int index in new[] { 2, -1 })
            {
                StateSpriteVariant past = Sprite("Past", two, s => s.defaultClip = index);
                check.True(past.DefaultState() == null, "default index " + index + ": none");
            }
            StateSpriteVariant second = Sprite("Second", two, s => s.defaultClip = 1);
            check.True(second.DefaultState() == two[1], "default index 1");
            check.True(second.DefaultFrame() == second.stillFrame, "the default frame is the still frame");
            return check.Failures();
        }

        // The whole still frame record, offsets and scale factor included,
        // becomes the current frame; a copy takes the source's record.
        public static string StillFrameIsCopiedWhole()
        {
            Check check = new Check();
            StateSpriteVariant sprite = Sprite("Still", new[] { AnimKit.State("Run", 3) }, s =>
            {
                s.stillFrame.uvs = new Rect(0.5f, 0.25f, 0.25f, 0.5f);
                s.stillFrame.scaleFactor = new Vector2(0.25f, 0.75f);
                s.stillFrame.topLeftOffset = new Vector2(-2f, 3f);
                s.stillFrame.bottomRightOffset = new Vector2(4f, -5f);
            });
            SPRITE_FRAME expected = sprite.stillFrame.ToStruct();
            check.Equal(expected, sprite.stillFrameRecord, "the record made at Awake");
            sprite.PlayAnimByIndex(0);
            sprite.StopAnimPlayback();
            check.Equal(expected, sprite.frameInfo, "the still image shows the whole record");
            check.Equal(expected.uvs, sprite.uvRect, "and its rectangle");

            StateSpriteVariant copy = Sprite("Copy", null);
            copy.Copy(sprite);
            check.Equal(expected, copy.stillFrameRecord, "a copy takes the record");
            check.Equal(1, copy.clips.Length, "and the clips");
            copy.AddSequence(new SpriteAnimClip());
            check.Equal(2, copy.clips.Length, "a clip appended");
            check.Equal(-1, copy.clips[1].listIndex, "its index left alone");
            return check.Failures();
        }

        // Three states of two frames and the still image: seven textures and
        // seven frames, the still image last; paths become keys for the older form.
        public static string GathersSourcesStillImageLast()
        {
            Check check = new Check();
            TextureAnimDef[] states = new TextureAnimDef[3];
            for (int i = 0; i < 3; ++i)
            {
                states[i] = AnimKit.State("S" + i, 2);
                states[i].frameKeys = new[] { "k" + i + "a", "k" + i + "b" };
            }
            states[2].frameKeys = new string[0];
            states[2].framePaths = new[] { "p2a", "p2b" };
            StateSpriteVariant sprite = Sprite("Gathered", states, s => s.stillTextureGuid = "still");
            List<string> loaded = new List<string>();
            sprite.GatherSources(key => "path/" + key, (path, type) =>
            {
                loaded.Add(path);
                return null;
            }, path => "key/" + path);
            check.Equal(7, sprite.SourceTextures().Length, "seven textures");
            check.Equal(7, sprite.SourceFrames().Length, "seven frames");
            check.True(sprite.SourceFrames()[6] == sprite.stillFrame, "the still frame last");
            check.Equal("path/k0a path/k0b path/k1a path/k1b p2a p2b path/still", string.Join(" ", loaded.ToArray()),
                        "loaded in state and frame order");
            check.Equal("key/p2b", states[2].frameKeys[1], "an older state's paths become keys");
            check.Equal("path/still", sprite.stillTexturePath, "the still image's path from its key");
            check.Equal(Vector2.zero, Sprite("Unkeyed", null).GetDefaultPixelSize(k => k, (p, t) => null),
                        "no still key: no default size");
            return check.Failures();
        }

        // autoPlay starts the default state at Start.
        public static string SetUpAutoPlay()
        {
            Sprite("Auto", new[] { AnimKit.State("Idle", 2), AnimKit.State("Spin", 4, 15f, -1) }, s =>
            {
                s.autoPlay = true;
                s.defaultClip = 1;
            });
            return "";
        }

        public static string AutoPlayStarted()
        {
            Check check = new Check();
            StateSpriteVariant sprite = (StateSpriteVariant)Object.FindObjectOfType(typeof(StateSpriteVariant));
            check.True(sprite != null && sprite.IsAnimating(), "animating after Start");
            check.True(sprite != null && sprite.CurrentClip() == sprite.clips[1], "the default state");
            return check.Failures();
        }
    }
}

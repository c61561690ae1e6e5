using System;
using System.Collections.Generic;
using KestromEngine;

namespace UIKitTests
{
    // A layer that counts the state names it is asked for one by one.
    public class CountingStateSprite : StateSprite
    {
        public int asked;

        public override int GetStateIndex(string stateName)
        {
            ++asked;
            return base.GetStateIndex(stateName);
        }
    }

    // A state sprite that records the pump's steps and its hides into Callbacks.
    public class RecordingStateSprite : StateSprite
    {
        public override bool AdvanceAnim(float seconds)
        {
            Callbacks.Add(name);
            return base.AdvanceAnim(seconds);
        }

        public override void Hide(bool hide)
        {
            Callbacks.Add(name + (hide ? ":hide" : ":show"));
            base.Hide(hide);
        }
    }

    // State sprites for the animation checks. Frame k of every state shows
    // cell k of a horizontal strip of quarter-width cells, so the UV
    // rectangle's x tells the frame shown.
    public static class AnimKit
    {
        static readonly List<string> s_Errors = new List<string>();

        public static TextureAnimDef State(string name, int frames, float fps = 15f, int extraLoops = 0,
                                           SpriteAnimClipKind endAction = SpriteAnimClipKind.KeepLastFrame)
        {
            TextureAnimDef def = new TextureAnimDef(name);
            def.frameInfos = new SpriteFrame[frames];
            for (int k = 0; k < frames; ++k)
            {
                def.frameInfos[k] = new SpriteFrame();
                def.frameInfos[k].uvs = new Rect(0.25f * k, 0f, 0.25f, 1f);
            }
            def.fps = fps;
            def.extraLoops = extraLoops;
            def.endAction = endAction;
            return def;
        }

        // A woken 1 x 1 state sprite of those states.
        public static T Sprite<T>(string name, params TextureAnimDef[] states) where T : StateSprite
        {
            GameObject owner = Check.Make(name, false);
            T sprite = Check.Add<T>(owner);
            sprite.width = 1f;
            sprite.height = 1f;
            sprite.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            sprite.stateDefs = states;
            owner.active = true;
            return sprite;
        }

        public static StateSprite Sprite(string name, params TextureAnimDef[] states)
        {
            return Sprite<StateSprite>(name, states);
        }

        // The frame the sprite shows, from its UV rectangle; -1 for none.
        public static int Shown(SpriteRoot sprite)
        {
            return sprite.uvRect.width > 0f ? (int)Math.Round(sprite.uvRect.x / 0.25f) : -1;
        }

        // The kit's errors go to a list until the check ends.
        public static void CaptureErrors()
        {
            s_Errors.Clear();
            KitServices.LogError = message => s_Errors.Add(message.ToString());
        }

        public static List<string> Errors
        {
            get { return s_Errors; }
        }

        // Restores the engine's services and drops the pumps with the test's
        // objects: each test has its own frame driver.
        public static void Reset()
        {
            KitServices.UseEngine();
            s_Errors.Clear();
            foreach (KestromEngine.Object pump in KestromEngine.Object.FindObjectsOfType(typeof(SpriteAnimPump)))
                KestromEngine.Object.DestroyImmediate(((Component)pump).gameObject);
            foreach (KestromEngine.Object manager in KestromEngine.Object.FindObjectsOfType(typeof(ZarnAnimManager)))
                KestromEngine.Object.DestroyImmediate(((Component)manager).gameObject);
        }
    }
}

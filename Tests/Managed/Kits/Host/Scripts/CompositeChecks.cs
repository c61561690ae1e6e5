using System;
using System.Collections.Generic;
using KestromEngine;

namespace UIKitTests
{
    // The progress bar and the slider in the engine: made by one call, started
    // by the next frame, checked by the call after it.
    public static class CompositeChecks
    {
        static CompositeSpriteControl s_Bar;
        static SliderControl s_Slider;
        static int s_Changes;

        // The quad's left and right x in the sprite's own space.
        static string Span(SpriteRoot sprite)
        {
            Vector3[] corners = sprite.spriteMesh.vertices;
            return Check.Text(corners[1].x) + ".." + Check.Text(corners[3].x);
        }

        static POINTER_INFO At(POINTER_EVENT kind, float x)
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.pointerKind = POINTER_KIND.TOUCH;
            ptr.eventType = kind;
            ptr.curRay = new Ray(new Vector3(x, 0f, -10f), new Vector3(0f, 0f, 1f));
            return ptr;
        }

        // A 4 x 2 bar centred on the origin.
        public static string MakeBar()
        {
            GameObject owner = Check.Make("Bar", false);
            s_Bar = Check.Add<CompositeSpriteControl>(owner);
            s_Bar.width = 4f;
            s_Bar.height = 2f;
            s_Bar.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            s_Bar.stateAnims = new[] { AnimKit.State("Filled", 1), AnimKit.State("Empty", 1) };
            owner.active = true;
            return "";
        }

        public static string TheValueSplitsTheBar()
        {
            Check check = new Check();
            check.True(s_Bar.emptyBar != null, "the start made the empty bar");
            if (s_Bar.emptyBar == null)
                return check.Failures();
            s_Bar.SetProgress(-0.5f);
            check.Equal(0f, s_Bar.progress, "below 0");
            check.Equal("-2..2", Span(s_Bar.emptyBar), "at 0 the empty bar is whole");
            check.Equal("-2..-2", Span(s_Bar), "and the filled one empty");
            s_Bar.SetProgress(2f);
            check.Equal(1f, s_Bar.progress, "above 1");
            check.Equal("-2..2", Span(s_Bar), "at 1 the filled bar is whole");
            s_Bar.SetProgress(0.25f);
            check.Equal("-2..-1", Span(s_Bar), "the filled quarter");
            check.Equal("-1..2", Span(s_Bar.emptyBar), "the empty three quarters");
            return check.Failures();
        }

        public static string HidingColourAndContainerReachTheEmptyBar()
        {
            Check check = new Check();
            s_Bar.Hide(true);
            check.True(s_Bar.emptyBar.IsHidden(), "hidden with the bar");
            s_Bar.Hide(false);
            check.True(!s_Bar.emptyBar.IsHidden(), "shown with the bar");
            s_Bar.SetColor(new Color(1f, 0f, 0f, 1f));
            check.Equal(new Color(1f, 0f, 0f, 1f), s_Bar.emptyBar.color, "the colour");
            RecordingContainer first = Check.Add<RecordingContainer>(Check.Make("First", true));
            RecordingContainer second = Check.Add<RecordingContainer>(Check.Make("Second", true));
            s_Bar.Container = first;
            s_Bar.Container = second;
            check.Equal("+Bar - Empty Bar -Bar - Empty Bar", string.Join(" ", first.children.ToArray()), "the old container");
            check.Equal("+Bar - Empty Bar", string.Join(" ", second.children.ToArray()), "the new container");
            int hooked = 0;
            s_Bar.SetInputHook((ref POINTER_INFO ptr) => ++hooked);
            s_Bar.SetChangedHandler(control => ++hooked);
            foreach (POINTER_EVENT kind in new[] { POINTER_EVENT.PRESS, POINTER_EVENT.DRAG, POINTER_EVENT.TAP })
                s_Bar.HandleInput(At(kind, 0f));
            check.Equal(0, hooked, "no hook or handler");
            check.Equal(0, second.heard.Count, "nothing forwarded");
            return check.Failures();
        }

        // 1 x 1 layers: a filled one with the filled state, one without any
        // named state, an empty one with the empty state. At 0.25 each is cut
        // by its own state only, and the one without stays whole.
        public static string LayersAreCutByTheirOwnStatesOnly()
        {
            Check check = new Check();
            StateSprite glow = AnimKit.Sprite("Glow", AnimKit.State(SplitBarParts.FilledLayerState, 1));
            StateSprite frame = AnimKit.Sprite("Frame", AnimKit.State("Other", 1));
            StateSprite shade = AnimKit.Sprite("Shade", AnimKit.State(SplitBarParts.EmptyLayerState, 1));
            GameObject owner = Check.Make("Layered", false);
            CompositeSpriteControl bar = Check.Add<CompositeSpriteControl>(owner);
            bar.width = 4f;
            bar.height = 2f;
            bar.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            bar.stateAnims = new[] { AnimKit.State("Filled", 1), AnimKit.State("Empty", 1) };
            bar.filledLayers = new SpriteRoot[] { glow, frame };
            bar.emptyLayers = new SpriteRoot[] { shade };
            owner.active = true;
            bar.Start();
            bar.SetProgress(0.25f);
            check.Equal("-2..-1", Span(bar), "the bar");
            check.Equal("-0.5..-0.25", Span(glow), "the filled layer cut to a quarter from the right");
            check.Equal("-0.5..0.5", Span(frame), "the layer without its state whole");
            check.Equal("-0.25..0.5", Span(shade), "the empty layer cut to three quarters from the left only");
            return check.Failures();
        }

        // 10 x 2, inset 1, a knob 1 x 1, at 0.5; the target counts its calls.
        public static string MakeSlider(bool batched)
        {
            GameObject owner = Check.Make("Slider", false);
            s_Slider = Check.Add<SliderControl>(owner);
            s_Slider.width = 10f;
            s_Slider.height = 2f;
            s_Slider.endInset = 1f;
            s_Slider.knobWidth = 1f;
            s_Slider.knobHeight = 1f;
            s_Slider.startValue = 0.5f;
            s_Slider.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            s_Slider.stateAnims = new[] { AnimKit.State("Filled", 1), AnimKit.State("Empty", 1),
                                          AnimKit.State("Knob Normal", 1), AnimKit.State("Knob Over", 1),
                                          AnimKit.State("Knob Active", 1) };
            if (batched)
            {
                s_Slider.managed = true;
                s_Slider.manager = Check.Batch("Batch", null, null);
                s_Slider.drawLayer = 3;
            }
            s_Slider.messageTarget = Check.Add<ClickTarget>(Check.Make("Target", true));
            s_Slider.messageName = "Clicked";
            s_Changes = 0;
            s_Slider.SetChangedHandler(control => ++s_Changes);
            owner.active = true;
            return "";
        }

        public static string TheSliderPlacesItsKnobOnTheTrack()
        {
            Check check = new Check();
            SliderKnobButton knob = s_Slider.knob;
            check.True(knob != null && s_Slider.emptyBar != null, "the start made knob and empty bar");
            if (knob == null)
                return check.Failures();
            check.Near(0.1f, s_Slider.insetFraction, 1e-6f, "inset fraction");
            check.Near(0.8f, s_Slider.usableFraction, 1e-6f, "usable fraction");
            check.Equal(8f, knob.trackLength, "track");
            check.Near(new Vector3(-4f, 0f, -0.1f), knob.trackOrigin, "the track's origin");
            check.Near(new Vector3(0f, 0f, -0.1f), knob.transform.localPosition, "0.5 puts the knob 4 along");
            check.Equal("-5..0", Span(s_Slider), "the bar split at the knob");
            s_Slider.SetValue(1.7f);
            check.Equal(1f, s_Slider.Value, "1.7 stores 1");
            check.Near(new Vector3(4f, 0f, -0.1f), knob.transform.localPosition, "at the right end");
            check.Equal(0, s_Changes, "setting is silent");
            s_Slider.SetValue(0.5f);
            return check.Failures();
        }

        public static string DraggingTheKnobSetsTheValueStepByStep()
        {
            Check check = new Check();
            SliderKnobButton knob = s_Slider.knob;
            Callbacks.Take();
            knob.HandleInput(At(POINTER_EVENT.PRESS, 0f));
            float[] drags = { 0f, 2f, 4f, 6f, 4f };
            float[] values = { 0.5f, 0.75f, 1f, 1f, 0.9375f };
            for (int i = 0; i < drags.Length; ++i)
            {
                knob.HandleInput(At(POINTER_EVENT.DRAG, drags[i]));
                check.Near(values[i], s_Slider.Value, 1e-5f, "after the drag to " + drags[i]);
            }
            check.Equal(5, s_Changes, "one change handler call a drag");
            return check.Failures();
        }

        public static string ADisabledSliderDisablesItsKnob()
        {
            Check check = new Check();
            SliderKnobButton knob = s_Slider.knob;
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            knob.Container = container;
            s_Slider.ControlEnabled = false;
            check.True(!knob.ControlEnabled, "the knob follows");
            Vector3 before = knob.transform.localPosition;
            knob.HandleInput(At(POINTER_EVENT.PRESS, 0f));
            knob.HandleInput(At(POINTER_EVENT.DRAG, 3f));
            check.Near(before, knob.transform.localPosition, "the knob stays");
            check.Equal(2, container.heard.Count, "the container hears both");
            check.Equal(0, s_Changes, "nothing changed");
            return check.Failures();
        }

        public static string TheKnobIsDrawnOneLayerAbove()
        {
            Check check = new Check();
            check.True(s_Slider.knob != null && s_Slider.knob.managed, "a batched knob");
            if (s_Slider.knob != null)
                check.Equal(4, s_Slider.knob.drawLayer, "one draw layer above the bar");
            return check.Failures();
        }
    }

    // A bar and a list drawn through one batch of the strip material (cells
    // red, green, blue, white) inside the Mesa view over [-1, 1]^2.
    public static class CompositeMesaChecks
    {
        static SpriteBatchManager s_Batch;

        // One frame of the strip's cell.
        static TextureAnimDef Cell(string name, int cell)
        {
            TextureAnimDef state = AnimKit.State(name, 1);
            state.frameInfos[0].uvs = new Rect(0.25f * cell, 0f, 0.25f, 1f);
            return state;
        }

        static void Batch(Material strip)
        {
            s_Batch = Check.Batch("Batch", strip, m => m.growBy = 16);
        }

        // A 2 x 1 bar across the view, filled red, empty blue, at 0.25.
        public static string MakeBarAtAQuarter(Material strip)
        {
            Batch(strip);
            CompositeSpriteControl bar = Check.Managed<CompositeSpriteControl>("Bar", s_Batch, 1f, b =>
            {
                b.width = 2f;
                b.stateAnims = new[] { Cell("Filled", 0), Cell("Empty", 2) };
            });
            bar.Start();
            bar.SetProgress(0.25f);
            return "";
        }

        // Ten items 0.4 wide, coloured red, green, blue in turn, behind a
        // window 1 x 0.5 at the centre, scrolled half way: items 3 to 6 show.
        public static string MakeListHalfWay(Material strip)
        {
            Batch(strip);
            ScrollList list = Check.Add<ScrollList>(Check.Make("List", true));
            list.windowSize = new Vector2(1f, 0.5f);
            for (int i = 0; i < 10; ++i)
            {
                int cell = i % 3;
                list.AddItem(Check.Managed<ListButton>("Item " + i, s_Batch, 0.4f, item =>
                    item.stateAnims = new[] { Cell("Normal", cell), Cell("Over", cell), Cell("Active", cell),
                                              Cell("Disabled", cell) }));
            }
            list.ScrollTo(0.5f);
            return "";
        }

        public static int DrawnObject()
        {
            return s_Batch.gameObject.GetInstanceID();
        }
    }
}

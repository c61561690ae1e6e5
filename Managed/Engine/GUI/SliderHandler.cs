using System;

namespace KestromEngine
{
    // The logic behind every slider and scrollbar thumb, built for one call:
    // it draws the trough and the thumb, drags the thumb, pages towards a
    // touch beside it (repeating while the finger stays down) or jumps to the
    // touch, and keeps the value in range. The range runs from start to end,
    // either way round; size is the thumb's span in value units (0 for a
    // plain slider).
    internal struct SliderHandler
    {
        const float kMinThumbHitSize = 12f;
        const float kPageFraction = 0.9f;
        const int kFirstRepeatMilliseconds = 250;
        const int kRepeatMilliseconds = 30;

        readonly Rect position;
        readonly float currentValue;
        readonly float size;
        readonly float start;
        readonly float end;
        readonly GUIStyle slider;
        readonly GUIStyle thumb;
        readonly bool horiz;
        readonly int id;

        Rect m_ThumbRect;
        bool m_HasThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horiz, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horiz = horiz;
            this.id = id;
            m_ThumbRect = new Rect();
            m_HasThumbRect = false;
        }

        // The new value after the current event.
        public float Handle()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (Event.current.GetTypeForControl(id))
            {
                case EventType.MouseDown: return OnMouseDown();
                case EventType.MouseDrag: return OnMouseDrag();
                case EventType.MouseUp: return OnMouseUp();
                case EventType.Repaint: return OnRepaint();
                default: return currentValue;
            }
        }

        float OnMouseDown()
        {
            Event evt = Event.current;
            if (!position.Contains(evt.mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.scrollSide = 0;
            GUIUtility.hotControl = id;
            evt.Use();
            if (ThumbSelectionRect().Contains(evt.mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.nextScrollStepTime = GUINative.current.now.AddMilliseconds(kFirstRepeatMilliseconds);
                GUI.scrollSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float newValue = ValueForCurrentMousePosition();
            StartDraggingWithValue(newValue);
            return Clamp(newValue);
        }

        float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderState state = SliderState();
            if (!state.isDragging)
                return currentValue;
            GUI.changed = true;
            Event.current.Use();
            float pixelsPerValue = PixelsPerValue();
            // An empty range has no pixels to drag along.
            if (pixelsPerValue == 0)
                return ClampedCurrentValue();
            return Clamp(state.dragStartValue + (MousePosition() - state.dragStartPos) / pixelsPerValue);
        }

        float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                Event.current.Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            thumb.Draw(ThumbRect(), GUIContent.none, id);

            Vector2 mouse = Event.current.mousePosition;
            if (GUIUtility.hotControl != id || !position.Contains(mouse) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(mouse))
            {
                // Paging has brought the thumb under the finger.
                if (GUI.scrollSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUINative native = GUINative.current;
            native.RepaintSoon();
            DateTime now = native.now;
            if (now < GUI.nextScrollStepTime || CurrentScrollTroughSide() != GUI.scrollSide)
                return currentValue;
            GUI.nextScrollStepTime = now.AddMilliseconds(kRepeatMilliseconds);
            if (!SupportsPageMovements())
                return ClampedCurrentValue();
            SliderState().isDragging = false;
            GUI.changed = true;
            return PageMovementValue();
        }

        // ---- Geometry and values ----------------------------------------------------------------------

        SliderState SliderState()
        {
            return (SliderState)GUIUtility.GetStateObject(typeof(SliderState), id);
        }

        void StartDraggingWithValue(float dragStartValue)
        {
            SliderState state = SliderState();
            state.dragStartPos = MousePosition();
            state.dragStartValue = dragStartValue;
            state.isDragging = true;
        }

        bool IsEmptySlider()
        {
            return start == end;
        }

        bool SupportsPageMovements()
        {
            return size != 0 && GUINative.current.usePageScrollbars;
        }

        float PageMovementValue()
        {
            float sign = start > end ? -1 : 1;
            float step = size * sign * kPageFraction;
            float newValue = MousePosition() > PageUpMovementBound() ? currentValue + step : currentValue - step;
            return Clamp(newValue);
        }

        // The thumb's far edge, relative to the slider.
        float PageUpMovementBound()
        {
            Rect t = ThumbRect();
            return horiz ? t.xMax - position.x : t.yMax - position.y;
        }

        int CurrentScrollTroughSide()
        {
            Vector2 mouse = Event.current.mousePosition;
            Rect t = ThumbRect();
            float along = horiz ? mouse.x : mouse.y;
            return along > (horiz ? t.x : t.y) ? 1 : -1;
        }

        // The value that centres the thumb under the touch; the current one
        // on an empty range.
        float ValueForCurrentMousePosition()
        {
            float pixelsPerValue = PixelsPerValue();
            if (pixelsPerValue == 0)
                return ClampedCurrentValue();
            return (MousePosition() - ThumbSize() * 0.5f) / pixelsPerValue + start - size * 0.5f;
        }

        float Clamp(float value)
        {
            float min = Mathf.Min(start, end);
            float max = Mathf.Max(start, end) - size;
            if (value < min)
                return min;
            return value > max ? max : value;
        }

        float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        // The mouse along the slider, from its start.
        float MousePosition()
        {
            Vector2 mouse = Event.current.mousePosition;
            return horiz ? mouse.x - position.x : mouse.y - position.y;
        }

        float ThumbSize()
        {
            if (horiz)
                return thumb.fixedWidth != 0 ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0 ? thumb.fixedHeight : thumb.padding.vertical;
        }

        // Negative for a reversed slider; 0 for an empty range, whose thumb
        // then rests at the start instead of at an undefined place.
        float PixelsPerValue()
        {
            if (IsEmptySlider())
                return 0;
            float extent = horiz ? position.width - slider.padding.horizontal : position.height - slider.padding.vertical;
            return (extent - ThumbSize()) / (end - start);
        }

        Rect ThumbRect()
        {
            if (!m_HasThumbRect)
            {
                m_ThumbRect = CalculateThumbRect();
                m_HasThumbRect = true;
            }
            return m_ThumbRect;
        }

        Rect CalculateThumbRect()
        {
            float pixelsPerValue = PixelsPerValue();
            float value = ClampedCurrentValue();
            float offset, extent;
            if (start < end)
            {
                offset = (value - start) * pixelsPerValue;
                extent = size * pixelsPerValue + ThumbSize();
            }
            else
            {
                offset = (value + size - start) * pixelsPerValue;
                extent = size * -pixelsPerValue + ThumbSize();
            }
            RectOffset padding = slider.padding;
            if (horiz)
                return new Rect(position.x + padding.left + offset, position.y + padding.top, extent,
                                position.height - padding.vertical);
            return new Rect(position.x + padding.left, position.y + padding.top + offset,
                            position.width - padding.horizontal, extent);
        }

        // A small thumb is hit anywhere in a square of the minimum size
        // centred on it.
        Rect ThumbSelectionRect()
        {
            Rect r = ThumbRect();
            if (r.width < kMinThumbHitSize)
            {
                r.x -= (kMinThumbHitSize - r.width) * 0.5f;
                r.width = kMinThumbHitSize;
            }
            if (r.height < kMinThumbHitSize)
            {
                r.y -= (kMinThumbHitSize - r.height) * 0.5f;
                r.height = kMinThumbHitSize;
            }
            return r;
        }
    }

    // A slider's drag between events: its control's state object.
    internal sealed class SliderState
    {
        internal float dragStartPos;
        internal float dragStartValue;
        internal bool isDragging;
    }
}

using System;

namespace KestromEngine
{
    // The editing state of one text control: its text, a cursor and a
    // selection anchor, the style and rectangle that measure the text, a
    // scroll offset and an undo backup; moves, selects and edits by
    // character, word, line, paragraph and whole text.
    //
    // Indexes count UTF-16 units, but none ever splits a surrogate pair:
    // moves and deletions step whole pairs, and an index that lands inside
    // one (from measuring, or set from outside) goes back to the pair's
    // start. The on-screen keyboard can shorten the text between events, so
    // every operation first brings the indexes back into the text.
    public partial class TextEditor : IKeyboardFocusListener
    {
        public iPhoneKeyboard keyboard;
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        public int cursorIndex;
        public int selectIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        // Cut and Copy refuse to act: a password never reaches the copy buffer.
        public bool isPasswordField;
        public Vector2 scrollOffset;
        public Vector2 graphicalCursorPos;
        public Vector2 graphicalSelectCursorPos;

        internal string backupText;
        internal int backupCursorIndex;
        internal int backupSelectIndex;
        internal bool dragSelectsWholeWords;
        internal int dblClickInitPos;
        internal byte dblClickSnap;
        internal bool justSelected;
        internal int altCursorIndex = -1;

        const int kWordClass = 0;
        const int kOtherClass = 1;
        const int kWhiteSpaceClass = 3;
        const float kVisualLineEndX = 5000f;

        string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        public bool hasSelection
        {
            get { return cursorIndex != selectIndex; }
        }

        // ---- Indexes ------------------------------------------------------------------------------------

        // Cursor, anchor and alternative cursor into the text, off pair middles.
        public void ClampPos()
        {
            string t = text;
            cursorIndex = ToCharacterStart(t, Mathf.Clamp(cursorIndex, 0, t.Length));
            selectIndex = ToCharacterStart(t, Mathf.Clamp(selectIndex, 0, t.Length));
            if (altCursorIndex > t.Length)
                altCursorIndex = t.Length;
            else if (altCursorIndex < -1)
                altCursorIndex = -1;
            if (altCursorIndex > 0)
                altCursorIndex = ToCharacterStart(t, altCursorIndex);
        }

        static bool IsPairMiddle(string t, int i)
        {
            return i > 0 && i < t.Length && char.IsLowSurrogate(t[i]) && char.IsHighSurrogate(t[i - 1]);
        }

        static int ToCharacterStart(string t, int i)
        {
            return IsPairMiddle(t, i) ? i - 1 : i;
        }

        // The index after the character at i (a pair is one character).
        int NextIndex(int i)
        {
            string t = text;
            if (i >= t.Length)
                return t.Length;
            return i + 1 < t.Length && char.IsHighSurrogate(t[i]) && char.IsLowSurrogate(t[i + 1]) ? i + 2 : i + 1;
        }

        // The start of the character before i.
        int PreviousIndex(int i)
        {
            if (i <= 0)
                return 0;
            return ToCharacterStart(text, i - 1);
        }

        int MinIndex { get { return Mathf.Min(cursorIndex, selectIndex); } }
        int MaxIndex { get { return Mathf.Max(cursorIndex, selectIndex); } }

        void ClearAltCursor()
        {
            altCursorIndex = -1;
        }

        // ---- Character classes --------------------------------------------------------------------------

        // 3 white space, 0 a letter, digit or apostrophe, 1 anything else;
        // read from the whole code point.
        int ClassifyAt(int i)
        {
            string t = text;
            i = ToCharacterStart(t, i);
            if (char.IsWhiteSpace(t, i))
                return kWhiteSpaceClass;
            if (char.IsLetterOrDigit(t, i) || t[i] == '\'')
                return kWordClass;
            return kOtherClass;
        }

        bool IsWordAt(int i)
        {
            return ClassifyAt(i) == kWordClass;
        }

        // ---- Searches -----------------------------------------------------------------------------------

        int FindNextWordEnd(int p)
        {
            int length = text.Length;
            while (p < length && !IsWordAt(p))
                p = NextIndex(p);
            while (p < length && IsWordAt(p))
                p = NextIndex(p);
            return p;
        }

        int FindPrevWordStart(int p)
        {
            if (p <= 0)
                return 0;
            int a = PreviousIndex(p);
            while (a > 0 && !IsWordAt(a))
                a = PreviousIndex(a);
            while (IsWordAt(a))
            {
                if (a == 0)
                    return 0;
                a = PreviousIndex(a);
            }
            return NextIndex(a);
        }

        int FindStartOfNextWord(int p)
        {
            string t = text;
            int length = t.Length;
            if (p >= length)
                return length;
            int type = ClassifyAt(p);
            int i = p;
            if (type == kWhiteSpaceClass)
            {
                if (t[p] == '\t' || t[p] == '\n')
                    return p + 1;
            }
            else
            {
                i = NextIndex(p);
                while (i < length && ClassifyAt(i) == type)
                    i = NextIndex(i);
            }
            if (i < length && t[i] == ' ')
            {
                while (i < length && ClassifyAt(i) == kWhiteSpaceClass)
                    i = NextIndex(i);
            }
            return i;
        }

        int FindEndOfPreviousWord(int p)
        {
            if (p <= 0)
                return 0;
            string t = text;
            int a = PreviousIndex(p);
            while (a > 0 && t[a] == ' ')
                a = PreviousIndex(a);
            int type = ClassifyAt(a);
            if (type != kWhiteSpaceClass)
            {
                while (a > 0 && ClassifyAt(PreviousIndex(a)) == type)
                    a = PreviousIndex(a);
            }
            return a;
        }

        // The end of the run of same-class characters holding p: after it
        // going forwards, at its start going backwards.
        int FindEndOfClassification(int p, int direction)
        {
            int length = text.Length;
            if (p < 0)
                return 0;
            if (p >= length)
                return p;
            p = ToCharacterStart(text, p);
            int type = ClassifyAt(p);
            if (direction > 0)
            {
                do
                {
                    p = NextIndex(p);
                    if (p >= length)
                        return length;
                } while (ClassifyAt(p) == type);
                return p;
            }
            do
            {
                if (p == 0)
                    return 0;
                p = PreviousIndex(p);
            } while (ClassifyAt(p) == type);
            return NextIndex(p);
        }

        // The first newline at or after k; -1 for none.
        int IndexOfNewline(int k)
        {
            string t = text;
            if (k < 0)
                k = 0;
            return k >= t.Length ? -1 : t.IndexOf('\n', k);
        }

        // The last newline at or before k; -1 for none.
        int LastIndexOfNewline(int k)
        {
            string t = text;
            if (k < 0 || t.Length == 0)
                return -1;
            return t.LastIndexOf('\n', Mathf.Min(k, t.Length - 1));
        }

        // ---- Measuring ---------------------------------------------------------------------------------

        int IndexAtPoint(Vector2 point)
        {
            string t = text;
            int index = style.GetCursorStringIndex(position, content, point);
            return ToCharacterStart(t, Mathf.Clamp(index, 0, t.Length));
        }

        Vector2 PixelPositionOf(int index)
        {
            return style.GetCursorPixelPosition(position, content, index);
        }

        public void GrabGraphicalCursorPos()
        {
            graphicalCursorPos = PixelPositionOf(cursorIndex);
            graphicalSelectCursorPos = PixelPositionOf(selectIndex);
        }

        int VisualLineStart(int index)
        {
            Vector2 p = PixelPositionOf(index);
            p.x = 0;
            return IndexAtPoint(p);
        }

        int VisualLineEnd(int index)
        {
            Vector2 p = PixelPositionOf(index);
            p.x += kVisualLineEndX;
            return IndexAtPoint(p);
        }

        // ---- Moving (the selection collapses) -------------------------------------------------------------

        public void MoveLeft()
        {
            ClampPos();
            ClearAltCursor();
            if (hasSelection)
                cursorIndex = selectIndex = MinIndex;
            else
                cursorIndex = selectIndex = PreviousIndex(cursorIndex);
        }

        public void MoveRight()
        {
            ClampPos();
            ClearAltCursor();
            if (hasSelection)
                cursorIndex = selectIndex = MaxIndex;
            else
                cursorIndex = selectIndex = NextIndex(cursorIndex);
        }

        public void MoveUp()
        {
            ClampPos();
            cursorIndex = selectIndex = MaxIndex;
            GrabGraphicalCursorPos();
            cursorIndex = selectIndex = IndexAtPoint(graphicalCursorPos - new Vector2(0, 1));
            if (cursorIndex <= 0)
                ClearAltCursor();
        }

        public void MoveDown()
        {
            ClampPos();
            cursorIndex = selectIndex = MinIndex;
            GrabGraphicalCursorPos();
            cursorIndex = selectIndex = IndexAtPoint(graphicalCursorPos + new Vector2(0, style.lineHeight + 5));
            if (cursorIndex == text.Length)
                ClearAltCursor();
        }

        public void MoveLineStart()
        {
            ClampPos();
            string t = text;
            int p = MinIndex;
            while (p > 0 && t[p - 1] != '\n')
                --p;
            cursorIndex = selectIndex = p;
        }

        public void MoveLineEnd()
        {
            ClampPos();
            string t = text;
            int p = MaxIndex;
            while (p < t.Length && t[p] != '\n')
                ++p;
            cursorIndex = selectIndex = p;
        }

        public void MoveTextStart()
        {
            ClampPos();
            cursorIndex = selectIndex = 0;
        }

        public void MoveTextEnd()
        {
            ClampPos();
            cursorIndex = selectIndex = text.Length;
        }

        public void MoveGraphicalLineStart()
        {
            ClampPos();
            cursorIndex = selectIndex = VisualLineStart(MinIndex);
        }

        public void MoveGraphicalLineEnd()
        {
            ClampPos();
            cursorIndex = selectIndex = VisualLineEnd(MaxIndex);
        }

        public void MoveWordLeft()
        {
            ClampPos();
            cursorIndex = selectIndex = FindPrevWordStart(MinIndex);
        }

        public void MoveWordRight()
        {
            ClampPos();
            ClearAltCursor();
            cursorIndex = selectIndex = FindNextWordEnd(MaxIndex);
        }

        public void MoveParagraphForward()
        {
            ClampPos();
            cursorIndex = MaxIndex;
            if (cursorIndex < text.Length)
                cursorIndex = selectIndex = NewlineOrEnd(IndexOfNewline(cursorIndex + 1));
        }

        public void MoveParagraphBackward()
        {
            ClampPos();
            cursorIndex = MinIndex;
            cursorIndex = selectIndex = cursorIndex > 1 ? LastIndexOfNewline(cursorIndex - 2) + 1 : 0;
        }

        public void MoveToStartOfNextWord()
        {
            ClampPos();
            ClearAltCursor();
            if (hasSelection)
                MoveRight();
            else
                cursorIndex = selectIndex = FindStartOfNextWord(cursorIndex);
        }

        public void MoveToEndOfPreviousWord()
        {
            ClampPos();
            ClearAltCursor();
            if (hasSelection)
                MoveLeft();
            else
                cursorIndex = selectIndex = FindEndOfPreviousWord(cursorIndex);
        }

        int NewlineOrEnd(int newline)
        {
            return newline == -1 ? text.Length : newline;
        }

        // ---- Selecting (the anchor stays unless said) -----------------------------------------------------

        public void SelectLeft()
        {
            ClampPos();
            if (justSelected && cursorIndex > selectIndex)
                SwapCursorAndAnchor();
            justSelected = false;
            cursorIndex = PreviousIndex(cursorIndex);
        }

        public void SelectRight()
        {
            ClampPos();
            if (justSelected && cursorIndex < selectIndex)
                SwapCursorAndAnchor();
            justSelected = false;
            cursorIndex = NextIndex(cursorIndex);
        }

        void SwapCursorAndAnchor()
        {
            int swap = cursorIndex;
            cursorIndex = selectIndex;
            selectIndex = swap;
        }

        public void SelectUp()
        {
            ClampPos();
            GrabGraphicalCursorPos();
            cursorIndex = IndexAtPoint(graphicalCursorPos - new Vector2(0, 1));
        }

        public void SelectDown()
        {
            ClampPos();
            GrabGraphicalCursorPos();
            cursorIndex = IndexAtPoint(graphicalCursorPos + new Vector2(0, style.lineHeight + 5));
        }

        public void SelectTextStart()
        {
            ClampPos();
            cursorIndex = 0;
        }

        public void SelectTextEnd()
        {
            ClampPos();
            cursorIndex = text.Length;
        }

        public void ExpandSelectGraphicalLineStart()
        {
            ClampPos();
            ClearAltCursor();
            if (cursorIndex < selectIndex)
                cursorIndex = VisualLineStart(cursorIndex);
            else
            {
                int old = cursorIndex;
                cursorIndex = VisualLineStart(selectIndex);
                selectIndex = old;
            }
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            ClampPos();
            ClearAltCursor();
            if (cursorIndex > selectIndex)
                cursorIndex = VisualLineEnd(cursorIndex);
            else
            {
                int old = cursorIndex;
                cursorIndex = VisualLineEnd(selectIndex);
                selectIndex = old;
            }
        }

        public void SelectGraphicalLineStart()
        {
            ClampPos();
            ClearAltCursor();
            cursorIndex = VisualLineStart(cursorIndex);
        }

        public void SelectGraphicalLineEnd()
        {
            ClampPos();
            ClearAltCursor();
            cursorIndex = VisualLineEnd(cursorIndex);
        }

        public void SelectWordRight()
        {
            ClampPos();
            ClearAltCursor();
            int anchor = selectIndex;
            bool leftOfAnchor = cursorIndex < anchor;
            selectIndex = cursorIndex;
            MoveWordRight();
            selectIndex = anchor;
            // The cursor does not pass the anchor.
            if (leftOfAnchor)
                cursorIndex = Mathf.Min(cursorIndex, anchor);
        }

        public void SelectWordLeft()
        {
            ClampPos();
            ClearAltCursor();
            int anchor = selectIndex;
            bool rightOfAnchor = cursorIndex > anchor;
            selectIndex = cursorIndex;
            MoveWordLeft();
            selectIndex = anchor;
            if (rightOfAnchor)
                cursorIndex = Mathf.Max(cursorIndex, anchor);
        }

        public void SelectToEndOfPreviousWord()
        {
            ClampPos();
            ClearAltCursor();
            cursorIndex = FindEndOfPreviousWord(cursorIndex);
        }

        public void SelectToStartOfNextWord()
        {
            ClampPos();
            ClearAltCursor();
            cursorIndex = FindStartOfNextWord(cursorIndex);
        }

        public void SelectParagraphForward()
        {
            ClampPos();
            ClearAltCursor();
            bool behind = cursorIndex < selectIndex;
            if (cursorIndex < text.Length)
            {
                cursorIndex = NewlineOrEnd(IndexOfNewline(cursorIndex + 1));
                if (behind && cursorIndex > selectIndex)
                    cursorIndex = selectIndex;
            }
        }

        public void SelectParagraphBackward()
        {
            ClampPos();
            ClearAltCursor();
            bool ahead = cursorIndex > selectIndex;
            if (cursorIndex < 2)
            {
                cursorIndex = selectIndex = 0;
                return;
            }
            cursorIndex = LastIndexOfNewline(cursorIndex - 2) + 1;
            if (ahead && cursorIndex < selectIndex)
                cursorIndex = selectIndex;
        }

        public void SelectAll()
        {
            ClampPos();
            cursorIndex = 0;
            selectIndex = text.Length;
            ClearAltCursor();
        }

        public void SelectNone()
        {
            ClampPos();
            selectIndex = cursorIndex;
            ClearAltCursor();
        }

        // The run of same-class characters around the cursor, cursor at its end.
        public void SelectCurrentWord()
        {
            ClampPos();
            ClearAltCursor();
            selectIndex = cursorIndex;
            int length = text.Length;
            if (length == 0)
                return;
            if (cursorIndex == length)
                cursorIndex = selectIndex = PreviousIndex(length);
            if (cursorIndex < selectIndex)
            {
                cursorIndex = FindEndOfClassification(cursorIndex, -1);
                selectIndex = FindEndOfClassification(selectIndex, 1);
            }
            else
            {
                cursorIndex = FindEndOfClassification(cursorIndex, 1);
                selectIndex = FindEndOfClassification(selectIndex, -1);
            }
            justSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            ClampPos();
            ClearAltCursor();
            int length = text.Length;
            if (cursorIndex < length)
            {
                int newline = IndexOfNewline(cursorIndex);
                cursorIndex = newline == -1 ? length : newline + 1;
            }
            if (selectIndex != 0)
                selectIndex = LastIndexOfNewline(selectIndex - 1) + 1;
        }

        // ---- Editing ------------------------------------------------------------------------------------

        public bool DeleteSelection()
        {
            ClampPos();
            if (cursorIndex == selectIndex)
                return false;
            int min = MinIndex;
            text = text.Remove(min, MaxIndex - min);
            cursorIndex = selectIndex = min;
            ClearAltCursor();
            return true;
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            replace = replace ?? "";
            text = text.Insert(cursorIndex, replace);
            cursorIndex = selectIndex = cursorIndex + replace.Length;
            ClearAltCursor();
        }

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool Delete()
        {
            ClampPos();
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, NextIndex(cursorIndex) - cursorIndex);
            return true;
        }

        public bool Backspace()
        {
            ClampPos();
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            if (cursorIndex <= 0)
                return false;
            int previous = PreviousIndex(cursorIndex);
            text = text.Remove(previous, cursorIndex - previous);
            cursorIndex = selectIndex = previous;
            ClearAltCursor();
            return true;
        }

        public bool DeleteWordBack()
        {
            ClampPos();
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            int p = FindEndOfPreviousWord(cursorIndex);
            if (p == cursorIndex)
                return false;
            text = text.Remove(p, cursorIndex - p);
            cursorIndex = selectIndex = p;
            return true;
        }

        public bool DeleteWordForward()
        {
            ClampPos();
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            int p = FindStartOfNextWord(cursorIndex);
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, p - cursorIndex);
            return true;
        }

        public string SelectedText
        {
            get
            {
                ClampPos();
                if (cursorIndex == selectIndex)
                    return "";
                int min = MinIndex;
                return text.Substring(min, MaxIndex - min);
            }
        }

        public void Copy()
        {
            ClampPos();
            if (hasSelection && !isPasswordField)
                GUINative.current.systemCopyBuffer = SelectedText;
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        // The buffer goes in unchanged, newlines too, even in a single line.
        public bool Paste()
        {
            string pasted = GUINative.current.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        public bool CanPaste()
        {
            return !string.IsNullOrEmpty(GUINative.current.systemCopyBuffer);
        }

        public void SaveBackup()
        {
            backupText = text;
            backupCursorIndex = cursorIndex;
            backupSelectIndex = selectIndex;
        }

        public void Undo()
        {
            text = backupText;
            cursorIndex = backupCursorIndex;
            selectIndex = backupSelectIndex;
            ClampPos();
        }

        // Moves the selected text to the alternative cursor (a drag's drop).
        public void MoveSelectionToAltCursor()
        {
            ClampPos();
            if (altCursorIndex == -1)
                return;
            int p = altCursorIndex;
            string moved = SelectedText;
            text = text.Insert(p, moved);
            if (p < cursorIndex)
            {
                cursorIndex += moved.Length;
                selectIndex += moved.Length;
            }
            DeleteSelection();
            cursorIndex = selectIndex = p;
            ClampPos();
            ClearAltCursor();
        }

        // ---- Mouse positions (points in the control's space) -----------------------------------------------

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            selectIndex = IndexAtPoint(cursorPosition + scrollOffset);
            Event evt = Event.current;
            if (evt == null || (evt.modifiers & EventModifiers.Shift) == 0)
                cursorIndex = selectIndex;
            ClampPos();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            altCursorIndex = IndexAtPoint(cursorPosition + scrollOffset);
            ClampPos();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            ClampPos();
            int p = IndexAtPoint(cursorPosition + scrollOffset);
            return p < MaxIndex && p > MinIndex;
        }

        public void MouseDragSelectsWholeWords(bool on)
        {
            dragSelectsWholeWords = on;
            dblClickInitPos = cursorIndex;
        }

        // 0 snaps drags to words, anything else to paragraphs.
        public void DblClickSnap(byte snapping)
        {
            dblClickSnap = snapping;
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            ClampPos();
            int p = IndexAtPoint(cursorPosition + scrollOffset);
            if (!dragSelectsWholeWords)
            {
                cursorIndex = p;
                return;
            }
            int length = text.Length;
            int init = Mathf.Clamp(dblClickInitPos, 0, length);
            if (dblClickSnap == 0)
            {
                if (p < init)
                {
                    cursorIndex = FindEndOfClassification(p, -1);
                    selectIndex = FindEndOfClassification(init, 1);
                }
                else
                {
                    if (p >= length)
                        p = PreviousIndex(length);
                    cursorIndex = FindEndOfClassification(p, 1);
                    selectIndex = FindEndOfClassification(PreviousIndex(init), -1);
                }
            }
            else if (p < init)
            {
                cursorIndex = p < 1 ? 0 : LastIndexOfNewline(p - 2) + 1;
                // The paragraph the drag started in stays whole: its end.
                selectIndex = NewlineOrEnd(IndexOfNewline(init));
            }
            else
            {
                if (p >= length)
                    cursorIndex = length;
                else
                {
                    int newline = IndexOfNewline(p + 1);
                    cursorIndex = newline == -1 ? length : newline + 1;
                }
                selectIndex = LastIndexOfNewline(init - 2) + 1;
            }
            ClampPos();
        }

        // ---- Keyboard focus -----------------------------------------------------------------------------

        void IKeyboardFocusListener.OnGainedFocus()
        {
            if (multiline)
                cursorIndex = selectIndex = 0;
            else
                SelectAll();
        }

        void IKeyboardFocusListener.OnLostFocus()
        {
            scrollOffset = Vector2.zero;
        }

        public void ClearCursorPos()
        {
            ClearAltCursor();
        }
    }
}

using System.Collections;

namespace KestromEngine
{
    // The text editor's key bindings and drawing: key events map to the
    // editing operations through one table, built on the first key event
    // for the running platform's group; the text is drawn with its
    // selection, cursor and composition, scrolled to keep the cursor in view.
    public partial class TextEditor
    {
        internal enum TextEditOp
        {
            MoveLeft, MoveRight, MoveUp, MoveDown, MoveLineStart, MoveLineEnd, MoveTextStart, MoveTextEnd,
            MovePageUp, MovePageDown, MoveGraphicalLineStart, MoveGraphicalLineEnd, MoveWordLeft, MoveWordRight,
            MoveParagraphForward, MoveParagraphBackward, MoveToStartOfNextWord, MoveToEndOfPreviousWord,
            SelectLeft, SelectRight, SelectUp, SelectDown, SelectTextStart, SelectTextEnd, SelectPageUp,
            SelectPageDown, ExpandSelectGraphicalLineStart, ExpandSelectGraphicalLineEnd, SelectGraphicalLineStart,
            SelectGraphicalLineEnd, SelectWordLeft, SelectWordRight, SelectToEndOfPreviousWord,
            SelectToStartOfNextWord, SelectParagraphBackward, SelectParagraphForward, Delete, Backspace,
            DeleteWordBack, DeleteWordForward, Cut, Copy, Paste, SelectAll, SelectNone,
        }

        const int kOperationCount = 45;
        const string kUnimplementedMessage = "Unimplemented: ";

        // Key event -> operation code; built once, on the first key event.
        internal static Hashtable keyActions;

        // The key texts, indexed K1 to K51 (0 unused): a modifier prefix
        // ('#' shift, '^' control, '&' alt, '%' command) and a key name or
        // one character. Each text is one key in either table it serves.
        internal static readonly string[] kKeyTexts = {
            null,
            "#left", "#right", "#up", "#down", "#backspace",                    // K1-K5
            "%left", "%right", "^left", "^right", "^up", "^down",              // K6-K11
            "&left", "&right", "&up", "&down", "#home", "#end",                // K12-K17
            "#^left", "#^right", "#^up", "#^down", "#&left", "#&right",        // K18-K23
            "#&up", "#&down", "#%left", "#%right", "#%up", "#%down",           // K24-K29
            "^a", "^x", "^c", "^v", "^d", "^h", "^b", "^f", "%a", "^e",        // K30-K39
            "^delete", "^backspace", "%up", "%down", "&delete", "&backspace",  // K40-K45
            "%x", "%c", "%v", "#delete", "^insert", "#insert",                 // K46-K51
        };

        // ---- Operations ---------------------------------------------------------------------------------

        // Runs the operation; true only from an edit that changed the text.
        internal bool PerformOperation(TextEditOp operation)
        {
            switch (operation)
            {
                case TextEditOp.MoveLeft: MoveLeft(); break;
                case TextEditOp.MoveRight: MoveRight(); break;
                case TextEditOp.MoveUp: MoveUp(); break;
                case TextEditOp.MoveDown: MoveDown(); break;
                case TextEditOp.MoveLineStart: MoveLineStart(); break;
                case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOp.MoveTextStart: MoveTextStart(); break;
                case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
                case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
                case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
                case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
                case TextEditOp.MoveWordRight: MoveWordRight(); break;
                case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
                case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
                case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
                case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
                case TextEditOp.SelectLeft: SelectLeft(); break;
                case TextEditOp.SelectRight: SelectRight(); break;
                case TextEditOp.SelectUp: SelectUp(); break;
                case TextEditOp.SelectDown: SelectDown(); break;
                case TextEditOp.SelectTextStart: SelectTextStart(); break;
                case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
                case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
                case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
                case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
                case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
                case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
                case TextEditOp.SelectWordRight: SelectWordRight(); break;
                case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
                case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
                case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
                case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
                case TextEditOp.Delete: return Delete();
                case TextEditOp.Backspace: return Backspace();
                case TextEditOp.DeleteWordBack: return DeleteWordBack();
                case TextEditOp.DeleteWordForward: return DeleteWordForward();
                case TextEditOp.Cut: return Cut();
                case TextEditOp.Copy: Copy(); break;
                case TextEditOp.Paste: return Paste();
                case TextEditOp.SelectAll: SelectAll(); break;
                case TextEditOp.SelectNone: SelectNone(); break;
                default: LogUnimplemented(operation); break;
            }
            return false;
        }

        // The page moves have no operation; they, and codes outside the
        // table, are logged: by name, or by number.
        static void LogUnimplemented(TextEditOp operation)
        {
            int code = (int)operation;
            string shown = code >= 0 && code < kOperationCount ? operation.ToString() : code.ToString();
            GUINative.current.Log(kUnimplementedMessage + shown);
        }

        // ---- Key bindings -------------------------------------------------------------------------------

        // Runs the operation bound to the key event; whether one was bound.
        // The event's modifier bit 32 takes no part in the lookup.
        public bool HandleKeyEvent(Event e)
        {
            if (keyActions == null)
                keyActions = BuildKeyActions(GUINative.current.platform);
            EventModifiers modifiers = e.modifiers;
            e.modifiers = modifiers & ~(EventModifiers)32;
            bool bound = false;
            object operation = keyActions[e];
            if (operation != null)
            {
                PerformOperation((TextEditOp)operation);
                bound = true;
            }
            e.modifiers = modifiers;
            return bound;
        }

        // Eleven bindings for every platform, then the first group for
        // platforms 2, 5 and 7, the second for every other.
        internal static Hashtable BuildKeyActions(RuntimePlatform platform)
        {
            Hashtable table = new Hashtable();
            Map(table, "left", TextEditOp.MoveLeft);
            Map(table, "right", TextEditOp.MoveRight);
            Map(table, "up", TextEditOp.MoveUp);
            Map(table, "down", TextEditOp.MoveDown);
            Map(table, 1, TextEditOp.SelectLeft);
            Map(table, 2, TextEditOp.SelectRight);
            Map(table, 3, TextEditOp.SelectUp);
            Map(table, 4, TextEditOp.SelectDown);
            Map(table, "delete", TextEditOp.Delete);
            Map(table, "backspace", TextEditOp.Backspace);
            Map(table, 5, TextEditOp.Backspace);
            int code = (int)platform;
            if (code == 2 || code == 5 || code == 7)
                MapFirstGroup(table);
            else
                MapSecondGroup(table);
            return table;
        }

        static void MapFirstGroup(Hashtable table)
        {
            Map(table, "home", TextEditOp.MoveGraphicalLineStart);
            Map(table, "end", TextEditOp.MoveGraphicalLineEnd);
            Map(table, 12, TextEditOp.MoveWordLeft);
            Map(table, 13, TextEditOp.MoveWordRight);
            Map(table, 14, TextEditOp.MoveParagraphBackward);
            Map(table, 15, TextEditOp.MoveParagraphForward);
            Map(table, 6, TextEditOp.MoveToEndOfPreviousWord);
            Map(table, 7, TextEditOp.MoveToStartOfNextWord);
            Map(table, 42, TextEditOp.MoveParagraphBackward);
            Map(table, 43, TextEditOp.MoveParagraphForward);
            Map(table, 18, TextEditOp.SelectToEndOfPreviousWord);
            Map(table, 19, TextEditOp.SelectToStartOfNextWord);
            Map(table, 20, TextEditOp.SelectParagraphBackward);
            Map(table, 21, TextEditOp.SelectParagraphForward);
            Map(table, 16, TextEditOp.SelectGraphicalLineStart);
            Map(table, 17, TextEditOp.SelectGraphicalLineEnd);
            Map(table, 44, TextEditOp.DeleteWordForward);
            Map(table, 45, TextEditOp.DeleteWordBack);
            Map(table, 38, TextEditOp.SelectAll);
            Map(table, 46, TextEditOp.Cut);
            Map(table, 47, TextEditOp.Copy);
            Map(table, 48, TextEditOp.Paste);
            Map(table, 49, TextEditOp.Cut);
            Map(table, 50, TextEditOp.Copy);
            Map(table, 51, TextEditOp.Paste);
        }

        static void MapSecondGroup(Hashtable table)
        {
            Map(table, 6, TextEditOp.MoveGraphicalLineStart);
            Map(table, 7, TextEditOp.MoveGraphicalLineEnd);
            Map(table, 8, TextEditOp.MoveWordLeft);
            Map(table, 9, TextEditOp.MoveWordRight);
            Map(table, 10, TextEditOp.MoveParagraphBackward);
            Map(table, 11, TextEditOp.MoveParagraphForward);
            Map(table, 12, TextEditOp.MoveGraphicalLineStart);
            Map(table, 13, TextEditOp.MoveGraphicalLineEnd);
            Map(table, 14, TextEditOp.MoveTextStart);
            Map(table, 15, TextEditOp.MoveTextEnd);
            Map(table, 16, TextEditOp.SelectTextStart);
            Map(table, 17, TextEditOp.SelectTextEnd);
            Map(table, 18, TextEditOp.ExpandSelectGraphicalLineStart);
            Map(table, 19, TextEditOp.ExpandSelectGraphicalLineEnd);
            Map(table, 20, TextEditOp.SelectParagraphBackward);
            Map(table, 21, TextEditOp.SelectParagraphForward);
            Map(table, 22, TextEditOp.SelectWordLeft);
            Map(table, 23, TextEditOp.SelectWordRight);
            Map(table, 24, TextEditOp.SelectParagraphBackward);
            Map(table, 25, TextEditOp.SelectParagraphForward);
            Map(table, 26, TextEditOp.ExpandSelectGraphicalLineStart);
            Map(table, 27, TextEditOp.ExpandSelectGraphicalLineEnd);
            Map(table, 28, TextEditOp.SelectTextStart);
            Map(table, 29, TextEditOp.SelectTextEnd);
            Map(table, 30, TextEditOp.SelectAll);
            Map(table, 31, TextEditOp.Cut);
            Map(table, 32, TextEditOp.Copy);
            Map(table, 33, TextEditOp.Paste);
            Map(table, 34, TextEditOp.Delete);
            Map(table, 35, TextEditOp.Backspace);
            Map(table, 36, TextEditOp.MoveLeft);
            Map(table, 37, TextEditOp.MoveRight);
            Map(table, 38, TextEditOp.MoveLineStart);
            Map(table, 39, TextEditOp.MoveLineEnd);
            Map(table, 40, TextEditOp.DeleteWordForward);
            Map(table, 41, TextEditOp.DeleteWordBack);
        }

        static void Map(Hashtable table, int keyText, TextEditOp operation)
        {
            Map(table, kKeyTexts[keyText], operation);
        }

        static void Map(Hashtable table, string key, TextEditOp operation)
        {
            table[Event.KeyboardEvent(key)] = operation;
        }

        // ---- Drawing ------------------------------------------------------------------------------------

        // Draws newText as the control's text with the selection, the
        // composition after the cursor, and the drop cursor; scrolls so the
        // cursor shows. The content's own text is kept.
        public void DrawCursor(string newText)
        {
            newText = newText ?? "";
            string kept = content.text;
            content.text = newText;
            ClampPos();
            string composition = GUINative.current.compositionString;
            bool composing = !string.IsNullOrEmpty(composition);
            if (composing)
                content.text = newText.Substring(0, cursorIndex) + composition + newText.Substring(selectIndex);

            graphicalCursorPos = style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content,
                                                              cursorIndex);
            float lineHeight = style.lineHeight;
            GUIUtility.textFieldCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + lineHeight);
            ScrollCursorIntoView(style.CalcSize(content), lineHeight);

            style.contentOffset = -scrollOffset;
            style.clipOffset = scrollOffset;
            if (composing)
                style.DrawWithTextSelection(position, content, controlID, cursorIndex,
                                            cursorIndex + composition.Length, true);
            else
                style.DrawWithTextSelection(position, content, controlID, cursorIndex, selectIndex);
            if (altCursorIndex != -1)
                style.DrawCursor(position, content, controlID, altCursorIndex);
            style.contentOffset = Vector2.zero;
            style.clipOffset = Vector2.zero;
            content.text = kept;
        }

        void ScrollCursorIntoView(Vector2 size, float lineHeight)
        {
            RectOffset padding = style.padding;
            Rect view = padding.Remove(position);
            Vector2 cursor = graphicalCursorPos;
            if (size.x < view.width)
                scrollOffset.x = 0;
            else
            {
                if (scrollOffset.x + view.width < cursor.x + 1)
                    scrollOffset.x = cursor.x - view.width;
                if (cursor.x < scrollOffset.x + padding.left)
                    scrollOffset.x = cursor.x - padding.left;
            }
            if (size.y < view.height)
                scrollOffset.y = 0;
            else
            {
                if (scrollOffset.y + view.height + padding.top < cursor.y + lineHeight)
                    scrollOffset.y = cursor.y - view.height - padding.top + lineHeight;
                if (cursor.y < scrollOffset.y + padding.top)
                    scrollOffset.y = cursor.y - padding.top;
            }
            if (scrollOffset.y > 0 && size.y - scrollOffset.y < view.height)
                scrollOffset.y = size.y - view.height - padding.top - padding.bottom;
            scrollOffset.y = Mathf.Max(scrollOffset.y, 0);
        }
    }
}

using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    public enum iPhoneKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    // What a keyboard opens with, read by the engine in place: the texts, then
    // the keyboard type and the four flags as 0 or 1.
    [StructLayout(LayoutKind.Sequential)]
    internal struct iPhoneKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string textPlaceholder;
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
    }

    // A script's on-screen keyboard. It holds its native record and frees it
    // when collected; every keyboard drives the one on screen.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class iPhoneKeyboard
    {
        IntPtr keyboardWrapper;

        iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                       bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments =
                new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = (uint)keyboardType;
            arguments.autocorrection = autocorrection ? 1u : 0u;
            arguments.multiline = multiline ? 1u : 0u;
            arguments.secure = secure ? 1u : 0u;
            arguments.alert = alert ? 1u : 0u;
            iPhoneKeyboard_InternalConstructorHelper(ref arguments);
        }

        // A keyboard made without a record (a test's) has nothing to free.
        ~iPhoneKeyboard()
        {
            if (keyboardWrapper != IntPtr.Zero)
                Destroy();
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static iPhoneKeyboard Open(string text)
        {
            return Open(text, iPhoneKeyboardType.Default, true, false, false, false, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void iPhoneKeyboard_InternalConstructorHelper(ref iPhoneKeyboard_InternalConstructorHelperArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool done
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool autorotateToPortrait
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToPortraitUpsideDown
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeLeft
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeRight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

using System.Globalization;
using KestromEngine;

namespace ScriptingTests
{
    // The device's input, keyboard and settings through their internal calls.
    public static class DeviceCalls
    {
        public static string Touches()
        {
            string text = iPhoneInput.touchCount.ToString(CultureInfo.InvariantCulture);
            for (int i = 0; i < iPhoneInput.touchCount; ++i)
            {
                iPhoneTouch touch = iPhoneInput.GetTouch(i);
                text += string.Format(CultureInfo.InvariantCulture, " [{0} {1},{2} {3} {4}]", touch.fingerId,
                                      touch.position.x, touch.position.y, touch.tapCount, touch.phase);
            }
            return text;
        }

        public static string TouchPastTheEnd()
        {
            try
            {
                iPhoneInput.GetTouch(iPhoneInput.touchCount);
                return "no exception";
            }
            catch (KestromException e)
            {
                return e.Message;
            }
        }

        public static object OpenKeyboard(string text)
        {
            return iPhoneKeyboard.Open(text, iPhoneKeyboardType.Default, true, false, true, false, "");
        }

        public static object OpenAlertKeyboard()
        {
            return iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, true, false, false, true, "name");
        }

        public static object OpenPlainKeyboard()
        {
            return iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, true, false, false);
        }

        public static string KeyboardState(object keyboard)
        {
            iPhoneKeyboard k = (iPhoneKeyboard)keyboard;
            return k.text + (k.done ? " done" : " open");
        }

        public static string Settings()
        {
            return iPhoneSettings.generation.ToString(CultureInfo.InvariantCulture) + " " +
                   iPhoneSettings.internetReachability.ToString(CultureInfo.InvariantCulture) + " " +
                   (iPhoneSettings.model.Length > 0 ? "model" : "no model");
        }
    }
}

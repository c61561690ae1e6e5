using System;
using System.Runtime.CompilerServices;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class StackTraceUtilityTests
    {
        // Runtime trace lines become "frame (at file:line)"; frames without a
        // known file lose their location; the runtime's own wrappers go.
        [TestCase("  at Game.Player.Update () [0x00012] in /proj/Assets/Player.cs:12 ",
                  "Game.Player.Update () (at /proj/Assets/Player.cs:12)\n")]
        [TestCase("at Game.Player.Jump (System.Single height) [0x00000] in C:\\proj\\Player.cs:7",
                  "Game.Player.Jump (System.Single height) (at C:/proj/Player.cs:7)\n")]
        [TestCase("at Game.Player.Update () [0x00000] in <filename unknown>:0", "Game.Player.Update ()\n")]
        [TestCase("at (wrapper managed-to-native) Game.Native.Call ()\n\n", "")]
        [TestCase("at Game.Player.Update () [0x0] in Assets/Player.cs:3\nat (wrapper native-to-managed) Game.Player.Update (Game.Player,System.Exception&)\n",
                  "Game.Player.Update () (at Assets/Player.cs:3)\n")]
        [TestCase("at Game.Player.Update () [0x0] in Assets/Player.cs:3\nKestromEngine.ScriptUpdateLoop:Run(Object[], Call[], Int32, Int32)\n",
                  "Game.Player.Update () (at Assets/Player.cs:3)\n")]
        [TestCase("at System.A.B () [0x0] in /mono/A.cs:1\nat System.C.D () [0x0] in /mono/C.cs:2\nat Game.E.F () [0x0] in Assets/E.cs:3",
                  "System.C.D ()\nGame.E.F () (at Assets/E.cs:3)\n")]
        public void PostprocessCleansEachLine(string raw, string expected)
        {
            Assert.AreEqual(expected, StackTraceUtility.PostprocessStacktrace(raw, true));
        }

        // nunit-console runs without source information: frames carry no file.
        [Test]
        public void TheCallersStackNamesTypeAndMethodWithParameterTypes()
        {
            StringAssert.StartsWith("KestromEngine.Tests.StackTraceUtilityTests:CallerWithParameter(Int32, String)\n",
                                    CallerWithParameter(1, "x"));
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static string CallerWithParameter(int number, string text)
        {
            return StackTraceUtility.ExtractStackTrace();
        }

        [Test]
        public void AnExceptionChainGivesTheInnermostMessageAndEveryTrace()
        {
            Exception caught = null;
            try
            {
                try { throw new ArgumentException("inner"); }
                catch (Exception inner) { throw new InvalidOperationException("outer", inner); }
            }
            catch (Exception outer) { caught = outer; }

            string message;
            string stackTrace;
            StackTraceUtility.ExtractStringFromExceptionInternal(caught, out message, out stackTrace);
            Assert.AreEqual("ArgumentException: inner", message);
            StringAssert.Contains("Rethrow as InvalidOperationException: outer", stackTrace);
            Assert.Throws<ArgumentException>(() => StackTraceUtility.ExtractStringFromExceptionInternal(null, out message, out stackTrace));
            Assert.Throws<ArgumentException>(() => StackTraceUtility.ExtractStringFromExceptionInternal("text", out message, out stackTrace));
        }
    }

    [TestFixture]
    public class SetupCoroutineTests
    {
        class Target
        {
            string Hidden() { return "hidden"; }
            public string Half(float value) { return (value / 2f).ToString(System.Globalization.CultureInfo.InvariantCulture); }
            static string Shared(string text) { return "shared " + text; }
        }

        [Test]
        public void InvokeMemberFindsNonPublicMethodsAndPassesNoArgumentForNull()
        {
            Assert.AreEqual("hidden", SetupCoroutine.InvokeMember(new Target(), "Hidden", null));
        }

        [Test]
        public void ReflectionConvertsTheArgument()
        {
            Assert.AreEqual("1.5", SetupCoroutine.InvokeMember(new Target(), "Half", 3));
            Assert.AreEqual("shared x", SetupCoroutine.InvokeStatic(typeof(Target), "Shared", "x"));
        }
    }
}

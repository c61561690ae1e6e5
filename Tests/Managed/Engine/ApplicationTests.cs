using System;
using System.Globalization;
using System.Reflection;
using System.Threading;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class ApplicationTests
    {
        static string Invocation(string name, params object[] args)
        {
            MethodInfo build = typeof(Application).GetMethod("BuildInvocationForArguments",
                                                             BindingFlags.NonPublic | BindingFlags.Static);
            return (string)build.Invoke(null, new object[] { name, args });
        }

        // Numbers keep their invariant form whatever the thread's culture.
        [Test]
        public void ExternalCallTextsUnderAGermanCulture()
        {
            CultureInfo previous = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            try
            {
                Assert.AreEqual("f();", Invocation("f"));
                Assert.AreEqual("f(1.5, 2.25, 7, null);", Invocation("f", 1.5f, 2.25, 7, null));
                Assert.AreEqual("f(\"a\\\"b\\\\c\\nd\", \"\\\"\", \"x\");", Invocation("f", "a\"b\\c\nd", '"', 'x'));
                Assert.AreEqual("f(new Array(1, \"two\", new Array()));",
                                Invocation("f", new object[] { new object[] { 1, "two", new int[0] } }));
                Assert.AreEqual("f(\"1,5\");", Invocation("f", new DecimalLike()));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = previous;
            }
        }

        // The engine reports the language as the device table's index.
        [Test]
        public void SystemLanguagesKeepTheDeviceTablesValues()
        {
            Assert.AreEqual(0, (int)SystemLanguage.Afrikaans);
            Assert.AreEqual(10, (int)SystemLanguage.English);
            Assert.AreEqual(15, (int)SystemLanguage.German);
            Assert.AreEqual(39, (int)SystemLanguage.Vietnamese);
            Assert.AreEqual(40, (int)SystemLanguage.Unknown);
            Assert.AreEqual(41, Enum.GetValues(typeof(SystemLanguage)).Length);
        }

        // Any other value goes as its text, quoted.
        class DecimalLike
        {
            public override string ToString() { return 1.5m.ToString(); }
        }
    }
}

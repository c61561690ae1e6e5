using System;
using System.Collections;
using System.Reflection;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    [TestFixture]
    public class WWWTests
    {
        static string[] Flatten(Hashtable headers)
        {
            MethodInfo flatten = typeof(WWW).GetMethod("FlattenedHeaders", BindingFlags.NonPublic | BindingFlags.Static);
            return (string[])flatten.Invoke(null, new object[] { headers });
        }

        [Test]
        public void HeadersFlattenToNamesAtEvenIndicesAndTheirValuesAfter()
        {
            Hashtable headers = new Hashtable();
            headers["Content-Type"] = "text/plain";
            headers["X-Count"] = 3;
            string[] fields = Flatten(headers);
            Assert.AreEqual(4, fields.Length);
            for (int i = 0; i < fields.Length; i += 2)
                Assert.AreEqual(headers[fields[i]].ToString(), fields[i + 1]);
            CollectionAssert.AreEquivalent(new[] { "Content-Type", "X-Count" }, new[] { fields[0], fields[2] });
        }

        [Test]
        public void NoTableGivesNoArrayAndAnEmptyOneAnEmptyArray()
        {
            Assert.IsNull(Flatten(null));
            Assert.AreEqual(0, Flatten(new Hashtable()).Length);
        }
    }
}

using System.Collections.Generic;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The kit's intrusive list: front insertion, removal under iterators and
    // the cursor, the iterator pool.
    [TestFixture]
    public class ZarnLinkedListTests : KitFakes
    {
        static ZarnListNode<string> Node(string value)
        {
            ZarnListNode<string> node = new ZarnListNode<string>();
            node.value = value;
            return node;
        }

        // The list "c b a" (a added first) and its nodes by name.
        static ZarnLinkedList<ZarnListNode<string>> ListOf(out Dictionary<string, ZarnListNode<string>> nodes)
        {
            ZarnLinkedList<ZarnListNode<string>> list = new ZarnLinkedList<ZarnListNode<string>>();
            nodes = new Dictionary<string, ZarnListNode<string>>();
            foreach (string name in new[] { "a", "b", "c" })
            {
                nodes[name] = Node(name);
                list.Add(nodes[name]);
            }
            return list;
        }

        static string Walk(ZarnLinkedList<ZarnListNode<string>> list)
        {
            string seen = "";
            for (ZarnListNode<string> n = list.Head; n != null; n = n.nextLink)
                seen += n.value;
            return seen;
        }

        [Test]
        public void AddingPutsInFrontAndRemovingRelinksBothWays()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            Assert.AreEqual("cba", Walk(list));
            Assert.IsTrue(list.Remove(n["b"]));
            Assert.AreEqual("ca", Walk(list));
            Assert.AreSame(n["c"], n["a"].prevLink);
            Assert.IsNull(n["b"].nextLink);
            Assert.IsNull(n["b"].prevLink);
            Assert.IsTrue(list.Remove(n["c"]));
            Assert.IsNull(n["a"].prevLink, "the new head has no predecessor");
            Assert.AreEqual(1, list.Count);
        }

        [Test]
        public void RemovingWhatIsNotInTheListChangesNothing()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            list.Remove(n["b"]);
            Assert.IsFalse(list.Remove(n["b"]), "removed twice");
            Assert.IsFalse(list.Remove(Node("x")));
            Assert.IsFalse(list.Remove(null));
            Assert.IsFalse(new ZarnLinkedList<ZarnListNode<string>>().Remove(n["b"]));
            Assert.AreEqual(2, list.Count);
            Assert.AreEqual("ca", Walk(list));
        }

        [Test]
        public void RemovingTheHeadMovesItsIteratorsToTheNextAndOthersToThePrevious()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            ZarnListIterator<ZarnListNode<string>> onHead = list.GetIterator();
            ZarnListIterator<ZarnListNode<string>> onMiddle = list.GetIterator();
            onMiddle.NextNoRelease();
            list.Remove(n["b"]);
            Assert.AreSame(n["c"], onMiddle.Current, "to the previous");
            Assert.IsTrue(onMiddle.NextNoRelease());
            Assert.AreSame(n["a"], onMiddle.Current, "its next step lands after the removed item");
            list.Remove(n["c"]);
            Assert.AreSame(n["a"], onHead.Current, "to the next");
            Assert.IsTrue(onHead.NextNoRelease());
            Assert.AreSame(n["a"], onHead.Current, "the new head is not passed over");
        }

        [Test]
        public void TheCursorSurvivesItsItemsRemovalAndItsSuccessors()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            string seen = "";
            Assert.IsTrue(list.Rewind());
            do
            {
                seen += list.Cursor.value;
                if (list.Cursor == n["c"])
                {
                    list.Remove(n["c"]);
                    list.Remove(n["b"]);
                }
            }
            while (list.MoveNext());
            Assert.AreEqual("ca", seen);
            Assert.IsFalse(new ZarnLinkedList<ZarnListNode<string>>().Rewind());
        }

        [Test]
        public void IteratorsGoBackToThePoolAtTheEndAndAreReused()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            ZarnListIterator<ZarnListNode<string>> first = list.GetIterator();
            int steps = 0;
            while (first.Next())
                ++steps;
            Assert.AreEqual(2, steps);
            Assert.IsTrue(first.Done);
            Assert.AreSame(first, list.GetIterator(), "released at the end, handed out again");
            Assert.AreNotSame(first, list.GetIterator(), "a handed-out one is not");
            Assert.IsTrue(new ZarnListIterator<ZarnListNode<string>>().Begin(new ZarnLinkedList<ZarnListNode<string>>()));
        }

        [Test]
        public void ClearingUnlinksEveryItem()
        {
            Dictionary<string, ZarnListNode<string>> n;
            ZarnLinkedList<ZarnListNode<string>> list = ListOf(out n);
            list.Clear();
            Assert.IsTrue(list.Empty);
            Assert.AreEqual(0, list.Count);
            foreach (ZarnListNode<string> node in n.Values)
                Assert.IsTrue(node.nextLink == null && node.prevLink == null, node.value);
        }
    }
}

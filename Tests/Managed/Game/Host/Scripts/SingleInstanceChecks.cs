using KestromEngine;

namespace GameTests
{
    // A single instance that counts its initialisations.
    public class CountedSingle : SingleInstanceBehaviour<CountedSingle>
    {
        public static int inits;

        public override void Init()
        {
            inits += 1;
        }
    }

    // Another component on a duplicate's game object.
    public class Companion : MonoBehaviour
    {
    }

    public static class SingleInstanceChecks
    {
        static CountedSingle s_First;
        static GameObject s_Second;
        static Companion s_Companion;

        // Two objects in a scene carry the type; the first one wakes first.
        public static string PlaceTwo()
        {
            Check check = new Check();
            CountedSingle.inits = 0;
            s_First = Check.Add<CountedSingle>(Check.Make("First"));
            s_Second = Check.Make("Second");
            s_Companion = Check.Add<Companion>(s_Second);
            Check.Add<CountedSingle>(s_Second);
            check.True(CountedSingle.Instance == s_First, "the first to wake is the instance");
            check.Equal(1, CountedSingle.inits, "inits");
            return check.Failures();
        }

        public static string SecondIsGoneWithItsCompanion()
        {
            Check check = new Check();
            check.True(s_Second == null, "the duplicate's game object is destroyed");
            check.True(s_Companion == null, "its other components go with it");
            check.True(s_First != null && CountedSingle.Instance == s_First, "the first stays the instance");
            check.Equal(1, CountedSingle.inits, "inits");
            return check.Failures();
        }

        // Instance before any scene object made one: a new object named after the type.
        public static string MadeOnDemand()
        {
            Check check = new Check();
            CountedSingle.inits = 0;
            check.True(!CountedSingle.HasInstance, "none at the start");
            CountedSingle made = CountedSingle.Instance;
            check.Equal("GameTests.CountedSingleSingleton", made.gameObject.name, "object name");
            check.Equal(1, CountedSingle.inits, "inits");
            check.Equal("SlowMotionSingleton", SlowMotion.InstanceName, "a game type's instance name");
            s_First = made;
            s_Second = Check.Make("Late");
            Check.Add<CountedSingle>(s_Second);
            check.True(CountedSingle.Instance == made, "a later scene copy does not take over");
            return check.Failures();
        }

        public static string LateCopyIsGone()
        {
            Check check = new Check();
            check.True(s_Second == null, "the late copy destroyed itself");
            check.Equal(1, CountedSingle.inits, "inits");
            return check.Failures();
        }

        public static string DestroyedInstanceIsMadeAgain()
        {
            Check check = new Check();
            CountedSingle.inits = 0;
            CountedSingle first = CountedSingle.Instance;
            Object.DestroyImmediate(first.gameObject);
            CountedSingle second = CountedSingle.Instance;
            check.True(second != null && second != first, "a fresh instance");
            check.Equal(2, CountedSingle.inits, "inits");
            return check.Failures();
        }
    }
}

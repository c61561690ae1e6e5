using KestromEngine;

namespace ScriptingTests
{
    // Recursion through the engine to the depth the caller gives: each level
    // is a SendMessage to the same object, so it holds the engine's and the
    // runtime's frames as well as the script's.
    public class RecursesTo : MonoBehaviour
    {
        public static int s_Ran;

        void Down(int levels)
        {
            ++s_Ran;
            if (levels > 1)
                gameObject.SendMessage("Down", levels - 1);
        }
    }

    public static class StackGuardCalls
    {
        // Asks for that many levels on the object's RecursesTo: how many ran.
        public static int Recurse(GameObject gameObject, int levels)
        {
            RecursesTo.s_Ran = 0;
            gameObject.SendMessage("Down", levels);
            return RecursesTo.s_Ran;
        }
    }
}

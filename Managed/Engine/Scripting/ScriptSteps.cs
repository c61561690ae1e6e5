using System.Collections;
using System.Threading;

namespace KestromEngine
{
    // The steps the engine calls from native code outside the update loop.
    // A script that aborts the main thread (Thread.CurrentThread.Abort())
    // would otherwise end the player: the runtime raises an abort again at
    // the end of every handler, the native-callable wrapper's own included,
    // and ends the thread once the abort reaches native code. Taken back
    // inside the handler here, the abort leaves as an ordinary exception,
    // which the engine logs like any other a script throws.
    internal static class ScriptSteps
    {
        static bool MoveNext(IEnumerator enumerator)
        {
            try
            {
                return enumerator.MoveNext();
            }
            catch (ThreadAbortException)
            {
                Thread.ResetAbort();
                throw;
            }
        }

        // A script's parameterless callback outside the update loop.
        static void Call(ScriptUpdateLoop.Call call, Object target)
        {
            try
            {
                call(target);
            }
            catch (ThreadAbortException)
            {
                Thread.ResetAbort();
                throw;
            }
        }

        static object Current(IEnumerator enumerator)
        {
            try
            {
                return enumerator.Current;
            }
            catch (ThreadAbortException)
            {
                Thread.ResetAbort();
                throw;
            }
        }
    }
}

using System;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // One bucket of a behaviour manager's pass over script components, run
    // from here in one loop: the engine enters managed code once per bucket
    // instead of once per script. The engine keeps the arrays in the bucket's
    // order and in step: a target whose component left the bucket is null,
    // and a target without call (its Start has not run yet, or the engine
    // cannot call it directly) goes back through the engine's per-call path.
    internal static class ScriptUpdateLoop
    {
        // A script's parameterless callback, called on the target.
        internal delegate void Call(Object target);

        static void Run(Object[] targets, Call[] calls, int count, int pass)
        {
            // A handler around each call would slow every call down: the
            // handler sits out here, and the loop goes on after the entry
            // that threw.
            int position = 0;
            Object current = null;
            while (position < count)
            {
                try
                {
                    RunFrom(targets, calls, count, pass, ref position, ref current);
                }
                catch (Exception exception)
                {
                    LogException(exception, current.GetInstanceID());
                    ++position;
                }
            }
        }

        // position and current name the entry being called.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void RunFrom(Object[] targets, Call[] calls, int count, int pass, ref int position, ref Object current)
        {
            for (int i = position; i < count; ++i)
            {
                Object target = targets[i];
                // Left the bucket (disabled, deactivated, destroyed), or its
                // native object is gone.
                if ((object)target == null || target.cachedPtr == IntPtr.Zero)
                    continue;
                position = i;
                current = target;
                Call call = calls[i];
                if (call != null)
                    call(target);
                else
                    CallThroughEngine(target, pass);
            }
            position = count;
        }

        // The direct call of a script's method: the engine makes one per
        // method, once, and pairs it only with instances of the script class
        // the method was found for (it skips the type check of a cast).
        static Call CreateCall(MethodInfo method)
        {
            DynamicMethod call = new DynamicMethod(method.Name, null, new Type[] { typeof(Object) }, method.DeclaringType, true);
            ILGenerator code = call.GetILGenerator();
            code.Emit(OpCodes.Ldarg_0);
            code.Emit(OpCodes.Call, method);
            code.Emit(OpCodes.Ret);
            return (Call)call.CreateDelegate(typeof(Call));
        }

        // The engine's per-call path (Start first when it is due); it logs what the script throws.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallThroughEngine(Object target, int pass);

        // Logged against the component as the engine logs a script's exception.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void LogException(Exception exception, int instanceID);
    }
}

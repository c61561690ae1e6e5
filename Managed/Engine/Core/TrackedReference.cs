using System;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The handle of an engine record that is not an engine object (an
    // animation state). The engine writes the record's address into ptr and
    // zero once the record is gone.
    [StructLayout(LayoutKind.Sequential)]
    public class TrackedReference
    {
#pragma warning disable 649
        internal IntPtr ptr;
#pragma warning restore 649

        protected TrackedReference()
        {
        }

        // A null handle and a handle whose record is gone are equal.
        public static bool operator ==(TrackedReference x, TrackedReference y)
        {
            object xObject = x;
            object yObject = y;
            if (xObject == null && yObject == null)
                return true;
            if (yObject == null)
                return x.ptr == IntPtr.Zero;
            if (xObject == null)
                return y.ptr == IntPtr.Zero;
            return x.ptr == y.ptr;
        }

        public static bool operator !=(TrackedReference x, TrackedReference y)
        {
            return !(x == y);
        }

        public override bool Equals(object o)
        {
            return (o as TrackedReference) == this;
        }

        // The address's low 32 bits: a 64-bit address does not fit an int.
        public override int GetHashCode()
        {
            return unchecked((int)ptr.ToInt64());
        }
    }
}

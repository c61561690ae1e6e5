using System;

namespace KestromEngine
{
    // Raised by the engine when it refuses an operation a script asked for.
    public class KestromException : Exception
    {
        public KestromException()
        {
        }

        public KestromException(string message) : base(message)
        {
        }

        public KestromException(string message, Exception innerException) : base(message, innerException)
        {
        }
    }
}

using KestromEngine;

namespace GameTests
{
    // A test bundle's first-level probe that stays across level loads and
    // counts the errors logged while it lives (its own failed checks among them).
    public class KeptProbe : MonoBehaviour
    {
        protected int errors;

        protected void KeepAndCountErrors()
        {
            Application.RegisterLogCallback(CountErrors);
            DontDestroyOnLoad(gameObject);
        }

        void CountErrors(string condition, string stackTrace, LogType type)
        {
            if (type == LogType.Error || type == LogType.Exception || type == LogType.Assert)
                ++errors;
        }
    }
}

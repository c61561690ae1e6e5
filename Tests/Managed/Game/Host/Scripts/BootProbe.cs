using KestromEngine;

namespace GameTests
{
    // The game test bundle's first level: checks what the content generator
    // placed (a prefab with its named children and a field set on it,
    // repeated objects, tags, layers and the settings), then loads "Boot" and
    // reports that it arrived with the number of errors logged meanwhile.
    // The player's output carries the reports; a failed check is one of
    // those errors.
    public class BootProbe : MonoBehaviour
    {
        public FlipbookAnimator book;
        public int markers;
        public ResultsPanel results;
        // The test prefab of a grabbable item (nothing in the game places one).
        public Grabbable grabbable;

        int m_Errors;

        void Awake()
        {
            Application.RegisterLogCallback(CountErrors);
        }

        void CountErrors(string condition, string stackTrace, LogType type)
        {
            if (type == LogType.Error || type == LogType.Exception || type == LogType.Assert)
                ++m_Errors;
        }

        void Start()
        {
            DontDestroyOnLoad(gameObject);
            Expect(book != null, "the book's animator is linked");
            if (book != null)
            {
                Expect(book.columns == 5 && book.rows == 20, "the prefab's fields are set per copy");
                Transform quad = book.transform.Find(GameNames.FlipbookFrameChild + "/" + GameNames.FlipbookQuadChild);
                Expect(quad != null && quad.renderer != null, "the book has its named frame and quad");
                Expect(book.gameObject.layer == GameNames.MenuLayer, "the book is on the menu layer");
            }
            for (int i = 0; i < markers; ++i)
            {
                GameObject marker = GameObject.Find("Marker " + i);
                Expect(marker != null && marker.CompareTag(GameNames.PlayCameraTag), "marker " + i + " is placed and tagged");
                if (marker != null)
                    Expect(Mathf.Abs(marker.transform.position.x - 2.0f * i) < 1e-5f, "marker " + i + " is repeated along x");
            }
            ExpectResults();
            ExpectGrabbable();
            Expect(Physics.gravity.y == -9.81f, "gravity is -9.81");
            Debug.Log("boot probe: loading " + GameNames.BootLevel);
            Application.LoadLevel(GameNames.BootLevel);
        }

        bool m_FixedStepSeen;

        void FixedUpdate()
        {
            if (m_FixedStepSeen)
                return;
            m_FixedStepSeen = true;
            Expect(Mathf.Abs(Time.deltaTime - 0.02f) < 1e-6f, "the fixed step is 0.02 s");
            Debug.Log("boot probe: fixed step " + Time.deltaTime.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }

        void OnLevelWasLoaded(int level)
        {
            Debug.Log("boot probe: " + Application.loadedLevelName + " loaded as level " + level + ", " + m_Errors +
                      " errors logged");
        }

        // The results panel: its six counters with their texts in the results
        // font, the badge wired with both mesh sets, waiting above the screen.
        void ExpectResults()
        {
            Expect(results != null && results.tierBadge != null, "the results panel and its badge are linked");
            if (results == null || results.tierBadge == null)
                return;
            foreach (CounterDisplay counter in results.counters)
            {
                Transform value = counter != null ? counter.transform.Find(GameNames.CounterValueChild) : null;
                SpriteText text = value != null ? value.GetComponent<SpriteText>() : null;
                Expect(text != null && text.font != null, "a results counter has its value text in the results font");
            }
            Expect(results.tierBadge.tierMeshes[0] != null && results.tierBadge.altTierMeshes[6] != null,
                   "the badge has both mesh sets");
            Expect(results.transform.localPosition.y == ResultsPanel.WaitingHeight, "the panel waits above the screen");
        }

        // Placed at z 3, woken onto the x-y plane, with its body, joint and marker child.
        void ExpectGrabbable()
        {
            Expect(grabbable != null, "the grabbable item is linked");
            if (grabbable == null)
                return;
            Expect(grabbable.transform.position.z == 0.0f, "the grabbable item woke onto the x-y plane");
            Expect(grabbable.rigidbody != null && grabbable.GetComponent<ConfigurableJoint>() != null &&
                       grabbable.collider != null && !grabbable.collider.isTrigger,
                   "the grabbable item is free: a body, a joint and a solid collider");
            Expect(grabbable.transform.Find(GameNames.TriggerChild) != null, "the grabbable item has its marker child");
        }

        static void Expect(bool condition, string what)
        {
            if (!condition)
                Debug.LogError("boot probe failed: " + what);
        }
    }
}

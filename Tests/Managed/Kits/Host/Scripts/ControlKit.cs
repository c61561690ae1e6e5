using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // A sprite control that records what its label tells it ("U" a collider
    // refit, "M" a measure of its outer edges) and every record it is given,
    // then does what the base does.
    public class RecordingSpriteControl : SpriteControlBase
    {
        public TextureAnimDef[] stateDefs = new TextureAnimDef[0];
        [NonSerialized] public ZarnTransitionList[] transitionLists;
        [NonSerialized] public List<POINTER_INFO> heard = new List<POINTER_INFO>();

        public override TextureAnimDef[] States
        {
            get { return stateDefs; }
            set { stateDefs = value; }
        }

        public override ZarnTransitionList[] Transitions
        {
            get { return transitionLists; }
            set { transitionLists = value; }
        }

        public override void UpdateCollider()
        {
            Callbacks.Add("U");
            base.UpdateCollider();
        }

        public override void MeasureOuterEdges()
        {
            Callbacks.Add("M");
            base.MeasureOuterEdges();
        }

        public override void ProcessInput(ref POINTER_INFO ptr)
        {
            heard.Add(ptr);
            base.ProcessInput(ref ptr);
        }

        // The events heard, as "PRESS DRAG ...".
        public string Events()
        {
            StringBuilder events = new StringBuilder();
            foreach (POINTER_INFO ptr in heard)
                events.Append(events.Length > 0 ? " " : "").Append(ptr.eventType);
            return events.ToString();
        }
    }

    // A non-sprite control that records its collider refits and its records.
    public class RecordingUIControl : UIControlBase
    {
        [NonSerialized] public ZarnTransitionList[] transitionLists;
        [NonSerialized] public List<POINTER_INFO> heard = new List<POINTER_INFO>();

        public override void UpdateCollider()
        {
            Callbacks.Add("UI.U");
            base.UpdateCollider();
        }

        public override void HandleInput(POINTER_INFO ptr)
        {
            heard.Add(ptr);
            base.HandleInput(ptr);
        }

        public override string[] GetStateNames()
        {
            return new[] { "Normal", "Disabled" };
        }

        public override ZarnTransitionList GetTransitions(int stateIndex)
        {
            return transitionLists != null && stateIndex >= 0 && stateIndex < transitionLists.Length
                       ? transitionLists[stateIndex]
                       : null;
        }

        public override ZarnTransitionList[] Transitions
        {
            get { return transitionLists; }
            set { transitionLists = value; }
        }
    }

    // A text-taking control: it accepts the focus and writes down what the
    // input manager asks of it ("begin", "apply:<text>", "commit", "lose").
    public class FocusControl : RecordingSpriteControl, IKeyFocusable
    {
        [NonSerialized] public bool secure;
        [NonSerialized] public string content = "";
        [NonSerialized] public List<string> calls = new List<string>();
        // Set to make the control drop the focus while it applies text.
        [NonSerialized] public bool dropFocusOnApply;

        public override bool AcceptsFocus()
        {
            return true;
        }

        public void LoseFocus()
        {
            calls.Add("lose");
        }

        public string ApplyKeyboardText(string value, ref int caret)
        {
            calls.Add("apply:" + value);
            content = value;
            if (dropFocusOnApply)
                UIInputManager.Instance.FocusObject = null;
            return value;
        }

        public string BeginKeyboardInput(ref KEYBOARD_INFO info)
        {
            calls.Add("begin");
            info.secureEntry = secure;
            info.caret = content.Length;
            return content;
        }

        public void CommitKeyboardInput()
        {
            calls.Add("commit");
        }

        public void SetCommitHandler(KeyFocusHandler handler)
        {
        }

        public string Content { get { return content; } }

        public string Calls()
        {
            return string.Join(" ", calls.ToArray());
        }
    }

    // A container that records the children that join and leave it and the
    // records its children forward.
    public class RecordingContainer : MonoBehaviour, IUIContainer
    {
        [NonSerialized] public List<string> children = new List<string>();
        [NonSerialized] public List<POINTER_INFO> heard = new List<POINTER_INFO>();
        [NonSerialized] public IUIContainer container;

        public void AddChild(GameObject child)
        {
            children.Add("+" + child.name);
        }

        public void RemoveChild(GameObject child)
        {
            children.Add("-" + child.name);
        }

        public bool ControlEnabled { get { return true; } set { } }
        public IUIContainer Container { get { return container; } set { container = value; } }

        public bool ClaimContainer(IUIContainer candidate)
        {
            return false;
        }

        public bool AcceptsFocus()
        {
            return false;
        }

        public void HandleInput(POINTER_INFO ptr)
        {
            heard.Add(ptr);
        }

        public void SetInputHook(PointerRefHandler hook)
        {
        }

        public void SetChangedHandler(ValueChangedHandler handler)
        {
        }
    }

    // A component whose method listens to the input manager.
    public class ListenerOwner : MonoBehaviour
    {
        [NonSerialized] public int heard;

        public void Hear(POINTER_INFO ptr)
        {
            ++heard;
        }
    }

    public static class ControlKit
    {
        // A started sprite control of that size at the place, with a trigger
        // box fitted to its quad by AddCollider.
        public static T Control<T>(string name, Vector3 place, float size) where T : SpriteControlBase
        {
            GameObject owner = Check.Make(name, false);
            T control = Check.Add<T>(owner);
            control.width = size;
            control.height = size;
            control.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            owner.transform.position = place;
            owner.active = true;
            control.AddCollider();
            return control;
        }

        // A woken input manager of the mode seeing through the cameras given.
        public static UIInputManager Manager(INPUT_MODE mode, params Camera[] cameras)
        {
            GameObject owner = Check.Make("Input", false);
            UIInputManager manager = Check.Add<UIInputManager>(owner);
            manager.inputMode = mode;
            manager.cameras = new CameraRaySettings[cameras.Length];
            for (int i = 0; i < cameras.Length; ++i)
            {
                manager.cameras[i] = new CameraRaySettings();
                manager.cameras[i].camera = cameras[i];
            }
            owner.active = true;
            return manager;
        }
    }
}

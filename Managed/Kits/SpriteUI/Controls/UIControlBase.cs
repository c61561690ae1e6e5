using KestromEngine;

// The base of the controls that are not sprites themselves, so far the part
// a text label talks to: the flag that the collider encloses the label, and
// the refit. Labels, input, containers and copying join this class here,
// with the controls that use them.
public abstract class UIControlBase : MonoBehaviour
{
    [System.NonSerialized] public SpriteText label;
    // The collider also encloses the label.
    public bool labelInCollider;

    // Fits the box collider to the label and makes it a trigger; nothing
    // without a box collider or a label.
    public virtual void UpdateCollider()
    {
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null || label == null)
            return;
        Vector3 topLeft = transform.InverseTransformPoint(label.transform.TransformPoint(label.GetTopLeft()));
        Vector3 bottomRight = transform.InverseTransformPoint(label.transform.TransformPoint(label.GetBottomRight()));
        Vector3 min = new Vector3(Mathf.Min(topLeft.x, bottomRight.x), Mathf.Min(topLeft.y, bottomRight.y), 0f);
        Vector3 max = new Vector3(Mathf.Max(topLeft.x, bottomRight.x), Mathf.Max(topLeft.y, bottomRight.y), 0f);
        Vector3 size = max - min;
        box.size = size;
        box.center = min + size * 0.5f;
        box.isTrigger = true;
    }
}

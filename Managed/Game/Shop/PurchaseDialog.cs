using System.Collections;
using KestromEngine;

// The shop's dialog: slides up with a record's picture, texts and price and
// the buy button, slides down for the next record; Show with no record
// hides it. A request while it moves is dropped.
public class PurchaseDialog : SingleInstanceBehaviour<PurchaseDialog>
{
    public SpriteText titleText;
    public SpriteText lineText;
    public SpriteText levelText;
    public SpriteText detailText;
    public SpriteText priceText;
    public Renderer levelIcon;
    public Transform icon;
    public Transform spare;
    public MenuActionBase buyButton;
    public MenuActionBase closeButton;
    public Vector3 restPosition;
    public bool hidden;
    public bool busy;
    public Vector3 anchorPosition;

    [Unbuilt("6.165")]
    public override void Init() { }

    [Unbuilt("6.165")]
    public void Show(ShopRecord record, Transform anchor) { }

    [Unbuilt("6.165")]
    public void CopyIcon(Transform source) { }

    public Vector3 GetAnchorPosition() { return anchorPosition; }
    public void SetAnchorPosition(Vector3 position) { anchorPosition = position; }

    [Unbuilt("6.165")]
    IEnumerator SlideOut() { yield break; }

    [Unbuilt("6.165")]
    IEnumerator SlideIn() { yield break; }

    [Unbuilt("6.165")]
    IEnumerator ShowRoutine(ShopRecord record, Transform anchor) { yield break; }
}

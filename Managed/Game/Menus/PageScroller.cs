using KestromEngine;

// Slides a row of pages sideways, 30 units a page, toward the selected one.
public class PageScroller : SingleInstanceBehaviour<PageScroller>
{
    public int page;
    public int pageCount = 3;

    [Unbuilt("6.181")]
    public override void Init() { }

    [Unbuilt("6.181")]
    public void NextPage() { }

    [Unbuilt("6.181")]
    public void PreviousPage() { }

    [Unbuilt("6.181")]
    void Update() { }
}

using KestromEngine;

// Slides a row of pages sideways, 30 units a page, toward the selected one.
public class PageScroller : SingleInstanceBehaviour<PageScroller>
{
    public int page;
    public int pageCount = 3;

    const float PageWidth = 30.0f;
    const float Speed = 8.0f;
    const int NextSound = 2;
    const int PreviousSound = 3;

    public override void Init()
    {
        Vector3 p = transform.position;
        transform.position = new Vector3(0.0f, p.y, p.z);
    }

    // From the last page back to the first.
    public void NextPage()
    {
        SoundBank.Instance.PlaySound(NextSound);
        page = (page + 1) % pageCount;
    }

    // Stops at the first page.
    public void PreviousPage()
    {
        SoundBank.Instance.PlaySound(PreviousSound);
        page = Mathf.Max(0, page - 1);
    }

    // The lerp factor is clamped: a long frame lands on the page at once.
    void Update()
    {
        Vector3 p = transform.position;
        float x = Mathf.Lerp(p.x, -page * PageWidth, Speed * Time.deltaTime);
        transform.position = new Vector3(x, p.y, p.z);
    }
}

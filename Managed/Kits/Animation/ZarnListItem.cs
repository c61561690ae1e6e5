// An item of the kits' intrusive lists: the links live in the item, so
// moving an item between lists allocates nothing. Sprites, batched sprite
// meshes, animations and list nodes implement it.
public interface ZarnListItem
{
    ZarnListItem prev { get; set; }
    ZarnListItem next { get; set; }
}

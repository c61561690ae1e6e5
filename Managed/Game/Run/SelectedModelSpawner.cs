using KestromEngine;

// At scene start, places the character model the player selected and the
// prefab of the saved world.
public class SelectedModelSpawner : SingleInstanceBehaviour<SelectedModelSpawner>
{
    public GameObject[] models;
    public GameObject[] worlds;
    public GameObject spawnedModel;

    [Unbuilt("6.181")]
    void Start() { }

    [Unbuilt("6.181")]
    public void Spawn() { }

    public GameObject GetSpawnedModel()
    {
        return spawnedModel;
    }
}

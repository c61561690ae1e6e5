using KestromEngine;

// At scene start, places the character model the player selected and the
// prefab of the saved world.
public class SelectedModelSpawner : SingleInstanceBehaviour<SelectedModelSpawner>
{
    public GameObject[] models;
    public GameObject[] worlds;
    public GameObject spawnedModel;

    static readonly Vector3 s_WorldPosition = new Vector3(100.0f, 100.0f, 100.0f);

    void Start()
    {
        Spawn();
    }

    // The selected model at the spawner, the saved world's prefab far from
    // play. The run controller's body is set here, before anything reads it.
    public void Spawn()
    {
        int k = PlayerProgress.Instance.GetCounterA();
        if (models != null && models.Length > 0)
        {
            k = StoredChoice.InRange(k, models.Length);
            spawnedModel = (GameObject)Instantiate(models[k], Vector3.zero, Quaternion.identity);
            spawnedModel.transform.position = transform.position;
            // A level keeps its prefabs inactive: the copies wake here.
            spawnedModel.SetActiveRecursively(true);
            RunController.Instance.body = spawnedModel.GetComponent<FlyingBody>();
        }
        if (worlds != null && worlds.Length > 0)
        {
            int w = StoredChoice.InRange(PlayerProgress.Instance.GetSavedLevel(), worlds.Length);
            GameObject world = (GameObject)Instantiate(worlds[w], s_WorldPosition, Quaternion.identity);
            world.SetActiveRecursively(true);
        }
        GameAnalytics.Instance.logChoiceD((ModelItem)k);
    }

    public GameObject GetSpawnedModel()
    {
        return spawnedModel;
    }
}

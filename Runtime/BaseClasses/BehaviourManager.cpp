#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{

BehaviourBatchFactory s_BatchFactory = nullptr;

// Every manager alive, so that a new factory reaches their buckets.
std::vector<BaseBehaviourManager*>& GetLiveManagers()
{
    static std::vector<BaseBehaviourManager*> s_Managers;
    return s_Managers;
}

BaseBehaviourManager* s_BehaviourManager = nullptr;
BaseBehaviourManager* s_FixedBehaviourManager = nullptr;
BaseBehaviourManager* s_LateBehaviourManager = nullptr;
BaseBehaviourManager* s_UpdateManager = nullptr;

// Walks a bucket's active list while behaviours come and go. Its own head
// takes over every node still to run; each node is moved back to the end of
// the active list just before it runs. Whatever is unlinked meanwhile -
// before its turn from this list, after it from the active list - simply
// drops out, and what is added goes to the pending list.
class SafeIterator
{
public:
    explicit SafeIterator(BehaviourList& source) : m_Source(source), m_Current(nullptr)
    {
        m_Remaining.swap(source);
    }
    ~SafeIterator() { m_Remaining.clear(); }
    SafeIterator(const SafeIterator&) = delete;
    SafeIterator& operator=(const SafeIterator&) = delete;

    bool Next()
    {
        if (m_Remaining.empty())
        {
            m_Current = nullptr;
            return false;
        }
        m_Current = &m_Remaining.front();
        m_Source.push_back(*m_Current);
        return true;
    }

    Behaviour& GetCurrent() const { return **m_Current; }

private:
    BehaviourList m_Remaining;
    BehaviourList& m_Source;
    BehaviourListNode* m_Current;
};

BaseBehaviourManager& Checked(BaseBehaviourManager* manager)
{
    Assert(manager != nullptr);
    return *manager;
}

} // namespace

BaseBehaviourManager::BaseBehaviourManager()
{
    GetLiveManagers().push_back(this);
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    std::vector<BaseBehaviourManager*>& managers = GetLiveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    DropBatches();
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second.active.clear();
        it->second.pending.clear();
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // A node moving out of an active list leaves it as a removal would.
    if (node.IsInList())
        ++m_Removals;
    m_Lists[executionOrder].pending.push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    if (node.IsInList())
        ++m_Removals;
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        Bucket& bucket = it->second;
        if (bucket.pending.empty())
            continue;
        bucket.active.append(bucket.pending);
        bucket.joined = true;
    }
}

void BaseBehaviourManager::DropBatches()
{
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second.batch.reset();
        it->second.joined = true;
    }
}

bool BaseBehaviourManager::RunAsBatch(Bucket& bucket, BehaviourPass pass)
{
    if (s_BatchFactory == nullptr)
        return false;
    if (!bucket.batch)
    {
        bucket.batch.reset(s_BatchFactory(pass));
        if (!bucket.batch)
            return false;
        bucket.joined = true;
    }
    bool changed = bucket.joined || bucket.removalsSeen != m_Removals;
    bucket.joined = false;
    bucket.removalsSeen = m_Removals;
    return bucket.batch->Run(bucket.active, changed);
}

template <void (Behaviour::*Operation)()>
void BaseBehaviourManager::CommonUpdate(BehaviourPass pass)
{
    IntegrateLists();
    // Map iterators stay valid when a behaviour makes a new bucket; a bucket
    // made ahead of the current one is reached with an empty active list.
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        if (it->second.active.empty() || RunAsBatch(it->second, pass))
            continue;
        SafeIterator iterator(it->second.active);
        while (iterator.Next())
            (iterator.GetCurrent().*Operation)();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>(kBehaviourUpdatePass);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>(kBehaviourFixedUpdatePass);
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>(kBehaviourLateUpdatePass);
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>(kBehaviourUpdatePass);
}

void SetBehaviourBatchFactory(BehaviourBatchFactory factory)
{
    s_BatchFactory = factory;
    for (BaseBehaviourManager* manager : GetLiveManagers())
        manager->DropBatches();
}

void CreateBehaviourManagers()
{
    s_BehaviourManager = new BehaviourManager();
    s_FixedBehaviourManager = new FixedBehaviourManager();
    s_LateBehaviourManager = new LateBehaviourManager();
    s_UpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    s_BehaviourManager = nullptr;
    delete s_FixedBehaviourManager;
    s_FixedBehaviourManager = nullptr;
    delete s_LateBehaviourManager;
    s_LateBehaviourManager = nullptr;
    delete s_UpdateManager;
    s_UpdateManager = nullptr;
}

BaseBehaviourManager& GetBehaviourManager()
{
    return Checked(s_BehaviourManager);
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    return Checked(s_FixedBehaviourManager);
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    return Checked(s_LateBehaviourManager);
}

BaseBehaviourManager& GetUpdateManager()
{
    return Checked(s_UpdateManager);
}

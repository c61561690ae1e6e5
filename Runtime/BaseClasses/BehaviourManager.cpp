#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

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

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second.active.clear();
        it->second.pending.clear();
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    m_Lists[executionOrder].pending.push_back(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second.active.append(it->second.pending);
}

template <void (Behaviour::*Operation)()>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    // Map iterators stay valid when a behaviour makes a new bucket; a bucket
    // made ahead of the current one is reached with an empty active list.
    for (BucketMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        SafeIterator iterator(it->second.active);
        while (iterator.Next())
            (iterator.GetCurrent().*Operation)();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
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

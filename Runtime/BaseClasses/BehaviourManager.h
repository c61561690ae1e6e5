#pragma once
// The four behaviour managers run one per-frame pass each: Update,
// FixedUpdate (every fixed step), LateUpdate, and a second Update pass later
// in the frame (UpdateManager). Each keeps its behaviours in buckets by
// execution order, lowest first; a bucket holds an active list and a pending
// list of list nodes that live inside the behaviours.
//
// During a pass behaviours may be added, removed, enabled, disabled and
// destroyed, their own or others: an added one waits in a pending list for
// the next pass, a removed one is simply unlinked from whatever list holds
// it. A pass allocates nothing. Main thread only.

#include "Runtime/Utilities/LinkedList.h"

#include <map>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;
typedef List<Behaviour> BehaviourList;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() {}
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass over every bucket in ascending execution order.
    virtual void Update() = 0;

    // Into the pending list of the execution order's bucket (made on first use);
    // a node linked elsewhere moves.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Unlinks the node from any list, also the one of a pass in progress.
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // Appends every bucket's pending nodes to its active list, in order.
    void IntegrateLists();

protected:
    // The pass of every manager; only the called operation differs.
    template <void (Behaviour::*Operation)()>
    void CommonUpdate();

private:
    // Buckets never move once made (map nodes are stable): nodes point at their heads.
    struct Bucket
    {
        BehaviourList active;
        BehaviourList pending;
    };
    typedef std::map<int, Bucket> BucketMap;

    BucketMap m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A second Update pass later in the frame.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Behaviour's class callbacks make and delete the four, in this order.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();

// Valid between Behaviour's class initialisation and cleanup.
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();

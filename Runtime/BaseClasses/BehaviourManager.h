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
#include <memory>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;
typedef List<Behaviour> BehaviourList;

// Which callback a manager's pass makes (the UpdateManager's is Update too).
enum BehaviourPass
{
    kBehaviourUpdatePass,
    kBehaviourFixedUpdatePass,
    kBehaviourLateUpdatePass,
    kBehaviourPassCount
};

// Runs one bucket's pass in one go where the per-call loop would cost too
// much: the scripting layer runs a bucket of script components as one managed
// loop. A batch keeps its own picture of the bucket and must honour the
// manager's rules (order, nodes that leave during the pass drop out, nodes
// that join wait for the next pass); what it cannot honour it declines.
class BehaviourBatch
{
public:
    virtual ~BehaviourBatch() {}
    // One pass over the bucket's active list, which the batch leaves as it is.
    // changed: nodes joined the bucket or left it through the manager since
    // the last call. False leaves the pass to the manager's per-call loop.
    virtual bool Run(BehaviourList& active, bool changed) = 0;
};

// Makes the batch of a new bucket; null for none.
typedef BehaviourBatch* (*BehaviourBatchFactory)(BehaviourPass pass);
// Installed by the scripting runtime as it starts, removed (null) before it
// stops; every manager drops the batches it has either way.
void SetBehaviourBatchFactory(BehaviourBatchFactory factory);

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass over every bucket in ascending execution order.
    virtual void Update() = 0;

    // Into the pending list of the execution order's bucket (made on first use);
    // a node linked elsewhere moves.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Unlinks the node from any list, also the one of a pass in progress.
    void RemoveBehaviour(BehaviourListNode& node);
    // Appends every bucket's pending nodes to its active list, in order.
    void IntegrateLists();
    // Drops every bucket's batch (the factory changed).
    void DropBatches();

protected:
    // The pass of every manager; only the called operation differs.
    template <void (Behaviour::*Operation)()>
    void CommonUpdate(BehaviourPass pass);

private:
    // Buckets never move once made (map nodes are stable): nodes point at their heads.
    struct Bucket
    {
        BehaviourList active;
        BehaviourList pending;
        std::unique_ptr<BehaviourBatch> batch;
        // Whether the batch was told of the nodes that joined, and of the
        // removals through the manager up to which count.
        bool joined = true;
        unsigned removalsSeen = 0;
    };
    typedef std::map<int, Bucket> BucketMap;

    bool RunAsBatch(Bucket& bucket, BehaviourPass pass);

    BucketMap m_Lists;
    // Removals through the manager, of any bucket: a batch that has seen
    // fewer rebuilds its picture.
    unsigned m_Removals = 0;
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

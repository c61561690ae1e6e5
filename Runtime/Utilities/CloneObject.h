#pragma once
// Run-time copies of engine objects. Cloning a game object, or a component of
// one, copies the whole hierarchy below the game object's Transform: every
// game object, component and transform link. References between copied
// objects are moved onto the copies; references to anything else (meshes,
// materials, script assets) keep pointing at the shared objects, and the
// copied root transform becomes a root. Any other object is copied alone.
//
// Copying is two phases so that a caller may touch the copies before they
// wake (the network layer names and places them first): CloneObject makes
// them, AwakeAndActivateClonedObjects wakes them, both over the same table.
// Main thread only.

#include "Runtime/Serialize/TransferUtility.h"

class Object;
struct Quaternionf;
struct Vector3f;

// Fills table with (source ID, copy ID), sorted by the source ID, and returns
// the copy of source, or null when some collected object's class cannot be
// produced (logged; nothing is left behind then and table is empty). The
// copies keep the source names and are not woken yet; copied game objects
// are marked active whatever their sources were.
Object* CloneObject(Object& source, InstanceIDRemapTable& table);

// Clears the copies' hide flags and wakes them all in the awake queue's
// class order with kAwakeFromCopy.
void AwakeAndActivateClonedObjects(const InstanceIDRemapTable& table);
// The same, then copy found again by its instance ID: the copies' scripts run
// as they wake and may destroy it (a duplicate singleton destroying its
// game object in Awake), which gives null. Callers hold the copy only
// through this answer.
Object* AwakeClonedObjectsAndFindCopy(const InstanceIDRemapTable& table, Object* copy);

// Clones, gives the copy its clone name and wakes everything; null when the
// copy's scripts destroyed it while it woke.
Object* Instantiate(Object& source);
// The same, with the copy's root transform placed at a world pose.
Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation);

// Clones, gives the copy its clone name and, when it belongs to a game object
// with a Transform, moves that transform to the world pose. The caller wakes
// the copies with AwakeAndActivateClonedObjects over the same table.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          InstanceIDRemapTable& table);

// The object's name followed by "(Clone)": "Player" gives "Player(Clone)",
// its copy "Player(Clone)(Clone)". A component names its game object.
void SetCloneName(Object& copy);

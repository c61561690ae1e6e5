#pragma once
// Script constructors and field initializers run in the middle of the
// engine's own work: adding a component, reading, writing or remapping a
// script's fields, copying a hierarchy. Nothing may be freed under that work,
// so immediate destruction asked for while a constructor runs is postponed:
// the objects are queued by instance ID and destroyed when the engine's work
// that ran the constructor has finished (the outermost
// DestructionFlushPoint closes with no constructor running), or, when no
// such work is open, at the next delayed-call pass. Main thread only: off it
// no destruction is made at all.

// Around the engine's running of a script constructor.
class ScriptConstructorScope
{
public:
    ScriptConstructorScope();
    ~ScriptConstructorScope();
    ScriptConstructorScope(const ScriptConstructorScope&) = delete;
    ScriptConstructorScope& operator=(const ScriptConstructorScope&) = delete;
};

// Around engine work that runs constructors and must finish before what
// they destroyed goes (adding a component's script, copying objects). When
// the outermost closes outside any constructor, the queued objects still
// alive are destroyed (through the delayed destruction's function, the
// high-level one in the player); callers find theirs again by instance ID
// afterwards.
class DestructionFlushPoint
{
public:
    DestructionFlushPoint();
    ~DestructionFlushPoint();
    DestructionFlushPoint(const DestructionFlushPoint&) = delete;
    DestructionFlushPoint& operator=(const DestructionFlushPoint&) = delete;
};

// True, with the object queued, when a constructor is running on the main
// thread: the caller must not destroy it now.
bool PostponeImmediateDestruction(int instanceID);

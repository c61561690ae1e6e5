#pragma once
// While the engine walks objects (a collection, a copy, a remap, a load, a
// write, the waking of loaded objects), script code that the walk runs (a
// constructor, a field initializer) may not change the set of objects or
// their components: the walk listed them before it started. The binding
// layer asks CurrentEngineWalk() for every engine entry a script calls and
// refuses the entries that create, add, copy, destroy, re-parent, load or
// find with one error naming the walk (Runtime/Export/EngineEntryGate.h).
//
// Per thread, and kept by stack position (StackScopes.h), so a managed
// unwind that skips the scope's destructor cannot leave a walk open.

class EngineWalkScope
{
public:
    // `what` completes "while the engine ...": "copies objects". A literal.
    explicit EngineWalkScope(const char* what);
    ~EngineWalkScope();
    EngineWalkScope(const EngineWalkScope&) = delete;
    EngineWalkScope& operator=(const EngineWalkScope&) = delete;

    const char* What() const { return m_What; }

private:
    const char* m_What;
};

// The innermost walk open on this thread, null when none.
const EngineWalkScope* CurrentEngineWalk();

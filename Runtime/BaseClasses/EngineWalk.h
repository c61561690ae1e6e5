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

// What script code may not do while the walk is open.
enum class EngineWalkRefuses
{
    kEveryChange, // the walk reads lists that any change would break
    kMaking,      // a teardown: what scripts destroy goes with the rest, what they make would outlive it
};

class EngineWalkScope
{
public:
    // `what` completes "while the engine ...": "copies objects". A literal.
    explicit EngineWalkScope(const char* what, EngineWalkRefuses refuses = EngineWalkRefuses::kEveryChange);
    ~EngineWalkScope();
    EngineWalkScope(const EngineWalkScope&) = delete;
    EngineWalkScope& operator=(const EngineWalkScope&) = delete;

    const char* What() const { return m_What; }
    EngineWalkRefuses Refuses() const { return m_Refuses; }

private:
    const char* m_What;
    EngineWalkRefuses m_Refuses;
};

// The innermost walk open on this thread, null when none.
const EngineWalkScope* CurrentEngineWalk();

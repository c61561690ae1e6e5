#pragma once
// The static constructors running now, on which threads, told by the
// runtime's invoke events (it runs every static constructor through its
// invoke). The runtime makes a thread that touches a class wait, without a
// limit and deaf to Thread.Interrupt and Thread.Abort, until the class's
// static constructor has returned on the thread running it; and it defers
// an abort of that thread until the constructor returns. A static
// constructor that never returns (a wait, a loop) on the loading thread
// would so hold the main thread for good the next time the engine makes an
// object of that class there (a component added, a level loaded, a copy).
//
// The engine asks here before it runs the constructor of a script object
// it makes: a static constructor of the class, or of a class it derives
// from, running on another thread is waited for up to a limit, and past it
// the constructor is not run, with one error (a script component is left
// without its script, a nested field's object is read without its field
// initializers). Managed code that touches such a class itself (a
// static field read in Update, a method naming it compiled) waits inside
// the runtime, where the engine never runs: that wait has no mend here.

#include <mono/metadata/profiler.h>

typedef struct _MonoClass MonoClass;

const double kDefaultStaticConstructorWaitLimit = 10.0;

// Once, as the runtime starts.
void WatchStaticConstructors(MonoProfilerHandle watcher);

// True at once unless another thread runs a static constructor of the
// class or of one of its bases; then true once it has returned, or false
// when it has run for the limit (one error for each such constructor).
bool MayRunConstructorOf(MonoClass* klass);

void SetStaticConstructorWaitLimit(double seconds);

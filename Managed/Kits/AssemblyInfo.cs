using System.Runtime.CompilerServices;

// The kit's test programs reach its internal engine table (KitServices) and
// its plain geometry steps: the NUnit tests without the engine, the embedded
// host's test scripts with it.
[assembly: InternalsVisibleTo("KestromUIKitTests")]
[assembly: InternalsVisibleTo("UIKitTestScripts")]
// The tween tests' scripts record path drawings through the line seam.
[assembly: InternalsVisibleTo("ScriptingTestScripts")]

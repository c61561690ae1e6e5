#pragma once
// A check of an assembly's bytes before the runtime reads them. The runtime
// trusts an image: an index past a heap or a table, a table longer than its
// stream, a malformed signature, a branch between instructions or a class
// that is its own base ends the process inside it (an assertion, status 134,
// or a crash). This check reads the image as the CLI metadata format lays it
// out and answers what does not hold:
// - the PE headers, the section table and the CLI header inside the file;
// - the metadata root, its streams inside the metadata, the tables' rows
//   inside the table stream;
// - every string, GUID and blob index of every row inside its heap, every
//   table index and coded index naming a row the table has, and the
//   signatures of fields, methods, member references, locals, properties,
//   type and method specifications well formed, naming rows that exist;
// - class sizes, packings and explicit field offsets within the format's
//   limits, field flags that agree with each other, no type that is its own
//   base or encloses itself;
// - every method body inside its section: its header, each instruction's
//   operand, every token an instruction names, every branch and exception
//   clause landing on an instruction.
// What it does not do is type-check the code: a call whose arguments do not
// fit the callee, read by the compiler, can still end the process.

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the image's structure holds; otherwise what is wrong, in words.
std::string CheckAssemblyImage(const uint8_t* data, size_t size);

// Every assembly (".dll") in the folder checked; false, with an error naming
// the first damaged one, when one does not hold.
bool CheckAssembliesInFolder(const std::string& folder);

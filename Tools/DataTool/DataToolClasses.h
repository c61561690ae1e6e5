#pragma once
// The engine classes that kestrom-data can make: the start-up class list
// with the implementations of every subsystem the tool links, and the build
// forms some classes offer besides their fields.

#include <string>
#include <vector>

class JSONReadTransfer;
class Object;

// Binds the implementations of the linked subsystems' classes and their
// build forms. Test programs bind their own doubles next, then register and
// build the registry.
void BindDataToolClasses();

// BindDataToolClasses, then the start-up class list and the class registry.
// Once per process.
void RegisterDataToolClasses();

// A class's build form: reads the object's "build" description through the
// transfer (which records malformed values itself) and applies it through
// the class's own operations; whatever those refuse goes to problems.
typedef void DataToolBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems);
void RegisterDataToolBuildForm(int classID, DataToolBuildForm* apply);
// Null when the class has none.
DataToolBuildForm* FindDataToolBuildForm(int classID);

// What a class derives from fields a source gives directly, run after them
// (and after the build form): whatever cannot be derived goes to problems.
typedef void DataToolFieldsCompletion(Object& object, std::vector<std::string>& problems);
void RegisterDataToolFieldsCompletion(int classID, DataToolFieldsCompletion* complete);
// Null when the class has none.
DataToolFieldsCompletion* FindDataToolFieldsCompletion(int classID);

// The mesh's build form (MeshBuildForm.cpp).
void ApplyMeshBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems);
// A submesh record given without its derived fields (triangle count, vertex
// range, box) gets them from its indices, as the mesh's edits make them
// (MeshBuildForm.cpp).
void CompleteMeshFields(Object& object, std::vector<std::string>& problems);
// The font's build form (FontBuildForm.cpp): a rect font rasterised from a face.
void ApplyFontBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems);
// The text asset's build form (BitmapFontBuildForm.cpp): a bitmap font
// definition and its page rasterised from a face.
void ApplyBitmapFontBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems);
// The texture's build form (TextureSources.cpp): an atlas of solid cells.
void ApplyTextureBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems);
